// The rasterizer's entries over a real surface: the view draw_polygon reads
// is taken from the surface, its palette and its edge-list mask.
#include "g_edge.h"
#include "g_pal.h"
#include "g_poly.h"
#include "g_surfac.h"
#include "g_table.h"

namespace {

// Connects the surface-based drawing calls to rasterizer routines that work on a raster::Target.
// Each public entry does nothing on a null surface or polygon; otherwise it has target_of build a
// fresh view of the surface and passes that on with the polygon. The small functions at the top
// are callbacks stored in the view, and they turn its untyped mask and context pointers back into
// the edge list and the surface.
bool mask_row_touches(const void* mask, std::int32_t row, std::int32_t b, std::int32_t a) {
  // Relies on runs in rising x. With runs 0..9 and 20..29, the range 12..18 skips the first and
  // ends before the second, so it does not touch; 12..20 does. A row without runs touches nothing.
  const GFXMaskRun* run = static_cast<const GFXEdgeList*>(mask)->row(row);
  while (run != nullptr && b > run->x1) run = run->next;
  return run != nullptr && a >= run->x0;
}

void mask_clip(GFXSpanList& list, void* mask) { gfx_mask_clip_spans(list, *static_cast<GFXEdgeList*>(mask)); }

void mask_consume(GFXSpanList& list, void* mask) {
  gfx_mask_consume_spans(list, *static_cast<GFXEdgeList*>(mask));
}

void surface_line(void* context, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                  std::uint8_t colour) {
  auto* s = static_cast<GFXSurface*>(context);
  const IntPoint2 a{x0, y0}, b{x1, y1};
  if (s->testFlag(kSurfMask)) gfx_draw_line_masked(s, a, b, colour);
  else gfx_draw_line(s, a, b, colour);
}

// The view copies numbers but borrows the pixels, palette tables and mask, so it must not outlive
// the surface or be kept across a change to it.
raster::Target target_of(GFXSurface& s) {
  raster::Target t;
  t.pixels = s.pixels;
  t.stride = s.stride;
  t.width = s.width;
  t.height = s.height;
  t.surface_flags = s.flags;
  t.clip_x0 = s.clipRect.upperL.x;
  t.clip_y0 = s.clipRect.upperL.y;
  t.clip_x1 = s.clipRect.lowerR.x;
  t.clip_y1 = s.clipRect.lowerR.y;
  t.poly_or = s.polyOr;
  t.poly_and = s.polyAnd;
  if (const GFXPalette* pal = s.palette) {
    t.shade_map = pal->getShadeMap();
    t.shade_bits = pal->shadeBits;
    t.haze_bits = pal->hazeBits;
    t.haze_index = pal->hazeIndex;
    t.translucency_table = pal->getTranslucencyTable();
    t.translucent_first = pal->translucentFirst;
    t.translucent_count = pal->translucentCount;
    t.translucency_levels = pal->translucencyLevelCount;
  }
  t.prepass = static_cast<raster::PrePassBuffer*>(s.prepass);
  if (GFXEdgeList* mask = s.edgeList) {
    t.mask = mask;
    t.mask_first_row = mask->firstRow();
    t.mask_row_count = mask->rowCount();
    t.mask_row_touches = mask_row_touches;
    t.mask_clip = mask_clip;
    t.mask_consume = mask_consume;
  } else {
    // Cleared in the view only: without an edge list there are no mask callbacks to call.
    t.surface_flags &= ~kSurfMask;
  }
  t.line_context = &s;
  t.line = surface_line;
  return t;
}

}  // namespace

void draw_polygon(GFXSurface* s, GFXPolygon* p) {
  if (s == nullptr || p == nullptr || s->pixels == nullptr) return;
  // The argument types select the overload that takes a view, so this does not call itself.
  draw_polygon(target_of(*s), *p);
}

void gfx_poly_outline(GFXSurface* s, GFXPolygon* p, std::uint32_t colour) {
  if (s == nullptr || p == nullptr) return;
  draw_polygon_outline(target_of(*s), *p, colour);
}
void gfx_poly_flat(GFXSurface* s, GFXPolygon* p, std::uint32_t colour) {
  if (s == nullptr || p == nullptr || s->pixels == nullptr) return;
  draw_polygon_flat(target_of(*s), *p, colour);
}
void gfx_poly_shaded(GFXSurface* s, GFXPolygon* p, std::uint32_t colour) {
  if (s == nullptr || p == nullptr || s->pixels == nullptr) return;
  draw_polygon_shaded(target_of(*s), *p, colour);
}

namespace {
// The routine is a template argument, so one set of checks serves all the textured and perspective
// entries below.
template <void (*Entry)(const raster::Target&, GFXPolygon&)>
void surface_entry(GFXSurface* s, GFXPolygon* p) {
  if (s == nullptr || p == nullptr || s->pixels == nullptr) return;
  Entry(target_of(*s), *p);
}
}  // namespace

void gfx_poly_textured(GFXSurface* s, GFXPolygon* p) { surface_entry<draw_polygon_textured>(s, p); }
void gfx_poly_textured_one_shade(GFXSurface* s, GFXPolygon* p) {
  surface_entry<draw_polygon_textured_one_shade>(s, p);
}
void gfx_poly_textured_shaded(GFXSurface* s, GFXPolygon* p) { surface_entry<draw_polygon_textured_shaded>(s, p); }
void gfx_poly_perspective(GFXSurface* s, GFXPolygon* p) { surface_entry<draw_polygon_perspective>(s, p); }
void gfx_poly_perspective_one_shade(GFXSurface* s, GFXPolygon* p) {
  surface_entry<draw_polygon_perspective_one_shade>(s, p);
}
void gfx_poly_perspective_shaded(GFXSurface* s, GFXPolygon* p) {
  surface_entry<draw_polygon_perspective_shaded>(s, p);
}
