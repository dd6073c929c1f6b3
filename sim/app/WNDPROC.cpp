/*
 * Handles the main window's messages and moves the program between window and full screen. A
 * message goes to the UI hook while the UI is active, then to the sound hook, then to the switch,
 * where cases that do not return end in the platform's default procedure. Integer flags carry
 * state between messages: a focus loss or suspend marks the pause as the system's, and a later
 * message lifts it. F11 and F12 key-ups start the mode switches; the Alt shortcuts and the exit
 * prompt generate those same keys.
 */
#include "WNDPROC.h"

#include "INPUT.h"
#include "LANG.h"
#include "MAIN.h"
#include "SCREEN.h"
#include "STUBS.h"
#include "g_dispmgr.h"
#include "g_pal.h"
#include "platform/msgbox.h"

std::int32_t fullscreen = 0;
// Nonzero from the start of a mode switch until the next WM_GETMINMAXINFO or a failed switch;
// meanwhile WM_DISPLAYCHANGE queues no refit.
std::int32_t display_changing = 0;
// Marks a pause as the system's, so that a pause the player chose is not lifted when focus
// returns.
std::int32_t paused_by_system = 0;
std::int32_t palette_stale = 0;
// Set when a running simulation is minimised; focus then leaves it paused, and the next WM_PAINT
// resumes it.
std::int32_t minimised = 0;

namespace {

using platform::HWND;
using platform::LPARAM;
using platform::LRESULT;
using platform::WPARAM;

constexpr std::uint32_t kMainStyle =
    platform::WS_CAPTION | platform::WS_SYSMENU | platform::WS_THICKFRAME | platform::WS_MINIMIZEBOX;

platform::WindowRect saved_window_rect;

[[nodiscard]] bool running() { return sim_running != 0; }

// The pause call is a toggle, so it is made only while stopped; otherwise it would pause a running
// simulation.
void resume_if_paused() {
  if (!running()) input_toggle_pause();
}

[[nodiscard]] GFXPalette* program_palette() {
  const WindowProcHooks& hooks = window_proc_hooks();
  return hooks.program_palette != nullptr ? hooks.program_palette() : nullptr;
}

void install_program_palette(GFXPalette& palette) {
  screen_set_palette(&palette);
  (void)screen_palette.setTranslucencyLevel(0);
}

void rebind_render_interface() {
  if (window_proc_hooks().rebind_render_interface != nullptr) window_proc_hooks().rebind_render_interface();
}

[[nodiscard]] platform::WindowRect client_frame() {
  return platform::outer_rect_for_client({0, 0, platform::CLIENT_WIDTH, platform::CLIENT_HEIGHT}, kMainStyle);
}

void on_set_focus() {
  if (GFXPalette* palette = program_palette()) {
    if (palette_stale != 0) {
      install_program_palette(*palette);
      palette_stale = 0;
    }
    if (!running()) install_program_palette(*palette);
  }
  if (paused_by_system != 0 && minimised == 0) {
    resume_if_paused();
    paused_by_system = 0;
  }
}

void on_kill_focus() {
  // Already paused: leaving the flag alone keeps the player's own pause in force when focus comes
  // back.
  if (!running()) return;
  input_toggle_pause();
  palette_stale = 1;
  paused_by_system = 1;
}

void on_min_max_info(MinMaxInfo* info) {
  const std::int32_t caption = platform::system_metric(platform::SM_CYCAPTION);
  // With a 4-pixel frame and a 19-pixel caption this gives 648 by 506. It is stored even when info
  // is null.
  frame_size = {640 + 2 * platform::system_metric(platform::SM_CXFRAME),
                479 + 2 * platform::system_metric(platform::SM_CYFRAME) + caption};
  if (info != nullptr) {
    info->max_position = {-200, -200};
    // One matching dimension is enough to lift the size limits; on other screens the window is
    // pinned to frame_size, minimum and maximum alike.
    if (screen_size.width == 640 || screen_size.height == 480) {
      info->max_size = {4000, 3000};
      info->max_track_size = {4000, 3000};
    } else {
      const platform::Point frame{frame_size.width, frame_size.height};
      info->max_size = frame;
      info->min_track_size = frame;
      info->max_track_size = frame;
    }
  }
  display_changing = 0;
}

void refit_window(HWND window) {
  const std::int32_t width = platform::system_metric(platform::SM_CXSCREEN);
  const std::int32_t height = platform::system_metric(platform::SM_CYSCREEN);
  constexpr std::uint32_t kFlags = platform::SWP_NOZORDER | platform::SWP_NOACTIVATE;
  if (width == 640 && height == 480) {
    (void)platform::set_window_rect(window, client_frame(), kFlags);
    return;
  }
  (void)platform::set_window_rect(window, {50, 50, 660, 530}, kFlags);
  center_window(window, 0);
}

// Turns Alt+Tab, Alt+Escape and Alt+Enter into F11 or F12 key-ups, so the mode changes by the same
// path as the plain keys. Alt+Enter toggles; the others only leave full screen.
void on_sys_key_up(WPARAM key, LPARAM lparam) {
  const bool alt = (lparam & platform::KEY_ALT_CONTEXT) != 0;
  auto send_key = [](std::uint16_t vk) { (void)platform::send_message(main_window, platform::WM_KEYUP, vk, 0); };
  if (alt) {
    if ((key == platform::VK_TAB || key == platform::VK_ESCAPE) && fullscreen != 0) send_key(platform::VK_F12);
    if (key == platform::VK_RETURN) send_key(fullscreen != 0 ? platform::VK_F12 : platform::VK_F11);
  } else if (key == platform::VK_ESCAPE && fullscreen != 0) {
    send_key(platform::VK_F12);
  }
}

LRESULT on_sys_command(HWND window, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
  // The system uses the low four bits itself: 0xF023 must still match SC_MINIMIZE, 0xF020.
  switch (wparam & 0xFFF0u) {
    case platform::SC_MINIMIZE:
      if (running()) {
        palette_stale = 1;
        paused_by_system = 1;
        minimised = 1;
        cd_stop();
      }
      break;
    case platform::SC_RESTORE:
      if (paused_by_system != 0) {
        palette_stale = 1;
        paused_by_system = 0;
      }
      break;
    case platform::SC_SCREENSAVE:
      // Returning 0 without the default procedure keeps the screen saver from starting, unless the
      // system has paused the simulation.
      if (paused_by_system == 0) return 0;
      break;
    default: break;
  }
  return platform::def_window_proc(window, message, wparam, lparam);
}

// A pause the player chose stays: only what the system paused is lifted.
LRESULT on_power(HWND window, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
  if (wparam == platform::PBT_APMSUSPEND) {
    if (running()) {
      input_toggle_pause();
      paused_by_system = 1;
    }
    return 0;
  }
  if (wparam == platform::PBT_APMRESUMESUSPEND) {
    if (paused_by_system != 0) {
      resume_if_paused();
      paused_by_system = 0;
    }
    return 0;
  }
  return platform::def_window_proc(window, message, wparam, lparam);
}

LRESULT on_palette_message(HWND window, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
  // This window's own palette change comes back as a message too; answering it could go round
  // without end.
  if (message == platform::WM_PALETTECHANGED && wparam == window) return 0;
  if (fullscreen != 0) return platform::def_window_proc(window, message, wparam, lparam);
  GFXPalette* const palette = program_palette();
  if (palette != nullptr && palette_stale != 0) {
    palette_stale = 0;
    install_program_palette(*palette);
  }
  return 0;
}

[[nodiscard]] std::string local_string(std::uint32_t id, std::size_t size) {
  std::string text(size, '\0');
  text.resize(load_local_string(id, text.data(), size));
  return text;
}

}  // namespace

// One shared set, created on first use and handed out by reference, so a changed hook counts from
// the next message. Each hook may be null and is tested before its call.
WindowProcHooks& window_proc_hooks() {
  static WindowProcHooks hooks;
  return hooks;
}

LRESULT main_window_procedure(HWND window, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
  const WindowProcHooks& hooks = window_proc_hooks();
  if (ui_active != 0 && hooks.ui_event != nullptr && hooks.ui_event(window, message, wparam, lparam)) return 0;
  if (hooks.sound_message != nullptr && hooks.sound_message(window, message, wparam, lparam)) return 1;
  switch (message) {
    case platform::WM_DESTROY: platform::post_quit_message(0); return 0;
    case platform::WM_SETFOCUS: on_set_focus(); return 0;
    case platform::WM_KILLFOCUS: on_kill_focus(); return 0;
    case platform::WM_PAINT:
      if (minimised != 0) {
        resume_if_paused();
        paused_by_system = 0;
        play_mission_music();
      }
      minimised = 0;
      // The default procedure must still run: it validates the window, without which WM_PAINT
      // would keep coming.
      break;
    // Skips the default handling, which would destroy the window even after a No.
    case platform::WM_CLOSE: confirm_exit_to_desktop(); return 0;
    case platform::WM_QUERYENDSESSION: return confirm_box(program_instance, window, 1002) ? 1 : 0;
    case platform::WM_ENDSESSION:
      if (wparam != 0) (void)platform::destroy_window(window);
      return 0;
    case platform::WM_GETMINMAXINFO: on_min_max_info(reinterpret_cast<MinMaxInfo*>(lparam)); return 0;
    case platform::WM_DISPLAYCHANGE:
      // The new size is packed in lparam: 0x01E00280 gives 640 by 480. The masks undo any sign
      // extension of the 16-bit halves.
      screen_size = {platform::lparam_x(lparam) & 0xFFFF, platform::lparam_y(lparam) & 0xFFFF};
      // Posted, so the refit runs after this message is done; during a mode switch the switch
      // places the window itself.
      if (display_changing == 0) (void)platform::post_message(window, WM_REFIT_WINDOW, 0, 0);
      break;
    case platform::WM_KEYUP:
      if (wparam == platform::VK_F11) {
        switch_to_full_screen();
        return 0;
      }
      if (wparam == platform::VK_F12) {
        switch_to_window();
        return 0;
      }
      pending_key = ui_active != 0 ? static_cast<std::int16_t>(wparam) : 0;
      break;
    case platform::WM_SYSKEYUP: on_sys_key_up(wparam, lparam); break;
    case platform::WM_COMMAND:
      if ((wparam & 0xFFFFu) != COMMAND_END_GAME) break;
      if (confirm_box(program_instance, window, 1003)) (void)platform::destroy_window(window);
      return 0;
    case platform::WM_SYSCOMMAND: return on_sys_command(window, message, wparam, lparam);
    case platform::WM_POWERBROADCAST: return on_power(window, message, wparam, lparam);
    case platform::WM_QUERYNEWPALETTE:
    case platform::WM_PALETTECHANGED: return on_palette_message(window, message, wparam, lparam);
    case platform::MM_MCINOTIFY:
      // A track that played to its end starts again, which loops the music; other notify codes,
      // such as an abort, do not restart it.
      if (wparam == MCI_NOTIFY_SUCCESSFUL) {
        if (hooks.cd_forget_track != nullptr) hooks.cd_forget_track();
        play_mission_music();
      }
      return 0;
    case WM_REFIT_WINDOW: refit_window(window); return 0;
    default: break;
  }
  return platform::def_window_proc(window, message, wparam, lparam);
}

LRESULT MainWndProc(HWND window, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
  return main_window_procedure(window, message, wparam, lparam);
}

bool confirm_box(std::int32_t, HWND, std::uint32_t text_id) {
  const std::string caption = local_string(1000, 32);
  const std::string text = local_string(text_id, 128);
  return platform::message_box(caption, text, platform::MB_OKCANCEL | platform::MB_ICONEXCLAMATION) ==
         platform::IDOK;
}

void confirm_exit_to_desktop() {
  const bool was_full_screen = fullscreen != 0;
  show_cursor(true);
  if (was_full_screen) {
    // The key is only queued here; pumping makes the switch to the window happen before the box
    // opens.
    post_key_up(platform::VK_F12);
    (void)pump_messages();
    screen_layer_flip();
  }
  const std::string text = local_string(1005, 256);
  const std::string caption = local_string(1006, 256);
  // Yes never returns; the lines below run only for another answer and restore the cursor and
  // screen mode.
  if (platform::message_box(caption, text, platform::MB_YESNO) == platform::IDYES) quit_simulator(EXIT_TO_DESKTOP);
  show_cursor(false);
  if (was_full_screen) {
    post_key_up(platform::VK_F11);
    (void)pump_messages();
  }
  // Drops the F11 or F12 left by the switches, so the simulation does not receive it as a key.
  pending_key = 0;
}

void switch_to_full_screen() {
  if (is_win32s() || display_kind == DISPLAY_FULL_SCREEN) return;
  const bool sound_was_on = sound_set_enabled(false);
  fullscreen_wish = 1;
  // Set before the display changes, because messages that arrive during the change already read
  // these flags.
  pending_key = platform::VK_F11;
  fullscreen = 1;
  display_changing = 1;
  saved_window_rect = platform::window_rect(main_window);
  if (!display_change_kind(DISPLAY_FULL_SCREEN, true)) {
    fullscreen_wish = 0;
    fullscreen = 0;
    display_changing = 0;
    if (sound_was_on) (void)sound_set_enabled(true);
    return;
  }
  (void)platform::set_window_rect(main_window, client_frame(), platform::SWP_NOREDRAW | platform::SWP_NOCOPYBITS);
  screen_take_display_surfaces();
  render_origin = {0, 0};
  rebind_render_interface();
  if (sound_was_on) (void)sound_set_enabled(true);
}

void switch_to_window() {
  if (is_win32s()) return;
  fullscreen_wish = 0;
  pending_key = platform::VK_F12;
  if (fullscreen == 0) return;
  const bool sound_was_on = sound_set_enabled(false);
  fullscreen = 0;
  display_changing = 1;
  (void)display_change_kind(DISPLAY_WINDOW, true);
  (void)platform::set_window_rect(main_window, saved_window_rect, platform::SWP_NOACTIVATE);
  screen_take_display_surfaces();
  // Centres the picture in a 640 by 480 area: a 320 by 240 render size gives 160, 120, and 640 by
  // 480 gives 0, 0.
  render_origin = {320 - render_width / 2, 240 - render_height / 2};
  rebind_render_interface();
  if (sound_was_on) (void)sound_set_enabled(true);
}

// Returns the flags and the saved rectangle to their start values; installed hooks stay.
void reset_window_proc_state() {
  fullscreen = display_changing = paused_by_system = palette_stale = minimised = 0;
  saved_window_rect = {};
}
