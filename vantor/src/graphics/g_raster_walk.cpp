// Edge walkers: one span record per row from the left and right edges.
#include "g_raster_walk.h"

#include "raster_math.h"

namespace raster {
namespace {

// Fills one span record per row while following a left and a right edge downwards. For each row
// walk links the record, coverage turns the edge positions into whole pixels, a span filler sets
// the start values and advance moves on to the next row. Fast walkers take their values from the
// left edge and rely on gradients shared by the whole polygon; generic ones derive per-pixel steps
// from both edges, span by span. The bits here select what a walker carries, and the table at the
// end maps an index to a walker.
constexpr unsigned kShade = 1, kTexture = 2, kPersp = 4, kDepth = 8, kHaze = 16;

// Takes pixels from ceil(left) up to but not including ceil(right), so neighbours sharing an edge
// do not both draw a pixel. Edges at 2.25 and 6.0 give pixels 3 to 5 and count_m1 2. An empty row
// leaves x and count_m1 unset, so check the flag before reading them.
[[nodiscard]] inline bool coverage(const EdgeState& e, GFXSpan& s) {
  const std::int32_t xl = ceil16(e.left.x);
  const std::int32_t xr = ceil16(e.right.x);
  const std::int32_t m1 = sub(sub(xr, xl), 1);
  if (m1 < 0) {
    s.flags = kSpanNewRow | kSpanEmpty;
    return false;
  }
  s.flags = kSpanNewRow;
  s.x = xl;
  s.count_m1 = m1;
  return true;
}

[[nodiscard]] inline std::int32_t clamp_i32(std::int32_t x, std::int32_t lo, std::int32_t hi) {
  return x < lo ? lo : (x > hi ? hi : x);
}

// A span's first texel kept within the polygon's own: only a sample on the
// polygon's edge can leave them.
inline void bound_affine(const TexelBounds& b, GFXSpanInterp& s) {
  if (!b.on) return;
  s.u.i = clamp_i32(s.u.i, b.u_lo, b.u_hi);
  s.v.i = clamp_i32(s.v.i, b.v_lo, b.v_hi);
}

// c is a texel coordinate times w.
[[nodiscard]] inline float bound_scaled(float c, float w, std::int32_t lo, std::int32_t hi) {
  // With w 0.5 and hi 65536, a c of 40000 stands for texel 80000 and comes back as 32768. A value
  // in range is returned as it came, without added rounding. w must not be zero.
  const double texel = static_cast<double>(c) / w;
  if (texel < lo) return static_cast<float>(lo * static_cast<double>(w));
  if (texel > hi) return static_cast<float>(hi * static_cast<double>(w));
  return c;
}

inline void bound_perspective(const TexelBounds& b, GFXSpanInterp& s) {
  // Written as a negation so that a NaN w is turned away along with zero and negative ones.
  if (!b.on || !(s.w.f > 0.0f)) return;
  s.u.f = bound_scaled(s.u.f, s.w.f, b.u_lo, b.u_hi);
  s.v.f = bound_scaled(s.v.f, s.w.f, b.v_lo, b.v_hi);
}

template <unsigned I>
inline void advance(EdgeState& e) {
  constexpr bool generic = I >= 24;
  auto step = [](EdgeSide& side) {
    side.x = add(side.x, side.dx);
    if constexpr ((I & kShade) != 0) side.shade = add(side.shade, side.dshade);
    if constexpr ((I & kDepth) != 0) side.depth = add(side.depth, side.ddepth);
    if constexpr ((I & kTexture) != 0) {
      side.u = side.u + side.du;
      side.v = side.v + side.dv;
    }
    if constexpr ((I & kPersp) != 0) side.w = side.w + side.dw;
  };
  step(e.left);
  // Fast walkers read nothing of the right edge but its x, so that is all they step there; generic
  // ones also compare its other values with the left edge's.
  if constexpr (generic) {
    step(e.right);
  } else {
    e.right.x = add(e.right.x, e.right.dx);
  }
  if constexpr ((I & kHaze) != 0) e.haze_mean = add(e.haze_mean, e.haze_mean_step);
  ++e.row;
}

template <unsigned I>
inline void fast_span(const EdgeState& e, GFXSpan& s) {
  if constexpr ((I & kShade) != 0) s.interp.shade = e.left.shade;
  if constexpr ((I & kDepth) != 0) s.interp.depth = e.left.depth;
  if constexpr ((I & kHaze) != 0) s.interp.depth = e.haze_mean;
  if constexpr ((I & kTexture) != 0) {
    // Distance in pixels from the exact edge to the first pixel: an edge at 2.25 starts at pixel
    // 3, so u and v move on by 0.75 of a step.
    const double p = prestep(e.left.x);
    const double u = e.left.u + p * e.du_dx;
    const double v = e.left.v + p * e.dv_dx;
    if constexpr ((I & kPersp) != 0) {
      s.interp.u.f = static_cast<float>(u);
      s.interp.v.f = static_cast<float>(v);
      s.interp.w.f = static_cast<float>(e.left.w + p * e.dw_dx);
      bound_perspective(e.bounds, s.interp);
    } else {
      s.interp.u.i = round_i32(u);
      s.interp.v.i = round_i32(v);
      bound_affine(e.bounds, s.interp);
    }
  }
}

// A textured span of zero exact width is marked empty.
template <unsigned I>
inline void generic_span(const EdgeState& e, GFXSpan& s) {
  const EdgeSide& l = e.left;
  const EdgeSide& r = e.right;
  if constexpr ((I & kHaze) != 0) s.interp.depth = e.haze_mean;
  if constexpr ((I & kTexture) == 0) {
    // coverage has already made sure of at least one pixel, so the count passed here is never
    // zero.
    const std::int32_t recip = recip_fixed(s.count_m1 + 1);
    if constexpr ((I & kShade) != 0) {
      s.interp.shade = l.shade;
      s.interp.d_shade = fixed_span_step(l.shade, r.shade, recip);
    }
    if constexpr ((I & kDepth) != 0) {
      s.interp.depth = l.depth;
      s.interp.d_depth = fixed_span_step(l.depth, r.depth, recip);
    }
  } else {
    const std::int32_t width = sub(r.x, l.x);
    if (width == 0) {
      s.flags = kSpanNewRow | kSpanEmpty;
      return;
    }
    // Textured steps use the exact width, not the pixel count: a u difference of 589824 over 4.5
    // pixels gives 131072 per pixel.
    const double k = 65536.0 / width;
    const double p = prestep(l.x);
    const double su = (static_cast<double>(r.u) - l.u) * k;
    const double sv = (static_cast<double>(r.v) - l.v) * k;
    if constexpr ((I & kPersp) != 0) {
      const float fu = static_cast<float>(su), fv = static_cast<float>(sv);
      const float fw = static_cast<float>((static_cast<double>(r.w) - l.w) * k);
      s.interp.du.f = fu;
      s.interp.dv.f = fv;
      s.interp.dw.f = fw;
      s.interp.u.f = static_cast<float>(l.u + p * fu);
      s.interp.v.f = static_cast<float>(l.v + p * fv);
      s.interp.w.f = static_cast<float>(l.w + p * fw);
      bound_perspective(e.bounds, s.interp);
    } else {
      s.interp.du.i = round_i32(su);
      s.interp.dv.i = round_i32(sv);
      s.interp.u.i = round_i32(l.u + p * su);
      s.interp.v.i = round_i32(l.v + p * sv);
      bound_affine(e.bounds, s.interp);
    }
    if constexpr ((I & kShade) != 0) {
      s.interp.shade = l.shade;
      s.interp.d_shade = round_i32((static_cast<double>(r.shade) - l.shade) * k);
    }
    if constexpr ((I & kDepth) != 0) {
      s.interp.depth = l.depth;
      s.interp.d_depth = round_i32((static_cast<double>(r.depth) - l.depth) * k);
    }
  }
}

template <unsigned I>
GFXSpan* walk(GFXSpan* out, EdgeState& e) {
  constexpr unsigned bits = I % 24;
  for (; e.row < e.end_row; ++out) {
    // The last record's link points past the end until finish_walk cuts it.
    out->next = out + 1;
    if (coverage(e, *out)) {
      if constexpr (I >= 24) {
        generic_span<bits>(e, *out);
      } else {
        fast_span<bits>(e, *out);
      }
    }
    advance<I>(e);
  }
  return out;
}

// Moves e.row but not the edges; the set-ups rely on the row reaching end_row.
GFXSpan* no_walk(GFXSpan* out, EdgeState& e) {
  // Perspective without texture: never formed; emit empty rows so the list
  // stays consistent.
  for (; e.row < e.end_row; ++out, ++e.row) {
    out->next = out + 1;
    out->flags = kSpanNewRow | kSpanEmpty;
  }
  return out;
}

// 24 and 40 carry no shade, texture or depth, so they have no per-span steps to derive and reuse
// the fast walkers.
template <unsigned I>
constexpr GFXEdgeWalker walker_for() {
  constexpr unsigned b = I % 24;
  if constexpr ((b & kPersp) != 0 && (b & kTexture) == 0) return no_walk;
  else if constexpr (I == 24) return walk<0>;
  else if constexpr (I == 40) return walk<16>;
  else return walk<I>;
}

}  // namespace
}  // namespace raster

const GFXEdgeWalker span_gen_table[48] = {
#define E(i) raster::walker_for<i>()
#define E8(i) E(i), E(i + 1), E(i + 2), E(i + 3), E(i + 4), E(i + 5), E(i + 6), E(i + 7)
    E8(0), E8(8), E8(16), E8(24), E8(32), E8(40),
#undef E8
#undef E
};
