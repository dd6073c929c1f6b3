#pragma once
// The drawing function table every surface kind hands out, its plain and
// edge-list-masked variants, and the clipping helpers the primitives share.

#include <cstdint>

#include "m_base.h"

class GFXSurface;
class GFXBitmap;
class GFXFont;
struct GFXPolygon;
struct GFXSpanList;

using GFXClearFn = void (*)(GFXSurface*, std::uint32_t colour);
using GFXPixelFn = void (*)(GFXSurface*, const IntPoint2&, std::uint32_t colour);
using GFXLineFn = void (*)(GFXSurface*, const IntPoint2&, const IntPoint2&, std::uint32_t colour);
using GFXRectFn = void (*)(GFXSurface*, const IntRect&, std::uint32_t colour);
using GFXBitmapFn = void (*)(GFXSurface*, const GFXBitmap*, const IntPoint2&, std::uint32_t flip);
using GFXBitmapRectFn = void (*)(GFXSurface*, const GFXBitmap*, const IntRect&, const IntPoint2&,
                                 std::uint32_t flip);
using GFXBitmapScaledFn = void (*)(GFXSurface*, const GFXBitmap*, const IntPoint2&, const IntPoint2&,
                                   std::uint32_t flip);
using GFXPolyColourFn = void (*)(GFXSurface*, GFXPolygon*, std::uint32_t colour);
using GFXPolyFn = void (*)(GFXSurface*, GFXPolygon*);
using GFXTextFn = std::int32_t (*)(GFXSurface*, GFXFont*, const IntPoint2&, const void* text);
using GFXTextRectFn = std::int32_t (*)(GFXSurface*, GFXFont*, const IntRect&, const void* text);

// 36 entries; unused ones are null.
struct GFXFunctionTable {
  GFXClearFn clear;               // 0
  GFXPixelFn pixel;               // 1
  GFXLineFn line;                 // 2
  GFXRectFn ellipse;              // 3
  GFXRectFn fillEllipse;          // 4
  GFXRectFn rect;                 // 5
  GFXRectFn fillRect;             // 6
  GFXBitmapFn bitmap;             // 7
  GFXBitmapRectFn bitmapRect;     // 8
  GFXBitmapScaledFn bitmapScaled; // 9
  GFXBitmapScaledFn nothing;      // 10
  GFXPolyColourFn polyOutline;    // 11
  GFXPolyColourFn polyFlat;       // 12
  GFXPolyColourFn polyShaded;     // 13
  GFXPolyFn polyTextured;         // 14
  GFXPolyFn polyTexturedOneShade; // 15
  GFXPolyFn polyTexturedShaded;   // 16
  void* reserved17[6];            // 17-22
  GFXPolyFn polyPerspective;          // 23
  GFXPolyFn polyPerspectiveOneShade;  // 24
  GFXPolyFn polyPerspectiveShaded;    // 25
  GFXTextFn text;                 // 26
  GFXTextRectFn textInRect;       // 27
  void* reserved28[8];            // 28-35
};
static_assert(sizeof(GFXFunctionTable) == 36 * sizeof(void*));

// The two constant variants.
extern const GFXFunctionTable gfx_plain_table;
extern const GFXFunctionTable gfx_masked_table;

// Primitives (the surface is locked by the caller; 8-bit surfaces).
void gfx_clear(GFXSurface* s, std::uint32_t colour);
void gfx_draw_pixel(GFXSurface* s, const IntPoint2& at, std::uint32_t colour);
void gfx_draw_pixel_masked(GFXSurface* s, const IntPoint2& at, std::uint32_t colour);
void gfx_draw_ellipse(GFXSurface* s, const IntRect& r, std::uint32_t colour);
void gfx_draw_ellipse_masked(GFXSurface* s, const IntRect& r, std::uint32_t colour);
void gfx_fill_ellipse(GFXSurface* s, const IntRect& r, std::uint32_t colour);
void gfx_fill_ellipse_masked(GFXSurface* s, const IntRect& r, std::uint32_t colour);
void gfx_draw_bitmap(GFXSurface* s, const GFXBitmap* b, const IntPoint2& at, std::uint32_t flip);
void gfx_draw_bitmap_masked(GFXSurface* s, const GFXBitmap* b, const IntPoint2& at, std::uint32_t flip);
void gfx_draw_bitmap_rect(GFXSurface* s, const GFXBitmap* b, const IntRect& src, const IntPoint2& at,
                          std::uint32_t flip);
void gfx_draw_bitmap_scaled(GFXSurface* s, const GFXBitmap* b, const IntPoint2& at, const IntPoint2& size,
                            std::uint32_t flip);
void gfx_draw_bitmap_scaled_masked(GFXSurface* s, const GFXBitmap* b, const IntPoint2& at,
                                   const IntPoint2& size, std::uint32_t flip);
// Lines and rectangles (plain and masked).
void gfx_draw_line(GFXSurface* s, const IntPoint2& a, const IntPoint2& b, std::uint32_t colour);
void gfx_draw_line_masked(GFXSurface* s, const IntPoint2& a, const IntPoint2& b, std::uint32_t colour);
void gfx_draw_rect(GFXSurface* s, const IntRect& r, std::uint32_t colour);
void gfx_draw_rect_masked(GFXSurface* s, const IntRect& r, std::uint32_t colour);
void gfx_fill_rect(GFXSurface* s, const IntRect& r, std::uint32_t colour);
void gfx_fill_rect_masked(GFXSurface* s, const IntRect& r, std::uint32_t colour);

// Line spans: one record per row from `out`, chained; returns the row count written.
std::int32_t gfx_line_spans(GFXSpanList& list, IntPoint2 a, IntPoint2 b);
// Rectangle spans: `rows` records {x, countM1}, chained.
void gfx_rect_spans(GFXSpanList& list, std::int32_t rows, std::int32_t x, std::int32_t countM1);
void gfx_fill_rect_solid(std::uint8_t* at, std::int32_t skip, std::int32_t rows, std::int32_t w,
                         std::uint8_t colour);
// Each pixel p becomes table[colour * 256 + p].
void gfx_fill_rect_remap(std::uint8_t* at, std::int32_t skip, std::int32_t rows, std::int32_t w,
                         std::uint8_t colour, const std::uint8_t* table);

// Clipping (inclusive rectangles).
[[nodiscard]] bool gfx_point_in_rect(const IntPoint2& p, const IntRect& r);
// r becomes r ∩ clip; true only when the result has x1 > x0 and y1 > y0.
bool gfx_intersect_rect(IntRect& r, const IntRect& clip);
// Clips segment a-b to r in 16.16; false when nothing is left.
bool gfx_clip_segment(IntPoint2& a, IntPoint2& b, const IntRect& r);
// Cuts src to bounds and dst to clip, moving the other by the same amounts.
bool gfx_clip_blit(IntRect& src, const IntRect& bounds, IntRect& dst, const IntRect& clip);
bool gfx_clip_dest_rect(IntRect& src, IntRect& dst, const IntRect& clip);
// Cuts a scaled destination to clip; rowCut / colCut: destination rows and
// columns cut at the edges where the walk starts.
bool gfx_clip_scaled_blit(IntRect& src, IntRect& dst, const IntRect& clip, std::uint32_t flip,
                          std::int32_t& rowCut, std::int32_t& colCut);
// Clips a span list (row count = last row - first row) to r; covered gets the
// rows kept. True when nothing is left.
bool gfx_clip_spans_to_rect(GFXSpanList& list, const IntRect& r, IntRect& covered);
