// draw_polygon end to end on small targets: edge coverage, clipping, the
// flag and table preparation, limits, region test, mask repair and the depth
// pre-pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "g_bitmap.h"
#include "g_edge.h"
#include "g_poly.h"
#include "g_surfac.h"
#include "raster_math.h"

namespace {

// Any non-zero byte would do: canvases start at 0, so a pixel equal to kInk was written by a draw
// and count(0) counts what stayed untouched.
constexpr std::uint8_t kInk = 200;

// Owns each buffer a draw reads or writes and points the Target and the global gfx_span_list at
// them. The span list is shared: where a test builds two canvases, the later one's records serve
// both draws, so both must stay alive until the last draw. Copying is deleted because t, sheet and
// the global list hold raw pointers into these vectors.
struct Canvas {
  std::int32_t w, h;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> shades;  // bytes are their own rows (16 levels, 4 hazes, padded)
  std::vector<std::uint8_t> texels;  // texel (u, v) = u
  // One 256-byte row per level and colour, for three levels of 16 colours: 48 rows in all.
  std::vector<std::uint8_t> trans;
  GFXBitmap sheet;
  std::vector<GFXSpan> spans;
  raster::Target t;

  Canvas(std::int32_t width, std::int32_t height, std::int32_t records = 3000)
      : w(width), h(height), pixels(width * height, 0), shades((64 + 256) * 256), texels(256 * 256),
        trans(3 * 16 * 256), spans(records) {
    // Each byte is its row number, so a shaded pixel tells which row was looked up, whatever its
    // colour. Row 14, colour 200 is index 14 * 256 + 200 = 3784, and 3784 >> 8 = 14. Row numbers
    // past 255 wrap, which happens only in the padding.
    for (std::size_t i = 0; i < shades.size(); ++i) shades[i] = static_cast<std::uint8_t>(i >> 8);
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<std::uint8_t>(i & 0xFF);
    // Same probe as the shade map: the pixel written is the row number, 0 to 47, and does not
    // depend on the background it is blended over.
    for (std::size_t i = 0; i < trans.size(); ++i) trans[i] = static_cast<std::uint8_t>(i >> 8);
    sheet.width = sheet.height = sheet.stride = 256;
    sheet.depth = 8;
    sheet.pixels = texels.data();
    t.pixels = pixels.data();
    t.stride = w;
    t.width = w;
    t.height = h;
    t.surface_flags = 0;
    // Clip bounds are inclusive, hence the - 1: a 24 x 16 canvas clips to 0..23 and 0..15.
    t.clip_x0 = 0, t.clip_y0 = 0, t.clip_x1 = w - 1, t.clip_y1 = h - 1;
    t.shade_map = shades.data();
    t.shade_bits = 4;
    t.haze_bits = 2;
    t.translucency_table = trans.data();
    // Colours 16 to 31 are the translucent ones. Five levels are declared while the table holds
    // maps for levels 1 to 3 only; the translucency test relies on that difference.
    t.translucent_first = 16, t.translucent_count = 16, t.translucency_levels = 5;
    // Start from a cleared list so that nothing from an earlier canvas survives; then all records
    // count as free.
    gfx_span_list = GFXSpanList{};
    gfx_span_list.base = spans.data();
    gfx_span_list.capacity = records;
    gfx_span_list.free_count = records;
    gfx_span_list.split = spans.data();
  }
  // The global list would otherwise keep pointing into the spans vector after it is freed.
  ~Canvas() { gfx_span_list = GFXSpanList{}; }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  [[nodiscard]] std::uint8_t at(std::int32_t x, std::int32_t y) const { return pixels[y * w + x]; }
  [[nodiscard]] std::int32_t count(std::uint8_t c) const {
    std::int32_t n = 0;
    for (const std::uint8_t p : pixels) n += p == c;
    return n;
  }
};

// Owns the corner data together with the pointer tables that GFXPolygon refers to. p sees only raw
// pointers, so replacing a whole vector calls for relink(), while writing single elements does
// not.
struct Poly {
  std::vector<GFXPolyVertex> v;
  std::vector<GFXTexCoord> tc;
  std::vector<std::int32_t> shades, hazes;
  std::vector<GFXPolyVertex*> vp;
  std::vector<GFXTexCoord*> tp;
  GFXPolygon p;
  // Members are initialised in declaration order, so v already holds the moved corners when
  // v.size() sizes the other arrays. Shades default to 0 and hazes to 0x10000, which is 1.0 in
  // 16.16 fixed point.
  Poly(std::vector<GFXPolyVertex> corners, std::uint32_t flags, std::uint32_t colour = kInk)
      : v(std::move(corners)), tc(v.size()), shades(v.size(), 0), hazes(v.size(), 0x10000) {
    // By default the texture coordinates equal the screen position, so with the canvas sheet a
    // pixel in column 7 should show texel value 7.
    for (std::size_t i = 0; i < v.size(); ++i) tc[i] = {static_cast<float>(v[i].x), static_cast<float>(v[i].y)};
    relink();
    p.flags = flags;
    p.colour = colour;
  }
  // Rebuilds the pointer tables from the vectors as they are now. It also resets p.count to the
  // number of corners, so a test that overrides the count must do so afterwards.
  void relink() {
    vp.clear(), tp.clear();
    for (std::size_t i = 0; i < v.size(); ++i) vp.push_back(&v[i]), tp.push_back(&tc[i]);
    p.vertices = vp.data();
    p.texCoords = tp.data();
    p.shades = shades.data();
    p.hazes = hazes.data();
    p.count = static_cast<std::int32_t>(v.size());
  }
};

GFXPolyVertex at(std::int32_t x, std::int32_t y, std::int32_t z = 0, float w = 1.0f) { return {x, y, z, w}; }

// ---- coverage ------------------------------------------------------------------

struct CoverCase {
  const char* name;
  std::vector<GFXPolyVertex> corners;
  std::vector<std::array<std::int32_t, 3>> rows;  // {row, first column, last column}
};

class Coverage : public ::testing::TestWithParam<CoverCase> {};

TEST_P(Coverage, FillsExactlyTheCoveredPixels) {
  const CoverCase& c = GetParam();
  // The shapes lie fully inside the 24 x 16 target, so turning clipping on must not change a
  // single pixel.
  for (const bool clip : {false, true}) {
    Canvas cv(24, 16);
    cv.t.surface_flags = clip ? 1 : 0;
    Poly poly(c.corners, 0);
    draw_polygon(cv.t, poly.p);
    // Comparing whole images means that rows a case does not list must stay empty, and an empty
    // list means nothing may be drawn at all.
    std::vector<std::uint8_t> expected(cv.pixels.size(), 0);
    for (const auto& r : c.rows)
      for (std::int32_t x = r[1]; x <= r[2]; ++x) expected[r[0] * cv.w + x] = kInk;
    EXPECT_EQ(cv.pixels, expected) << c.name << (clip ? " clipped" : "");
  }
}

// The slanted edge runs from (10, 0) to (0, 10), so on row y it crosses at x = 10 - y. The right
// end is exclusive, which makes 9 - y the last column: row 0 fills 0..9, row 9 only column 0.
std::vector<std::array<std::int32_t, 3>> staircase() {
  std::vector<std::array<std::int32_t, 3>> rows;
  for (std::int32_t y = 0; y < 10; ++y) rows.push_back({y, 0, 9 - y});
  return rows;
}

// Corners must run clockwise on screen (y down); the reversed triangle expects no pixels. Starts
// and ends are both rounded up and the end is exclusive, as are bottom rows. On row 1 of the
// pentagon the edges cross at 3.75 and 6.25, which round to 4 and 7, so columns 4..6 are filled.
// The square from 2 to 6 fills 2..5 both ways.
INSTANTIATE_TEST_SUITE_P(
    Cases, Coverage,
    ::testing::Values(
        CoverCase{"Triangle", {at(0, 0), at(10, 0), at(0, 10)}, staircase()},
        CoverCase{"TriangleOtherStart", {at(10, 0), at(0, 10), at(0, 0)}, staircase()},
        CoverCase{"CounterClockwise", {at(0, 0), at(0, 10), at(10, 0)}, {}},
        CoverCase{"OneRow", {at(0, 3), at(10, 3), at(5, 3)}, {}},
        CoverCase{"Square", {at(2, 2), at(6, 2), at(6, 6), at(2, 6)},
                  {{2, 2, 5}, {3, 2, 5}, {4, 2, 5}, {5, 2, 5}}},
        // A pointed top row has no width and stays empty.
        CoverCase{"FlatBottom", {at(4, 1), at(8, 5), at(0, 5)}, {{2, 3, 4}, {3, 2, 5}, {4, 1, 6}}},
        CoverCase{"Pentagon", {at(5, 0), at(10, 4), at(8, 8), at(2, 8), at(0, 4)},
                  {{1, 4, 6}, {2, 3, 7}, {3, 2, 8}, {4, 0, 9}, {5, 1, 9}, {6, 1, 8}, {7, 2, 8}}},
        CoverCase{"Rectangle", {at(3, 0), at(9, 0), at(9, 2), at(3, 2)}, {{0, 3, 8}, {1, 3, 8}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Coverage, RowStartIsTheCeilingOfTheEdge) {
  // Inputs are 16.16 fixed point. Exact integers stay put and the smallest fraction above one
  // moves to the next column: 0x30001 gives 4. Negative values round towards plus infinity as
  // well, so -0.5 gives 0 and -1.0 stays -1.
  const std::int32_t cases[][2] = {{0x30000, 3}, {0x30001, 4}, {0x3FFFF, 4}, {0, 0}, {-0x8000, 0}, {-0x10000, -1}};
  for (const auto& c : cases) EXPECT_EQ(raster::ceil16(c[0]), c[1]) << std::hex << c[0];
}

TEST(Walk, HazeFollowsTheMeanOfBothEdges) {
  for (const bool triangle : {false, true}) {
    Canvas cv(24, 16);
    Poly poly(triangle ? std::vector<GFXPolyVertex>{at(0, 0), at(16, 0), at(0, 8)}
                       : std::vector<GFXPolyVertex>{at(0, 0), at(16, 0), at(16, 8), at(0, 8)},
              kPolyHaze);
    poly.hazes = triangle ? std::vector<std::int32_t>{0x10000, 0x20000, 0x30000}
                          : std::vector<std::int32_t>{0x10000, 0x20000, 0x20000, 0x30000};
    poly.relink();
    // The haze flag is set without a texture, and the span's depth interpolant then carries one
    // haze value for the whole row, the mean of the left and right edges.
    draw_polygon(cv.t, poly.p);
    // Left edge 1.0 -> 3.0 over 8 rows, right edge 2.0 -> (2.0 or 3.0).
    const std::int32_t right_step = triangle ? 0x2000 : 0;
    std::int32_t row = 0;
    // Rows without pixels still have a record in the list, so row advances for them too and stays
    // in step with the expected value.
    for (const GFXSpan* s = gfx_span_list.first; s; s = s->next, ++row) {
      if (s->flags & kSpanEmpty) continue;
      // Row 0 starts at the mean of 1.0 and 2.0, 0x18000. The left edge gains 2.0 over 8 rows,
      // 0x4000 per row. For the triangle the right edge gains 0x2000, so the mean moves by 0x3000
      // and row 4 holds 0x24000; for the quad it moves by 0x2000.
      EXPECT_EQ(s->interp.depth, 0x18000 + row * ((0x4000 + right_step) >> 1)) << triangle << " row " << row;
    }
    EXPECT_EQ(row, 8);
  }
}

TEST(Walk, TexturesLandOnTheirScreenColumns) {
  // Texel (u, v) = u with u = x: every pixel shows its own column, on the
  // fast (triangle) and generic (quad) walkers, affine and perspective.
  for (const std::uint32_t kind : {0x02u, 0x06u}) {
    for (const bool triangle : {true, false}) {
      Canvas cv(24, 16);
      Poly poly(triangle ? std::vector<GFXPolyVertex>{at(1, 1), at(23, 3), at(2, 15)}
                         : std::vector<GFXPolyVertex>{at(1, 1), at(23, 3), at(20, 15), at(2, 13)},
                kind);
      poly.p.texture = &cv.sheet;
      draw_polygon(cv.t, poly.p);
      std::int32_t drawn = 0;
      for (const GFXSpan* s = gfx_span_list.first; s; s = s->next) drawn += (s->flags & kSpanEmpty) ? 0 : 1;
      // The pixel loop below skips zeros and would pass on a blank canvas, so make sure that
      // enough rows were really produced.
      EXPECT_GT(drawn, 10);
      for (std::int32_t y = 0; y < 16; ++y) {
        for (std::int32_t x = 1; x < 24; ++x) {
          const std::uint8_t p = cv.at(x, y);
          // Zero is the untouched background. Column 0 is left out of the loop because its correct
          // texel is also 0 and could not be told apart.
          if (p != 0) {
            ASSERT_EQ(p, x) << std::hex << kind << " triangle " << triangle << " at " << std::dec << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(Walk, SquaresSharingAnEdgeCoverItOnceWithTheirOwnTexels) {
  // Two 8 x 8 squares side by side at whole pixels, each mapped to texel rows
  // 0..8 with row 8 on its left (or top) edge, as a tiled terrain is. Row 8
  // belongs to the next texture of the sheet (colour 99): a pixel on the edge
  // must take the square's own last row, and each pixel is drawn once.
  constexpr std::uint8_t kForeign = 99;
  struct Square {
    std::int32_t x0, y0;
  };
  const Square squares[] = {{4, 2}, {12, 2}};
  for (const std::uint32_t kind : {0x02u, 0x06u}) {
    for (const bool alongRows : {false, true}) {
      for (const bool triangles : {false, true}) {
        SCOPED_TRACE(testing::Message() << std::hex << kind << std::dec << " rows " << alongRows << " triangles "
                                        << triangles);
        Canvas cv(24, 16);
        // Texel rows 0 to 7 hold 10 to 17, and everything from row 8 on holds kForeign. All of
        // these are non-zero, so a drawn pixel can be recognised whichever row it came from.
        for (std::size_t i = 0; i < cv.texels.size(); ++i)
          cv.texels[i] = static_cast<std::uint8_t>(i >> 8 < 8 ? 10 + (i >> 8) : kForeign);
        std::vector<std::int32_t> times(cv.pixels.size(), 0);
        for (const Square& q : squares) {
          const GFXPolyVertex c[4] = {at(q.x0, q.y0), at(q.x0 + 8, q.y0), at(q.x0 + 8, q.y0 + 8), at(q.x0, q.y0 + 8)};
          // Split into triangles, each square gains an inner edge from c[2] to c[0]; pixels on
          // that diagonal must also be drawn exactly once.
          const std::vector<std::vector<GFXPolyVertex>> parts =
              triangles ? std::vector<std::vector<GFXPolyVertex>>{{c[0], c[1], c[2]}, {c[2], c[3], c[0]}}
                        : std::vector<std::vector<GFXPolyVertex>>{{c[0], c[1], c[2], c[3]}};
          for (const auto& corners : parts) {
            Poly poly(corners, kind);
            for (std::size_t k = 0; k < corners.size(); ++k) {
              const float across = static_cast<float>(corners[k].x - q.x0);
              const float down = static_cast<float>(corners[k].y - q.y0);
              // The texel row falls from 8 to 0 moving away from the edge under test: down from
              // the top when alongRows is set, otherwise to the right from the left side. A pixel
              // exactly on that edge thus interpolates to row 8 but must read row 7.
              poly.tc[k] = alongRows ? GFXTexCoord{across, 8 - down} : GFXTexCoord{down, 8 - across};
            }
            poly.p.texture = &cv.sheet;
            // Each part is drawn onto a cleared canvas so that its own pixels can be counted, then
            // the earlier picture is put back wherever the part drew nothing. Overdraw within the
            // final image would otherwise be invisible.
            const std::vector<std::uint8_t> before = cv.pixels;
            std::fill(cv.pixels.begin(), cv.pixels.end(), 0);
            draw_polygon(cv.t, poly.p);
            for (std::size_t k = 0; k < cv.pixels.size(); ++k) {
              if (cv.pixels[k] != 0) ++times[k];
              else cv.pixels[k] = before[k];
            }
          }
        }
        for (std::int32_t y = 0; y < cv.h; ++y) {
          for (std::int32_t x = 0; x < cv.w; ++x) {
            // The two squares together span columns 4..19 and rows 2..9. A gap along the shared
            // edge at x = 12 would count 0 and an overlap 2.
            const bool inside = x >= 4 && x < 20 && y >= 2 && y < 10;
            ASSERT_EQ(times[y * cv.w + x], inside ? 1 : 0) << x << "," << y;
            if (inside) ASSERT_NE(cv.at(x, y), kForeign) << x << "," << y;
          }
        }
      }
    }
  }
}

// ---- clipping ----------------------------------------------------------------

TEST(Clip, VertexOnTheLowBoundKeepsItsPixels) {
  const std::uint32_t kinds[] = {0x000, 0x002, 0x003, 0x006, 0x007};
  for (const std::uint32_t kind : kinds) {
    // Both shapes have corners at x = 0 and y = 0, exactly on the low clip bounds. A clipper that
    // treated such a corner as outside would lose or shift pixels compared with the unclipped
    // draw.
    for (const std::vector<GFXPolyVertex>& corners :
         {std::vector<GFXPolyVertex>{at(0, 0), at(20, 3), at(7, 15)},
          std::vector<GFXPolyVertex>{at(0, 5), at(9, 0), at(23, 9), at(12, 15)}}) {
      Canvas plain(24, 16), clipped(24, 16);
      clipped.t.surface_flags = 1;
      Poly a(corners, kind), b(corners, kind);
      for (std::size_t i = 0; i < corners.size(); ++i) {
        a.shades[i] = b.shades[i] = static_cast<std::int32_t>(0x3000 * i + 0x1000);
        a.tc[i] = b.tc[i] = {static_cast<float>(corners[i].x * 3), static_cast<float>(corners[i].y * 2)};
      }
      a.p.texture = &plain.sheet;
      b.p.texture = &clipped.sheet;
      draw_polygon(plain.t, a.p);
      draw_polygon(clipped.t, b.p);
      EXPECT_GT(plain.count(0), 0);
      EXPECT_EQ(plain.pixels, clipped.pixels) << std::hex << kind << " corners " << corners.size();
    }
  }
}

TEST(Clip, PartlyOffSurfaceStaysInsideTheClipRect) {
  Canvas cv(24, 16);
  cv.t.surface_flags = 1;
  cv.t.clip_x0 = 3, cv.t.clip_y0 = 2, cv.t.clip_x1 = 20, cv.t.clip_y1 = 12;
  Poly poly({at(-30, -8), at(50, 1), at(10, 40)}, 0);
  draw_polygon(cv.t, poly.p);
  for (std::int32_t y = 0; y < cv.h; ++y) {
    for (std::int32_t x = 0; x < cv.w; ++x) {
      // Columns 3..20 and rows 2..12 are inclusive, matching the clip bounds set above.
      const bool inside = x >= 3 && x <= 20 && y >= 2 && y <= 12;
      if (!inside) {
        ASSERT_EQ(cv.at(x, y), 0) << x << "," << y;
      }
    }
  }
  // Guards against passing because the polygon was dropped altogether: this point lies inside both
  // the triangle and the clip rectangle.
  EXPECT_EQ(cv.at(10, 6), kInk);
}

// A clip rectangle reaching past the surface clips as the surface's own bounds
// do: nothing lands in the band around the surface's 24 x 16 pixels.
TEST(Clip, ClipRectangleLargerThanTheSurfaceStaysOnTheSurface) {
  constexpr std::int32_t kBand = 6;
  for (const std::uint32_t kind : {0x000u, 0x003u, 0x007u}) {
    Canvas bounded(24, 16), wide(24 + 2 * kBand, 16 + 2 * kBand);
    bounded.t.surface_flags = 1;
    // The surface begins 6 pixels in from each side of a 36 x 28 canvas and keeps the canvas
    // stride. A stray write at surface (-1, -1) therefore lands at canvas (5, 5), where the
    // comparison below sees it, instead of outside the allocation.
    wide.t.pixels = wide.pixels.data() + kBand * wide.w + kBand;
    wide.t.width = 24, wide.t.height = 16;
    wide.t.surface_flags = 1;
    wide.t.clip_x0 = -kBand, wide.t.clip_y0 = -kBand;
    wide.t.clip_x1 = 24 + kBand - 1, wide.t.clip_y1 = 16 + kBand - 1;
    const std::vector<GFXPolyVertex> corners = {at(-30, -8), at(50, 1), at(26, 40), at(-4, 30)};
    Poly a(corners, kind), b(corners, kind);
    for (std::size_t i = 0; i < corners.size(); ++i) {
      a.shades[i] = b.shades[i] = static_cast<std::int32_t>(0x3000 * i + 0x1000);
      // The offsets keep the texture coordinates positive although corners lie left of and above
      // the surface: x = -30 gives 10 and y = -8 gives 2.
      a.tc[i] = b.tc[i] = {static_cast<float>(corners[i].x + 40), static_cast<float>(corners[i].y + 10)};
    }
    a.p.texture = &bounded.sheet;
    b.p.texture = &wide.sheet;
    draw_polygon(bounded.t, a.p);
    draw_polygon(wide.t, b.p);
    for (std::int32_t y = 0; y < wide.h; ++y) {
      for (std::int32_t x = 0; x < wide.w; ++x) {
        const std::int32_t sx = x - kBand, sy = y - kBand;
        const bool on_surface = sx >= 0 && sx < 24 && sy >= 0 && sy < 16;
        ASSERT_EQ(wide.at(x, y), on_surface ? bounded.at(sx, sy) : 0)
            << std::hex << kind << std::dec << " at " << sx << "," << sy;
      }
    }
    EXPECT_EQ(bounded.count(0), 0) << std::hex << kind;  // the polygon covers the whole surface
  }
}

// ---- flags, tables, limits -----------------------------------------------------

TEST(Entry, MergedFlagsAreWrittenBack) {
  Canvas cv(24, 16);
  // The target's masks apply to the polygon's own flags: 0x08 gains 0x40000000 and loses 0x08, and
  // the shaded entry adds 0x01, which gives 0x40000001. The second draw starts from the
  // written-back value and must arrive at the same result.
  cv.t.poly_or = 0x40000000;
  cv.t.poly_and = ~0x08u;
  Poly poly({at(0, 0), at(10, 0), at(0, 10)}, 0x08);
  draw_polygon_shaded(cv.t, poly.p, 3);
  draw_polygon_shaded(cv.t, poly.p, 3);
  EXPECT_EQ(poly.p.flags, 0x40000001u);
  EXPECT_EQ(poly.p.colour, 3u);
}

TEST(Entry, HazesAreClampedInTheCallersArray) {
  Canvas cv(24, 16);
  Poly poly({at(0, 0), at(10, 0), at(0, 10)}, 0x40);
  poly.hazes = {0, 0x7FFFFFFF, 0x18000};
  poly.relink();
  draw_polygon(cv.t, poly.p);
  // With two haze bits there are four levels, so 3 is the highest whole part and the upper limit
  // is 3.8125. The lower limit is 0x2000, or 0.125; 0x18000 lies between them and is kept as it
  // is.
  const std::int32_t haze_max = (3 << 16) + 0xD000;
  EXPECT_EQ(poly.hazes, (std::vector<std::int32_t>{0x2000, haze_max, 0x18000}));
}

TEST(Entry, OneShadeLevelPicksItsRow) {
  // 16 levels, shade 0xFFFF: row 15 * 0xFFFF >> 16 = 14; probe rows show it.
  Canvas cv(24, 16);
  Poly poly({at(0, 0), at(10, 0), at(0, 10)}, 0);
  // Only the first corner gets a shade and the others stay 0, so reading row 14 also shows that
  // the first corner alone decides the level for the whole polygon.
  poly.shades[0] = 0xFFFF;
  poly.p.texture = &cv.sheet;
  draw_polygon_textured_one_shade(cv.t, poly.p);
  EXPECT_EQ(cv.at(1, 1), 14);
}

TEST(Entry, FullHeightPolygonUsesOneRecordPerRow) {
  Canvas cv(640, 480);
  Poly poly({at(0, 0), at(639, 0), at(639, 480), at(0, 480)}, 0);
  draw_polygon(cv.t, poly.p);
  EXPECT_EQ(gfx_span_list.row_count, 480);
  // 480 rows take 481 records: the list needs one more than the polygon has rows.
  EXPECT_EQ(gfx_span_list.free_count, 3000 - 481);
  // Corners at y = 480 equal the height and are accepted without clipping, because the bottom row
  // is exclusive and 479 is the last one drawn.
  EXPECT_EQ(cv.at(0, 479), kInk);
}

TEST(Entry, RefusesWhatTheBuffersCannotHold) {
  {  // taller than the span buffer, clipping off
    Canvas cv(24, 200, 100);
    Poly poly({at(0, 0), at(20, 0), at(20, 150), at(0, 150)}, 0);
    draw_polygon(cv.t, poly.p);
    EXPECT_EQ(cv.count(kInk), 0);
  }
  {  // 99 rows fit a buffer of 100
    // The extra record counts here too: 99 rows plus one use up all 100.
    Canvas cv(24, 200, 100);
    Poly poly({at(0, 0), at(20, 0), at(20, 99), at(0, 99)}, 0);
    draw_polygon(cv.t, poly.p);
    EXPECT_EQ(cv.count(kInk), 20 * 99);
  }
  for (const std::int32_t n : {20, 33}) {  // many corners on a circle
    Canvas cv(64, 64);
    // The circle has radius 40 around (32, 32), so it leaves the 64 x 64 surface on all sides.
    // Clipping must be on, or the polygon would be refused for its position and not for its corner
    // count.
    cv.t.surface_flags = 1;
    std::vector<GFXPolyVertex> corners;
    for (std::int32_t i = 0; i < n; ++i) {
      // As y points down, a growing angle runs clockwise on screen, which is the winding that gets
      // drawn.
      const double a = 6.283185307179586 * i / n;
      corners.push_back(at(static_cast<std::int32_t>(32 + 40 * std::cos(a)), static_cast<std::int32_t>(32 + 40 * std::sin(a))));
    }
    Poly poly(corners, 0);
    draw_polygon(cv.t, poly.p);
    EXPECT_EQ(cv.count(kInk) > 0, n <= raster::kMaxVertices) << n;
  }
  {  // clipping off and corners off the surface
    Canvas cv(24, 16);
    // Two columns outside are enough. Without clipping the polygon is not trimmed to the surface
    // but dropped as a whole.
    Poly poly({at(-2, 0), at(10, 0), at(0, 10)}, 0);
    draw_polygon(cv.t, poly.p);
    EXPECT_EQ(cv.count(kInk), 0);
  }
  {  // a texture that is not a 256x256 sheet
    Canvas cv(24, 16);
    cv.sheet.height = 64;
    Poly poly({at(0, 0), at(10, 0), at(0, 10)}, 0);
    poly.p.texture = &cv.sheet;
    draw_polygon_textured(cv.t, poly.p);
    EXPECT_EQ(cv.count(0), 24 * 16);
  }
}

TEST(Entry, TranslucencyLevelsWithoutAMapDrawNothing) {
  // Covers both ends of the usable range 1 to 3, the levels 0 and 4 next to it, and a negative
  // one. Colour 17 is the second translucent colour, index 1, so level 3 reads row 2 * 16 + 1 =
  // 33.
  for (const std::int32_t level : {0, 1, 3, 4, -7}) {
    Canvas cv(24, 16);
    Poly poly({at(0, 0), at(10, 0), at(0, 10)}, 0x20, 17);
    poly.p.translucency = level;
    draw_polygon(cv.t, poly.p);
    const bool has_map = level >= 1 && level <= 3;
    // Level l's row for colour 17 is (l - 1) * 16 + 1 in the probe table.
    EXPECT_EQ(cv.at(1, 1), has_map ? (level - 1) * 16 + 1 : 0) << level;
  }
}

TEST(Entry, PerPixelHazeOnATriangleTakesTheGenericPath) {
  Canvas cv(24, 16);
  cv.t.surface_flags = 1;
  Poly poly({at(0, 0), at(20, 0), at(0, 12)}, 0x256);
  poly.p.texture = &cv.sheet;
  // Haze rises from 1.0 to 3.0 along the 20-pixel top edge and does not change downwards. At
  // column 1 it is about 1.1 and at column 17 about 2.7, so the whole parts select blocks 1 and 2.
  // One value per row could not give both.
  poly.hazes = {0x10000, 0x30000, 0x10000};
  poly.relink();
  draw_polygon(cv.t, poly.p);
  EXPECT_EQ(cv.at(1, 1) / 16, 1);   // shade map probe rows: block = row / 16
  EXPECT_EQ(cv.at(17, 1) / 16, 2);
}

TEST(Entry, OutlinesDrawLinesOnly) {
  struct Rec {
    std::vector<std::array<std::int32_t, 5>> lines;
  } rec;
  for (const std::int32_t n : {0, 1, 3}) {
    Canvas cv(24, 16);
    rec.lines.clear();
    cv.t.line_context = &rec;
    // The callback is a plain function pointer, so the lambda captures nothing and reaches the
    // recorder through line_context.
    cv.t.line = [](void* c, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint8_t k) {
      static_cast<Rec*>(c)->lines.push_back({x0, y0, x1, y1, k});
    };
    Poly poly({at(1, 1), at(9, 2), at(3, 8)}, 0x80000000u);
    // Set after construction because relink() stores the full corner count. A count of n must give
    // n lines, including none for 0.
    poly.p.count = n;
    draw_polygon(cv.t, poly.p);
    EXPECT_EQ(cv.count(kInk), 0);
    ASSERT_EQ(static_cast<std::int32_t>(rec.lines.size()), n);
    if (n == 3) {
      // The last line closes the outline from the final corner back to the first. With a single
      // corner the same rule gives a line from that corner to itself.
      EXPECT_EQ(rec.lines[2], (std::array<std::int32_t, 5>{3, 8, 1, 1, kInk}));
    }
    if (n == 1) {
      EXPECT_EQ(rec.lines[0], (std::array<std::int32_t, 5>{1, 1, 1, 1, kInk}));
    }
  }
}

TEST(Entry, GenericShadeStepUsesTheTruncatedReciprocal) {
  Canvas cv(24, 16);
  Poly poly({at(0, 0), at(10, 0), at(10, 4), at(0, 4)}, 0x01);
  poly.shades = {0x1000, 0xF000, 0xF000, 0x1000};
  poly.relink();
  draw_polygon(cv.t, poly.p);
  const GFXSpan& s = *gfx_span_list.first;
  const std::int64_t l = 15 * 0x1000, r = 15 * 0xF000;
  EXPECT_EQ(s.count_m1, 9);
  // The reciprocal 65536 / 10 is cut to 6553 before multiplying. The shade difference is 860160,
  // so the step is 86008, where a direct division by 10 would give 86016. The product exceeds 32
  // bits, hence the 64-bit operands.
  EXPECT_EQ(s.interp.d_shade, static_cast<std::int32_t>(((r - l) * (65536 / 10)) >> 16));
}

// ---- region test ---------------------------------------------------------------

struct Mask {
  std::int32_t first_row, rows;
  std::int32_t x0, x1;  // one run per row
};

// Overlap test between the mask's run and a row reaching from b to a, both ends included. The row
// argument is ignored because the same run holds for each mask row.
bool mask_touches(const void* m, std::int32_t, std::int32_t b, std::int32_t a) {
  const Mask& mask = *static_cast<const Mask*>(m);
  return b <= mask.x1 && a >= mask.x0;
}

// The polygon covers rows 2..9 and columns 2..10. Its right edge enters the test as the ceiling
// 11, one past the last pixel, so a run starting at 11 counts as touched and one starting at 12
// does not. Surface flags stay 0: the mask decides whether to draw and trims nothing.
TEST(Region, DrawsOnlyPolygonsTouchingTheMask) {
  struct Case {
    const char* name;
    Mask mask;
    bool drawn;
  } cases[] = {
      {"RowsBelow", {12, 4, 0, 23}, false},
      {"RowsAbove", {0, 2, 0, 23}, false},
      {"Overlap", {4, 2, 5, 6}, true},
      {"RightCeilingOnRunStart", {3, 1, 11, 15}, true},  // row 3 covers 2..10, ceiling 11
      {"RightOfSpans", {3, 1, 12, 15}, false},
  };
  for (const Case& c : cases) {
    Canvas cv(24, 16);
    Mask mask = c.mask;
    cv.t.mask = &mask;
    cv.t.mask_first_row = mask.first_row;
    cv.t.mask_row_count = mask.rows;
    cv.t.mask_row_touches = mask_touches;
    Poly poly({at(2, 2), at(11, 2), at(11, 10), at(2, 10)}, 0x20000000u);
    poly.v[1].x = 11, poly.v[2].x = 11;
    draw_polygon(cv.t, poly.p);
    EXPECT_EQ(cv.count(kInk) > 0, c.drawn) << c.name;
  }
}

// ---- mask repair ---------------------------------------------------------------

// A stand-in mask clip: keeps columns 6..13 of every span.
void keep_columns(GFXSpanList& list, void*) {
  for (GFXSpan* s = list.first; s; s = s->next) {
    if (s->flags & kSpanEmpty) continue;
    // Intersects the span with the kept columns: 10..18 becomes 10..13, while 15..20 gives a > b
    // and is marked empty.
    const std::int32_t a = std::max(s->x, 6), b = std::min(s->x + s->count_m1, 13);
    if (a > b) {
      s->flags |= kSpanEmpty;
      continue;
    }
    // Only the new bounds and the flags are recorded; x, count_m1 and the interpolants still
    // describe the unclipped span. Moving them to the new start is left to draw_polygon, and is
    // what the test below checks. Both flags are set even if a bound did not move, so a shift of
    // zero occurs too.
    s->x0 = a, s->x1 = b;
    s->flags |= kSpanStartClipped | kSpanEndClipped;
  }
}

TEST(MaskRepair, ClippedSpansKeepTheirPixels) {
  const std::uint32_t kinds[] = {0x000, 0x001, 0x002, 0x003, 0x006, 0x007, 0x012, 0x016, 0x042, 0x40000002};
  for (const std::uint32_t kind : kinds) {
    for (const bool triangle : {true, false}) {
      std::vector<GFXPolyVertex> corners = triangle ? std::vector<GFXPolyVertex>{at(0, 0), at(23, 2), at(4, 15)}
                                                    : std::vector<GFXPolyVertex>{at(0, 0), at(23, 2), at(20, 15), at(2, 12)};
      Canvas whole(24, 16), masked(24, 16);
      bool consumed = false;
      masked.t.surface_flags = 2;
      // The mask pointer leads to the consumed flag: mask_consume sets it, while keep_columns
      // ignores its second argument.
      masked.t.mask = &consumed;
      masked.t.mask_clip = keep_columns;
      masked.t.mask_consume = [](GFXSpanList& l, void* m) {
        *static_cast<bool*>(m) = true;
        keep_columns(l, m);
      };
      Poly a(corners, kind), b(corners, kind);
      for (std::size_t i = 0; i < corners.size(); ++i) {
        a.shades[i] = b.shades[i] = static_cast<std::int32_t>(0x4000 * i + 0x800);
        a.tc[i] = b.tc[i] = {static_cast<float>(corners[i].x * 5) * 0.7f, static_cast<float>(corners[i].y * 3) * 0.7f};
        a.v[i].w = b.v[i].w = 0.7f;
        a.hazes[i] = b.hazes[i] = 0x20000;
      }
      a.p.texture = &whole.sheet;
      b.p.texture = &masked.sheet;
      draw_polygon(whole.t, a.p);
      draw_polygon(masked.t, b.p);
      // The consuming callback must run exactly for kinds carrying 0x40000000; the others go
      // through mask_clip.
      EXPECT_EQ(consumed, (kind & 0x40000000u) != 0);
      // Perspective segments restart at the clipped start, so their texels
      // may differ by one; everything else is exact.
      const std::int32_t slack = (kind & kPolyPerspective) ? 1 : 0;
      for (std::int32_t y = 0; y < 16; ++y) {
        for (std::int32_t x = 0; x < 24; ++x) {
          const std::int32_t want = (x >= 6 && x <= 13) ? whole.at(x, y) : 0;
          // The cast to a signed byte makes the difference wrap as texel columns do: 0 against 255
          // counts as 1, not -255.
          const std::int32_t diff = static_cast<std::int8_t>(masked.at(x, y) - want);
          // No slack where zero is expected, so a pixel leaking outside columns 6..13 fails even
          // for perspective kinds.
          ASSERT_LE(std::abs(diff), want == 0 ? 0 : slack)
              << std::hex << kind << " triangle " << triangle << " at " << std::dec << x << "," << y;
        }
      }
    }
  }
}

// ---- depth pre-pass --------------------------------------------------------------

TEST(PrePass, FartherPixelsAreCutAroundNearerOnes) {
  Canvas cv(24, 16);
  // Cells start at the largest value, so the first polygon to reach a pixel wins there; smaller
  // depths are nearer.
  std::vector<std::uint32_t> cells(24 * 16, 0xFFFFFFFFu), stamps(16, 0);
  raster::PrePassBuffer buffer{24, 0, stamps.data(), cells.data()};
  cv.t.surface_flags = 0x10;
  cv.t.prepass = &buffer;
  Poly near_tri({at(8, 0, 100), at(14, 0, 100), at(8, 16, 100)}, 0x100, 1);  // fast path
  Poly far_quad({at(0, 2, 200), at(24, 2, 200), at(24, 6, 200), at(0, 6, 200)}, 0x100, 2);  // generic
  draw_polygon(cv.t, near_tri.p);
  draw_polygon(cv.t, far_quad.p);
  // On row 3 the near triangle covers columns 8..12. The quad drawn later is behind it and has to
  // be cut into 0..7 and 13..23, leaving the triangle's colour and its depth of 100 in between.
  EXPECT_EQ(cv.at(9, 3), 1);
  EXPECT_EQ(cv.at(7, 3), 2);
  EXPECT_EQ(cv.at(20, 3), 2);
  EXPECT_EQ(cells[3 * 24 + 9], 100u);
  EXPECT_EQ(cells[3 * 24 + 20], 200u);
  // A nearer quad drawn last covers both.
  Poly front({at(0, 2, 50), at(24, 2, 50), at(24, 6, 50), at(0, 6, 50)}, 0x100, 3);
  draw_polygon(cv.t, front.p);
  EXPECT_EQ(cv.at(9, 3), 3);
  EXPECT_EQ(cv.at(20, 5), 3);
  // Row 7 lies below the front quad, which ends at row 5, so the near triangle still shows.
  EXPECT_EQ(cv.at(9, 7), 1);
}

// The runs on both sides of a nearer strip carry on the shades and texels of
// the polygon drawn alone: each split-off run starts from its own column.
TEST(PrePass, RunsBehindANearerPolygonKeepTheirInterpolants) {
  const std::uint32_t kinds[] = {0x101, 0x102, 0x103, 0x106, 0x107, 0x112};
  constexpr std::uint8_t kStrip = 1;
  for (const std::uint32_t kind : kinds) {
    for (const bool triangle : {true, false}) {
      const std::vector<GFXPolyVertex> corners =
          triangle ? std::vector<GFXPolyVertex>{at(3, 1, 200), at(23, 3, 200), at(5, 14, 200)}
                   : std::vector<GFXPolyVertex>{at(3, 1, 200), at(23, 2, 200), at(21, 14, 200), at(4, 12, 200)};
      Canvas alone(24, 16), behind(24, 16);
      // Each canvas has its own depth cells, so the strip drawn into one cannot cut the reference
      // polygon in the other.
      std::vector<std::uint32_t> cells_a(24 * 16, 0xFFFFFFFFu), cells_b(cells_a), stamps(16, 0);
      raster::PrePassBuffer buffer_a{24, 0, stamps.data(), cells_a.data()};
      raster::PrePassBuffer buffer_b{24, 0, stamps.data(), cells_b.data()};
      alone.t.surface_flags = behind.t.surface_flags = 0x10;
      alone.t.prepass = &buffer_a;
      behind.t.prepass = &buffer_b;
      // Covers columns 10..13 on all 16 rows at depth 100, in front of the polygons at 200, so
      // rows reaching past both of its sides are split in two.
      Poly strip({at(10, 0, 100), at(14, 0, 100), at(14, 16, 100), at(10, 16, 100)}, 0x100, kStrip);
      draw_polygon(behind.t, strip.p);
      Poly a(corners, kind), b(corners, kind);
      for (std::size_t i = 0; i < corners.size(); ++i) {
        a.shades[i] = b.shades[i] = static_cast<std::int32_t>(0x4000 * i + 0x800);
        a.tc[i] = b.tc[i] = {static_cast<float>(corners[i].x * 5) * 0.7f, static_cast<float>(corners[i].y * 3) * 0.7f};
        a.v[i].w = b.v[i].w = 0.7f;
      }
      a.p.texture = &alone.sheet;
      b.p.texture = &behind.sheet;
      draw_polygon(alone.t, a.p);
      draw_polygon(behind.t, b.p);
      // Perspective segments restart at a cut, so their texels may differ by one.
      const std::int32_t slack = (kind & kPolyPerspective) ? 1 : 0;
      for (std::int32_t y = 0; y < 16; ++y) {
        for (std::int32_t x = 0; x < 24; ++x) {
          const bool in_strip = x >= 10 && x <= 13;
          // Inside the strip its own colour must survive exactly; elsewhere the result must match
          // the polygon drawn without it.
          const std::int32_t want = in_strip ? kStrip : alone.at(x, y);
          const std::int32_t diff = static_cast<std::int8_t>(behind.at(x, y) - want);
          ASSERT_LE(std::abs(diff), in_strip || want == 0 ? 0 : slack)
              << std::hex << kind << " triangle " << triangle << " at " << std::dec << x << "," << y;
        }
      }
    }
  }
}

TEST(PrePass, RunsOutOfSplitRecordsWithoutWritingPastTheBuffer) {
  Canvas cv(24, 16, 12);  // 4 rows use 5 records; 7 are left for splits
  std::vector<std::uint32_t> cells(24 * 16, 0xFFFFFFFFu), stamps(16, 0);
  // Eight near columns, 1 to 22, cut a 24-pixel row into nine runs. The first row alone would need
  // eight further records, one more than are left.
  for (std::int32_t y = 0; y < 16; ++y)
    for (std::int32_t x = 1; x < 24; x += 3) cells[y * 24 + x] = 0;  // near columns every third pixel
  raster::PrePassBuffer buffer{24, 0, stamps.data(), cells.data()};
  cv.t.surface_flags = 0x10;
  cv.t.prepass = &buffer;
  Poly quad({at(0, 2, 200), at(24, 2, 200), at(24, 6, 200), at(0, 6, 200)}, 0x100, 2);
  draw_polygon(cv.t, quad.p);
  // Running out must not lose the row's first run or paint over a near column, and the free count
  // must stop at 0 rather than go negative.
  EXPECT_EQ(cv.at(0, 2), 2);
  EXPECT_EQ(cv.at(1, 2), 0);
  EXPECT_EQ(gfx_span_list.free_count, 0);
}

// ---- surface entries with a real edge-list mask ----------------------------------

TEST(SurfaceEntry, EdgeListMaskClipsAndIsConsumed) {
  std::unique_ptr<GFXMemSurface> s(GFXMemSurface::create(32, 16));
  ASSERT_TRUE(s);
  s->lock();
  ASSERT_NE(s->pixels, nullptr);
  // The surface's own pixels serve as the bitmap the mask is built from: columns 10..19 are
  // non-zero and become the hole, while the zero pixels around them become the area where drawing
  // is allowed.
  for (std::int32_t y = 0; y < 16; ++y)
    for (std::int32_t x = 0; x < 32; ++x) s->pixels[y * s->stride + x] = (x >= 10 && x <= 19) ? 1 : 0;
  GFXEdgeList mask(64, 256);
  ASSERT_TRUE(mask.buildFromBitmap(*s, 0));
  // Overwrite the bitmap once the mask is built, so that 5 marks untouched pixels in the checks
  // below.
  for (std::int32_t y = 0; y < 16; ++y)
    for (std::int32_t x = 0; x < 32; ++x) s->pixels[y * s->stride + x] = 5;
  s->setEdgeList(&mask);
  s->setFlags(kSurfClip | kSurfMask);
  s->setClipRect(IntPoint2{0, 0}, IntPoint2{31, 15});
  gfx_span_list = GFXSpanList{};  // the canvases' buffers were not allocated here
  ASSERT_TRUE(span_buffer_alloc(3000));
  // Region test alone (mask attached, not clipping): the hole holds columns
  // 10..19; a polygon ending at column 18 misses the mask, one whose right
  // edge's ceiling reaches 20 touches it.
  s->setFlags(kSurfClip);
  Poly inside({at(11, 2), at(19, 2), at(19, 6), at(11, 6)}, kPolyRegionTest);
  gfx_poly_flat(s.get(), &inside.p, 3);
  EXPECT_EQ(s->pixels[3 * s->stride + 12], 5);
  // The pixels end at column 19, still inside the hole, but the right ceiling 20 meets the run
  // that starts there. As the mask does not clip here, the whole polygon is drawn, including
  // column 12 in the hole.
  Poly touching({at(11, 2), at(20, 2), at(20, 6), at(11, 6)}, kPolyRegionTest);
  gfx_poly_flat(s.get(), &touching.p, 3);
  EXPECT_EQ(s->pixels[3 * s->stride + 12], 3);
  for (std::int32_t i = 0; i < 16 * s->stride; ++i) s->pixels[i] = 5;
  s->setFlags(kSurfClip | kSurfMask);
  Poly quad({at(0, 0), at(32, 0), at(32, 16), at(0, 16)}, kPolyConsumeMask);
  gfx_poly_flat(s.get(), &quad.p, 9);
  for (std::int32_t x = 0; x < 32; ++x) EXPECT_EQ(s->pixels[4 * s->stride + x], (x >= 10 && x <= 19) ? 5 : 9) << x;
  // The mask was consumed: the same polygon again draws nothing.
  gfx_poly_flat(s.get(), &quad.p, 7);
  std::int32_t sevens = 0;
  for (std::int32_t i = 0; i < 16 * s->stride; ++i) sevens += s->pixels[i] == 7;
  EXPECT_EQ(sevens, 0);
  // Releases the records allocated above, so the global list does not carry them into later tests.
  span_buffer_free();
  // mask is declared after s and so is destroyed first; detaching it keeps the surface from
  // holding a pointer to a dead object.
  s->setEdgeList(nullptr);
  s->unlock();
}

}  // namespace
