#pragma once
// What stands under the library's screen surfaces beyond window.h's
// present(): the desktop's static colours, the exclusive full-screen display
// (display modes, flip chains and the refusals a driver may give, all
// injectable), palette changes that show at once, the palette calls of the
// window surfaces (recorded; a true-colour desktop shows no effect), and the
// captures of what was presented.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"

namespace platform {

// The 20 static colours of the desktop at entries 0-9 and 246-255; the
// entries between are black.
[[nodiscard]] const Palette& system_palette();

// ---- the exclusive full-screen display -------------------------------------------

// What the display can give. The defaults are one back buffer in video memory.
struct ExclusiveLimits {
  bool refuse_open = false;                  // the display cannot be taken
  bool refuse_mode = false;                  // no display mode can be set
  std::int32_t max_video_back_buffers = 1;   // 0: no chain in video memory
  bool system_memory_chain = true;           // a one-back-buffer chain outside video memory
  bool offscreen = true;                     // off-screen surfaces in video memory
  bool write_only = false;                   // surface memory reported write-only
};
void set_exclusive_limits(const ExclusiveLimits& limits);
[[nodiscard]] const ExclusiveLimits& exclusive_limits();

struct DisplayMode {
  std::int32_t width = 0, height = 0, bits = 0;
};

// Takes the display for the main window: the window goes full screen on the
// desktop (the 640x480 client scaled to fit). False when refused or when
// there is no main window.
bool exclusive_open();
// Gives the display back (the window returns to its place).
void exclusive_close();
[[nodiscard]] bool exclusive_is_open();
// Records the mode (the desktop itself is never changed); false when refused
// or the display is not open.
bool exclusive_set_mode(std::int32_t width, std::int32_t height, std::int32_t bits);
void exclusive_restore_mode();
// The mode last set; zeros when none is set.
[[nodiscard]] DisplayMode exclusive_mode();
// The back buffers a chain that asks for `wanted` of them gets (0: refused).
[[nodiscard]] std::int32_t exclusive_grant_chain(std::int32_t wanted, bool video_memory);
// True when an off-screen surface can be made.
[[nodiscard]] bool exclusive_grant_offscreen();

// Injected surface loss: the next `count` checks report a lost surface.
void exclusive_lose_surfaces(std::int32_t count);
// True (once per injected loss) when a surface reports it was lost.
bool exclusive_surface_lost();
// The wait for the vertical blank: returns at once, counted.
void wait_vertical_blank();

struct ExclusiveCounters {
  std::int32_t opens = 0, closes = 0, mode_sets = 0, mode_restores = 0;
  std::int32_t restored_surfaces = 0, vertical_blanks = 0;
};
[[nodiscard]] ExclusiveCounters& exclusive_counters();

// ---- palettes ---------------------------------------------------------------------

// Presents the last presented picture again through palette, as a hardware
// palette changes the whole screen; it shows with the next upload, before
// the program waits or pumps again. False when nothing was presented.
bool present_palette(const Palette& palette);

// Palette calls of the window surfaces: recorded only.
struct WindowPaletteLog {
  std::int32_t creates = 0, selects = 0, realizes = 0, animates = 0, deletes = 0;
  std::int32_t last_animate_start = -1, last_animate_count = 0;
};
[[nodiscard]] WindowPaletteLog& window_palette_log();

// ---- capture ----------------------------------------------------------------------

// The last presented client area as 0x00RRGGBB words (640x480), empty when
// nothing was presented.
[[nodiscard]] std::vector<std::uint32_t> presented_rgb();

// What the window shows now, 0x00RRGGBB per pixel at the window's own size
// (full screen: the desktop's), after showing what was presented since the
// last upload. Headless: the presented picture at 640x480. False when there
// is nothing to read.
bool read_window_pixels(std::vector<std::uint32_t>& out, std::int32_t& width, std::int32_t& height);

// How the open window shows its pictures: "surface" (the window system's
// framebuffer), "texture" (a streaming texture of a fast renderer), or
// "none" (headless, or no window). IRONVALE_PRESENT=surface|texture forces
// one when the window opens.
[[nodiscard]] const char* present_path();

// "dir,frames": write the first `frames` presents into dir (frames 0 or
// missing: every present). Off when the text is empty or dir is empty.
struct CaptureSetting {
  bool on = false;
  std::string directory;
  std::int32_t frames = 0;
};
[[nodiscard]] CaptureSetting parse_capture_setting(std::string_view text);
// The setting of $Q17_CAPTURE.
[[nodiscard]] CaptureSetting capture_setting_from_environment();

// ---- system -----------------------------------------------------------------------

// True only when a test says so: this system is never the 16-bit one.
[[nodiscard]] bool host_is_win32s();
void set_host_win32s_for_tests(bool on);

// Tests: limits back to the defaults, display closed, counters and logs cleared.
void reset_present_for_tests();

}  // namespace platform
