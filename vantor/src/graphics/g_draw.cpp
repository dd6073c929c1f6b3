// Span-list plumbing shared by the primitives.
#include "g_draw.h"

#include <algorithm>

#include "g_edge.h"
#include "g_pal.h"
#include "g_surfac.h"

namespace gfxdraw {

// Prepares, clips and fills the shared span list for the drawing primitives. The steps fit
// together in this order: find the writable area, start a list with begin_spans, write the spans,
// cut them with mask_spans, then pass them to fill_spans. Rectangles include both corners, and
// spans stand in row order with a flag marking each new row.
IntRect surface_bounds(const GFXSurface& s) { return IntRect(0, 0, s.width - 1, s.height - 1); }

bool writable_area(const GFXSurface& s, IntRect& out) {
  out = surface_bounds(s);
  if (s.flags & kSurfClip) {
    out.upperL.x = std::max(out.upperL.x, s.clipRect.upperL.x);
    out.upperL.y = std::max(out.upperL.y, s.clipRect.upperL.y);
    out.lowerR.x = std::min(out.lowerR.x, s.clipRect.lowerR.x);
    out.lowerR.y = std::min(out.lowerR.y, s.clipRect.lowerR.y);
  }
  return s.pixels != nullptr && out.lowerR.x >= out.upperL.x && out.lowerR.y >= out.upperL.y;
}

bool begin_spans(std::int32_t first_row, std::int32_t rows) {
  GFXSpanList& l = gfx_span_list;
  // One record stays free as the split start.
  if (l.base == nullptr || rows <= 0 || rows > l.capacity - 1) return false;
  l.first_row = first_row;
  l.row_count = rows;
  l.first = l.base;
  // With 100 records and 10 rows, 89 are left for splits, which are handed out from record 99
  // downward.
  l.free_count = l.capacity - rows - 1;
  l.split = l.base + (l.capacity - 1);
  l.haze_shift = 0;
  l.pixel_haze = false;
  l.du_dx = l.dv_dx = l.dw_dx = 0.0f;
  l.du_dx_fixed = l.dv_dx_fixed = 0;
  return true;
}

void bound_spans_to_surface(const GFXSurface& s, GFXSpanList& list) {
  std::int32_t y = list.first_row;
  for (GFXSpan* p = list.first; p != nullptr; p = p->next) {
    // Counted before the empty test, because an empty span can still begin a row. The first span
    // must not carry this flag, or rows would count from first_row + 1.
    if (p->flags & kSpanNewRow) ++y;
    if (p->flags & kSpanEmpty) continue;
    const std::int32_t a = std::max(p->x, 0);
    const std::int32_t b = std::min(p->x + p->count_m1, s.width - 1);
    if (y < 0 || y >= s.height || a > b) {
      p->flags |= kSpanEmpty;
      continue;
    }
    p->x = a;
    // A span at x -3 with count_m1 9 covers -3 to 6 and becomes x 0, count_m1 6.
    p->count_m1 = b - a;
  }
}

void mask_spans(GFXSurface& s, GFXSpanList& list) {
  if (!(s.flags & kSurfMask) || s.edgeList == nullptr) return;
  gfx_mask_clip_spans(list, *s.edgeList);
  span_step_table[0](list);
}

Blend colour_blend(const GFXPalette* p, std::uint32_t colour) {
  if (p == nullptr || p->translucencyLevel == 0) return Blend::Opaque;
  return p->hasTranslucentRow(static_cast<std::int32_t>(colour & 0xFF)) ? Blend::Translucent : Blend::Nothing;
}

void fill_spans(GFXSurface& s, GFXSpanList& list, std::uint32_t colour) {
  bound_spans_to_surface(s, list);
  list.colour = colour & 0xFF;
  const Blend blend = colour_blend(s.palette, colour);
  if (blend == Blend::Nothing) return;
  if (blend == Blend::Translucent) {
    // Blend::Translucent is returned only when there is a palette, so no null test is needed.
    list.translucency_table = s.palette->getTranslucencyTable();
    list.translucency_offset = s.palette->getTranslucencyOffset();
    list.translucent_first = s.palette->translucentFirst;
    list.translucent_count = s.palette->translucentCount;
    span_fill_table[32](s.pixels, s.stride, list);
  } else {
    span_fill_table[0](s.pixels, s.stride, list);
  }
}

}  // namespace gfxdraw
