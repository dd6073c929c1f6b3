#pragma once
// The simulator's window procedure: the pause on focus loss, minimising and
// suspend and its undoing, palette re-installation, the switch between window
// and full screen, the re-fit after a display change, and the exit questions.

#include <cstdint>

#include "platform/window.h"

class GFXPalette;

extern std::int32_t fullscreen;
extern std::int32_t display_changing;
extern std::int32_t paused_by_system;
extern std::int32_t palette_stale;
extern std::int32_t minimised;

// The posted re-fit message (WM_USER + 0x412).
inline constexpr std::uint32_t WM_REFIT_WINDOW = platform::WM_USER + 0x412;
// wParam of a successful MM_MCINOTIFY.
inline constexpr platform::WPARAM MCI_NOTIFY_SUCCESSFUL = 1;
// WM_COMMAND id of the end-game question.
inline constexpr std::uint32_t COMMAND_END_GAME = 1002;

// WM_GETMINMAXINFO's record, pointed to by lParam.
struct MinMaxInfo {
  platform::Point reserved;
  platform::Point max_size;
  platform::Point max_position;
  platform::Point min_track_size;
  platform::Point max_track_size;
};

// What the procedure calls in areas that plug themselves in; a null entry
// takes nothing or does nothing.
struct WindowProcHooks {
  // True when the UI takes the message as an event (only asked while ui_active).
  bool (*ui_event)(platform::HWND, std::uint32_t, platform::WPARAM, platform::LPARAM) = nullptr;
  // True when the sound manager takes the message.
  bool (*sound_message)(platform::HWND, std::uint32_t, platform::WPARAM, platform::LPARAM) = nullptr;
  // The program's current palette (null while there is none).
  GFXPalette* (*program_palette)() = nullptr;
  // Moves the 3-D render interface to the new output surface.
  void (*rebind_render_interface)() = nullptr;
  // Forgets the CD's current track.
  void (*cd_forget_track)() = nullptr;
};
[[nodiscard]] WindowProcHooks& window_proc_hooks();

// The procedure of the main and render windows.
platform::LRESULT MainWndProc(platform::HWND window, std::uint32_t message, platform::WPARAM wparam,
                              platform::LPARAM lparam);
// The procedure itself (MainWndProc calls it).
platform::LRESULT main_window_procedure(platform::HWND window, std::uint32_t message, platform::WPARAM wparam,
                                        platform::LPARAM lparam);

// An OK/Cancel box (caption string 1000, text string text_id); true for OK.
bool confirm_box(std::int32_t instance, platform::HWND owner, std::uint32_t text_id);
// "Exit to desktop?": Yes ends the program with -1, No returns to the game.
void confirm_exit_to_desktop();

// F11 and F12: to full screen and back to the window.
void switch_to_full_screen();
void switch_to_window();

// Tests: all window state back to zero.
void reset_window_proc_state();
