// Screenshots of a real window under an X server: the simulator's screen
// layer draws a frame, the SDL backend shows it, and what the window shows
// is read back and compared with the capture and with a stored image. Run
// without a display, the test starts itself again under xvfb-run and skips
// when no X server can start. IRONVALE_UPDATE_FIXTURES=1 rewrites the image.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "MAIN.h"
#include "SCREEN.h"
#include "g_bitmap.h"
#include "g_dispmgr.h"
#include "g_pal.h"
#include "platform/backend.h"
#include "platform/present.h"
#include "platform/window.h"

namespace {

const std::filesystem::path kGolden = IRONVALE_SOURCE_DIR "/tests/fixtures/display/window_frame.bmp";
constexpr const char* kChildFlag = "IRONVALE_XVFB_CHILD";

platform::LRESULT quiet_proc(platform::HWND w, std::uint32_t m, platform::WPARAM wp, platform::LPARAM lp) {
  return platform::def_window_proc(w, m, wp, lp);
}

[[nodiscard]] bool hasDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

// Runs this test again under a fresh X server; the child's result is ours.
void runUnderXvfb(const std::string& filter) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  // The X libraries keep allocations to the end; the leak check would blame us.
  const std::string command = std::string(kChildFlag) + "=1 ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1024x768x24' '" +
                              self.string() + "' --gtest_filter=" + filter + " > /dev/null 2>&1";
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const int status = std::system(command.c_str());
  if (status != 0 && std::system("xvfb-run -a true > /dev/null 2>&1") != 0) GTEST_SKIP() << "no X server can start";
  EXPECT_EQ(status, 0) << "the test failed under xvfb-run: " << command;
}

// The frame: a palette of distinct colours, a few shapes in the screen layer's primitives.
void drawFrame(GFXPalette& palette) {
  for (std::int32_t i = 0; i < 256; ++i) {
    palette.entries[i] = GFXPaletteEntry{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                         static_cast<std::uint8_t>((i * 7) & 0xFF), 0};
  }
  screen_set_palette(&palette);
  screen_target = screen_output;
  screen_clear(20);
  screen_fill_mode = 1;
  screen_fill_colour = 100;
  screen_line_colour = 249;  // a static colour: pure red
  screen_draw_rect(40, 30, 200, 120);
  screen_fill_colour = 180;
  screen_line_colour = 180;
  screen_draw_circle(60, 420, 300);
  screen_line_colour = 5;
  screen_draw_line(0, 479, 639, 0);
  const std::int16_t xs[] = {500, 620, 560};
  const std::int16_t ys[] = {40, 40, 160};
  screen_fill_colour = 60;
  screen_draw_polygon(3, xs, ys);
}

[[nodiscard]] std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class XvfbScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!hasDisplay()) return;
    ::setenv("SDL_RENDER_DRIVER", "software", 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    (void)platform::use_backend(platform::Backend::sdl);
    platform::reset_windows_for_tests();
    platform::reset_present_for_tests();
    display_set_capture({});
    ASSERT_TRUE(platform::register_window_class("XvfbScreen", quiet_proc));
    set_render_size(640, 480);
    main_window = platform::create_window("XvfbScreen", "Ironvale", platform::WS_CAPTION, {10, 10, 648, 506});
    ASSERT_NE(main_window, 0u);
    render_window = platform::create_window("XvfbScreen", "", platform::WS_CHILD, {0, 0, 640, 480}, main_window);
    platform::show_window(main_window, platform::SW_SHOW);
    ASSERT_TRUE(screen_layer_start());
  }
  void TearDown() override {
    if (!hasDisplay()) return;
    screen_layer_stop();
    platform::reset_present_for_tests();
    platform::reset_windows_for_tests();
    main_window = render_window = 0;
  }
  static void pump() {
    platform::Message m;
    for (int i = 0; i < 50 && platform::peek_message(m); ++i) (void)platform::dispatch_message(m);
  }
};

TEST_F(XvfbScreen, WindowShowsTheCapturedFrame) {
  if (!hasDisplay()) {
    if (std::getenv(kChildFlag) != nullptr) FAIL() << "xvfb-run gave no display";
    runUnderXvfb("XvfbScreen.WindowShowsTheCapturedFrame");
    return;
  }
  GFXPalette palette;
  drawFrame(palette);
  screen_layer_flip();
  pump();
  screen_layer_flip();

  std::vector<std::uint32_t> shown;
  std::int32_t w = 0, h = 0;
  ASSERT_TRUE(platform::read_window_pixels(shown, w, h));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  const std::vector<std::uint32_t> captured = platform::presented_rgb();
  ASSERT_EQ(captured.size(), shown.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) differing += shown[i] != captured[i] ? 1 : 0;
  EXPECT_EQ(differing, 0u);
  // The software renderer is slow: the picture goes to the window surface.
  EXPECT_STREQ(platform::present_path(), "surface");
  EXPECT_EQ(shown[30 * 640 + 40], 0xFF0000u);             // the outline in the static red
  EXPECT_EQ(shown[90 * 640 + 140], 0x649BBCu);            // index 100 through the palette
  EXPECT_EQ(shown[300 * 640 + 420], (180u << 16) | (75u << 8) | ((180u * 7) & 0xFF));

  const std::filesystem::path actual = std::filesystem::temp_directory_path() / "ironvale_window_frame.bmp";
  ASSERT_TRUE(display_write_capture(actual.string()));
  if (std::getenv("IRONVALE_UPDATE_FIXTURES") != nullptr) {
    std::filesystem::create_directories(kGolden.parent_path());
    std::filesystem::copy_file(actual, kGolden, std::filesystem::copy_options::overwrite_existing);
  }
  ASSERT_TRUE(std::filesystem::exists(kGolden)) << "stored image missing; set IRONVALE_UPDATE_FIXTURES=1";
  EXPECT_EQ(fileBytes(actual), fileBytes(kGolden)) << "actual frame left at " << actual;
}

TEST_F(XvfbScreen, FullScreenShowsTheSamePictureScaled) {
  if (!hasDisplay()) {
    if (std::getenv(kChildFlag) != nullptr) FAIL() << "xvfb-run gave no display";
    runUnderXvfb("XvfbScreen.FullScreenShowsTheSamePictureScaled");
    return;
  }
  GFXPalette palette;
  drawFrame(palette);
  screen_layer_flip();
  const std::vector<std::uint8_t> windowed = platform::presented_frame().pixels;
  ASSERT_TRUE(display_change_kind(DISPLAY_FULL_SCREEN, true));
  screen_take_display_surfaces();
  pump();
  screen_layer_flip();
  EXPECT_EQ(platform::presented_frame().pixels, windowed);
  std::vector<std::uint32_t> shown;
  std::int32_t w = 0, h = 0;
  ASSERT_TRUE(platform::read_window_pixels(shown, w, h));
  // Wherever the desktop put the 640x480 picture, its centre is the centre.
  const std::vector<std::uint32_t> captured = platform::presented_rgb();
  EXPECT_EQ(shown[static_cast<std::size_t>(h / 2) * w + w / 2], captured[240 * 640 + 320]);

  ASSERT_TRUE(display_change_kind(DISPLAY_WINDOW, true));
  screen_take_display_surfaces();
  pump();
  screen_layer_flip();
  EXPECT_FALSE(platform::is_fullscreen());
  EXPECT_EQ(platform::presented_frame().pixels, windowed);
}

}  // namespace
