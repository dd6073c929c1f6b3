// The sdl backend under SDL's dummy video driver: a window opens, takes a
// picture and a title, goes full screen and back, and closes.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/backend.h"
#include "platform/msgbox.h"
#include "platform/window.h"

namespace {

using namespace platform;

LRESULT default_proc(HWND hwnd, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
  return def_window_proc(hwnd, message, wparam, lparam);
}

TEST(SdlSmoke, WindowPresentPumpAndClose) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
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
  for (int i = 0; i < 10 && peek_message(m); ++i) dispatch_message(m);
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
  reset_windows_for_tests();
  use_backend(previous);
}

TEST(SdlSmoke, ScriptedBoxNeverShows) {
  const Backend previous = use_backend(Backend::sdl);
  box_script_answers({IDRETRY});
  EXPECT_EQ(message_box("c", "t", MB_RETRYCANCEL), IDRETRY);
  use_backend(previous);
}

}  // namespace
