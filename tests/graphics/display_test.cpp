// The screen surfaces over the headless presentation: windowed and
// full-screen surfaces, the display manager's switches, and captures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "g_bitmap.h"
#include "g_ddsurf.h"
#include "g_dibsurf.h"
#include "g_dispmgr.h"
#include "g_pal.h"
#include "g_surfac.h"
#include "g_table.h"
#include "platform/backend.h"
#include "platform/msgbox.h"
#include "platform/present.h"
#include "platform/window.h"
#include "v_assert.h"

namespace {

using platform::CLIENT_HEIGHT;
using platform::CLIENT_WIDTH;

// None of the colours the tests draw equals this value, so a presented pixel that still holds it
// was left alone by the last present. A test that drew 0xAB itself would have those pixels counted
// as untouched.
constexpr std::uint8_t kSentinel = 0xAB;

platform::LRESULT quiet_proc(platform::HWND w, std::uint32_t m, platform::WPARAM wp, platform::LPARAM lp) {
  return platform::def_window_proc(w, m, wp, lp);
}

// Fixture that gives each test the headless backend, reset window and present state, a captioned
// main window and the plain drawing tables. Much of this is process-wide state, so TearDown puts
// it back even when an ASSERT ends a test body early.
class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)platform::use_backend(platform::Backend::headless);
    platform::reset_windows_for_tests();
    platform::reset_present_for_tests();
    ASSERT_TRUE(platform::register_window_class("DisplayTest", quiet_proc));
    // The outer size is 8 columns and 26 rows more than the 640 by 480 client area the tests draw
    // on, which leaves room for the frame and the caption.
    main = platform::create_window("DisplayTest", "Ironvale", platform::WS_CAPTION, {0, 0, 648, 506});
    ASSERT_NE(main, 0u);
    // The table belongs to the class, not to one surface, so a test that swaps it, as
    // DibCreateRefusals does, would otherwise affect the tests after it.
    GFXCDSSurface::setFunctionTable(&gfx_plain_table);
    GFXDDSurface::setFunctionTable(&gfx_plain_table);
    display_set_capture({});
    // With the log and the box switched off, a failed assertion throws AssertException instead,
    // which is what refused() and the palette range test catch.
    vantor_assert().setOptions(ASSERT_OPT_NO_LOG | ASSERT_OPT_NO_BOX);
    vantor_assert().setThrowOnError(true);
  }
  void TearDown() override {
    vantor_assert().setThrowOnError(false);
    vantor_assert().setOptions(0);
    (void)display_change_kind(DISPLAY_CLOSED, false);
    // FullScreen opens DirectDraw directly and not through the display manager, so it is closed
    // here too, after the manager has been told to close its own kind.
    close_direct_draw();
    gfx_cursor_set_image(nullptr, IntPoint2(0, 0));
    gfx_cursor_release();
    // Single tests change the host flag and the library binding; resetting both makes the next
    // surface creation start from the normal host again.
    platform::set_host_win32s_for_tests(false);
    GFXCDSSurface::forgetBinding();
    platform::reset_present_for_tests();
    platform::reset_windows_for_tests();
  }

  // A full client area of the sentinel, so that a present shows what it changed.
  void presentSentinel() {
    // One byte per pixel with a stride equal to the width. The buffer goes straight to the
    // platform's present, past the surfaces, so whatever a test has drawn into a surface stays
    // there for the next update.
    const std::vector<std::uint8_t> fill(CLIENT_WIDTH * CLIENT_HEIGHT, kSentinel);
    ASSERT_TRUE(platform::present(fill.data(), CLIENT_WIDTH, platform::system_palette(),
                                  {0, 0, CLIENT_WIDTH, CLIENT_HEIGHT}));
  }

  // The caller owns the result and wraps it in a unique_ptr. A failed creation is recorded as a
  // test failure without ending the test, so the pointer can still be null.
  [[nodiscard]] GFXCDSSurface* window(std::int32_t w = CLIENT_WIDTH, std::int32_t h = CLIENT_HEIGHT) {
    GFXCDSSurface* s = nullptr;
    EXPECT_TRUE(GFXCDSSurface::create(s, true, w, h, main, 8, GFXPixelFormat{}));
    return s;
  }

  platform::HWND main = 0;
};

// Frames are CLIENT_WIDTH bytes wide with one palette index per pixel: (639, 479) reads index 479
// * 640 + 639 = 307199, the last one. The point is not range-checked.
[[nodiscard]] std::uint8_t presentedAt(std::int32_t x, std::int32_t y) {
  return platform::presented_frame().pixels[static_cast<std::size_t>(y * CLIENT_WIDTH + x)];
}

// The bounding box of presented pixels that differ from the sentinel; count of them.
struct Changed {
  // The box starts inside out, so the first changed pixel sets all four sides. With no change it
  // stays at 640, 480, -1, -1 and a count of 0. The field order also matters to the test tables,
  // which fill it as an aggregate.
  std::int32_t x0 = CLIENT_WIDTH, y0 = CLIENT_HEIGHT, x1 = -1, y1 = -1, count = 0;
};
// Both corners are inclusive. The count is kept beside the box because a box alone would not
// reveal holes: a solid block from (10, 20) to (19, 29) must give exactly 100.
[[nodiscard]] Changed changedPixels() {
  Changed c;
  for (std::int32_t y = 0; y < CLIENT_HEIGHT; ++y) {
    for (std::int32_t x = 0; x < CLIENT_WIDTH; ++x) {
      if (presentedAt(x, y) == kSentinel) continue;
      c.x0 = std::min(c.x0, x), c.y0 = std::min(c.y0, y), c.x1 = std::max(c.x1, x), c.y1 = std::max(c.y1, y);
      ++c.count;
    }
  }
  return c;
}

void fill(GFXSurface& s, std::uint8_t colour) {
  s.lock();
  ASSERT_NE(s.pixels, nullptr);
  // Rows lie stride bytes apart, but just the visible width is written, so padding bytes at the
  // row ends keep their value.
  for (std::int32_t y = 0; y < s.getHeight(); ++y) std::fill_n(s.pixels + y * s.stride, s.getWidth(), colour);
  s.unlock();
}

[[nodiscard]] std::uint8_t pixel(GFXSurface& s, std::int32_t x, std::int32_t y) {
  s.lock();
  // A surface whose lock yields no memory reads as 0, the same as a pixel of colour 0. Expecting a
  // non-zero colour therefore also proves that the surface has pixels.
  const std::uint8_t v = s.pixels != nullptr ? s.pixels[y * s.stride + x] : 0;
  s.unlock();
  return v;
}

// Writes past the drawing functions, so neither clip rectangle nor last-drawn rectangle plays a
// part. The surface must have memory and the point must lie inside it.
void setPixel(GFXSurface& s, std::int32_t x, std::int32_t y, std::uint8_t v) {
  s.lock();
  s.pixels[y * s.stride + x] = v;
  s.unlock();
}

[[nodiscard]] std::unique_ptr<GFXPalette> flatPalette(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  auto p = std::make_unique<GFXPalette>();
  // The flags start at 0, which lets a test see which entries setPalette marks.
  for (auto& e : p->entries) e = GFXPaletteEntry{r, g, b, 0};
  return p;
}

// ---- windowed surfaces --------------------------------------------------------------

TEST_F(Display, DibStrideIsRowOfDwords) {
  // Row length is rounded up to a multiple of four bytes: 321 becomes 324 and 1 becomes 4, while
  // 640 and 4 already fit.
  const struct {
    std::int32_t width, stride;
  } cases[] = {{640, 640}, {321, 324}, {1, 4}, {4, 4}};
  for (const auto& c : cases) {
    std::unique_ptr<GFXCDSSurface> s(window(c.width, 2));
    ASSERT_NE(s, nullptr);
    s->lock();
    EXPECT_EQ(s->stride, c.stride) << c.width;
    // The range spans both rows including their padding, so a new surface has to be zeroed over
    // its whole memory and not just over the visible width.
    EXPECT_TRUE(std::all_of(s->pixels, s->pixels + 2 * s->stride, [](std::uint8_t v) { return v == 0; }));
    s->unlock();
    // Clip rectangles hold their last column, hence width - 1.
    EXPECT_EQ(s->getClipRect().lowerR.x, c.width - 1);
  }
}

// The shell's build reports the bad call; both builds refuse it.
[[nodiscard]] bool refused(std::int32_t w, std::int32_t h, platform::HWND window) {
  // Starts as a non-null pointer that is never followed, so the null check below can succeed only
  // if create itself clears it.
  GFXCDSSurface* s = reinterpret_cast<GFXCDSSurface*>(&w);
  try {
    const bool made = GFXCDSSurface::create(s, true, w, h, window, 8, GFXPixelFormat{});
    if (made) delete s;
    // The two builds are held to different outcomes: outside the shell's build create must return
    // false and leave null, while in the shell's build a quiet false counts as wrong, because
    // there the call has to throw.
    return !made && s == nullptr && !vantor_shell_build;
  } catch (const AssertException&) {
    return vantor_shell_build;
  }
}

TEST_F(Display, DibCreateRefusals) {
  EXPECT_TRUE(refused(0, 10, main));
  EXPECT_TRUE(refused(10, -1, main));
  // A surface cannot be made while its class has no function table. The old table is kept and
  // restored straight after, since the rest of the test needs a refusal for another reason.
  const GFXFunctionTable* previous = GFXCDSSurface::setFunctionTable(nullptr);
  EXPECT_TRUE(refused(8, 8, main));
  GFXCDSSurface::setFunctionTable(previous);
  GFXCDSSurface* s = nullptr;

  // Without the 16-bit system's library every attempt asks again.
  platform::set_host_win32s_for_tests(true);
  // The setup of a surface class is remembered between creations; dropping it makes the next
  // create look at the changed host. Clearing the box records then leaves the count below to these
  // two attempts alone.
  GFXCDSSurface::forgetBinding();
  platform::box_clear_records();
  for (int attempt = 0; attempt < 2; ++attempt) {
    s = reinterpret_cast<GFXCDSSurface*>(this);
    EXPECT_FALSE(GFXCDSSurface::create(s, true, 8, 8, main, 8, GFXPixelFormat{}));
    EXPECT_EQ(s, nullptr);
  }
  const auto boxes = platform::box_records();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Windows 3.1 initialization error");
  EXPECT_EQ(boxes[0].text, "You need to install WinG graphics Libraries\n when running this application on Win32s");
}

TEST_F(Display, DibUpdatePresentsExactlyTheRectangle) {
  // IntRect corners are inclusive, so (10, 20) to (19, 29) is 10 by 10 pixels. The last rectangle
  // runs past the client area and is cut at (639, 479), which leaves columns 630 to 639 and rows
  // 470 to 479, again 100 pixels.
  const struct {
    const char* name;
    bool whole;
    IntRect rect;
    Changed expected;
  } cases[] = {
      {"whole", true, {}, {0, 0, 639, 479, 640 * 480}},
      {"block", false, IntRect(10, 20, 19, 29), {10, 20, 19, 29, 100}},
      {"cut at the edge", false, IntRect(630, 470, 700, 500), {630, 470, 639, 479, 100}},
  };
  std::unique_ptr<GFXCDSSurface> s(window());
  fill(*s, 7);
  for (const auto& c : cases) {
    // The frame is repainted for each case; otherwise pixels changed by the case before would be
    // counted again.
    presentSentinel();
    // A null rectangle asks for the whole surface.
    s->update(c.whole ? nullptr : &c.rect);
    const Changed got = changedPixels();
    EXPECT_EQ(got.x0, c.expected.x0) << c.name;
    EXPECT_EQ(got.y0, c.expected.y0) << c.name;
    EXPECT_EQ(got.x1, c.expected.x1) << c.name;
    EXPECT_EQ(got.y1, c.expected.y1) << c.name;
    EXPECT_EQ(got.count, c.expected.count) << c.name;
  }
}

TEST_F(Display, DibOnChildWindowPresentsAtItsOrigin) {
  // The surface covers just the child, and its pixels must land at the child's offset in the main
  // client area: columns 160 to 160 + 320 - 1 = 479 and rows 120 to 120 + 240 - 1 = 359.
  const platform::HWND child =
      platform::create_window("DisplayTest", "", platform::WS_CHILD | platform::WS_VISIBLE, {160, 120, 320, 240}, main);
  ASSERT_NE(child, 0u);
  GFXCDSSurface* raw = nullptr;
  ASSERT_TRUE(GFXCDSSurface::create(raw, true, 320, 240, child, 8, GFXPixelFormat{}));
  std::unique_ptr<GFXCDSSurface> s(raw);
  fill(*s, 3);
  presentSentinel();
  s->update(nullptr);
  const Changed got = changedPixels();
  EXPECT_EQ(got.x0, 160);
  EXPECT_EQ(got.y0, 120);
  EXPECT_EQ(got.x1, 479);
  EXPECT_EQ(got.y1, 359);
}

TEST_F(Display, DibFullPaletteKeepsStaticColours) {
  std::unique_ptr<GFXCDSSurface> s(window());
  auto p = flatPalette(1, 2, 3);
  // Setting all 256 entries writes back into the caller's palette: the first ten and last ten take
  // the system colours, and the 236 between them keep their colour but get flag 1. The indices
  // tested below sit on both sides of each border.
  s->setPalette(p.get(), 0, 256);
  const platform::Palette& system = platform::system_palette();
  for (std::int32_t i : {0, 9, 10, 245, 246, 255}) {
    const bool fixed = i < 10 || i >= 246;
    EXPECT_EQ(p->entries[i].red, fixed ? system[i * 3] : 1) << i;
    EXPECT_EQ(p->entries[i].flags, fixed ? 0 : 1) << i;
    // The colour table packs three bytes per entry in the order red, green, blue, so offset 2 is
    // blue.
    EXPECT_EQ(s->getColourTable()[i * 3 + 2], p->entries[i].blue) << i;
  }
  EXPECT_EQ(s->getPalette(), p.get());
  EXPECT_EQ(platform::window_palette_log().creates, 1);
}

TEST_F(Display, DibRangeNeedsFullPaletteThenAnimatesTheChain) {
  std::unique_ptr<GFXCDSSurface> a(window());
  GFXCDSSurface* raw = nullptr;
  ASSERT_TRUE(GFXCDSSurface::create(raw, false, CLIENT_WIDTH, CLIENT_HEIGHT, main, 8, GFXPixelFormat{}));
  std::unique_ptr<GFXCDSSurface> b(raw);
  // The two surfaces name each other as next, which closes a ring of two. That ring is how a
  // palette change made on one of them reaches the other's colour table.
  a->setChain(b.get(), 2);
  b->setChain(a.get(), 2);
  auto full = flatPalette(10, 10, 10);
  auto range = flatPalette(200, 100, 50);
  // No palette yet: nothing to copy into (the shell's build also reports it).
  bool reported = false;
  try {
    a->setPalette(range.get(), 16, 8);
  } catch (const AssertException&) {
    reported = true;
  }
  // A range before any full palette leaves the surface without a palette and its table at 0 in
  // both builds; the builds differ just in whether the call throws.
  EXPECT_EQ(reported, vantor_shell_build);
  EXPECT_EQ(a->getPalette(), nullptr);
  EXPECT_EQ(a->getColourTable()[16 * 3], 0);

  a->setPalette(full.get(), 0, 256);
  a->setPalette(range.get(), 16, 8);
  // The log counts calls for the window, so one animate must be enough although two surfaces share
  // that window.
  const platform::WindowPaletteLog& log = platform::window_palette_log();
  EXPECT_EQ(log.animates, 1);
  EXPECT_EQ(log.last_animate_start, 16);
  EXPECT_EQ(log.last_animate_count, 8);
  // Start 16 and count 8 cover entries 16 to 23. Entries 15 and 24 on either side must still hold
  // 10, and b has to match although setPalette was called on a alone.
  for (GFXCDSSurface* s : {a.get(), b.get()}) {
    EXPECT_EQ(s->getColourTable()[15 * 3], 10);
    EXPECT_EQ(s->getColourTable()[16 * 3], 200);
    EXPECT_EQ(s->getColourTable()[23 * 3 + 2], 50);
    EXPECT_EQ(s->getColourTable()[24 * 3], 10);
  }
  // The range is copied into the attached full palette itself, so the caller's object changes;
  // entry 20 goes from 10 to 200.
  EXPECT_EQ(full->entries[20].red, 200);
}

TEST_F(Display, PaletteChangeShowsAtOnceWithSameIndices) {
  std::unique_ptr<GFXCDSSurface> s(window());
  auto p = flatPalette(10, 20, 30);
  s->setPalette(p.get(), 0, 256);
  fill(*s, 100);
  s->update(nullptr);
  // This has to be a copy, since the later present changes the live frame that it is compared
  // with.
  const auto before = platform::presented_frame();
  const std::vector<std::uint32_t> rgbBefore = platform::presented_rgb();
  // A one-step rotation of 100..101 as colour cycling does it.
  p->entries[100] = GFXPaletteEntry{90, 80, 70, 1};
  // The palette serves as its own source here: entry 100 was edited in place, and the call
  // announces entries 100 and 101 as changed.
  s->setPalette(p.get(), 100, 2);
  const auto& after = platform::presented_frame();
  // No update follows the palette change, so the extra present must come from setPalette. Pixel
  // indices stay equal while the colour moves from 10, 20, 30 (0x0A141E) to 90, 80, 70 (0x5A5046).
  EXPECT_EQ(after.presents, before.presents + 1);
  EXPECT_EQ(after.pixels, before.pixels);
  EXPECT_EQ(rgbBefore[0], 0x0A141Eu);
  EXPECT_EQ(platform::presented_rgb()[0], 0x5A5046u);
}

TEST_F(Display, CursorIsInThePresentNotInTheSurface) {
  std::unique_ptr<GFXCDSSurface> s(window());
  std::unique_ptr<GFXBitmap> arrow(GFXBitmap::create(2, 2));
  // Filling stride * 2 bytes covers both rows, with any padding between them.
  std::fill_n(arrow->pixels, arrow->stride * 2, 9);
  // The cursor is created as 3 by 3 but its image is 2 by 2, so column 102 lies within the cursor
  // size and yet must show the surface's own 0.
  ASSERT_TRUE(gfx_cursor_create(3, 3));
  gfx_cursor_set_image(arrow.get(), IntPoint2(0, 0));
  gfx_cursor_move(IntPoint2(100, 50));
  s->setFlag(kSurfCursor);
  s->update(nullptr);
  EXPECT_EQ(presentedAt(100, 50), 9);
  EXPECT_EQ(presentedAt(101, 51), 9);
  EXPECT_EQ(presentedAt(102, 50), 0);
  // The surface has to stay without cursor pixels, or the next update after a move would show the
  // old cursor as part of the picture.
  EXPECT_EQ(pixel(*s, 100, 50), 0);
  EXPECT_EQ(pixel(*s, 101, 51), 0);
}

// ---- full-screen surfaces --------------------------------------------------------------

class FullScreen : public Display {
 protected:
  void SetUp() override {
    Display::SetUp();
    ASSERT_TRUE(open_direct_draw(main));
    ASSERT_TRUE(dd_set_display_mode(CLIENT_WIDTH, CLIENT_HEIGHT, 8));
  }
  void TearDown() override {
    // The surfaces are deleted before the base class closes DirectDraw. Entries a test never
    // filled are null, for which delete does nothing.
    for (GFXSurface*& s : chain) {
      delete s;
      s = nullptr;
    }
    Display::TearDown();
  }
  // The fixture owns whatever a test creates here, so a test needs no cleanup of its own unless it
  // refills the array.
  GFXSurface* chain[3] = {};
};

TEST_F(FullScreen, ChainFallsBackAsTheDriverAllows) {
  // Each row limits what the driver grants and lists the result. With one video back buffer the
  // ring still has three surfaces, the third without memory; with none, a system memory chain
  // gives two backed surfaces but no kSurfKeepBackBuffers flag.
  const struct {
    const char* name;
    std::int32_t videoBackBuffers;
    bool systemChain;
    bool made;
    bool backed[3];
    bool video;
  } cases[] = {
      {"two back buffers", 2, true, true, {true, true, true}, true},
      {"one back buffer", 1, true, true, {true, true, false}, true},
      {"outside video memory", 0, true, true, {true, true, false}, false},
      {"no chain at all", 0, false, false, {}, false},
  };
  for (const auto& c : cases) {
    platform::ExclusiveLimits limits;
    limits.max_video_back_buffers = c.videoBackBuffers;
    limits.system_memory_chain = c.systemChain;
    platform::set_exclusive_limits(limits);
    ASSERT_EQ(dd_create_flip_chain(chain, 3), c.made) << c.name;
    if (!c.made) {
      // A refused chain must leave no half-built surfaces behind in the caller's array.
      EXPECT_TRUE(chain[0] == nullptr && chain[1] == nullptr && chain[2] == nullptr) << c.name;
      continue;
    }
    for (std::int32_t i = 0; i < 3; ++i) {
      auto* s = static_cast<GFXDDSurface*>(chain[i]);
      EXPECT_EQ(s->hasMemory(), c.backed[i]) << c.name << i;
      EXPECT_EQ(s->testFlag(kSurfKeepBackBuffers), c.video) << c.name << i;
      // Ring length and order do not depend on memory: the surface without pixels still counts,
      // and the last one points back to chain[0].
      EXPECT_EQ(s->getChainLength(), 3);
      EXPECT_EQ(s->getChainNext(), chain[(i + 1) % 3]);
      EXPECT_EQ(s->isPrimary(), i == 0);
    }
    // A ring surface without memory fails its lock cleanly.
    chain[2]->lock();
    EXPECT_EQ(chain[2]->pixels == nullptr, !c.backed[2]) << c.name;
    chain[2]->unlock();
    // The array is emptied before the next case, which creates a new chain in the same slots.
    for (GFXSurface*& s : chain) {
      delete s;
      s = nullptr;
    }
  }
}

TEST_F(FullScreen, PixelFormatFromMasks) {
  // The format lists bits and shift for red, green and blue in turn. At 16 bits, red takes 5 bits
  // from bit 11, green 6 from bit 5 and blue 5 from bit 0; the 8-bit mode yields no such format,
  // so the call returns false.
  const struct {
    std::int32_t bits;
    bool known;
    GFXPixelFormat format;
  } cases[] = {
      {8, false, {}},
      {16, true, {5, 11, 6, 5, 5, 0}},
      {32, true, {8, 16, 8, 8, 8, 0}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(dd_set_display_mode(64, 48, c.bits));
    GFXDDSurface* s = nullptr;
    ASSERT_TRUE(GFXDDSurface::create(s, true, 0, 0));
    GFXPixelFormat f{};
    EXPECT_EQ(s->getPixelFormat(f), c.known) << c.bits;
    if (c.known) {
      EXPECT_EQ(f.redBits, c.format.redBits);
      EXPECT_EQ(f.redShift, c.format.redShift);
      EXPECT_EQ(f.greenBits, c.format.greenBits);
      EXPECT_EQ(f.greenShift, c.format.greenShift);
      EXPECT_EQ(f.blueBits, c.format.blueBits);
      EXPECT_EQ(f.blueShift, c.format.blueShift);
    }
    delete s;
  }
}

TEST_F(FullScreen, PaletteRangeChangesOnlyItsEntries) {
  ASSERT_TRUE(dd_create_flip_chain(chain, 2));
  auto base = flatPalette(40, 40, 40);
  auto range = flatPalette(250, 0, 0);
  // Set on the back buffer, yet the front surface must report the same palette: it belongs to the
  // chain, not to one member.
  chain[1]->setPalette(base.get(), 0, 256);
  EXPECT_EQ(chain[0]->getPalette(), base.get());
  chain[1]->setPalette(range.get(), 10, 5);
  const platform::Palette& shown = static_cast<GFXDDSurface*>(chain[0])->getDisplayPalette();
  // Entry 9 keeps the system colour although the full palette asked for 40. The range covers
  // entries 10 to 14, so 15 still shows 40 from the full palette.
  EXPECT_EQ(shown[9 * 3], platform::system_palette()[9 * 3]);
  EXPECT_EQ(shown[10 * 3], 250);
  EXPECT_EQ(shown[14 * 3], 250);
  EXPECT_EQ(shown[15 * 3], 40);
  // Two palette calls went before, and at least two vertical blanks must have been counted; the
  // test sets no upper bound.
  EXPECT_GE(platform::exclusive_counters().vertical_blanks, 2);
}

TEST_F(FullScreen, UpdateCopiesWithoutFlipAndFlipRotates) {
  ASSERT_TRUE(dd_create_flip_chain(chain, 2));
  fill(*chain[1], 5);
  presentSentinel();
  // Called on the front surface, update copies the back buffer's picture into it and presents it;
  // the back buffer keeps its role.
  chain[0]->update(nullptr);
  EXPECT_EQ(pixel(*chain[0], 320, 240), 5);
  EXPECT_EQ(presentedAt(639, 479), 5);

  fill(*chain[1], 6);
  // A flip exchanges the pictures, while chain[0] still stands for what is shown: it now reads 6,
  // and the back buffer holds the 5 that was on show before.
  chain[0]->flip();
  EXPECT_EQ(pixel(*chain[0], 0, 0), 6);
  EXPECT_EQ(pixel(*chain[1], 0, 0), 5);
  EXPECT_EQ(presentedAt(0, 0), 6);

  // An owed copy brings the shown picture into the back buffer.
  chain[0]->setBackBufferCopies(true);
  fill(*chain[1], 8);
  // After a plain flip the back buffer would hold the previously shown 6; with copies switched on
  // it must read 8 like the front.
  chain[0]->easyFlip();
  EXPECT_EQ(pixel(*chain[0], 0, 0), 8);
  EXPECT_EQ(pixel(*chain[1], 0, 0), 8);
}

// ---- the display manager ----------------------------------------------------------------

TEST_F(Display, LowResolutionFullScreenUsesTwoBuffers) {
  // Windows and buffer count are bound before a format or kind is chosen; the 2 given here
  // reappears below as the length of the flip chain.
  bind_display_windows(main, 0, 2, true);
  ASSERT_TRUE(set_display_format(320, 240, 8));
  ASSERT_TRUE(display_change_kind(DISPLAY_WINDOW, true));
  EXPECT_EQ(display_window_surface->getWindow(), main);
  ASSERT_NE(display_window_back, nullptr);
  ASSERT_TRUE(display_change_kind(DISPLAY_FULL_SCREEN, true));
  EXPECT_EQ(display_flip_chain_count, 2);
  // Output is drawn to the second surface of the chain, the back buffer, and not to the one on
  // show.
  EXPECT_EQ(display_output_surface(), display_flip_chain[1]);
  EXPECT_EQ(display_full_back->getKind(), kSurfaceDirectDraw);
  EXPECT_TRUE(platform::is_fullscreen());
  // Closing must also clear the manager's public pointers, since a stale one would still look like
  // an open surface to code that tests it for null.
  ASSERT_TRUE(display_change_kind(DISPLAY_CLOSED, true));
  EXPECT_EQ(display_flip_chain, nullptr);
  EXPECT_EQ(display_window_surface, nullptr);
  EXPECT_EQ(display_full_back, nullptr);
  EXPECT_FALSE(direct_draw_is_open());
  EXPECT_FALSE(platform::is_fullscreen());
}

TEST_F(Display, LargeWindowShowsThePictureInsideItsBorder) {
  bind_display_windows(main, 0, 1, false);
  ASSERT_TRUE(set_display_format(CLIENT_WIDTH, CLIENT_HEIGHT, 8));
  ASSERT_TRUE(display_change_kind(DISPLAY_WINDOW, false));
  // Two marked pixels reveal the offset of the picture in the larger surface: (0, 0) must turn up
  // at (50, 50) and (5, 7) at (55, 57).
  setPixel(*display_window_surface, 0, 0, 42);
  setPixel(*display_window_surface, 5, 7, 43);
  ASSERT_TRUE(display_change_kind(DISPLAY_LARGE_WINDOW, true));
  EXPECT_EQ(display_output_surface(), static_cast<GFXSurface*>(display_large_view));
  EXPECT_EQ(display_large_view->getWidth(), CLIENT_WIDTH);
  EXPECT_EQ(pixel(*display_large_surface, 50, 50), 42);
  EXPECT_EQ(pixel(*display_large_surface, 55, 57), 43);
  presentSentinel();
  display_present_surface()->update(nullptr);
  EXPECT_EQ(presentedAt(50, 50), 42);
  EXPECT_EQ(presentedAt(55, 57), 43);
  // Just outside the picture the border reads 0 and not the sentinel, so presenting the large
  // surface covers the border as well.
  EXPECT_EQ(presentedAt(49, 49), 0);

  // Drawn through the view, whose (0, 0) is the picture's corner, so the pixel must come back at
  // (1, 1) of the window surface with no border offset.
  setPixel(*display_large_view, 1, 1, 44);
  ASSERT_TRUE(display_change_kind(DISPLAY_WINDOW, true));
  EXPECT_EQ(pixel(*display_window_surface, 1, 1), 44);
  EXPECT_NE(display_large_surface, nullptr);  // kept for the next switch
}

TEST_F(Display, FullScreenRoundTripCarriesPictureAndPalette) {
  bind_display_windows(main, 0, 2, true);
  ASSERT_TRUE(set_display_format(CLIENT_WIDTH, CLIENT_HEIGHT, 8));
  ASSERT_TRUE(display_change_kind(DISPLAY_WINDOW, true));
  auto p = flatPalette(30, 60, 90);
  display_window_surface->setPalette(p.get(), 0, 256);
  fill(*display_window_surface, 77);
  // An arbitrary surface flag set here checks that flags move to the new output surface together
  // with the palette and the picture.
  display_window_surface->setFlag(kSurfPrepass);
  ASSERT_TRUE(display_change_kind(DISPLAY_FULL_SCREEN, true));
  GFXSurface& output = *display_output_surface();
  EXPECT_EQ(output.getPalette(), p.get());
  EXPECT_TRUE(output.testFlag(kSurfPrepass));
  EXPECT_EQ(pixel(output, 600, 400), 77);
  // The full-screen capture equals the frame last drawn.
  EXPECT_EQ(presentedAt(600, 400), 77);
  // The palette colour 30, 60, 90 packs to 0x1E3C5A, so the shown frame uses the carried palette
  // and not just the carried indices.
  EXPECT_EQ(platform::presented_rgb()[0], 0x1E3C5Au);

  // The picture is changed but not presented before switching back; the window must take it from
  // the output surface, not from the frame last shown.
  fill(output, 78);
  ASSERT_TRUE(display_change_kind(DISPLAY_WINDOW, true));
  EXPECT_EQ(pixel(*display_window_surface, 10, 10), 78);
  EXPECT_EQ(display_window_surface->getPalette(), p.get());
  EXPECT_FALSE(platform::exclusive_is_open());
}

TEST_F(Display, FullScreenSwitchFailuresKeepTheWindow) {
  // Each case stops the switch at a later step: opening the display, setting the mode, then
  // creating the flip chain. What the earlier steps opened has to be undone each time.
  const struct {
    const char* name;
    platform::ExclusiveLimits limits;
  } cases[] = {
      {"display refused", {.refuse_open = true}},
      {"mode refused", {.refuse_mode = true}},
      {"no chain", {.max_video_back_buffers = 0, .system_memory_chain = false}},
  };
  bind_display_windows(main, 0, 2, true);
  ASSERT_TRUE(set_display_format(CLIENT_WIDTH, CLIENT_HEIGHT, 8));
  ASSERT_TRUE(display_change_kind(DISPLAY_WINDOW, true));
  // The addresses are kept to show that a failed switch leaves the very same surfaces in place and
  // does not build new ones.
  GFXCDSSurface* const windowSurface = display_window_surface;
  GFXSurface* const windowBack = display_window_back;
  for (const auto& c : cases) {
    platform::set_exclusive_limits(c.limits);
    EXPECT_FALSE(display_change_kind(DISPLAY_FULL_SCREEN, true)) << c.name;
    EXPECT_EQ(display_kind, DISPLAY_WINDOW) << c.name;
    EXPECT_EQ(display_window_surface, windowSurface) << c.name;
    EXPECT_EQ(display_window_back, windowBack) << c.name;
    EXPECT_FALSE(direct_draw_is_open()) << c.name;
    EXPECT_FALSE(platform::is_fullscreen()) << c.name;
  }
}

TEST_F(Display, RefusedOffscreenBackBufferUsesMemory) {
  platform::ExclusiveLimits limits;
  limits.offscreen = false;
  platform::set_exclusive_limits(limits);
  bind_display_windows(main, 0, 2, true);
  ASSERT_TRUE(set_display_format(CLIENT_WIDTH, CLIENT_HEIGHT, 8));
  ASSERT_TRUE(display_change_kind(DISPLAY_FULL_SCREEN, true));
  ASSERT_NE(display_full_back, nullptr);
  // The switch succeeds although the driver refuses offscreen surfaces: the back buffer falls back
  // to plain memory, where the low-resolution test gets a DirectDraw one.
  EXPECT_EQ(display_full_back->getKind(), kSurfaceMemory);
}

TEST_F(Display, FormatChangeRebuildsTheOpenKind) {
  bind_display_windows(main, 0, 2, false);
  ASSERT_TRUE(set_display_format(320, 240, 8));  // closed: only stored
  EXPECT_EQ(display_window_surface, nullptr);
  ASSERT_TRUE(display_change_kind(DISPLAY_WINDOW, true));
  EXPECT_EQ(display_window_surface->getWidth(), 320);
  auto p = flatPalette(1, 1, 1);
  display_window_surface->setPalette(p.get(), 0, 256);
  ASSERT_TRUE(display_change_kind(DISPLAY_FULL_SCREEN, true));
  // Changing the format while full-screen is open rebuilds the surfaces at 640 by 480 and sets the
  // mode to match. The palette was set on the earlier window surface and has to survive both the
  // switch and the rebuild.
  ASSERT_TRUE(set_display_format(CLIENT_WIDTH, CLIENT_HEIGHT, 8));
  EXPECT_EQ(display_kind, DISPLAY_FULL_SCREEN);
  EXPECT_EQ(display_output_surface()->getWidth(), CLIENT_WIDTH);
  EXPECT_EQ(display_output_surface()->getPalette(), p.get());
  EXPECT_EQ(platform::exclusive_mode().width, CLIENT_WIDTH);
}

// ---- captures -----------------------------------------------------------------------

TEST(CaptureSetting, Parses) {
  // The text is a folder and, after a comma, a frame count. A count that is no number or is
  // negative becomes 0, and an empty folder leaves captures off even though ",4" still yields a
  // count of 4.
  const struct {
    const char* text;
    bool on;
    const char* dir;
    std::int32_t frames;
  } cases[] = {
      {"", false, "", 0},       {"shots", true, "shots", 0}, {"shots,3", true, "shots", 3},
      {"shots,x", true, "shots", 0}, {",4", false, "", 4}, {"a/b,-2", true, "a/b", 0},
  };
  for (const auto& c : cases) {
    const platform::CaptureSetting s = platform::parse_capture_setting(c.text);
    EXPECT_EQ(s.on, c.on) << c.text;
    EXPECT_EQ(s.directory, c.dir) << c.text;
    EXPECT_EQ(s.frames, c.frames) << c.text;
  }
}

// An empty folder of this run for captures.
[[nodiscard]] std::filesystem::path freshCaptureDir() {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("ironvale_capture_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // Both capture tests get the same folder name within a run, so anything left there is removed
  // first; an old frame file would upset the checks for which files exist.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

TEST_F(Display, CapturesAreWrittenAsBitmapsOfTheFrame) {
  const std::filesystem::path dir = freshCaptureDir();
  // Two frames are allowed and three updates follow, so frame_00001 must exist and frame_00002
  // must not.
  display_set_capture({true, dir.string(), 2});
  std::unique_ptr<GFXCDSSurface> s(window());
  auto p = flatPalette(0, 0, 0);
  p->entries[33] = GFXPaletteEntry{12, 34, 56, 0};
  s->setPalette(p.get(), 0, 256);
  fill(*s, 33);
  // The marked pixel sits in the top right corner, and the check of (0, 479) reads the opposite
  // one. A capture stored upside down or mirrored would fail, which matters because bitmap files
  // commonly keep the bottom row first.
  setPixel(*s, 639, 0, 200);
  for (int i = 0; i < 3; ++i) s->update(nullptr);
  EXPECT_EQ(display_captures_written(), 2);
  EXPECT_TRUE(std::filesystem::exists(dir / "frame_00001.bmp"));
  EXPECT_FALSE(std::filesystem::exists(dir / "frame_00002.bmp"));

  std::unique_ptr<GFXBitmap> shot(GFXBitmap::load((dir / "frame_00000.bmp").string(), 1));
  ASSERT_NE(shot, nullptr);
  ASSERT_EQ(shot->width, CLIENT_WIDTH);
  ASSERT_EQ(shot->height, CLIENT_HEIGHT);
  EXPECT_EQ(*shot->pixelAt(0, 479), 33);
  EXPECT_EQ(*shot->pixelAt(639, 0), 200);
  // Colours are checked when the loader returns a palette. Red 12 and blue 56 differ so that a
  // swap of the two channels would show.
  if (shot->palette != nullptr) {
    EXPECT_EQ(shot->palette->entries[33].red, 12);
    EXPECT_EQ(shot->palette->entries[33].blue, 56);
  }
  // Captures are switched off before the folder goes, so that no later present writes into it.
  display_set_capture({});
  std::filesystem::remove_all(dir);
}

// The window is brought up to date once a turn; a capture taken between
// sees what was presented, not what the window last showed.
TEST_F(Display, CaptureRightAfterAPresentSeesItsPixels) {
  const std::filesystem::path dir = freshCaptureDir();
  std::unique_ptr<GFXCDSSurface> s(window());
  auto p = flatPalette(0, 0, 0);
  s->setPalette(p.get(), 0, 256);
  fill(*s, 33);
  s->update(nullptr);
  platform::Message m;
  // Draining the queue lets the window catch up with the first present. Captures start after that,
  // so the single allowed frame is the one with the dot.
  while (platform::peek_message(m)) {
  }
  display_set_capture({true, dir.string(), 1});
  const std::uint64_t uploads = platform::presented_frame().uploads;
  setPixel(*s, 320, 240, 200);
  const IntRect dot(320, 240, 320, 240);
  s->update(&dot);
  // The upload count has not moved, so the window still lags behind while the file already holds
  // the new pixel: the capture reads the presented frame.
  EXPECT_EQ(platform::presented_frame().uploads, uploads);

  std::unique_ptr<GFXBitmap> shot(GFXBitmap::load((dir / "frame_00000.bmp").string(), 1));
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(*shot->pixelAt(320, 240), 200);
  // Although the update covered one pixel, the capture holds the whole frame, with the 33 from the
  // earlier present around the dot.
  EXPECT_EQ(*shot->pixelAt(0, 0), 33);
  display_set_capture({});
  std::filesystem::remove_all(dir);
}

}  // namespace
