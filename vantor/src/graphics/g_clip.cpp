// Clipping helpers shared by the primitives, lines and the rasterizer.
#include <algorithm>
#include <utility>

#include "g_table.h"
#include "m_fixed.h"

// Tests points and cuts segments, rectangle pairs and span lists to a limiting rectangle whose two
// corners are both inclusive. The cutting helpers change their arguments in place. Blit helpers
// trim source and destination together, and the scaled one maps the trimmed destination back onto
// the source. The gfx_clip functions return true when something is left, except
// gfx_clip_spans_to_rect, which returns true when there is nothing to draw.
bool gfx_point_in_rect(const IntPoint2& p, const IntRect& r) {
  return r.upperL.x <= p.x && p.x <= r.lowerR.x && r.upperL.y <= p.y && p.y <= r.lowerR.y;
}

// r is overwritten even when the result is false.
bool gfx_intersect_rect(IntRect& r, const IntRect& c) {
  r.upperL.x = std::max(r.upperL.x, c.upperL.x);
  r.upperL.y = std::max(r.upperL.y, c.upperL.y);
  r.lowerR.x = std::min(r.lowerR.x, c.lowerR.x);
  r.lowerR.y = std::min(r.lowerR.y, c.lowerR.y);
  return r.lowerR.x > r.upperL.x && r.lowerR.y > r.upperL.y;
}

namespace {

// The other coordinate where the segment from (o_along, o_other) with extent
// (d_along, d_other) meets `edge`, in 16.16 like fixed_div and fixed_product.
std::int32_t at_edge(std::int32_t edge, std::int32_t o_along, std::int32_t o_other, std::int64_t d_along,
                     std::int64_t d_other) {
  // Callers must pass a nonzero d_along. The ratio is cut to 16 fraction bits before the multiply,
  // so results can fall one short: edge 0, start (-10, 0) and deltas (30, 15) give 21845, then
  // 327675 >> 16 = 4, not 5.
  const std::int64_t ratio = (std::int64_t{edge} - o_along) * 65536 / d_along;
  return static_cast<std::int32_t>(o_other + ((ratio * d_other) >> 16));
}

}  // namespace

bool gfx_clip_segment(IntPoint2& a, IntPoint2& b, const IntRect& r) {
  const std::int32_t x0 = r.upperL.x, y0 = r.upperL.y, x1 = r.lowerR.x, y1 = r.lowerR.y;
  // Besides rejecting early, this guarantees that an end outside x0 or x1 has its partner on the
  // other side of that edge, so dx is never zero when at_edge divides by it.
  if ((a.x > x1 && b.x > x1) || (a.x < x0 && b.x < x0) || (a.y > y1 && b.y > y1) || (a.y < y0 && b.y < y0))
    return false;
  IntPoint2 p = a, q = b;
  bool swapped = false;
  if (p.x > q.x) {
    std::swap(p, q);
    swapped = true;
  }
  {
    // The end is placed from the already clipped start, with the stage's deltas.
    const std::int64_t dx = std::int64_t{q.x} - p.x, dy = std::int64_t{q.y} - p.y;
    if (p.x < x0) p = IntPoint2(x0, at_edge(x0, p.x, p.y, dx, dy));
    if (q.x > x1) q = IntPoint2(x1, at_edge(x1, p.x, p.y, dx, dy));
  }
  // The x stage moved the y values, so the test is repeated; it also keeps dy nonzero for the
  // divisions below.
  if ((p.y < y0 && q.y < y0) || (p.y > y1 && q.y > y1)) return false;
  if (p.y > q.y) {
    std::swap(p, q);
    swapped = !swapped;
  }
  {
    const std::int64_t dx = std::int64_t{q.x} - p.x, dy = std::int64_t{q.y} - p.y;
    if (p.y < y0) p = IntPoint2(at_edge(y0, p.y, p.x, dy, dx), y0);
    if (q.y > y1) q = IntPoint2(at_edge(y1, p.y, p.x, dy, dx), y1);
  }
  if ((p.x < x0 && q.x < x0) || (p.x > x1 && q.x > x1)) return false;
  // The work is done on copies, so a rejected segment leaves a and b untouched; swapped restores
  // the caller's direction.
  a = swapped ? q : p;
  b = swapped ? p : q;
  return true;
}

namespace {

// Cuts `cut` to `limit`, moving `other` by the same amounts.
bool cut_pair(IntRect& cut, IntRect& other, const IntRect& limit) {
  // Positive amounts are overhangs. Cutting x 5..20 to 8..15 gives l = 3 and rr = 5, so an other
  // of 100..115 becomes 103..110.
  const std::int32_t l = limit.upperL.x - cut.upperL.x, t = limit.upperL.y - cut.upperL.y;
  const std::int32_t rr = cut.lowerR.x - limit.lowerR.x, bb = cut.lowerR.y - limit.lowerR.y;
  if (l > 0) { cut.upperL.x += l; other.upperL.x += l; }
  if (t > 0) { cut.upperL.y += t; other.upperL.y += t; }
  if (rr > 0) { cut.lowerR.x -= rr; other.lowerR.x -= rr; }
  if (bb > 0) { cut.lowerR.y -= bb; other.lowerR.y -= bb; }
  return cut.lowerR.x >= cut.upperL.x && cut.lowerR.y >= cut.upperL.y;
}

}  // namespace

bool gfx_clip_blit(IntRect& src, const IntRect& bounds, IntRect& dst, const IntRect& clip) {
  // Both rectangles must have the same size, since cuts are carried over pixel for pixel.
  return cut_pair(src, dst, bounds) && cut_pair(dst, src, clip);
}

bool gfx_clip_dest_rect(IntRect& src, IntRect& dst, const IntRect& clip) { return cut_pair(dst, src, clip); }

bool gfx_clip_scaled_blit(IntRect& src, IntRect& dst, const IntRect& clip, std::uint32_t flip,
                          std::int32_t& rowCut, std::int32_t& colCut) {
  const IntRect whole = dst;
  dst.upperL.x = std::max(dst.upperL.x, clip.upperL.x);
  dst.upperL.y = std::max(dst.upperL.y, clip.upperL.y);
  dst.lowerR.x = std::min(dst.lowerR.x, clip.lowerR.x);
  dst.lowerR.y = std::min(dst.lowerR.y, clip.lowerR.y);
  // Passing this test also proves the whole destination is not empty, so dw and dh below are at
  // least 1.
  if (dst.lowerR.x < dst.upperL.x || dst.lowerR.y < dst.upperL.y) return false;
  // Walks start at the left edge, or the right one when mirrored left-right; rows always at the top.
  colCut = (flip & 1) ? whole.lowerR.x - dst.lowerR.x : dst.upperL.x - whole.upperL.x;
  rowCut = dst.upperL.y - whole.upperL.y;
  const std::int64_t sw = std::int64_t{src.lowerR.x} - src.upperL.x + 1, sh = std::int64_t{src.lowerR.y} - src.upperL.y + 1;
  const std::int64_t dw = std::int64_t{whole.lowerR.x} - whole.upperL.x + 1, dh = std::int64_t{whole.lowerR.y} - whole.upperL.y + 1;
  const IntRect s0 = src;
  // Source 0..9 stretched over 0..19 and clipped to 5..14 gives 5 * 10 / 20 = 2 and 14 * 10 / 20 =
  // 7.
  src.upperL.x = s0.upperL.x + static_cast<std::int32_t>((dst.upperL.x - whole.upperL.x) * sw / dw);
  src.lowerR.x = s0.upperL.x + static_cast<std::int32_t>((dst.lowerR.x - whole.upperL.x) * sw / dw);
  src.upperL.y = s0.upperL.y + static_cast<std::int32_t>((dst.upperL.y - whole.upperL.y) * sh / dh);
  src.lowerR.y = s0.upperL.y + static_cast<std::int32_t>((dst.lowerR.y - whole.upperL.y) * sh / dh);
  return true;
}

#include "g_span.h"

namespace {

// Cuts one span to [x0, x1] in place; false when nothing of it is left.
bool clip_span_x(GFXSpan& s, std::int32_t x0, std::int32_t x1) {
  const std::int32_t a = s.x, b = s.x + s.count_m1;
  if (b < x0 || a > x1) {
    s.flags |= kSpanEmpty;
    return false;
  }
  s.x0 = a;
  s.x1 = b;
  if (a < x0) {
    s.x = s.x0 = x0;
    s.count_m1 = b - x0;
    s.flags |= kSpanStartClipped;
  }
  if (b > x1) {
    s.x1 = x1;
    // Counts from s.x, which the left cut may have moved: 5..25 cut to 8..20 ends with x = 8 and
    // count_m1 = 12.
    s.count_m1 = x1 - s.x;
    s.flags |= kSpanEndClipped;
  }
  return true;
}

}  // namespace

bool gfx_clip_spans_to_rect(GFXSpanList& list, const IntRect& r, IntRect& covered) {
  // row_count is the distance to the last row, so a one-row list holds 0.
  const std::int32_t first = list.first_row, last = first + list.row_count;
  if (list.first == nullptr || first > r.lowerR.y || last < r.upperL.y) return true;
  const std::int32_t lastKept = std::min(last, r.lowerR.y);
  GFXSpan* firstKept = nullptr;
  std::int32_t firstKeptRow = 0;
  std::int32_t y = first;
  GFXSpan* rowStart = list.first;
  for (GFXSpan* s = list.first; s != nullptr;) {
    if (s != list.first && (s->flags & kSpanNewRow)) ++y;
    if (y > lastKept) break;
    rowStart = (s == list.first || (s->flags & kSpanNewRow)) ? s : rowStart;
    const bool visible = !(s->flags & kSpanEmpty) && y >= r.upperL.y && clip_span_x(*s, r.upperL.x, r.lowerR.x);
    // A list that starts inside the rectangle keeps its first row; above it, rows wait for a visible span.
    if (firstKept == nullptr && y >= r.upperL.y && (visible || first >= r.upperL.y)) {
      firstKept = rowStart;
      firstKeptRow = y;
    }
    if (s->next == nullptr || ((s->next->flags & kSpanNewRow) && y == lastKept)) {
      s->next = nullptr;
      break;
    }
    s = s->next;
  }
  if (firstKept == nullptr) return true;
  // The head's row comes from first_row, not from a new-row flag.
  firstKept->flags &= ~kSpanNewRow;
  list.first = firstKept;
  list.first_row = firstKeptRow;
  list.row_count = lastKept - firstKeptRow;
  covered.upperL.y = firstKeptRow;
  covered.lowerR.y = lastKept;
  return false;
}
