#pragma once
// The simulator's screen layer: the global surfaces and drawing state that
// every module draws through, graphics start and stop, loading by name from
// the open volumes, the primitives under the surface lock, plain and masked
// drawing, palettes and colour cycling, and presenting frames.

#include <cstdint>

#include "g_pal.h"

class GFXSurface;
class GFXMemSurface;
class GFXEdgeList;
class GFXFont;
class GFXBitmap;
class GFXBitmapArray;

extern GFXSurface* screen_target;
extern GFXSurface* screen_output;
extern GFXSurface* screen_front;
extern GFXMemSurface* screen_memory;
extern GFXSurface* screen_work;
extern GFXEdgeList* screen_edge_mask;
extern GFXPalette screen_palette;
extern GFXFont* screen_font;
extern std::int16_t screen_fill_mode;
extern std::int16_t screen_fill_colour;
extern std::int16_t screen_line_colour;
extern std::int16_t screen_text_colours[2];  // foreground, background

struct ScreenClipRect {
  std::int16_t top = 0, bottom = 0, left = 0, right = 0;  // inclusive
};
extern ScreenClipRect screen_clip_rect;
extern std::int16_t screen_clip_on;

// Text placement flags of screen_draw_text.
inline constexpr std::uint32_t SCREEN_TEXT_RIGHT = 1;
inline constexpr std::uint32_t SCREEN_TEXT_CENTRE = 4;
inline constexpr std::uint32_t SCREEN_TEXT_MIDDLE = 8;
inline constexpr std::uint32_t SCREEN_TEXT_BOTTOM = 32;

// ---- start and stop --------------------------------------------------------------

// Tables, span buffer, mask, the display in window mode and the surfaces;
// false when the mask or the display cannot be made.
[[nodiscard]] bool start_graphics();
// Closes the display (the manager deletes its surfaces) and frees what start made.
void stop_graphics();
// The screen layer's own start and stop (start_graphics and stop_graphics call these).
[[nodiscard]] bool screen_layer_start();
void screen_layer_stop();
// Points the three screen surfaces at the display manager's output surface.
void screen_take_display_surfaces();
// The surface that presents and takes palettes in the current display kind.
[[nodiscard]] GFXSurface* screen_display_surface();

// ---- loading by name (null when no open volume has the entry) ------------------------
[[nodiscard]] GFXBitmap* screen_load_bitmap(const char* name);
[[nodiscard]] GFXBitmapArray* screen_load_bitmap_array(const char* name);
[[nodiscard]] GFXFont* screen_load_font(const char* name);
[[nodiscard]] GFXPalette* screen_load_palette(const char* name);
[[nodiscard]] GFXBitmap* screen_layer_load_bitmap(const char* name);
[[nodiscard]] GFXBitmapArray* screen_layer_load_bitmap_array(const char* name);
[[nodiscard]] GFXFont* screen_layer_load_font(const char* name);
void screen_free_bitmap(GFXBitmap* bitmap);
void screen_free_bitmap_array(GFXBitmapArray* array);
void screen_free_font(GFXFont* font);
void screen_free_palette(GFXPalette* palette);
// Loads the bitmap and draws it opaque at (0, 0) on screen_target.
void screen_draw_picture(const char* name);

// ---- text --------------------------------------------------------------------------
void screen_set_font(GFXFont* font);
[[nodiscard]] std::int32_t screen_text_width(const char* text);
// The font's line height + 1 (0 without a font).
[[nodiscard]] std::int32_t screen_font_height();
// Draws text at (x, y) placed by the flags above, in screen_text_colours.
std::int32_t screen_draw_text(const char* text, std::int16_t x, std::int16_t y, std::uint32_t flags);

// ---- primitives on screen_target -------------------------------------------------------
void screen_clear(std::int16_t colour);
void screen_draw_pixel(std::int16_t x, std::int16_t y, std::int16_t colour);
void screen_draw_bitmap(const GFXBitmap* bitmap, std::int16_t x, std::int16_t y, std::uint16_t mode);
void screen_draw_line(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1);
void screen_draw_rect(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h);
// At most 20 vertices are drawn; a larger count draws the first 20.
void screen_draw_polygon(std::int16_t count, const std::int16_t* xs, const std::int16_t* ys);
void screen_draw_circle(std::int16_t r, std::int16_t cx, std::int16_t cy);

// ---- clip, mask, copies --------------------------------------------------------------------
void screen_clip(bool on);
void screen_set_masked(bool on);
void screen_build_mask(GFXSurface* surface);
void screen_copy_from_work(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h);

// ---- palettes --------------------------------------------------------------------------
// Takes the palette's tables (the source keeps its colours) or only its colours,
// then uploads all 256 entries to the display.
void screen_set_palette(GFXPalette* palette);
[[nodiscard]] GFXPalette& screen_palette_object();
// Rotates entries start..start + count up by one and uploads start..start + count - 1;
// ranges that leave the palette are ignored.
void screen_rotate_palette(std::int16_t start, std::int16_t count);

// ---- presenting ------------------------------------------------------------------------
void screen_flip();
void screen_layer_flip();
void screen_update();
void screen_repaint_buffers();

// Blanks the render area of the output surface (clipping off) and flips.
void screen_blank_output(std::int32_t width, std::int32_t height);
[[nodiscard]] GFXSurface* screen_output_surface();
// Fill mode on and clipping on: the start-up's drawing state.
void screen_fill_and_clip_on();

// (a x b) mod 256 with the sign of the product.
[[nodiscard]] std::int32_t mul16_mod256(std::int16_t a, std::int16_t b);
