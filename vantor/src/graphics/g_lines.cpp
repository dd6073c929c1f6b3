// Lines, rectangle outlines and filled rectangles (plain and masked).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "g_draw.h"
#include "g_pal.h"
#include "g_span.h"
#include "g_surfac.h"
#include "g_table.h"

using namespace gfxdraw;

namespace {

// One row of a line: how many pixels it has, and the signed step in x that goes with it.
// gfx_line_spans builds a line from just two of these.
struct RowKind {
  std::int64_t length;
  std::int64_t advance;
};

// Far past any surface, near enough that a span's ends and width stay in
// 32 bits: spans are cut to it, which never changes a pixel drawn.
constexpr std::int64_t kSpanReach = (std::int64_t{1} << 30) - 1;

// Both ends are clamped before the count is taken from them, so the count stays below 2^31. The
// first span has no kSpanNewRow flag because the list already starts on its row. The remaining
// fields are cleared so that nothing from an earlier use of the shared list survives.
void put_span(GFXSpan* rec, bool firstRow, std::int64_t x, std::int64_t countM1, GFXSpan* next) {
  const std::int64_t first = std::clamp(x, -kSpanReach, kSpanReach);
  const std::int64_t last = std::clamp(x + countM1, -kSpanReach, kSpanReach);
  rec->flags = firstRow ? 0 : kSpanNewRow;
  rec->x = static_cast<std::int32_t>(first);
  rec->count_m1 = static_cast<std::int32_t>(last - first);
  rec->next = next;
  rec->x0 = rec->x1 = 0;
  rec->interp = {};
}

// Spans of a line; the list header is set up by the caller.
void draw_line_form(GFXSurface* s, IntPoint2 a, IntPoint2 b, std::uint32_t colour, bool masked) {
  if (s->pixels == nullptr) return;
  // Clipping works on this function's own copies of the ends and has to come before lastRect and
  // the row count, which are meant to describe the clipped line.
  if ((s->flags & kSurfClip) && !gfx_clip_segment(a, b, s->clipRect)) return;
  s->lastRect = IntRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
  const std::int64_t rows = std::llabs(std::int64_t{b.y} - a.y) + 1;
  // One record of the shared list is kept spare. A line with more rows than that is not drawn at
  // all, though lastRect has been set by then.
  if (rows > gfx_span_list.capacity - 1 || !begin_spans(std::min(a.y, b.y), static_cast<std::int32_t>(rows))) return;
  gfx_line_spans(gfx_span_list, a, b);
  if (masked) mask_spans(*s, gfx_span_list);
  fill_spans(*s, gfx_span_list, colour);
}

void draw_rect_form(GFXSurface* s, const IntRect& r, std::uint32_t colour, GFXLineFn line) {
  const std::int32_t x0 = r.upperL.x, y0 = r.upperL.y, x1 = r.lowerR.x, y1 = r.lowerR.y;
  // A flat rectangle is a single line; four would go over the same pixels repeatedly. In the full
  // outline each corner belongs to two lines.
  if (y0 == y1 || x0 == x1) {
    line(s, IntPoint2(x0, y0), IntPoint2(x1, y1), colour);
    return;
  }
  line(s, IntPoint2(x0, y0), IntPoint2(x1, y0), colour);
  line(s, IntPoint2(x1, y0), IntPoint2(x1, y1), colour);
  line(s, IntPoint2(x0, y0), IntPoint2(x0, y1), colour);
  line(s, IntPoint2(x0, y1), IntPoint2(x1, y1), colour);
}

}  // namespace

// Writes one span per row, top to bottom, for a line that includes both ends. The caller must have
// checked that the list holds that many rows. From (0,0) to (9,3) there are 10 columns in 4 rows:
// q is 2 and r is 2, so rows of 2 and 3 pixels mix, and the result is 3, 2, 3, 2.
std::int32_t gfx_line_spans(GFXSpanList& list, IntPoint2 a, IntPoint2 b) {
  if (a.y > b.y) std::swap(a, b);
  const std::int64_t n = std::int64_t{b.y} - a.y + 1;
  const std::int64_t sx = b.x >= a.x ? 1 : -1;
  const std::int64_t d = (std::int64_t{b.x} - a.x) + sx;
  const std::int64_t w = std::llabs(std::int64_t{b.x} - a.x) + 1;
  const std::int64_t q = d / n;
  const std::int64_t r = d - q * n;
  // Rows have either the whole quotient or one pixel more. With no remainder both kinds are equal,
  // so a carry changes nothing. In steep lines, where q is 0, a row is one pixel and the carry
  // decides whether x moves.
  RowKind plain{}, carry{};
  if (q != 0) {
    plain = {std::llabs(q), q};
    carry = r != 0 ? RowKind{std::llabs(q) + 1, q + sx} : plain;
  } else {
    plain = {1, 0};
    carry = {1, sx};
  }
  const auto un = static_cast<std::uint64_t>(n);
  // The remainder as a 32-bit fraction of a row. It is smaller than n, so it fits. The added 1
  // makes up for the truncated division, which could otherwise make an exact carry come a row
  // late.
  const auto fF = static_cast<std::uint32_t>((static_cast<std::uint64_t>(std::llabs(r)) << 32) / un);
  const std::uint32_t f = fF + 1u;
  const std::uint64_t h = q != 0 ? un >> 1 : static_cast<std::uint64_t>(w) >> 1;
  // Starts half a unit in, which spreads long and short rows evenly about the middle. The first
  // row's kind is worked out separately, as the sum here may already have wrapped.
  std::uint32_t acc = static_cast<std::uint32_t>((h << 32) / un) + f;
  bool isCarry = q != 0 ? (fF & 0x80000000u) != 0 : n <= w + (w >> 1);
  const auto kind = [&](bool c) -> const RowKind& { return c ? carry : plain; };
  const auto step = [&]() {
    const std::uint32_t next = acc + f;
    const bool overflow = next < acc;
    acc = next;
    return overflow;
  };
  std::int64_t x = a.x;
  // A span starts at its left end, but a leftward line enters a row from the right. From (9,0) to
  // (0,3) the first row has 3 pixels, so x becomes 9 - 3 + 1 = 7. Steep lines go back one step of
  // the fraction instead, or they would move a row early.
  if (sx < 0) {
    if (q != 0) x += kind(isCarry).advance + 1;
    else acc -= f;
  }
  GFXSpan* rec = list.base;
  const auto rows = static_cast<std::int32_t>(n);
  for (std::int32_t i = 0; i < rows; ++i, ++rec) {
    const RowKind& k = kind(isCarry);
    put_span(rec, i == 0, x, k.length - 1, i + 1 < rows ? rec + 1 : nullptr);
    if (sx > 0) {
      x += k.advance;
      isCarry = step();
    } else {
      // Going left, the next row's length tells how far back its left end lies, so the kind is
      // stepped before x moves. Going right, this row's length is what counts and the order is
      // reversed.
      isCarry = step();
      x += kind(isCarry).advance;
    }
  }
  return rows;
}

// Gives each row the same x and width. The caller answers for the list having room; zero rows
// write nothing.
void gfx_rect_spans(GFXSpanList& list, std::int32_t rows, std::int32_t x, std::int32_t countM1) {
  GFXSpan* rec = list.base;
  for (std::int32_t i = 0; i < rows; ++i, ++rec) put_span(rec, i == 0, x, countM1, i + 1 < rows ? rec + 1 : nullptr);
}

// skip is the gap from the end of one row to the start of the next, so w + skip is the stride.
void gfx_fill_rect_solid(std::uint8_t* at, std::int32_t skip, std::int32_t rows, std::int32_t w, std::uint8_t colour) {
  for (std::int32_t y = 0; y < rows; ++y, at += w + skip) std::memset(at, colour, static_cast<std::size_t>(w));
}

namespace {

// `row` is the colour's 256-byte row of the map.
void fill_rect_remap_row(std::uint8_t* at, std::int32_t skip, std::int32_t rows, std::int32_t w,
                         const std::uint8_t* row) {
  for (std::int32_t y = 0; y < rows; ++y, at += w + skip)
    for (std::int32_t x = 0; x < w; ++x) at[x] = row[at[x]];
}

}  // namespace

void gfx_fill_rect_remap(std::uint8_t* at, std::int32_t skip, std::int32_t rows, std::int32_t w, std::uint8_t colour,
                         const std::uint8_t* table) {
  // Each colour has a row of 256 entries, so colour 3 starts at byte 768. The pixel already there
  // picks the entry.
  fill_rect_remap_row(at, skip, rows, w, table + static_cast<std::ptrdiff_t>(colour) * 256);
}

void gfx_draw_line(GFXSurface* s, const IntPoint2& a, const IntPoint2& b, std::uint32_t c) {
  draw_line_form(s, a, b, c, false);
}

void gfx_draw_line_masked(GFXSurface* s, const IntPoint2& a, const IntPoint2& b, std::uint32_t c) {
  draw_line_form(s, a, b, c, true);
}

void gfx_draw_rect(GFXSurface* s, const IntRect& r, std::uint32_t c) { draw_rect_form(s, r, c, gfx_draw_line); }

void gfx_draw_rect_masked(GFXSurface* s, const IntRect& r, std::uint32_t c) {
  draw_rect_form(s, r, c, gfx_draw_line_masked);
}

void gfx_fill_rect(GFXSurface* s, const IntRect& r, std::uint32_t colour) {
  // One row or one column goes through the line code and its span list; the direct fill below
  // handles the rest.
  if (r.upperL.y == r.lowerR.y || r.upperL.x == r.lowerR.x) {
    gfx_draw_line(s, r.upperL, r.lowerR, colour);
    return;
  }
  if (s->pixels == nullptr) return;
  IntRect c = r;
  if ((s->flags & kSurfClip) && !gfx_intersect_rect(c, s->clipRect)) return;
  if (s->flags & kSurfClip) s->lastRect = c;
  // Never write outside the surface, whatever the clip rectangle says.
  IntRect bounds = surface_bounds(*s);
  bounds.upperL.x = std::max(bounds.upperL.x, c.upperL.x);
  bounds.upperL.y = std::max(bounds.upperL.y, c.upperL.y);
  bounds.lowerR.x = std::min(bounds.lowerR.x, c.lowerR.x);
  bounds.lowerR.y = std::min(bounds.lowerR.y, c.lowerR.y);
  // Without clipping, lastRect records the rectangle asked for, even where it lies off the
  // surface. With clipping it was set to the clipped one above.
  if (!(s->flags & kSurfClip)) s->lastRect = c;
  // The two rectangles may not overlap, which leaves the edges crossed; the width or row count
  // below would then be zero or negative.
  if (bounds.lowerR.x < bounds.upperL.x || bounds.lowerR.y < bounds.upperL.y) return;
  std::uint8_t* at = s->pixels + static_cast<std::ptrdiff_t>(bounds.upperL.y) * s->stride + bounds.upperL.x;
  const std::int32_t w = bounds.lowerR.x - bounds.upperL.x + 1;
  const std::int32_t rows = bounds.lowerR.y - bounds.upperL.y + 1;
  switch (colour_blend(s->palette, colour)) {
    case Blend::Opaque:
      gfx_fill_rect_solid(at, s->stride - w, rows, w, static_cast<std::uint8_t>(colour));
      break;
    case Blend::Translucent:
      // The current map may start before the table; index from the table itself.
      fill_rect_remap_row(at, s->stride - w, rows, w,
                          s->palette->getTranslucencyTable() + (s->palette->getTranslucencyOffset() +
                                                                static_cast<std::ptrdiff_t>(colour & 0xFF) * 256));
      break;
    case Blend::Nothing:
      break;
  }
}

void gfx_fill_rect_masked(GFXSurface* s, const IntRect& r, std::uint32_t colour) {
  if (r.upperL.y == r.lowerR.y || r.upperL.x == r.lowerR.x) {
    gfx_draw_line_masked(s, r.upperL, r.lowerR, colour);
    return;
  }
  if (s->pixels == nullptr) return;
  s->lastRect = r;
  if ((s->flags & kSurfClip) && !gfx_intersect_rect(s->lastRect, s->clipRect)) return;
  const IntRect c = s->lastRect;
  // Taken in 64 bits because unclipped corners can lie anywhere in the 32-bit range. As with
  // lines, too many rows for the list means nothing is drawn.
  const std::int64_t rows = std::int64_t{c.lowerR.y} - c.upperL.y + 1;
  if (rows <= 0 || rows > gfx_span_list.capacity - 1 || c.lowerR.x < c.upperL.x) return;
  if (!begin_spans(c.upperL.y, static_cast<std::int32_t>(rows))) return;
  // The ends are clamped here as well as in put_span, because the width is passed on as 32 bits
  // and could overflow first.
  const std::int64_t first = std::clamp<std::int64_t>(c.upperL.x, -kSpanReach, kSpanReach);
  const std::int64_t last = std::clamp<std::int64_t>(c.lowerR.x, -kSpanReach, kSpanReach);
  gfx_rect_spans(gfx_span_list, static_cast<std::int32_t>(rows), static_cast<std::int32_t>(first),
                 static_cast<std::int32_t>(last - first));
  mask_spans(*s, gfx_span_list);
  fill_spans(*s, gfx_span_list, colour);
}
