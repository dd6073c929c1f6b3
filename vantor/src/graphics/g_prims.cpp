// Clear, pixels and ellipses.
#include <algorithm>
#include <cstring>
#include <vector>

#include "g_draw.h"
#include "g_edge.h"
#include "g_pal.h"
#include "g_span.h"
#include "g_surfac.h"
#include "g_table.h"

using namespace gfxdraw;

// Writes single pixels and clears straight into surface memory, and draws ellipses as lists of
// horizontal runs. The ellipse entry points go through draw_ellipse_form: it settles the drawable
// area, has ellipse_spans turn the rows computed by ellipse_rows into records in the global
// gfx_span_list, applies the mask when asked, then runs a filler over the list. Masked pixels
// borrow the same global list, so it must be started with begin_spans before each use and its
// contents do not outlast the call.
void gfx_clear(GFXSurface* s, std::uint32_t colour) {
  if (s->pixels == nullptr || s->width <= 0 || s->height <= 0) return;
  const auto c = static_cast<std::uint8_t>(colour);
  // The width rounded up to a multiple of four: 5 gives 8, and 8 stays 8. A stride equal to this
  // means a row holds nothing but its pixels and padding, so one memset may run across the row
  // ends. With any other stride the bytes past the width are left alone.
  const std::int32_t rounded = (s->width + 3) & ~3;
  // A sub-surface's rows belong to its parent past its width.
  if (s->stride == rounded && s->kind != kSurfaceSub) {
    std::memset(s->pixels, c, static_cast<std::size_t>(s->height) * static_cast<std::size_t>(s->stride));
    return;
  }
  for (std::int32_t y = 0; y < s->height; ++y)
    std::memset(s->pixels + static_cast<std::ptrdiff_t>(y) * s->stride, c, static_cast<std::size_t>(s->width));
}

void gfx_draw_pixel(GFXSurface* s, const IntPoint2& at, std::uint32_t colour) {
  if (s->pixels == nullptr) return;
  if ((s->flags & kSurfClip) && !gfx_point_in_rect(at, s->clipRect)) return;
  // Tested even after the clip rectangle has passed, since that rectangle is not proof that the
  // point lies on the surface.
  if (!gfx_point_in_rect(at, surface_bounds(*s))) return;
  s->pixels[static_cast<std::ptrdiff_t>(at.y) * s->stride + at.x] = static_cast<std::uint8_t>(colour);
}

void gfx_draw_pixel_masked(GFXSurface* s, const IntPoint2& at, std::uint32_t colour) {
  if (s->pixels == nullptr || !gfx_point_in_rect(at, surface_bounds(*s))) return;
  // The pixel becomes a one-row span list so that the ordinary mask clipper decides its fate.
  // Without the mask flag or an edge list it is drawn unmasked, and clipRect is not consulted
  // here.
  if ((s->flags & kSurfMask) && s->edgeList != nullptr) {
    if (!begin_spans(at.y, 1)) return;
    gfx_rect_spans(gfx_span_list, 1, at.x, 0);
    gfx_mask_clip_spans(gfx_span_list, *s->edgeList);
    if (gfx_span_list.first == nullptr || (gfx_span_list.first->flags & kSpanEmpty)) return;
  }
  s->pixels[static_cast<std::ptrdiff_t>(at.y) * s->stride + at.x] = static_cast<std::uint8_t>(colour);
}

namespace {

// One row of an ellipse: up to two runs (inclusive), left first.
struct EllipseRow {
  // Stays 0 for a row the walk did not reach; ellipse_spans turns such a row into one empty
  // record.
  std::int32_t count = 0;
  std::int32_t a[2] = {0, 0};
  std::int32_t b[2] = {0, 0};
};

// The rows of the ellipse inscribed in r by the two-region midpoint walk, in
// wrapping 32-bit arithmetic. Outline rows hold the runs outside the previous pair's span.
std::vector<EllipseRow> ellipse_rows(const IntRect& r, bool outline) {
  const std::int32_t w = r.lowerR.x - r.upperL.x + 1, h = r.lowerR.y - r.upperL.y + 1;
  std::vector<EllipseRow> rows(static_cast<std::size_t>(h));
  // Runs extend k pixels to each side of c, with s adding one on the right for odd heights. A 10
  // by 10 box starting at x = 10 has c = 15 and s = 0, so k = 5 gives 10..19; an 11 by 11 box has
  // s = 1 and gives 10..20.
  const std::int32_t c = r.upperL.x + w / 2;
  const std::int32_t s = h & 1;
  const auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
  const auto i32 = [](std::uint32_t v) { return static_cast<std::int32_t>(v); };
  std::uint32_t ry = u(h / 2);
  const std::uint32_t q = u(static_cast<std::int32_t>((std::int64_t{h} << 16) / w));
  // The ratio's square keeps its 64-bit product (a square ratio is 2^32 before the shift).
  const std::uint64_t qq = (std::uint64_t{q} * q) >> 16;
  std::int32_t pairs = 0;
  std::int32_t previousK = 0;
  bool region2 = false, firstOfRegion2 = true;
  // Pairs are written from both ends towards the middle and may run past it, so an index outside
  // the rows is dropped.
  const auto setRow = [&](std::int32_t index, const EllipseRow& row) {
    if (index >= 0 && index < h) rows[static_cast<std::size_t>(index)] = row;
  };
  const auto emit = [&](std::int32_t k) {
    EllipseRow row;
    if (!outline) {
      row.count = 1;
      row.a[0] = c - k;
      row.b[0] = c + k + s - 1;
    } else if (pairs == 0) {
      row = {2, {c - k, c}, {c + s - 1, c + k + s - 1}};
    } else if (!region2 || firstOfRegion2) {
      // The left and right runs cover just the pixels gained since the previous pair. With c = 15,
      // s = 0, previousK = 3 and k = 5 they are 10..11 and 18..19. The first row of region 2 still
      // needs this bridge; later ones take a single pixel per side.
      row = {2, {c - k, c + previousK + s}, {c - previousK - 1, c + k + s - 1}};
    } else {
      row = {2, {c - k, c + k + s - 1}, {c - k, c + k + s - 1}};
    }
    if (region2) firstOfRegion2 = false;
    setRow(pairs, row);
    setRow(h - 1 - pairs, row);
    previousK = k;
    ++pairs;
  };
  // A height under 1/256 of the width makes q less than 256 and its shifted square 0: h = 1, w =
  // 300 gives q = 218. Leaving here also keeps the division below from dividing by zero.
  if (qq == 0) {
    // Flatter than the arithmetic can hold: every row spans the rectangle.
    for (auto& row : rows) row = {1, {r.upperL.x, 0}, {r.lowerR.x, 0}};
    return rows;
  }
  // The squared horizontal radius, from the vertical one and the squared ratio. For w = 20, h =
  // 10: ry = 5, qq = 16384, and 25 * 65536 / 16384 = 100.
  const auto rx2 = static_cast<std::uint32_t>((std::uint64_t{ry * ry} << 16) / qq);
  const std::uint32_t ry0sq = ry * ry;
  std::uint32_t d1 = rx2 + 2u * ry0sq * (1u - rx2) + 2u * rx2 * ry * (ry - 1u);
  std::uint32_t rr = ry * rx2, t = 0;
  std::int32_t k = 0;
  std::uint32_t steps = 0;
  // Near the top the curve is flat, so each step widens k by one and a row is emitted just when
  // the decision value says the curve drops. Region 2 reverses this: each step is a row, and k
  // grows when cc falls below 1.
  while (i32(t) < i32(rr)) {
    if (i32(d1) >= 0) {
      emit(k);
      rr -= rx2;
      d1 -= 4u * rr;
      ry -= 1u;
    }
    d1 += 6u * ry0sq + 4u * t;
    t += ry0sq;
    ++k;
    ++steps;
    if (i32(steps) > 2 * w + 2) break;  // a bound for degenerate rectangles
  }
  region2 = true;
  std::uint32_t cc = 2u * ry0sq * steps * (steps + 1u) + 2u * rx2 * (ry * (ry - 2u) + 1u) + ry0sq * (1u - 2u * rx2);
  std::uint32_t dd = 4u * rx2 * ry;
  std::uint32_t ap = 4u * ry0sq * steps;
  // In a 10 by 10 box region 1 emits two pairs and leaves ry = 3. An outline adds three more,
  // which makes ten rows. A fill adds four, and the last writes the two middle rows again.
  const std::int32_t pairs2 = outline ? std::max(i32(ry) + s, 1) : i32(ry) + 1;
  for (std::int32_t i = 0; i < pairs2 && i <= h; ++i) {
    emit(k);
    if (i32(cc) < 1) {
      ++k;
      cc += ap + 4u * ry0sq;
      ap += 4u * ry0sq;
    }
    cc += 6u * rx2 - dd;
    dd -= 4u * rx2;
  }
  return rows;
}

// Rows of the ellipse (runs cut to `area`) into the span buffer; false when nothing is left.
bool ellipse_spans(const IntRect& r, bool outline, const IntRect& area, IntRect& covered) {
  const std::int32_t h = r.lowerR.y - r.upperL.y + 1;
  const std::int64_t w = std::int64_t{r.lowerR.x} - r.upperL.x + 1;
  // Must precede ellipse_rows, which divides by w and allocates h rows.
  if (w <= 0 || h <= 0 || w > 32768 || h > 32768) return false;
  const std::int32_t y0 = std::max(r.upperL.y, area.upperL.y), y1 = std::min(r.lowerR.y, area.lowerR.y);
  if (y0 > y1) return false;
  const std::vector<EllipseRow> rows = ellipse_rows(r, outline);
  // Leading rows with nothing visible are dropped (a list that starts inside the area keeps its first row).
  const auto visible = [&](const EllipseRow& row) {
    for (std::int32_t i = 0; i < row.count; ++i)
      if (row.b[i] >= area.upperL.x && row.a[i] <= area.lowerR.x && row.b[i] >= row.a[i]) return true;
    return false;
  };
  std::int32_t first = y0;
  if (r.upperL.y < area.upperL.y) {
    while (first <= y1 && !visible(rows[static_cast<std::size_t>(first - r.upperL.y)])) ++first;
    if (first > y1) return false;
  }
  const std::int32_t n = y1 - first + 1;
  if (!begin_spans(first, n)) return false;
  GFXSpanList& list = gfx_span_list;
  GFXSpan* rec = list.base;
  GFXSpan* last = nullptr;
  std::int32_t used = 0;
  for (std::int32_t y = first; y <= y1; ++y) {
    const EllipseRow& row = rows[static_cast<std::size_t>(y - r.upperL.y)];
    // Each row gets at least one record, because the row advance is carried by kSpanNewRow on a
    // row's first record. An omitted row would pull the rows below it upwards.
    const std::int32_t runs = std::max(row.count, 1);
    for (std::int32_t i = 0; i < runs; ++i) {
      if (used + 1 >= list.capacity) return false;
      std::int32_t a = row.count > 0 ? row.a[i] : 0, b = row.count > 0 ? row.b[i] : -1;
      a = std::max(a, area.upperL.x);
      b = std::min(b, area.lowerR.x);
      *rec = {};
      rec->flags = (i == 0 && y != first ? kSpanNewRow : 0) | (a > b ? kSpanEmpty : 0);
      rec->x = a;
      rec->count_m1 = b - a;
      if (last != nullptr) last->next = rec;
      last = rec++;
      ++used;
    }
  }
  last->next = nullptr;
  list.free_count = list.capacity - used - 1;
  // The horizontal extent is that of the clipped rectangle, not of the runs, which may be
  // narrower.
  covered = IntRect(std::max(area.upperL.x, r.upperL.x), first, std::min(area.lowerR.x, r.lowerR.x), y1);
  return true;
}

void draw_ellipse_form(GFXSurface* s, const IntRect& r, std::uint32_t colour, bool outline, bool masked) {
  if (s->pixels == nullptr) return;
  IntRect area = surface_bounds(*s);
  if (!masked && !writable_area(*s, area)) return;
  IntRect covered;
  if (!ellipse_spans(r, outline, area, covered)) return;
  // An unmasked draw on a clipped surface records the covered part; the other cases record r as
  // given, even where it leaves the surface.
  s->lastRect = (!masked && (s->flags & kSurfClip)) ? covered : r;
  if (masked) mask_spans(*s, gfx_span_list);
  if (outline) {
    // The outline is never translucent.
    bound_spans_to_surface(*s, gfx_span_list);
    gfx_span_list.colour = colour & 0xFF;
    span_fill_table[0](s->pixels, s->stride, gfx_span_list);
  } else {
    fill_spans(*s, gfx_span_list, colour);
  }
}

}  // namespace

void gfx_draw_ellipse(GFXSurface* s, const IntRect& r, std::uint32_t c) { draw_ellipse_form(s, r, c, true, false); }
void gfx_draw_ellipse_masked(GFXSurface* s, const IntRect& r, std::uint32_t c) {
  draw_ellipse_form(s, r, c, true, true);
}
void gfx_fill_ellipse(GFXSurface* s, const IntRect& r, std::uint32_t c) { draw_ellipse_form(s, r, c, false, false); }
void gfx_fill_ellipse_masked(GFXSurface* s, const IntRect& r, std::uint32_t c) {
  draw_ellipse_form(s, r, c, false, true);
}
