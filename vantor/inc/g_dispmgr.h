#pragma once
// The simulator's one owner of the surfaces that reach the screen: the
// window, large-window and full-screen kinds, switched with the picture,
// palette, clipping state and flags carried across. Also the captures of
// what was presented.

#include <cstdint>
#include <string_view>

#include "g_surfac.h"
#include "platform/present.h"
#include "platform/window.h"

class GFXCDSSurface;
class GFXDDSurface;
class GFXSubSurface;

inline constexpr std::int32_t DISPLAY_FULL_SCREEN = 0;
inline constexpr std::int32_t DISPLAY_WINDOW = 1;
inline constexpr std::int32_t DISPLAY_LARGE_WINDOW = 2;
inline constexpr std::int32_t DISPLAY_CLOSED = 3;

extern std::int32_t display_kind;
extern GFXCDSSurface* display_window_surface;
extern GFXSurface** display_flip_chain;  // element 0 the front; null when closed
extern std::int32_t display_flip_chain_count;
extern GFXCDSSurface* display_large_surface;
extern GFXSubSurface* display_large_view;
extern GFXSurface* display_window_back;
extern GFXSurface* display_full_back;

// Stores the windows (render = main when 0), a chain of option + 1 buffers
// and whether the manager keeps back buffers of the render size.
void bind_display_windows(platform::HWND main, platform::HWND render, std::int32_t chain_option,
                          bool keep_back_buffers);
// Stores the format; an open display is rebuilt in its kind. False when that fails.
bool set_display_format(std::int32_t width, std::int32_t height, std::int32_t depth);
// The switch itself (kinds above); false leaves the previous kind in place.
bool display_change_kind(std::int32_t kind, bool copy_picture);
// The program frame's name for display_change_kind.
bool set_display_kind(std::int32_t kind, bool copy_picture);

// The surface drawing reaches in the current kind (window surface, chain
// element 1, or the large view); null when closed.
[[nodiscard]] GFXSurface* display_output_surface();
// The surface that presents and takes palettes (window surface, chain front,
// large surface); null when closed.
[[nodiscard]] GFXSurface* display_present_surface();
// The back buffer of the current kind (null without one).
[[nodiscard]] GFXSurface* display_back_buffer();

// ---- captures ----------------------------------------------------------------------------

// The capture setting in force: $Q17_CAPTURE unless a test set one.
void display_set_capture(const platform::CaptureSetting& setting);
// Called after every present: writes the frame when the setting asks.
void display_capture_presented();
// Writes the last presented picture (indices and the colours in effect) as
// an 8-bit BMP; false when nothing was presented or the file fails.
bool display_write_capture(std::string_view path);
// Presents counted by the capture (written or not).
[[nodiscard]] std::int32_t display_captures_written();
