// The sdl backend under SDL's dummy video driver: a window opens, takes a
// picture and a title, goes full screen and back, and closes.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/backend.h"
#include "platform/msgbox.h"
#include "platform/present.h"
#include "platform/window.h"

namespace {

using namespace platform;

LRESULT default_proc(HWND hwnd, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
  return def_window_proc(hwnd, message, wparam, lparam);
}

TEST(SdlSmoke, WindowPresentPumpAndClose) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  // The backend is a setting of the whole process, so the previous one is kept and put back at the
  // end.
  const Backend previous = use_backend(Backend::sdl);
  reset_windows_for_tests();
  ASSERT_TRUE(register_window_class("WrapperClass", default_proc));
  const HWND main = create_window("WrapperClass", "Ironvale", WS_CAPTION, {0, 0, 648, 506});
  ASSERT_NE(main, 0u);
  show_window(main, SW_SHOW);
  EXPECT_TRUE(set_window_text(main, "Returning to shell..."));
  std::vector<std::uint8_t> picture(CLIENT_WIDTH * CLIENT_HEIGHT, 3);
  Palette palette{};
  palette[9] = 255;
  EXPECT_TRUE(present(picture.data(), CLIENT_WIDTH, palette, {0, 0, CLIENT_WIDTH, CLIENT_HEIGHT}));
  Message m;
  // Bounded to ten messages, so a steady stream of events cannot hang the test.
  for (int i = 0; i < 10 && peek_message(m); ++i) dispatch_message(m);
  // Full screen may be refused by the driver, and then there is nothing to undo. The window has to
  // be out of full screen either way afterwards.
  if (set_fullscreen(true)) {
    EXPECT_TRUE(is_fullscreen());
    EXPECT_TRUE(set_fullscreen(false));
  }
  EXPECT_FALSE(is_fullscreen());
  EXPECT_GT(system_metric(SM_CXSCREEN), 0);
  (void)show_cursor(false);
  set_cursor_position(main, 10, 10);
  EXPECT_TRUE(destroy_window(main));
  EXPECT_FALSE(is_window(main));
  // Windows are cleared while the sdl backend is still selected, before the previous one returns.
  reset_windows_for_tests();
  use_backend(previous);
}

// Small presents reach the window once, as their union, on either path,
// and the window then shows exactly what was presented.
TEST(SdlSmoke, SmallPresentsOfATurnShowAsOneUpload) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  const Backend previous = use_backend(Backend::sdl);
  for (const char* path : {"surface", "texture"}) {
    ::setenv("IRONVALE_PRESENT", path, 1);
    // Each pass drops the old windows and opens a new one after the variable is set, and
    // present_path confirms that the wanted path is in use.
    reset_windows_for_tests();
    ASSERT_TRUE(register_window_class("WrapperClass", default_proc));
    const HWND main = create_window("WrapperClass", "Ironvale", WS_CAPTION, {0, 0, 648, 506});
    ASSERT_NE(main, 0u) << path;
    ASSERT_STREQ(present_path(), path);
    show_window(main, SW_SHOW);
    std::vector<std::uint8_t> picture(CLIENT_WIDTH * CLIENT_HEIGHT);
    // Neighbouring pixels get different values, so a copy from the wrong place shows up in the
    // final comparison.
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
    Palette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 3);
    ASSERT_TRUE(present(picture.data(), CLIENT_WIDTH, palette, {0, 0, CLIENT_WIDTH, CLIENT_HEIGHT}));
    // Shows the full picture now, so its upload is already in the count the small presents are
    // measured against.
    show_presented();
    const std::uint64_t uploads = presented_frame().uploads;
    for (const Point at : {Point{5, 5}, Point{600, 400}, Point{320, 10}}) {
      std::uint8_t* const corner = picture.data() + at.y * CLIENT_WIDTH + at.x;
      // Flipping bits always changes the pixel, so an area that was not uploaded would differ from
      // the expected picture.
      corner[0] ^= 0x55;
      ASSERT_TRUE(present(corner, CLIENT_WIDTH, palette, {at.x, at.y, 3, 2}));
    }
    EXPECT_EQ(presented_frame().uploads, uploads) << path;
    std::vector<std::uint32_t> shown;
    std::int32_t w = 0, h = 0;
    // Reading the window back forces the pending upload: the count stood still through three
    // presents and now rises by one.
    ASSERT_TRUE(read_window_pixels(shown, w, h)) << path;
    EXPECT_EQ(presented_frame().uploads, uploads + 1) << path;
    const WindowRect area = presented_frame().uploaded;
    // The union runs from 5,5 to the far corner of the second present, 600 + 3 = 603 and 400 + 2 =
    // 402, which gives 598 by 397. The third rectangle lies inside it.
    EXPECT_EQ(std::vector<std::int32_t>({area.x, area.y, area.width, area.height}),
              std::vector<std::int32_t>({5, 5, 598, 397}))
        << path;
    ASSERT_EQ(w * h, CLIENT_WIDTH * CLIENT_HEIGHT) << path;
    EXPECT_TRUE(shown == presented_rgb()) << path;
    reset_windows_for_tests();
  }
  ::unsetenv("IRONVALE_PRESENT");
  use_backend(previous);
}

TEST(SdlSmoke, ScriptedBoxNeverShows) {
  const Backend previous = use_backend(Backend::sdl);
  // The script answers before a real dialog could open and wait for a click.
  box_script_answers({IDRETRY});
  EXPECT_EQ(message_box("c", "t", MB_RETRYCANCEL), IDRETRY);
  use_backend(previous);
}

}  // namespace
