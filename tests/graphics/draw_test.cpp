/*
 * Checks the drawing functions of memory surfaces: clearing, lines, rectangles, ellipses, bitmap
 * copies, scaling, masking, span clipping and a flat polygon. Most tests draw on a small Canvas
 * and read back rows, pixels, the last drawn rectangle and the guard, which must stay intact.
 * Drawing runs through a function table set for the whole surface class; tests that install the
 * masked table rely on TearDown to bring the plain one back. The span tests edit one global span
 * list in place, so a list is valid just until the next is built.
 */
#include "g_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "g_bitmap.h"
#include "g_edge.h"
#include "g_pal.h"
#include "g_poly.h"
#include "g_span.h"
#include "g_surfac.h"
#include "gfx_fixture.h"

using namespace gfxtest;

namespace {

// The span buffer is allocated once for the suite and shared by its tests, while the function
// table is put back after each one, even if an ASSERT left the test early.
class DrawTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(span_buffer_alloc(3000)); }
  static void TearDownTestSuite() { span_buffer_free(); }
  void TearDown() override { GFXMemSurface::setFunctionTable(&gfx_plain_table); }
};

using Picture = std::vector<std::string>;

TEST_F(DrawTest, ClearFillsRowsAndKeepsPastWidthWhenStrideIsWider) {
  std::unique_ptr<GFXMemSurface> s(GFXMemSurface::create(10, 3));
  s->lock();
  // The 36 bytes are three rows of 12, the width of 10 rounded up to a multiple of four. Byte 11
  // is therefore padding of row 0, and clear overwrites it along with the pixels.
  std::memset(s->getAddress(), 1, 36);
  s->clear(5);
  EXPECT_EQ(s->getAddress()[11], 5);  // one run over the whole stride
  s->unlock();
  // Here the stride of 20 is well beyond the rounded width, so clear has to go row by row; a
  // single run would destroy the guard beside the picture.
  Canvas wide(10, 3, 1);  // stride 20
  wide->clear(5);
  EXPECT_EQ(wide.runs(2, 1), "0-9");
  EXPECT_TRUE(wide.guardIntact());
}

TEST_F(DrawTest, SegmentAndRectangleClipping) {
  IntPoint2 a(-10, 5), b(10, 5);
  ASSERT_TRUE(gfx_clip_segment(a, b, IntRect(0, 0, 9, 9)));
  EXPECT_EQ(a, IntPoint2(0, 5));
  EXPECT_EQ(b, IntPoint2(9, 5));
  // This segment meets the rectangle in the single point (0, 0), which still counts as visible.
  IntPoint2 c(9, -9), d(0, 0);  // given right to left: written back in order
  ASSERT_TRUE(gfx_clip_segment(c, d, IntRect(0, 0, 9, 9)));
  EXPECT_EQ(c.y, 0);
  EXPECT_EQ(d, IntPoint2(0, 0));
  IntPoint2 e(20, 0), f(30, 5);
  EXPECT_FALSE(gfx_clip_segment(e, f, IntRect(0, 0, 9, 9)));
  IntRect r(0, 0, 5, 5);
  // The two rectangles share column 5 alone. The call reports no overlap for a result one pixel
  // wide, yet still writes the intersection into r.
  EXPECT_FALSE(gfx_intersect_rect(r, IntRect(5, 0, 9, 9)));
  EXPECT_EQ(str(r), "5,0,5,5");
}

TEST_F(DrawTest, LineSpans) {
  struct Case { const char* name; IntPoint2 a, b; Picture want; };
  // Lines include both ends. From (0, 0) to (7, 3) there are 8 columns for 4 rows, so each row
  // gets a run of two, and drawing leftwards gives the mirrored picture.
  const Case cases[] = {
      {"horizontal", {0, 0}, {9, 0}, {"##########", "..........", "..........", ".........."}},
      {"horizontal reversed", {9, 0}, {0, 0}, {"##########", "..........", "..........", ".........."}},
      {"vertical", {0, 0}, {0, 3}, {"#.........", "#.........", "#.........", "#........."}},
      {"two per row", {0, 0}, {7, 3}, {"##........", "..##......", "....##....", "......##.."}},
      {"two per row leftwards", {7, 0}, {0, 3}, {"......##..", "....##....", "..##......", "##........"}},
      {"point", {4, 2}, {4, 2}, {"..........", "..........", "....#.....", ".........."}},
  };
  for (const Case& c : cases) {
    Canvas cv(10, 4);
    cv->drawLine(c.a, c.b, 1);
    EXPECT_EQ(cv.picture(), c.want) << c.name;
    EXPECT_TRUE(cv.guardIntact()) << c.name;
  }
  Canvas five(10, 5);
  five->drawLine(IntPoint2(0, 0), IntPoint2(9, 4), 1);
  // Ten columns over five rows give two pixels each: row 3 must read "6-7".
  for (std::int32_t y = 0; y < 5; ++y) EXPECT_EQ(five.runs(y), std::to_string(2 * y) + "-" + std::to_string(2 * y + 1));
  Canvas steep(4, 10);
  steep->drawLine(IntPoint2(0, 0), IntPoint2(3, 9), 1);
  std::int32_t previous = 0;
  for (std::int32_t y = 0; y < 10; ++y) {
    const std::string run = steep.runs(y);
    // A run is written as "low-high" with one digit each here, so a length of three means one run;
    // the digits are compared at the end rows below.
    ASSERT_EQ(run.size(), 3u) << y;  // one pixel per row
    const std::int32_t x = run[0] - '0';
    EXPECT_TRUE(x == previous || x == previous + 1) << y;
    previous = x;
  }
  EXPECT_EQ(steep.runs(0), "0-0");
  EXPECT_EQ(steep.runs(9), "3-3");
}

// Every line covers both end points with one run per row, each run touching the next.
TEST_F(DrawTest, LinesAreUnbrokenFromEndToEnd) {
  const std::pair<IntPoint2, IntPoint2> segments[] = {
      {{3, 0}, {0, 9}},  {{0, 9}, {3, 0}},   {{19, 0}, {0, 7}}, {{0, 0}, {19, 11}}, {{17, 11}, {2, 1}},
      {{5, 0}, {6, 11}}, {{12, 3}, {11, 9}}, {{0, 5}, {19, 6}}, {{19, 6}, {0, 5}},  {{7, 2}, {7, 2}},
  };
  for (const auto& [a, b] : segments) {
    Canvas cv(20, 12);
    cv->drawLine(a, b, 1);
    const std::int32_t top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    std::int32_t previousLo = 0, previousHi = 0;
    for (std::int32_t y = 0; y < 12; ++y) {
      const std::string run = cv.runs(y);
      if (y < top || y > bottom) {
        EXPECT_EQ(run, "") << a.x << "," << a.y << " " << b.x << "," << b.y << " row " << y;
        continue;
      }
      // Runs are separated by commas, so a row without one holds a single run.
      ASSERT_EQ(run.find(','), std::string::npos) << "row " << y;
      // stoi stops at the dash, which makes the first call read the low end of a run such as "3-7"
      // and the second the high end.
      const std::int32_t lo = std::stoi(run), hi = std::stoi(run.substr(run.find('-') + 1));
      if (y > top) {
        // Neighbouring rows must overlap or touch, diagonally at least: after a run 2-4, a run 5-7
        // is accepted and 6-7 is not. The test works in both directions, for lines going left or
        // right.
        EXPECT_TRUE(lo <= previousHi + 1 && hi >= previousLo - 1) << a.x << "," << a.y << " row " << y;
      }
      previousLo = lo;
      previousHi = hi;
    }
    EXPECT_EQ(cv.at(a.x, a.y), 1) << a.x << "," << a.y;
    EXPECT_EQ(cv.at(b.x, b.y), 1) << b.x << "," << b.y;
  }
}

TEST_F(DrawTest, LineOutsideClipLeavesLastRect) {
  Canvas cv(10, 10);
  cv->setClipRect(IntPoint2(0, 0), IntPoint2(9, 9));
  // A marker value: a line that is clipped away completely must not touch the last drawn
  // rectangle.
  cv->setLastRect(IntRect(1, 2, 3, 4));
  cv->drawLine(IntPoint2(20, 0), IntPoint2(30, 9), 1);
  EXPECT_EQ(str(cv->getLastRect()), "1,2,3,4");
  cv->clearFlag(kSurfClip);
  cv->drawLine(IntPoint2(-5, 3), IntPoint2(14, 3), 1);  // unclipped: still never outside the surface
  EXPECT_EQ(cv.runs(3), "0-9");
  EXPECT_TRUE(cv.guardIntact());
}

// Ends near the 32-bit limits, plain and masked, with and without the clip:
// the middle row is covered as far as the line reaches, every other row stays
// clear; a rectangle as wide as the coordinates covers its rows whole.
TEST_F(DrawTest, LinesAndRectanglesWithEndsNearTheLimits) {
  constexpr std::int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  struct Case {
    const char* name;
    IntPoint2 a, b;
    const char* middle;
  };
  // The sloped cases differ by 3500000000 in x, more than 32 bits can hold signed. Over three rows
  // that is about 1167 million per row, so row 1 ends far left of the surface, row 2 crosses
  // columns 0 to 9 and row 3 starts far to the right.
  const Case cases[] = {
      {"horizontal", {kMin, 2}, {kMax, 2}, "0-9"},
      {"horizontal reversed", {kMax, 2}, {kMin, 2}, "0-9"},
      {"three rows", {-2100000000, 1}, {1400000000, 3}, "0-9"},
      {"three rows leftwards", {2100000000, 1}, {-1400000000, 3}, "0-9"},
      {"from the far left", {kMin, 2}, {4, 2}, "0-4"},
      {"to the far right", {5, 2}, {kMax, 2}, "5-9"},
  };
  // No mask flag or edge list is set on these canvases, so the masked table has to give the same
  // picture as the plain one.
  for (const GFXFunctionTable* table : {&gfx_plain_table, &gfx_masked_table}) {
    GFXMemSurface::setFunctionTable(table);
    for (const bool clipped : {true, false}) {
      const std::string form = std::string(table == &gfx_plain_table ? " plain" : " masked") +
                               (clipped ? " clipped" : " unclipped");
      for (const Case& c : cases) {
        Canvas cv(10, 5);
        if (!clipped) cv->clearFlag(kSurfClip);
        cv->drawLine(c.a, c.b, 1);
        for (std::int32_t y = 0; y < 5; ++y) EXPECT_EQ(cv.runs(y), y == 2 ? c.middle : "") << c.name << form << y;
        EXPECT_TRUE(cv.guardIntact()) << c.name << form;
      }
      Canvas cv(10, 5);
      if (!clipped) cv->clearFlag(kSurfClip);
      // The width of this rectangle does not fit a signed 32-bit value either, so it has to be cut
      // without first computing it that way.
      cv->fillRect(IntRect(kMin, 1, kMax, 3), 1);
      for (std::int32_t y = 0; y < 5; ++y) EXPECT_EQ(cv.runs(y), y >= 1 && y <= 3 ? "0-9" : "") << form << y;
      EXPECT_TRUE(cv.guardIntact()) << form;
    }
  }
}

TEST_F(DrawTest, RectanglesFillOutlineAndDegenerate) {
  Canvas cv(8, 8);
  cv->fillRect(IntRect(1, 1, 3, 2), 1);
  cv->drawRect(IntRect(4, 4, 7, 7), 1);
  EXPECT_EQ(cv.picture(), (Picture{"........", ".###....", ".###....", "........", "....####", "....#..#",
                                   "....#..#", "....####"}));
  // The outline is drawn side by side, and the last rectangle describes just the final piece, the
  // bottom row, not the whole outline.
  EXPECT_EQ(str(cv->getLastRect()), "4,7,7,7");
  Canvas line(8, 22);
  // A rectangle that is one column wide by itself is drawn, in contrast to the strip below, where
  // clipping reduces a wider one to a single column and nothing appears.
  line->fillRect(IntRect(5, 5, 5, 20), 1);
  for (std::int32_t y = 0; y < 22; ++y) EXPECT_EQ(line.runs(y), (y >= 5 && y <= 20) ? "5-5" : "") << y;
  Canvas strip(8, 8);
  strip->setClipRect(IntPoint2(0, 0), IntPoint2(0, 7));
  strip->fillRect(IntRect(0, 0, 3, 3), 1);  // a one-pixel-wide result draws nothing
  EXPECT_EQ(strip.runs(0), "");
}

TEST_F(DrawTest, TranslucentRectangleRemapsEveryPixel) {
  auto pal = probePalette(1, 2, 4);
  pal->setTranslucencyLevel(2);
  Canvas cv(4, 4, 3);
  cv->setFullPalette(pal.get());
  cv->fillRect(IntRect(0, 0, 3, 3), 2);
  // The expected values follow level * 16 plus the colour's place in the map, combined with the
  // old pixel by exclusive or. Level 2 and colour 2, second in the map, over a 3 give 33 ^ 3 = 34.
  EXPECT_EQ(cv.at(0, 0), (2 * 16 + 1) ^ 3);
  EXPECT_EQ(cv.at(3, 3), (2 * 16 + 1) ^ 3);
  cv->fillRect(IntRect(0, 0, 3, 3), 9);  // no map row for colour 9: nothing drawn
  EXPECT_EQ(cv.at(1, 1), (2 * 16 + 1) ^ 3);
  pal->setTranslucencyLevel(3);  // the last level draws nothing
  cv->drawLine(IntPoint2(0, 0), IntPoint2(3, 0), 1);
  EXPECT_EQ(cv.at(2, 0), (2 * 16 + 1) ^ 3);
}

TEST_F(DrawTest, FilledEllipses) {
  Canvas cv(10, 10);
  // Without the clip flag the ellipse takes the unclipped route; the smaller ones below keep the
  // flag.
  cv->clearFlag(kSurfClip);
  cv->fillEllipse(IntRect(0, 0, 9, 9), 1);
  EXPECT_EQ(cv.runs(0), "3-6");
  for (std::int32_t y = 3; y <= 6; ++y) EXPECT_EQ(cv.runs(y), "0-9") << y;
  EXPECT_EQ(cv.runs(9), "3-6");
  Canvas small(5, 5);
  small->fillEllipse(IntRect(0, 0, 4, 4), 1);
  EXPECT_EQ(small.runs(2), "0-4");
  Canvas wide(14, 6);
  wide->fillEllipse(IntRect(0, 0, 13, 5), 1);
  // With an even height of 6 there are two middle rows, and both must reach the full width. The 5
  // by 5 ellipse above has one such row.
  EXPECT_EQ(wide.runs(2), "0-13");
  EXPECT_EQ(wide.runs(3), "0-13");
}

TEST_F(DrawTest, EllipseClippedToRectangle) {
  Canvas cv(10, 16);
  cv->setClipRect(IntPoint2(0, 0), IntPoint2(9, 9));
  cv->fillEllipse(IntRect(0, 5, 9, 14), 1);
  // The ellipse covers rows 5 to 14 and the clip ends at row 9, so rows 5 to 9 are the ones with
  // ink, and the last rectangle shrinks to match.
  for (std::int32_t y = 0; y < 16; ++y) EXPECT_EQ(cv.runs(y).empty(), y < 5 || y > 9) << y;
  EXPECT_EQ(str(cv->getLastRect()), "0,5,9,9");
  Canvas tall(10, 10);
  // This ellipse has 10001 rows against a buffer allocated with 3000. Row 5 is near its middle, so
  // it must still be filled from edge to edge.
  tall->fillEllipse(IntRect(0, -5000, 9, 5000), 1);  // taller than the span buffer
  EXPECT_EQ(tall.runs(5), "0-9");
  EXPECT_TRUE(tall.guardIntact());
  Canvas flat(20, 3);
  flat->fillEllipse(IntRect(0, 1, 300, 1), 1);  // too flat for the ratio
  // No picture is required for this shape, just that nothing is written outside the canvas.
  EXPECT_TRUE(flat.guardIntact());
}

TEST_F(DrawTest, EllipseOutlines) {
  Canvas cv(10, 10);
  cv->drawEllipse(IntRect(0, 0, 9, 9), 1);
  const Picture want = {"...####...", "..#....#..", ".#......#.", "#........#", "#........#",
                        "#........#", "#........#", ".#......#.", "..#....#..", "...####..."};
  EXPECT_EQ(cv.picture(), want);
  Canvas wide(16, 8);
  wide->drawEllipse(IntRect(0, 0, 15, 7), 1);
  // The outline is symmetric: columns 2 to 4 mirror to 11 to 13, since the two sides add up to 15.
  EXPECT_EQ(wide.runs(1), "2-4,11-13");
  EXPECT_EQ(wide.runs(6), "2-4,11-13");
  Canvas thin(14, 6);
  thin->drawEllipse(IntRect(0, 0, 13, 5), 1);
  // The outline stays one column inside the rectangle here, at 1 and 12, whereas the filled
  // ellipse of the same size covers 0 to 13.
  EXPECT_EQ(thin.runs(2), "1-1,12-12");
  EXPECT_EQ(thin.runs(3), "1-1,12-12");
}

// One copy rule: bitmap attributes and palette level on the input side, and the four pixels that
// must result.
struct BitmapCase {
  const char* name;
  std::uint32_t attributes;
  std::int32_t level;
  std::vector<std::uint8_t> want;  // row 0 of the destination
};

TEST_F(DrawTest, CopyRules) {
  auto pal = probePalette(0, 8, 4);
  // A row 0, 1, 2 is copied onto a background of 9, and the fourth pixel lies beyond the bitmap.
  // Transparent copies skip source 0; level 0 behaves the same, and the last level draws nothing.
  // At level 1 the pixels become 16 ^ 9, 17 ^ 9 and 18 ^ 9, that is 25, 24 and 27.
  const BitmapCase cases[] = {
      {"opaque", 0, 0, {0, 1, 2, 9}},
      {"transparent", 1, 0, {9, 1, 2, 9}},
      {"translucent at level 0", 4, 0, {9, 1, 2, 9}},
      {"translucent", 4, 1, {16 ^ 9, 17 ^ 9, 18 ^ 9, 9}},
      {"translucent at last level", 5, 3, {9, 9, 9, 9}},
  };
  for (const BitmapCase& c : cases) {
    Canvas cv(4, 1, 9);
    cv->setFullPalette(pal.get());
    // The level is changed after the palette was attached, so the copy has to read it from the
    // shared palette at drawing time.
    pal->setTranslucencyLevel(c.level);
    auto b = bitmapOf({{0, 1, 2}}, c.attributes);
    cv->drawBitmap(b.get(), IntPoint2(0, 0));
    EXPECT_EQ(std::vector<std::uint8_t>(cv.inner.pixels, cv.inner.pixels + 4), c.want) << c.name;
  }
}

// Long rows go through the word-at-a-time copy; every pixel must match the plain rule.
TEST_F(DrawTest, TransparentCopyOfLongRows) {
  std::vector<std::uint8_t> row(37);
  // Zeros fall on every third pixel and on the whole stretch 8 to 15, which gives fully
  // transparent words as well as mixed ones. The length of 37 leaves a tail, and the other values
  // run up to 0xA4 without becoming 0.
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = (i % 3 == 0 || (i >= 8 && i < 16)) ? 0 : static_cast<std::uint8_t>(0x80 + i);
  auto b = bitmapOf({row}, kBitmapTransparent);
  Canvas cv(40, 1, 7);
  // Starting at column 1 shifts the destination against the source; columns 0 and 38 are the
  // neighbours that must keep the background.
  cv->drawBitmap(b.get(), IntPoint2(1, 0));
  for (std::size_t i = 0; i < row.size(); ++i) EXPECT_EQ(cv.at(static_cast<std::int32_t>(i) + 1, 0), row[i] == 0 ? 7 : row[i]) << i;
  EXPECT_EQ(cv.at(0, 0), 7);
  EXPECT_EQ(cv.at(38, 0), 7);
}

// Each pixel encodes its source position as row * 16 + column + 1, so a test can tell which one
// was copied. Values are distinct up to 16 by 16, where the last pixel wraps from 256 to 0.
std::unique_ptr<GFXBitmap> ramp(std::int32_t w, std::int32_t h) {
  std::unique_ptr<GFXBitmap> b(GFXBitmap::create(w, h));
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) *b->pixelAt(x, y) = static_cast<std::uint8_t>(y * 16 + x + 1);
  return b;
}

TEST_F(DrawTest, BitmapClippingAndMirroring) {
  auto b = ramp(8, 4);
  Canvas cv(10, 10);
  cv->setClipRect(IntPoint2(3, 0), IntPoint2(9, 9));
  // Mode 1 mirrors the columns. The bitmap covers x 0 to 7 and the clip starts at 3, so x = 3
  // shows source column 7 - 3 = 4 with value 5; clipping must not shift the mirrored order.
  cv->drawBitmap(b.get(), IntPoint2(0, 2), 1);
  EXPECT_EQ(str(cv->getLastRect()), "3,2,7,5");
  for (std::int32_t x = 3; x < 8; ++x) EXPECT_EQ(cv.at(x, 2), 1 + (8 - 4) - (x - 3)) << x;  // columns 4 down to 0
  cv->drawBitmap(b.get(), IntPoint2(0, 6), 2);
  // Mode 2 mirrors the rows: the top line shows source row 3, and at column 3 that is 3 * 16 + 4 =
  // 52.
  EXPECT_EQ(cv.at(3, 6), 3 * 16 + 4);  // bottom row first
  Canvas whole(10, 10);
  whole->clearFlag(kSurfClip);
  whole->drawBitmap(b.get(), IntPoint2(6, 8));
  // With the clip flag off, the last rectangle reports the full placement, up to (13, 11),
  // although the surface ends at (9, 9) and no pixel may be written beyond it.
  EXPECT_EQ(str(whole->getLastRect()), "6,8,13,11");
  EXPECT_EQ(whole.at(9, 9), 16 + 4);
  EXPECT_TRUE(whole.guardIntact());
}

TEST_F(DrawTest, ScaledBitmapRepeatsPixelsAndClipsWithoutRescaling) {
  auto b = ramp(16, 16);
  Canvas cv(32, 32);
  cv->drawBitmapScaled(b.get(), IntPoint2(0, 0), IntPoint2(32, 32));
  for (std::int32_t y = 0; y < 32; y += 7)
    for (std::int32_t x = 0; x < 32; x += 5) EXPECT_EQ(cv.at(x, y), *b->pixelAt(x / 2, y / 2)) << x << "," << y;
  Canvas clipped(32, 32);
  clipped->setClipRect(IntPoint2(4, 0), IntPoint2(31, 31));
  clipped->drawBitmapScaled(b.get(), IntPoint2(0, 0), IntPoint2(32, 32));
  // The clip removes columns without changing the scale: x = 4 still shows source column 2, as it
  // would unclipped.
  EXPECT_EQ(clipped.at(4, 0), *b->pixelAt(2, 0));
  EXPECT_EQ(clipped.at(3, 0), 0);
  Canvas odd(7, 1);
  auto three = ramp(3, 1);
  // Source columns follow x * 3 / 7 rounded down: 0, 0, 0, 1, 1, 2, 2. The extra pixel therefore
  // goes to the first column.
  odd->drawBitmapScaled(three.get(), IntPoint2(0, 0), IntPoint2(7, 1));
  EXPECT_EQ(std::vector<std::uint8_t>(odd.inner.pixels, odd.inner.pixels + 7),
            (std::vector<std::uint8_t>{1, 1, 1, 2, 2, 3, 3}));
  odd->drawBitmapScaled(three.get(), IntPoint2(0, 0), IntPoint2(0, 1));  // empty size draws nothing
}

// The masked table draws only inside the edge list.
TEST_F(DrawTest, MaskedEntriesStayInsideTheMask) {
  Canvas maskPicture(10, 4, 5);
  for (std::int32_t y = 0; y < 4; ++y)
    for (std::int32_t x = 2; x < 6; ++x) *maskPicture.inner.pixelAt(x, y) = 0;
  GFXEdgeList mask(16, 64);
  // The mask is built from pixels of value 0, so the zeroed columns 2 to 5 are the part where
  // drawing is allowed and the surrounding 5 is shut out.
  ASSERT_TRUE(mask.buildFromBitmap(maskPicture.s(), 0));
  GFXMemSurface::setFunctionTable(&gfx_masked_table);
  struct Case { const char* name; void (*draw)(GFXSurface&); };
  const Case cases[] = {
      {"line", [](GFXSurface& s) { s.drawLine(IntPoint2(0, 1), IntPoint2(9, 1), 1); }},
      {"rectangle", [](GFXSurface& s) { s.fillRect(IntRect(0, 0, 9, 3), 1); }},
      {"ellipse", [](GFXSurface& s) { s.fillEllipse(IntRect(0, 0, 9, 3), 1); }},
      {"pixel", [](GFXSurface& s) { for (int x = 0; x < 10; ++x) s.drawPixel(IntPoint2(x, 1), 1); }},
      {"bitmap", [](GFXSurface& s) { auto b = ramp(10, 4); s.drawBitmap(b.get(), IntPoint2(0, 0)); }},
      {"scaled", [](GFXSurface& s) { auto b = ramp(5, 2); s.drawBitmapScaled(b.get(), IntPoint2(0, 0), IntPoint2(10, 4)); }},
  };
  for (const Case& c : cases) {
    Canvas cv(10, 4);
    // A canvas gets both the edge list and the mask flag; the installed table alone does not
    // confine the drawing, as the tests near the limits show.
    cv->setEdgeList(&mask);
    cv->setFlag(kSurfMask);
    c.draw(cv.s());
    EXPECT_EQ(cv.runs(1), "2-5") << c.name;
    EXPECT_TRUE(cv.guardIntact()) << c.name;
  }
  Canvas cv(10, 4);
  cv->setEdgeList(&mask);
  cv->setFlag(kSurfMask);
  auto b = ramp(10, 4);
  cv->drawBitmap(b.get(), IntPoint2(0, 0));
  // Column 2 must hold 16 + 2 + 1 = 19. Restarting the source at the first visible column would
  // give 17.
  EXPECT_EQ(cv.at(2, 1), *b->pixelAt(2, 1));  // cut spans keep their source columns
}

}  // namespace

namespace {

// Rows first..first+rows-1 of one span each, [a, b].
GFXSpanList& rowsOfSpans(std::int32_t first, const std::vector<std::pair<int, int>>& spans) {
  // The global list is filled and returned by reference, so each call overwrites the spans of the
  // one before, including any list a test still refers to.
  GFXSpanList& l = gfx_span_list;
  l.first_row = first;
  // The count is stored less one, as is each span's length: five rows give 4, and a span from 3 to
  // 8 gives 5.
  l.row_count = static_cast<std::int32_t>(spans.size()) - 1;
  l.first = l.base;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    l.base[i] = {};
    // The flag marks a step to a new row, so the first span goes without it.
    l.base[i].flags = i == 0 ? 0 : kSpanNewRow;
    l.base[i].x = spans[i].first;
    l.base[i].count_m1 = spans[i].second - spans[i].first;
    l.base[i].next = i + 1 < spans.size() ? &l.base[i + 1] : nullptr;
  }
  return l;
}

TEST_F(DrawTest, SpanListClippedToRectangle) {
  IntRect covered(0, 0, 0, 0);
  // Against columns 2 to 9 and rows 1 to 3, row 0 is above, row 1 lies left of the rectangle and
  // row 4 is below. Rows 2 and 3 remain, the latter cut from 4-12 to 4-9.
  GFXSpanList& above = rowsOfSpans(0, {{0, 1}, {0, 1}, {3, 8}, {4, 12}, {5, 6}});
  ASSERT_FALSE(gfx_clip_spans_to_rect(above, IntRect(2, 1, 9, 3), covered));
  EXPECT_EQ(above.first, &above.base[2]);  // row 1 has nothing inside: dropped
  // The span that becomes the head loses its new-row flag, in keeping with the rule that the first
  // one has none.
  EXPECT_EQ(above.first->flags & kSpanNewRow, 0u);
  EXPECT_EQ(above.first_row, 2);
  EXPECT_EQ(above.row_count, 1);
  EXPECT_EQ(covered.upperL.y, 2);
  EXPECT_EQ(covered.lowerR.y, 3);
  EXPECT_EQ(above.base[3].count_m1, 5);  // 4..9
  EXPECT_EQ(above.base[3].next, nullptr);
  // This list starts within the rectangle's rows, so its rejected first span is marked empty and
  // stays, where the list above had its leading rows removed.
  GFXSpanList& inside = rowsOfSpans(1, {{20, 30}, {3, 4}});
  ASSERT_FALSE(gfx_clip_spans_to_rect(inside, IntRect(0, 0, 9, 9), covered));
  EXPECT_EQ(inside.first_row, 1);  // keeps its first row although it is rejected
  EXPECT_TRUE(inside.base[0].flags & kSpanEmpty);
  GFXSpanList& below = rowsOfSpans(20, {{0, 5}});
  // True means that nothing is left to draw: row 20 is below the rectangle.
  EXPECT_TRUE(gfx_clip_spans_to_rect(below, IntRect(0, 0, 9, 9), covered));
}

TEST_F(DrawTest, PolygonEntriesReachTheRasterizer) {
  Canvas cv(8, 8);
  GFXPolyVertex v[4] = {{1, 1, 0, 1.0f}, {6, 1, 0, 1.0f}, {6, 6, 0, 1.0f}, {1, 6, 0, 1.0f}};
  GFXPolyVertex* corners[4] = {&v[0], &v[1], &v[2], &v[3]};
  GFXPolygon p;
  // The polygon refers to its corners through an array of pointers, so both arrays have to live
  // until the draw call is over.
  p.vertices = corners;
  p.count = 4;
  cv->drawFlatPoly(&p, 3);
  std::int32_t inked = 0;
  for (std::int32_t y = 0; y < 8; ++y)
    for (std::int32_t x = 0; x < 8; ++x) inked += cv.at(x, y) == 3 ? 1 : 0;
  // Which pixels belong to the square is left open; the test asks just that colour 3 arrives
  // somewhere and the guard survives.
  EXPECT_GT(inked, 0);
  EXPECT_TRUE(cv.guardIntact());
}

}  // namespace
