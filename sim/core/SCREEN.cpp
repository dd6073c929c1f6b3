/*
 * Turns drawing calls into calls of the target surface's function table, made between lock and
 * unlock, with the colours, font and surfaces held in globals. screen_layer_start has to succeed
 * first, because it opens the display and points screen_target, screen_output and screen_front at
 * its output surface. Drawing goes to screen_target, clip and mask settings go to screen_output
 * and screen_front, and palettes and flips go to the surface that screen_display_surface returns.
 * Bitmaps, fonts and palettes are loaded from volume entries by name, and the caller frees them
 * with the matching screen_free function.
 */
#include "SCREEN.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "MAIN.h"
#include "VOLUME.h"
#include "g_bitmap.h"
#include "g_ddsurf.h"
#include "g_dibsurf.h"
#include "g_dispmgr.h"
#include "g_edge.h"
#include "g_font.h"
#include "g_poly.h"
#include "g_span.h"
#include "g_surfac.h"
#include "g_table.h"
#include "platform/clock.h"
#include "volstrm.h"

// Null before the start and after the stop; drawing then does nothing.
GFXSurface* screen_target = nullptr;
GFXSurface* screen_output = nullptr;
GFXSurface* screen_front = nullptr;
GFXMemSurface* screen_memory = nullptr;
// Starts as an alias of screen_memory. A different surface put here is not deleted by
// screen_layer_stop.
GFXSurface* screen_work = nullptr;
GFXEdgeList* screen_edge_mask = nullptr;
GFXPalette screen_palette;
GFXFont* screen_font = nullptr;
// 1 fills shapes and then outlines them; other values draw the outline alone.
std::int16_t screen_fill_mode = 0;
std::int16_t screen_fill_colour = 0;
std::int16_t screen_line_colour = 0;
std::int16_t screen_text_colours[2] = {0, 0};
ScreenClipRect screen_clip_rect;
// Records the last request to screen_clip. The surfaces have a clip rectangle set even while this
// is 0.
std::int16_t screen_clip_on = 0;

namespace {

constexpr std::int32_t kSpanRecords = 3000;
constexpr std::int32_t kMaskRows = 20000;
constexpr std::int32_t kMaskRuns = 20000;
constexpr std::int32_t kMaxPolygonVertices = 20;

// Made on first use: the tables they copy live in another file.
const GFXFunctionTable& directDrawPlain() {
  static const GFXFunctionTable table = gfx_plain_table;
  return table;
}
const GFXFunctionTable& directDrawMasked() {
  static const GFXFunctionTable table = gfx_masked_table;
  return table;
}

// Tables of earlier palettes: material lists may still point into them.
std::vector<std::unique_ptr<GFXPalette>>& retiredPalettes() {
  // Held by pointer so that a retired palette keeps its address when the vector grows.
  static std::vector<std::unique_ptr<GFXPalette>> retired;
  return retired;
}

// The tables are set on the surface classes, not on single surfaces, so a switch between plain and
// masked also reaches memory surfaces.
void installTables(bool masked) {
  const GFXFunctionTable* table = masked ? &gfx_masked_table : &gfx_plain_table;
  GFXMemSurface::setFunctionTable(table);
  GFXDDSurface::setFunctionTable(masked ? &directDrawMasked() : &directDrawPlain());
  GFXCDSSurface::setFunctionTable(table);
}

// The lock protocol; a lock that gives no pixels draws nothing.
template <class Draw>
void onTarget(Draw draw) {
  // Read once, so that lock and unlock reach the same surface even if draw changes screen_target.
  GFXSurface* const s = screen_target;
  if (s == nullptr) return;
  s->lock();
  if (s->pixels != nullptr) draw(*s);
  // Runs also when the lock gave no pixels, to keep lock and unlock paired.
  s->unlock();
}

// The step through 8 bits stops sign extension: -1 becomes 255, not 0xFFFFFFFF.
[[nodiscard]] std::uint32_t colour(std::int16_t c) { return static_cast<std::uint8_t>(c); }

// Opens the named entry, lets load build the object and closes the stream even if load returned
// null. The object must therefore not read from the stream later. A null result covers a null
// name, a missing entry and a failed load alike.
template <class T, class Load>
T* loadEntry(const char* name, Load load) {
  if (name == nullptr) return nullptr;
  VolumeRStream* const stream = find_volume_entry(name);
  if (stream == nullptr) return nullptr;
  T* const loaded = load(*stream);
  stream->close();
  return loaded;
}

void moveCursorToPointer() {
  std::int32_t x = 0, y = 0;
  read_mouse_position(x, y);
  move_software_cursor(x, y);
}

// Without a display surface the change stays in screen_palette alone, until a later upload.
void uploadPalette(std::int32_t start, std::int32_t count) {
  if (GFXSurface* const display = screen_display_surface()) display->setPalette(&screen_palette, start, count);
}

}  // namespace

// ---- start and stop --------------------------------------------------------------

bool screen_layer_start() {
  installTables(false);
  (void)span_buffer_alloc(kSpanRecords);
  // Deleting the old mask first lets the start run again without a stop in between.
  delete screen_edge_mask;
  screen_edge_mask = new (std::nothrow) GFXEdgeList(kMaskRows, kMaskRuns);
  // A list without a single free run counts as a failure too. This and the early returns below
  // leave the mask and the span buffer allocated; screen_layer_stop releases them.
  if (screen_edge_mask == nullptr || screen_edge_mask->freeRuns() == 0) return false;
  bind_display_windows(main_window, render_window, 2, false);
  // The size and the 8-bit depth are set before the display is opened with them.
  if (!set_display_format(render_width, render_height, 8)) return false;
  if (!display_change_kind(DISPLAY_WINDOW, true)) return false;
  // Must follow the change of display kind, since it copies the output surface pointer that the
  // display manager holds at that moment.
  screen_take_display_surfaces();
  delete screen_memory;
  screen_memory = GFXMemSurface::create(render_width, render_height, 8);
  screen_work = screen_memory;
  if (screen_output != nullptr) screen_output->setFlag(kSurfCursor);
  (void)set_perspective_subdivision(true);
  return true;
}

void screen_layer_stop() {
  // The display manager owns its surfaces; only the memory surface is ours.
  (void)display_change_kind(DISPLAY_CLOSED, false);
  // These pointed at surfaces of the closed display, so they are cleared before anything can draw
  // through them.
  screen_target = screen_output = screen_front = nullptr;
  // Has to be compared before screen_memory is deleted and cleared, or screen_work would keep
  // pointing at freed memory.
  if (screen_work == screen_memory) screen_work = nullptr;
  delete screen_memory;
  screen_memory = nullptr;
  delete screen_edge_mask;
  screen_edge_mask = nullptr;
  span_buffer_free();
  // The one place where retired palettes are freed, so no material list that points into them may
  // be used after the stop.
  retiredPalettes().clear();
}

bool start_graphics() { return screen_layer_start(); }
void stop_graphics() { screen_layer_stop(); }

void screen_take_display_surfaces() {
  screen_output = display_output_surface();
  screen_front = screen_output;
  // Also drops a redirection: a screen_target that was set to another surface returns to the
  // output.
  screen_target = screen_output;
}

GFXSurface* screen_display_surface() { return display_present_surface(); }

// ---- loading ---------------------------------------------------------------------

GFXBitmap* screen_layer_load_bitmap(const char* name) {
  return loadEntry<GFXBitmap>(name, [](StreamIO& s) { return GFXBitmap::loadFromStream(s); });
}
GFXBitmapArray* screen_layer_load_bitmap_array(const char* name) {
  return loadEntry<GFXBitmapArray>(name, [](StreamIO& s) { return GFXBitmapArray::loadFromStream(s); });
}
GFXFont* screen_layer_load_font(const char* name) {
  return loadEntry<GFXFont>(name, [](StreamIO& s) { return GFXFont::loadFromStream(s); });
}
GFXPalette* screen_load_palette(const char* name) {
  return loadEntry<GFXPalette>(name, [](StreamIO& s) { return GFXPalette::loadFromStream(s); });
}

GFXBitmap* screen_load_bitmap(const char* name) { return screen_layer_load_bitmap(name); }
GFXBitmapArray* screen_load_bitmap_array(const char* name) {
  return screen_layer_load_bitmap_array(name);
}
GFXFont* screen_load_font(const char* name) { return screen_layer_load_font(name); }

// Deleting null does nothing, so the result of a failed load may be passed to this and the other
// screen_free functions.
void screen_free_bitmap(GFXBitmap* bitmap) { delete bitmap; }
void screen_free_bitmap_array(GFXBitmapArray* array) { delete array; }
void screen_free_font(GFXFont* font) { delete font; }
void screen_free_palette(GFXPalette* palette) { delete palette; }

void screen_draw_picture(const char* name) {
  GFXBitmap* const picture = screen_layer_load_bitmap(name);
  if (picture == nullptr) return;
  // Opaque; the word also says who owns the pixels, which must stay.
  picture->attributes &= kBitmapOwnsPixels;
  onTarget([&](GFXSurface& s) { s.getFunctionTable()->bitmap(&s, picture, IntPoint2(0, 0), 0); });
  // The picture is not kept, so every call loads it again.
  delete picture;
}

// ---- text ------------------------------------------------------------------------

void screen_set_font(GFXFont* font) { screen_font = font; }

std::int32_t screen_text_width(const char* text) {
  return screen_font != nullptr && text != nullptr ? screen_font->getStringWidth(text) : 0;
}

std::int32_t screen_font_height() { return screen_font != nullptr ? screen_font->lineHeight + 1 : 0; }

std::int32_t screen_draw_text(const char* text, std::int16_t x16, std::int16_t y16, std::uint32_t flags) {
  if (screen_font == nullptr || text == nullptr) return 0;
  std::int32_t x = x16, y = y16;
  const std::int32_t width = screen_font->getStringWidth(text);
  // Placement uses the bare line height, one less than screen_font_height returns.
  const std::int32_t height = screen_font->lineHeight;
  // Without flags (x, y) is the top left corner. The flags are tested one by one and their shifts
  // add up, so RIGHT and CENTRE together move the text by one and a half widths. CENTRE at x 160
  // with width 51 starts at 160 - 25 = 135.
  if ((flags & SCREEN_TEXT_RIGHT) != 0) x -= width;
  if ((flags & SCREEN_TEXT_CENTRE) != 0) x -= width / 2;
  if ((flags & SCREEN_TEXT_MIDDLE) != 0) y -= height / 2;
  if ((flags & SCREEN_TEXT_BOTTOM) != 0) y -= height;
  // Set before each draw, because the colours are globals that may have changed since this font
  // was last used.
  screen_font->setForeColor(static_cast<std::uint8_t>(screen_text_colours[0]));
  screen_font->setBackColor(static_cast<std::uint8_t>(screen_text_colours[1]));
  // Stays 0 when there is no target or its lock gives no pixels.
  std::int32_t result = 0;
  onTarget([&](GFXSurface& s) { result = s.getFunctionTable()->text(&s, screen_font, IntPoint2(x, y), text); });
  return result;
}

// ---- primitives --------------------------------------------------------------------

void screen_clear(std::int16_t c) {
  onTarget([&](GFXSurface& s) { s.getFunctionTable()->clear(&s, colour(c)); });
}

void screen_draw_pixel(std::int16_t x, std::int16_t y, std::int16_t c) {
  onTarget([&](GFXSurface& s) { s.getFunctionTable()->pixel(&s, IntPoint2(x, y), colour(c)); });
}

void screen_draw_bitmap(const GFXBitmap* bitmap, std::int16_t x, std::int16_t y, std::uint16_t mode) {
  if (bitmap == nullptr) return;
  onTarget([&](GFXSurface& s) { s.getFunctionTable()->bitmap(&s, bitmap, IntPoint2(x, y), mode); });
}

void screen_draw_line(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1) {
  onTarget([&](GFXSurface& s) {
    s.getFunctionTable()->line(&s, IntPoint2(x0, y0), IntPoint2(x1, y1), colour(screen_line_colour));
  });
}

void screen_draw_rect(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h) {
  // IntRect corners are inclusive, hence the - 1: x 10 with w 5 covers 10 to 14. The sums are made
  // in 32 bits so that they cannot wrap at 16.
  const IntRect r(x, y, std::int32_t{x} + w - 1, std::int32_t{y} + h - 1);
  onTarget([&](GFXSurface& s) {
    const GFXFunctionTable& t = *s.getFunctionTable();
    if (screen_fill_mode == 1) {
      t.fillRect(&s, r, colour(screen_fill_colour));
      // The outline goes over the fill, so it must come second; with equal colours it would change
      // nothing and is skipped.
      if (screen_line_colour != screen_fill_colour) t.rect(&s, r, colour(screen_line_colour));
    } else {
      t.rect(&s, r, colour(screen_line_colour));
    }
  });
}

void screen_draw_polygon(std::int16_t count, const std::int16_t* xs, const std::int16_t* ys) {
  // Shared by all calls and overwritten by each, so two calls must not overlap.
  static GFXPolyVertex vertices[kMaxPolygonVertices];
  static GFXPolyVertex* corners[kMaxPolygonVertices];
  if (xs == nullptr || ys == nullptr || count < 1) return;
  // Keeps the writes below inside the two static arrays.
  const std::int32_t n = std::min<std::int32_t>(count, kMaxPolygonVertices);
  for (std::int32_t i = 0; i < n; ++i) {
    vertices[i] = GFXPolyVertex{xs[i], ys[i], 0, 1.0f};
    corners[i] = &vertices[i];
  }
  onTarget([&](GFXSurface& s) {
    const GFXFunctionTable& t = *s.getFunctionTable();
    // Each pass gets a fresh GFXPolygon over the same corners, so a change the fill makes to that
    // struct does not carry over to the outline. A null table entry skips the pass.
    auto draw = [&](GFXPolyColourFn fn, std::int16_t c) {
      GFXPolygon polygon;
      polygon.vertices = corners;
      polygon.count = n;
      if (fn != nullptr) fn(&s, &polygon, colour(c));
    };
    if (screen_fill_mode == 1) {
      draw(t.polyFlat, screen_fill_colour);
      if (screen_line_colour != screen_fill_colour) draw(t.polyOutline, screen_line_colour);
    } else {
      draw(t.polyOutline, screen_line_colour);
    }
  });
}

void screen_draw_circle(std::int16_t radius, std::int16_t cx, std::int16_t cy) {
  const std::int32_t r = radius;
  // The box includes the centre, so it is 2r + 1 wide: radius 3 at 10 covers 7 to 13.
  const IntRect square(cx - r, cy - r, cx + r, cy + r);
  onTarget([&](GFXSurface& s) {
    const GFXFunctionTable& t = *s.getFunctionTable();
    if (screen_fill_mode == 1) {
      t.fillEllipse(&s, square, colour(screen_fill_colour));
      if (screen_line_colour != screen_fill_colour) t.ellipse(&s, square, colour(screen_line_colour));
    } else {
      t.ellipse(&s, square, colour(screen_line_colour));
    }
  });
}

// ---- clip, mask, copies --------------------------------------------------------------

void screen_clip(bool on) {
  screen_clip_on = on ? 1 : 0;
  // Off means the whole render area, not no clipping: the clip flag is set below in both cases.
  IntRect r(0, 0, render_width - 1, render_height - 1);
  if (on) {
    // Cuts the requested rectangle to the render area: left -5 becomes 0, and right 700 at a width
    // of 640 becomes 639. screen_clip_rect itself stays as it was, so changing it has no effect
    // until the next screen_clip(true).
    r = IntRect(screen_clip_rect.left < 1 ? 0 : screen_clip_rect.left,
                screen_clip_rect.top < 1 ? 0 : screen_clip_rect.top,
                std::min<std::int32_t>(screen_clip_rect.right, render_width - 1),
                std::min<std::int32_t>(screen_clip_rect.bottom, render_height - 1));
  }
  // A screen_target that points at another surface is not touched here and keeps its own clip.
  for (GFXSurface* s : {screen_output, screen_front}) {
    if (s == nullptr) continue;
    s->setClipRect(r.upperL, r.lowerR);
    s->setFlag(kSurfClip);
  }
}

void screen_set_masked(bool on) {
  installTables(on);
  for (GFXSurface* s : {screen_output, screen_front}) {
    if (s == nullptr) continue;
    if (on) {
      // The list is attached before the flag turns masking on. Switching off clears just the flag
      // and leaves the list attached.
      s->setEdgeList(screen_edge_mask);
      s->setFlag(kSurfMask);
    } else {
      s->clearFlag(kSurfMask);
    }
  }
}

void screen_build_mask(GFXSurface* surface) {
  if (surface == nullptr || screen_edge_mask == nullptr) return;
  surface->lock();
  // Without pixels the earlier mask stays in force.
  if (surface->pixels != nullptr) {
    (void)screen_edge_mask->buildFromBitmap(*surface, 0);
    (void)screen_edge_mask->snapshot();
  }
  surface->unlock();
}

void screen_copy_from_work(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h) {
  // Copying a surface onto itself and empty areas are skipped.
  if (screen_work == nullptr || screen_work == screen_target || w < 1 || h < 1) return;
  GFXSurface& work = *screen_work;
  const IntRect r(x, y, std::int32_t{x} + w - 1, std::int32_t{y} + h - 1);
  // Passing r.upperL as the destination puts the block at the same coordinates it has in the work
  // surface.
  onTarget([&](GFXSurface& s) { s.drawSurface(work, r, r.upperL); });
}

// ---- palettes --------------------------------------------------------------------

void screen_set_palette(GFXPalette* palette) {
  if (palette == nullptr) return;
  // Passing screen_palette itself skips the copy and just uploads, which shows colours edited
  // through screen_palette_object.
  if (palette != &screen_palette) {
    if (palette->getShadeMap() != nullptr) {
      if (screen_palette.getShadeMap() != nullptr || screen_palette.getTranslucencyTable() != nullptr) {
        // Must come before the assignment below, which would replace tables that material lists
        // may still use.
        retiredPalettes().push_back(std::make_unique<GFXPalette>(std::move(screen_palette)));
      }
      screen_palette = std::move(*palette);
    } else {
      // The screen's shade map and translucency table stay. A translucency table that comes
      // without a shade map is not taken over.
      screen_palette.setEntries(palette->entries);
    }
  }
  // The display keeps the screen's own copy, which outlives the caller's.
  uploadPalette(0, 256);
}

GFXPalette& screen_palette_object() { return screen_palette; }

void screen_rotate_palette(std::int16_t start16, std::int16_t count16) {
  const std::int32_t start = start16, count = count16;
  // start + count is itself an entry that gets rotated, so 255 is the highest sum that stays
  // inside the palette.
  if (start < 0 || count < 1 || start + count > 255) return;
  GFXPaletteEntry* const e = screen_palette.entries;
  // The last entry moves to the front and the others go up by one: start 10 and count 3 turn A B C
  // D in entries 10 to 13 into D A B C.
  std::rotate(e + start, e + start + count, e + start + count + 1);
  uploadPalette(start, count);
}

// ---- presenting ------------------------------------------------------------------

void screen_layer_flip() {
  // The clip stays open after the flip, so a caller that wants its rectangle must call
  // screen_clip(true) again for the next frame.
  screen_clip(false);
  moveCursorToPointer();
  if (GFXSurface* const display = screen_display_surface()) display->easyFlip();
  // Runs even when there is no display surface to flip.
  platform::clock_frame_hook();
}

void screen_flip() { screen_layer_flip(); }

// Unlike screen_layer_flip, this leaves the clip alone and does not call the clock's frame hook. A
// render width of 320 flips; other widths call update instead.
void screen_update() {
  moveCursorToPointer();
  GFXSurface* const display = screen_display_surface();
  if (display == nullptr) return;
  if (render_width == 320) {
    display->easyFlip();
  } else {
    display->update(nullptr);
  }
}

void screen_repaint_buffers() {
  if (GFXSurface* const display = screen_display_surface()) display->setBackBufferCopies(true);
}

void screen_blank_output(std::int32_t width, std::int32_t height) {
  screen_clip(false);
  // screen_target stays on the output surface after the call.
  screen_target = screen_output;
  onTarget([&](GFXSurface& s) { s.getFunctionTable()->fillRect(&s, IntRect(0, 0, width - 1, height - 1), 0); });
  screen_layer_flip();
}

GFXSurface* screen_output_surface() { return screen_output; }

void screen_fill_and_clip_on() {
  screen_fill_mode = 1;
  // The fields run top, bottom, left, right: 640 x 480 gives {0, 479, 0, 639}. It must be set
  // before screen_clip, which reads it.
  screen_clip_rect = {0, static_cast<std::int16_t>(render_height - 1), 0, static_cast<std::int16_t>(render_width - 1)};
  screen_clip(true);
}

std::int32_t mul16_mod256(std::int16_t a, std::int16_t b) {
  const std::int32_t product = std::int32_t{a} * std::int32_t{b};
  // The remainder keeps the sign, unlike a mask of the low byte: -3 x 100 = -300 gives -44, not
  // 212.
  return product % 256;
}
