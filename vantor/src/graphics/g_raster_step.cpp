// Span-step routines (repair start values after a clip moved a span's ends)
// and the depth pre-pass.
#include "g_raster_internal.h"

#include "raster_math.h"

namespace raster {
namespace {

// Brings span records back in line after their ends have moved, and hides pixels against a depth
// buffer. depth_prepass narrows spans through x0, x1 and the clip flags and adds records where one
// breaks up, but leaves x and the start values alone. The step routine picked from the table then
// moves those to the new left end, so it has to run after the pre-pass.
void step_hole(GFXSpanList&) {}

template <unsigned I>
void step_spans(GFXSpanList& list) {
  constexpr bool fast = I >= 16;
  constexpr bool shade = (I & 1) != 0;
  constexpr bool tex = (I & 2) != 0;
  constexpr bool persp = (I & 4) != 0;
  constexpr bool depth = I == 24 || (!fast && (I & 8) != 0);
  for (GFXSpan* s = list.first; s != nullptr; s = s->next) {
    if ((s->flags & kSpanEmpty) || !(s->flags & (kSpanStartClipped | kSpanEndClipped))) continue;
    // Pixels cut off at the left. A span at x 10 with ten pixels, clipped to 13..17, gives dx 3
    // and count_m1 4.
    const std::int32_t dx = sub(s->x0, s->x);
    s->x = s->x0;
    s->count_m1 = sub(s->x1, s->x0);
    GFXSpanInterp& v = s->interp;
    if constexpr (shade) {
      const std::int32_t step = fast ? list.dshade_dx : v.d_shade;
      if constexpr (persp) v.shade = add(v.shade, round_i32(static_cast<double>(dx) * step));
      else v.shade = add(v.shade, mul(dx, step));
    }
    if constexpr (tex && persp) {
      const double du = fast ? list.du_dx : v.du.f;
      const double dv = fast ? list.dv_dx : v.dv.f;
      const double dw = fast ? list.dw_dx : v.dw.f;
      v.u.f = static_cast<float>(v.u.f + dx * du);
      v.v.f = static_cast<float>(v.v.f + dx * dv);
      v.w.f = static_cast<float>(v.w.f + dx * dw);
    } else if constexpr (tex) {
      v.u.i = add(v.u.i, mul(dx, fast ? list.du_dx_fixed : v.du.i));
      v.v.i = add(v.v.i, mul(dx, fast ? list.dv_dx_fixed : v.dv.i));
    }
    if constexpr (depth) v.depth = add(v.depth, mul(dx, fast ? fast_depth_step(list) : v.d_depth));
  }
}

// Indices below 16 step by each span's own values, higher ones by the list's. 16 has only its
// position to move and shares variant 0; 25 to 31 share 17 to 23, which leave depth alone.
// Perspective without texture gets the empty routine.
template <unsigned I>
constexpr GFXSpanStepper stepper_for() {
  constexpr unsigned b = I & 7;
  if constexpr ((b & 4) != 0 && (b & 2) == 0) return step_hole;
  else if constexpr (I == 16) return step_spans<0>;
  else if constexpr (I > 24 && I < 32) return step_spans<I - 8>;
  else return step_spans<I>;
}

// A copy of the current record for a later visible run of the same span: the
// same x and start values, so the step routine advances it from the span's start.
GFXSpan* split_after(GFXSpanList& list, GFXSpan& cur, std::int32_t last_x) {
  if (list.free_count <= 0 || list.split == nullptr) return nullptr;
  GFXSpan* r = list.split;
  --list.split;
  --list.free_count;
  *r = cur;
  r->next = cur.next;
  // Leaves out kSpanNewRow: the copy lies on the same row and would otherwise move depth_prepass
  // down once too often.
  r->flags = kSpanEndClipped;
  r->x1 = last_x;
  cur.next = r;
  return r;
}

// Tests and writes one span's cells; returns the last record it produced.
GFXSpan* prepass_span(GFXSpanList& list, GFXSpan& span, std::uint32_t stamp, std::uint32_t* cells,
                      std::int32_t step) {
  std::int32_t depth = span.interp.depth;
  if (span.flags & (kSpanStartClipped | kSpanEndClipped)) {
    depth = add(depth, mul(sub(span.x0, span.x), step));
  } else {
    // Fills both ends, so that a clip flag set later for one side finds the other end valid too.
    span.x0 = span.x;
    span.x1 = add(span.x, span.count_m1);
  }
  const std::int32_t x0 = span.x0, x1 = span.x1;
  GFXSpan* cur = &span;
  bool any = false, in_run = false;
  for (std::int32_t x = x0; x <= x1; ++x, depth = add(depth, step)) {
    // The stamp outranks depth: stamp 5 with depth 3 gives 0x00050003, which passes a cell holding
    // 0x00060001. Within one stamp a smaller or equal depth passes. Cells left from a higher stamp
    // therefore need no clearing.
    const std::uint32_t key = (stamp << 16) | ((static_cast<std::uint32_t>(depth) >> 16) & 0xFFFFu);
    const bool visible = key <= cells[x];
    if (visible && !in_run) {
      if (!any) {
        if (x > x0) {
          cur->x0 = x;
          cur->flags |= kSpanStartClipped;
        }
      } else {
        // For a span 0..9 visible at 2..4 and 7..9, the first record keeps 2..4 and this one takes
        // 7..9.
        GFXSpan* r = split_after(list, *cur, x1);
        if (r == nullptr) break;  // out of records: the rest of the span is not drawn
        r->x0 = x;
        r->flags |= kSpanStartClipped;
        cur = r;
      }
      any = true;
    } else if (!visible && in_run) {
      cur->x1 = x - 1;
      cur->flags |= kSpanEndClipped;
    }
    in_run = visible;
    if (visible) cells[x] = key;
  }
  if (!any) span.flags |= kSpanEmpty;
  return cur;
}

}  // namespace

std::int32_t fast_depth_step(const GFXSpanList& list) { return wrap::shl(list.ddepth_dx, 16); }

void depth_prepass(GFXSpanList& list, const PrePassBuffer& buffer, bool fast) {
  if (list.split == nullptr) list.split = list.base + (list.capacity - 1);
  const std::uint32_t* stamp = buffer.row_stamps + list.first_row;
  std::uint32_t* cells = buffer.cells + static_cast<std::ptrdiff_t>(list.first_row) * buffer.pitch;
  for (GFXSpan* s = list.first; s != nullptr; s = s->next) {
    // Comes before the empty test because an empty row still takes up a row of the buffer.
    if (s->flags & kSpanNewRow) {
      ++stamp;
      cells += buffer.pitch;
    }
    if (s->flags & kSpanEmpty) continue;
    const std::int32_t step = fast ? fast_depth_step(list) : s->interp.d_depth;
    // Goes on from the last record made, so pieces just split off are not tested again.
    s = prepass_span(list, *s, *stamp, cells, step);
  }
}

}  // namespace raster

const GFXSpanStepper span_step_table[32] = {
#define E(i) raster::stepper_for<i>()
#define E8(i) E(i), E(i + 1), E(i + 2), E(i + 3), E(i + 4), E(i + 5), E(i + 6), E(i + 7)
    E8(0), E8(8), E8(16), E8(24),
#undef E8
#undef E
};
