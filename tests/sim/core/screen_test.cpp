// The screen layer on the headless display: start and stop, the primitives
// under the lock, clipping, masks, palettes and presenting.

#include "SCREEN.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "MAIN.h"
#include "STRINGS.h"
#include "VOLUME.h"
#include "volstrm.h"
#include "g_ddsurf.h"
#include "g_dibsurf.h"
#include "g_dispmgr.h"
#include "g_edge.h"
#include "g_font.h"
#include "g_pal.h"
#include "g_surfac.h"
#include "g_table.h"
#include "platform/backend.h"
#include "platform/present.h"
#include "platform/window.h"

namespace {

// Hands its messages on to the default handler, so the test windows add no behaviour of their own.
platform::LRESULT quiet_proc(platform::HWND w, std::uint32_t m, platform::WPARAM wp, platform::LPARAM lp) {
  return platform::def_window_proc(w, m, wp, lp);
}

// Gives each test a freshly started screen layer on a 640 by 480 child window, and takes it down
// again in the reverse order. The layer keeps its state in globals, so a test that changes the
// target, font or display kind is changing what later calls in the same test see.
class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)platform::use_backend(platform::Backend::headless);
    // Windows and presenting state left by an earlier test are dropped before the class is
    // registered and the windows are made.
    platform::reset_windows_for_tests();
    platform::reset_present_for_tests();
    ASSERT_TRUE(platform::register_window_class("ScreenTest", quiet_proc));
    set_render_size(640, 480);
    main_window = platform::create_window("ScreenTest", "Ironvale", platform::WS_CAPTION, {0, 0, 648, 506});
    render_window = platform::create_window("ScreenTest", "", platform::WS_CHILD, {0, 0, 640, 480}, main_window);
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_NE(render_window, 0u);
    ASSERT_TRUE(screen_layer_start());
    // Mode 0 draws outlines without filling, so tests that need filled shapes set the mode
    // themselves.
    screen_fill_mode = 0;
  }
  void TearDown() override {
    // The layer is stopped while its render window still exists; the window reset comes last.
    screen_layer_stop();
    platform::reset_present_for_tests();
    platform::reset_windows_for_tests();
    main_window = render_window = 0;
  }
};

// Reads one pixel. The pixel pointer is used between lock and unlock, and rows are stride bytes
// apart, which need not equal the width. Coordinates are not checked, so they must lie on the
// surface.
[[nodiscard]] std::uint8_t at(GFXSurface* s, std::int32_t x, std::int32_t y) {
  s->lock();
  const std::uint8_t v = s->pixels[y * s->stride + x];
  s->unlock();
  return v;
}

// Copies the surface row by row without the padding that stride may add. In the result, pixel (x,
// y) is therefore at y * width + x, which firstInk relies on.
[[nodiscard]] std::vector<std::uint8_t> pixelsOf(GFXSurface* s) {
  s->lock();
  std::vector<std::uint8_t> v;
  for (std::int32_t y = 0; y < s->getHeight(); ++y) v.insert(v.end(), s->pixels + y * s->stride, s->pixels + y * s->stride + s->getWidth());
  s->unlock();
  return v;
}

// In a window, output, front and target are one and the same surface, while the work surface is a
// separate one in memory.
TEST_F(Screen, StartOpensTheWindowDisplay) {
  EXPECT_EQ(display_kind, DISPLAY_WINDOW);
  EXPECT_EQ(screen_output, static_cast<GFXSurface*>(display_window_surface));
  EXPECT_EQ(screen_front, screen_output);
  EXPECT_EQ(screen_target, screen_output);
  EXPECT_EQ(display_window_surface->getWindow(), render_window);
  ASSERT_NE(screen_memory, nullptr);
  EXPECT_EQ(screen_work, static_cast<GFXSurface*>(screen_memory));
  EXPECT_EQ(screen_memory->getWidth(), 640);
  EXPECT_TRUE(screen_output->testFlag(kSurfCursor));
  EXPECT_NE(screen_edge_mask, nullptr);
}

TEST_F(Screen, StopAfterFullScreenDeletesEachSurfaceOnce) {
  ASSERT_TRUE(display_change_kind(DISPLAY_FULL_SCREEN, true));
  // The display kind changes first, then the screen's surface pointers are taken again from the
  // new display. Checks on screen_output make sense after both steps.
  screen_take_display_surfaces();
  EXPECT_EQ(screen_output->getKind(), kSurfaceDirectDraw);
  // The test stops the layer itself to see that the pointers are cleared and DirectDraw is closed.
  screen_layer_stop();
  EXPECT_EQ(display_kind, DISPLAY_CLOSED);
  EXPECT_EQ(screen_output, nullptr);
  EXPECT_EQ(screen_memory, nullptr);
  EXPECT_FALSE(direct_draw_is_open());
  ASSERT_TRUE(screen_layer_start());  // for TearDown's stop
}

// The rectangle at (10, 20), 11 wide and 5 high, covers columns 10 to 20 and rows 20 to 24. The
// corner checks hit its first and last pixel; column 21 and row 25 lie just outside and must stay
// 0.
TEST_F(Screen, RectangleFillAndOutline) {
  const struct {
    const char* name;
    std::int16_t fillMode, fill, line;
    std::uint8_t corner, centre;
  } cases[] = {
      {"filled, same colours", 1, 5, 5, 5, 5},
      {"filled and outlined", 1, 5, 9, 9, 5},
      {"outline only", 0, 5, 9, 9, 0},
  };
  for (const auto& c : cases) {
    // Without this clear the outline-only case would find the 5 that the previous case left in the
    // centre.
    screen_clear(0);
    screen_fill_mode = c.fillMode;
    screen_fill_colour = c.fill;
    screen_line_colour = c.line;
    screen_draw_rect(10, 20, 11, 5);
    EXPECT_EQ(at(screen_target, 10, 20), c.corner) << c.name;
    EXPECT_EQ(at(screen_target, 20, 24), c.corner) << c.name;
    EXPECT_EQ(at(screen_target, 15, 22), c.centre) << c.name;
    EXPECT_EQ(at(screen_target, 21, 22), 0) << c.name;
    EXPECT_EQ(at(screen_target, 15, 25), 0) << c.name;
  }
}

// Corners past the twentieth must be ignored, so drawing with 25 gives the same pixels as drawing
// with 20.
TEST_F(Screen, PolygonKeepsItsFirstTwentyCorners) {
  std::int16_t xs[25], ys[25];
  for (int i = 0; i < 25; ++i) {
    // The first twenty corners zigzag downwards, for example corner 3 is at (153, 115). The last
    // five sit at (300, 400), far enough away to change the picture if they were used.
    xs[i] = static_cast<std::int16_t>(i < 20 ? 100 + (i % 2) * 50 + i : 300);
    ys[i] = static_cast<std::int16_t>(i < 20 ? 100 + i * 5 : 400);
  }
  screen_fill_mode = 1;
  screen_fill_colour = 4;
  screen_line_colour = 4;
  screen_clear(0);
  screen_draw_polygon(20, xs, ys);
  const auto twenty = pixelsOf(screen_target);
  screen_clear(0);
  screen_draw_polygon(25, xs, ys);
  EXPECT_EQ(pixelsOf(screen_target), twenty);
  // Two blank surfaces would compare equal as well, so this makes sure that the polygon was drawn.
  EXPECT_NE(std::count(twenty.begin(), twenty.end(), 4), 0);
}

TEST_F(Screen, CopyFromWork) {
  const struct {
    const char* name;
    bool workIsTarget;
    std::int16_t w, h;
    std::uint8_t inside;
  } cases[] = {
      {"copies", false, 4, 3, 6},
      {"work is the target", true, 4, 3, 0},
      {"no width", false, 0, 3, 0},
      {"no height", false, 4, 0, 0},
  };
  // screen_clear fills the current target, so the target is switched to give the output colour 0
  // and the work surface colour 6. Finding 6 on the output then proves that the copy took place.
  for (const auto& c : cases) {
    screen_target = screen_output;
    screen_clear(0);
    screen_target = screen_memory;
    screen_clear(6);
    // Leaving the work surface as the target must turn the copy into no operation.
    if (!c.workIsTarget) screen_target = screen_output;
    screen_copy_from_work(30, 40, c.w, c.h);
    // Read from the output by name, because in the second case the target is still the work
    // surface. A 4 by 3 copy to (30, 40) ends at (33, 42).
    GFXSurface* const out = screen_output;
    EXPECT_EQ(at(out, 30, 40), c.inside) << c.name;
    EXPECT_EQ(at(out, 33, 42), c.inside) << c.name;
    EXPECT_EQ(at(out, 34, 42), 0) << c.name;
    EXPECT_EQ(at(out, 33, 43), 0) << c.name;
  }
  screen_target = screen_output;
}

// The clip rectangle lists top, bottom, left, right, while IntRect takes left, top, right, bottom:
// {10, 20, 30, 40} becomes (30, 10, 40, 20). Limits are inclusive, so 900 and 700 are cut to 479
// and 639.
TEST_F(Screen, ClipIsLimitedToTheRenderArea) {
  const struct {
    const char* name;
    ScreenClipRect rect;
    bool on;
    IntRect expected;
  } cases[] = {
      {"larger than the screen", {-10, 900, -3, 700}, true, IntRect(0, 0, 639, 479)},
      {"inside", {10, 20, 30, 40}, true, IntRect(30, 10, 40, 20)},
      {"off", {10, 20, 30, 40}, false, IntRect(0, 0, 639, 479)},
  };
  for (const auto& c : cases) {
    screen_clip_rect = c.rect;
    screen_clip(c.on);
    EXPECT_EQ(screen_clip_on, c.on ? 1 : 0);
    for (GFXSurface* s : {screen_output, screen_front}) {
      const IntRect& r = s->getClipRect();
      EXPECT_EQ(r.upperL.x, c.expected.upperL.x) << c.name;
      EXPECT_EQ(r.upperL.y, c.expected.upperL.y) << c.name;
      EXPECT_EQ(r.lowerR.x, c.expected.lowerR.x) << c.name;
      EXPECT_EQ(r.lowerR.y, c.expected.lowerR.y) << c.name;
      // Turning the clip off widens it to the whole render area; the surface flag stays set in
      // that case too.
      EXPECT_TRUE(s->testFlag(kSurfClip));
    }
  }
}

TEST_F(Screen, MaskedDrawingSwitchesTablesAndMask) {
  screen_set_masked(true);
  EXPECT_EQ(GFXCDSSurface::installedTable(), &gfx_masked_table);
  EXPECT_EQ(GFXMemSurface::installedTable(), &gfx_masked_table);
  // For this surface type the line routine is compared and not the table's address, so the test
  // does not require the shared table itself to be installed.
  EXPECT_EQ(GFXDDSurface::installedTable()->line, gfx_masked_table.line);
  EXPECT_TRUE(screen_output->testFlag(kSurfMask));
  // While masking is on, the surface uses the screen's own edge mask.
  EXPECT_EQ(screen_output->getEdgeList(), screen_edge_mask);
  screen_set_masked(false);
  EXPECT_EQ(GFXCDSSurface::installedTable(), &gfx_plain_table);
  EXPECT_FALSE(screen_output->testFlag(kSurfMask));
}

// Rotating from 240 by 4 moves five entries: 244 goes to 240, and 240 to 243 each move up one. The
// upload covers four entries, 240 to 243, so the display still shows the old colour at 244.
TEST_F(Screen, RotationMovesTheTopEntryDownAndUploadsTheRange) {
  GFXPalette p;
  // Red equals the entry's index, which makes it visible where each colour came from.
  for (std::int32_t i = 0; i < 256; ++i) p.entries[i] = GFXPaletteEntry{static_cast<std::uint8_t>(i), 0, 0, 0};
  screen_set_palette(&p);
  screen_rotate_palette(240, 4);
  EXPECT_EQ(screen_palette.entries[240].red, 244);
  EXPECT_EQ(screen_palette.entries[241].red, 240);
  EXPECT_EQ(screen_palette.entries[244].red, 243);
  // The display's table is flat, three bytes per colour with red first, hence the index times 3.
  const platform::Palette& shown = display_window_surface->getColourTable();
  EXPECT_EQ(shown[240 * 3], 244);
  EXPECT_EQ(shown[243 * 3], 242);
  EXPECT_EQ(shown[244 * 3], 244);  // entry 244 moved but was not uploaded
  // These ranges are refused. The first would reach entry 260 and the second 255, and either would
  // change entry 252 if it ran.
  for (const auto [start, count] : {std::pair{250, 10}, std::pair{252, 3}, std::pair{-1, 2}, std::pair{5, 0}}) {
    const GFXPaletteEntry before = screen_palette.entries[252];
    screen_rotate_palette(static_cast<std::int16_t>(start), static_cast<std::int16_t>(count));
    EXPECT_EQ(screen_palette.entries[252].red, before.red) << start << "," << count;
  }
}

TEST_F(Screen, PaletteWithTablesHandsThemOver) {
  std::vector<std::uint8_t> map(256);
  for (int i = 0; i < 256; ++i) map[i] = static_cast<std::uint8_t>(255 - i);
  // The second round hands over a shade map while the screen palette already holds one, so
  // replacing is tested as well as the first handover.
  for (int round = 0; round < 2; ++round) {
    GFXPalette withTables;
    withTables.entries[20] = GFXPaletteEntry{7, 8, 9, 0};
    ASSERT_TRUE(withTables.setShadeMap(0, 0, map.data()));
    screen_set_palette(&withTables);
    // The map has moved to the screen palette and the caller's pointer is cleared, so withTables
    // can go out of scope without affecting it.
    EXPECT_EQ(withTables.getShadeMap(), nullptr);
    ASSERT_NE(screen_palette.getShadeMap(), nullptr);
    EXPECT_EQ(screen_palette.getShadeMap()[3], 252);
    EXPECT_EQ(screen_palette.entries[20].red, 7);
  }
  GFXPalette plain;
  plain.entries[20] = GFXPaletteEntry{1, 2, 3, 0};
  screen_set_palette(&plain);
  // A palette without tables changes the colours but leaves the shade map from before in place.
  EXPECT_NE(screen_palette.getShadeMap(), nullptr);
  EXPECT_EQ(screen_palette.entries[20].red, 1);
  // The display keeps the screen's own copy, never the caller's.
  EXPECT_EQ(display_window_surface->getPalette(), &screen_palette);
  EXPECT_EQ(display_window_surface->getColourTable()[20 * 3], 1);
}

TEST_F(Screen, FlipPresentsInBothDisplayKinds) {
  for (const std::int32_t kind : {DISPLAY_WINDOW, DISPLAY_FULL_SCREEN}) {
    ASSERT_TRUE(display_change_kind(kind, true));
    screen_take_display_surfaces();
    screen_clear(0);
    // Drawn before the small clip is set. It lies well outside that clip, so seeing it in the
    // presented frame shows that the flip shows the full area.
    screen_draw_pixel(600, 400, 12);
    screen_clip_rect = {0, 10, 0, 10};
    screen_clip(true);
    const std::uint64_t before = platform::presented_frame().presents;
    screen_layer_flip();
    EXPECT_GT(platform::presented_frame().presents, before) << kind;
    EXPECT_EQ(platform::presented_frame().pixels[400 * 640 + 600], 12) << kind;
    // The flip also turns clipping off, so a caller that needs a clip has to set it again for the
    // next frame.
    EXPECT_EQ(screen_clip_on, 0);
  }
  screen_repaint_buffers();
  // The loop ends in full screen. There the repaint makes one copy for each surface in the chain
  // except one.
  EXPECT_EQ(display_present_surface()->backBufferCopies, display_present_surface()->getChainLength() - 1);
}

// Glyphs 'a' and 'b' of widths 5 and 6, height 4, one pixel apart: "ab" is 12 wide.
[[nodiscard]] std::unique_ptr<GFXFont> twoGlyphFont() {
  auto font = std::make_unique<GFXFont>();
  std::vector<GFXBitmap*> glyphs;
  std::vector<std::int32_t> ids = {'a', 'b'};
  std::vector<std::uint8_t> user(8, 0);
  for (int i = 0; i < 2; ++i) {
    GFXBitmap* g = GFXBitmap::create(5 + i, 4);
    // The glyphs are solid blocks of colours 1 and 2, both different from the cleared background,
    // so firstInk finds their exact edges.
    std::fill(g->pixels, g->pixels + g->dataSize, static_cast<std::uint8_t>(1 + i));
    glyphs.push_back(g);
  }
  EXPECT_TRUE(font->glyphs.assign(2, glyphs.data(), ids.data(), 4, user.data()));
  font->spacing = 1;
  font->lineHeight = 4;
  return font;
}

// Finds the top left corner of the box around the non-zero pixels. The smallest x and y are taken
// separately and may come from different pixels; a blank surface gives (9999, 9999).
[[nodiscard]] IntPoint2 firstInk(GFXSurface* s) {
  const auto pixels = pixelsOf(s);
  IntPoint2 corner(9999, 9999);
  for (std::int32_t y = 0; y < s->getHeight(); ++y) {
    for (std::int32_t x = 0; x < s->getWidth(); ++x) {
      if (pixels[static_cast<std::size_t>(y * s->getWidth() + x)] == 0) continue;
      corner.x = std::min(corner.x, x);
      corner.y = std::min(corner.y, y);
    }
  }
  return corner;
}

// Each position is compared with an unflagged draw at the same point, so only the shift counts.
// Right moves by the full width of 12 and centre by half of it; bottom moves by the line height of
// 4, not by the reported font height of 5.
TEST_F(Screen, TextIsPlacedByItsFlags) {
  auto font = twoGlyphFont();
  screen_set_font(font.get());
  EXPECT_EQ(screen_text_width("ab"), 12);
  EXPECT_EQ(screen_font_height(), 5);
  screen_clear(0);
  (void)screen_draw_text("ab", 100, 50, 0);
  const IntPoint2 plain = firstInk(screen_target);
  const struct {
    std::uint32_t flags;
    std::int32_t dx, dy;
  } cases[] = {{SCREEN_TEXT_RIGHT, -12, 0},
               {SCREEN_TEXT_CENTRE, -6, 0},
               {SCREEN_TEXT_MIDDLE, 0, -2},
               {SCREEN_TEXT_BOTTOM, 0, -4},
               {SCREEN_TEXT_CENTRE | SCREEN_TEXT_MIDDLE, -6, -2}};
  for (const auto& c : cases) {
    screen_clear(0);
    (void)screen_draw_text("ab", 100, 50, c.flags);
    const IntPoint2 got = firstInk(screen_target);
    EXPECT_EQ(got.x - plain.x, c.dx) << c.flags;
    EXPECT_EQ(got.y - plain.y, c.dy) << c.flags;
  }
  // The screen must let go of the font before the unique_ptr deletes it at the end of the test.
  screen_set_font(nullptr);
}

// Builds a small volume in a temporary directory, then draws a picture out of it by name. The
// working directory is changed because the volume is created by a bare file name.
TEST_F(Screen, PictureComesFromTheOpenVolumes) {
  namespace fs = std::filesystem;
  const fs::path oldDirectory = fs::current_path();
  const fs::path root = fs::temp_directory_path() / ("screen_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(root);
  fs::create_directories(root);
  fs::current_path(root);
  register_sim_strings();
  {
    std::unique_ptr<GFXBitmap> picture(GFXBitmap::create(3, 2));
    std::fill(picture->pixels, picture->pixels + picture->dataSize, 17);
    picture->attributes |= kBitmapTransparent;  // drawn opaque all the same
    // One pixel of colour 0 on a background of 9 tells opaque drawing from transparent drawing.
    picture->pixels[0] = 0;
    ASSERT_TRUE(picture->save("pic.zbm"));
    std::ifstream in("pic.zbm", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    VolumeRWStream volume;
    ASSERT_TRUE(volume.createVolume("sim.vol", 4, 64));
    // The bytes saved as pic.zbm are stored under the name pic.bmp, which is the name the drawing
    // call asks for.
    ASSERT_TRUE(volume.addBytesByName("pic.bmp", VolumeStored, bytes));
    ASSERT_TRUE(volume.closeVolume());
  }
  ASSERT_TRUE(open_volume(VOLUME_SIM));
  EXPECT_EQ(screen_layer_load_bitmap("absent.bmp"), nullptr);
  screen_clear(9);
  screen_draw_picture("pic.bmp");
  EXPECT_EQ(at(screen_target, 0, 0), 0);  // opaque: colour 0 is drawn too
  EXPECT_EQ(at(screen_target, 2, 1), 17);
  // The picture is 3 wide, so column 3 is the first one outside and keeps the background.
  EXPECT_EQ(at(screen_target, 3, 1), 9);
  // The volumes are closed and the old directory restored before the removal, since Windows does
  // not delete open files or a directory in use.
  close_all_volumes();
  fs::current_path(oldDirectory);
  fs::remove_all(root);
}

// The remainder takes the sign of the product: 100 * 100 = 10000 = 39 * 256 + 16, so -100 * 100
// gives -16. The full product is needed first, as 32767 * 3 = 98301 leaves 253.
TEST(ScreenArithmetic, ProductModulo256KeepsTheSign) {
  const struct {
    std::int16_t a, b;
    std::int32_t expected;
  } cases[] = {{3, 5, 15}, {100, 100, 16}, {-100, 100, -16}, {256, 7, 0}, {-32768, -32768, 0}, {32767, 3, 253}};
  for (const auto& c : cases) EXPECT_EQ(mul16_mod256(c.a, c.b), c.expected) << c.a << "*" << c.b;
}

}  // namespace
