#pragma once
// Internal to the rasterizer: the span walk every filler shares and the
// per-span lookups, as templates over the fill index bits.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "g_span.h"
#include "raster_math.h"

namespace raster {

inline constexpr unsigned kFillFast = 64;

// Fill index families (index & 0x3F) that have a filler.
constexpr bool is_flat_fill(unsigned f) { return f == 0 || f == 16 || f == 17; }
constexpr bool is_affine_fill(unsigned f) {
  return f == 2 || f == 3 || f == 10 || f == 18 || f == 26 || f == 34 || f == 42;
}
constexpr bool is_perspective_fill(unsigned f) {
  return f == 6 || f == 7 || f == 14 || f == 15 || f == 22 || f == 23 || f == 30 || f == 38 || f == 46;
}

// Visits every drawable span with its row address.
template <typename SpanFn>
inline void for_each_span(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list, SpanFn&& fn) {
  std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(list.first_row) * stride;
  for (GFXSpan* s = list.first; s != nullptr; s = s->next) {
    if (s->flags & kSpanNewRow) row += stride;
    if (s->flags & kSpanEmpty) continue;
    fn(*s, row);
  }
}

// Shade row base of a span: the list's base plus the span's haze block.
[[nodiscard]] inline const std::uint8_t* span_shade_rows(const GFXSpanList& list, std::int32_t haze) {
  const std::uint8_t* base = list.shade_map + list.shade_offset;
  if (list.haze_shift != 0) base += static_cast<std::ptrdiff_t>(haze >> 16) << list.haze_shift;
  return base;
}

// The translucency row of a source colour, or null for a colour the map has
// no row for (the source is then drawn as it is).
[[nodiscard]] inline const std::uint8_t* translucency_row(const GFXSpanList& list, std::uint32_t c) {
  if (c - static_cast<std::uint32_t>(list.translucent_first) >=
      static_cast<std::uint32_t>(list.translucent_count))
    return nullptr;
  // The offset alone may point before the table; only offset + row is inside it.
  return list.translucency_table + (list.translucency_offset + static_cast<std::ptrdiff_t>(c) * 256);
}

}  // namespace raster

namespace raster {

// Filler families (each takes pixels, stride, span list).
void fill_flat(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list);
void fill_flat_pixel_haze(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list);
void fill_translucent_flat(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list);
template <bool Fast>
void fill_shaded_flat(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list);
template <unsigned Index>
void fill_affine(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list);
template <unsigned Index>
void fill_perspective(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list);

// Writes one textured pixel under the fill index's rules (shade, one shade
// level, transparent, translucent). rows is the span's shade row base.
template <unsigned Index>
inline void put_texel(const GFXSpanList& list, std::uint8_t* dst, std::uint8_t t,
                      const std::uint8_t* rows, std::int32_t shade) {
  constexpr unsigned f = Index & 0x3F;
  if constexpr ((f & 0x20) != 0) {
    if (t == 0) return;
    const std::uint8_t* map = translucency_row(list, t);
    *dst = map != nullptr ? map[*dst] : t;
  } else {
    if constexpr ((f & 0x08) != 0) {
      if (t == 0) return;
    }
    if constexpr ((f & 0x10) != 0) {
      *dst = rows[t];
    } else if constexpr ((f & 0x01) != 0) {
      *dst = rows[(byte16(shade) << 8) + t];
    } else {
      *dst = t;
    }
  }
}

// Plain textured pixels: one texel, shade and haze step at a time. With
// pixel_haze each pixel takes its haze block's shade rows.
template <unsigned Index>
inline void texel_pixels(const GFXSpanList& list, std::uint8_t* p, std::int32_t n, std::int32_t u, std::int32_t v,
                         std::int32_t su, std::int32_t sv, std::int32_t& shade, std::int32_t dshade,
                         std::int32_t& haze, std::int32_t dhaze, const std::uint8_t* span_rows, bool pixel_haze) {
  const std::uint8_t* const haze_base = list.shade_map + list.shade_offset;
  const unsigned shift = static_cast<unsigned>(list.haze_shift);
  for (std::int32_t i = 0; i < n; ++i, ++p) {
    const std::uint8_t* rows =
        pixel_haze ? haze_base + (static_cast<std::ptrdiff_t>(haze >> 16) << shift) : span_rows;
    put_texel<Index>(list, p, list.texture[texel_offset(u, v)], rows, shade);
    u = add(u, su);
    v = add(v, sv);
    shade = add(shade, dshade);
    haze = add(haze, dhaze);
  }
}

// The perspective segments of one span: exact texel coordinates at each
// segment's ends, affine steps between them. fn(p, n, u, v, su, sv) draws
// the segment's n pixels at p. The segments' coordinates are worked out a
// batch at a time before any of them is drawn, so the divisions overlap and
// drawing does not wait on them.
template <bool Fast, typename SegmentFn>
inline void for_each_perspective_segment(const GFXSpanList& list, const GFXSpan& s, std::uint8_t* row,
                                         std::int32_t sub, SegmentFn&& fn) {
  struct Segment {
    std::int32_t n, u, v, su, sv;
  };
  constexpr std::int32_t kBatch = 32;
  const double du = Fast ? list.du_dx : s.interp.du.f;
  const double dv = Fast ? list.dv_dx : s.interp.dv.f;
  const double dw = Fast ? list.dw_dx : s.interp.dw.f;
  float U = s.interp.u.f, V = s.interp.v.f, W = s.interp.w.f;
  const double z = 1.0 / static_cast<double>(W);
  double ua = static_cast<double>(U) * z, va = static_cast<double>(V) * z;
  const std::int32_t count = s.count_m1 + 1;
  std::int32_t n = count <= sub ? count : sub - (static_cast<std::int32_t>(wrap::neg(s.x)) & 3);
  if (n < 1) n = sub;  // lengths under 4 cannot reach the next multiple of 4
  // Whole segments' steps (the same products as for any other length).
  const double sub_du = sub * du, sub_dv = sub * dv, sub_dw = sub * dw;
  const double sub_r = recip_float(sub);
  std::uint8_t* p = row + s.x;
  Segment batch[kBatch];
  for (std::int32_t left = count; left > 0;) {
    std::int32_t k = 0;
    for (; k < kBatch && left > 0; ++k, left -= n, n = left < sub ? left : sub) {
      const bool whole = n == sub;
      const float U2 = static_cast<float>(U + (whole ? sub_du : n * du));
      const float V2 = static_cast<float>(V + (whole ? sub_dv : n * dv));
      const float W2 = static_cast<float>(W + (whole ? sub_dw : n * dw));
      const double z2 = 1.0 / static_cast<double>(W2);
      const double ub = static_cast<double>(U2) * z2, vb = static_cast<double>(V2) * z2;
      const double rn = whole ? sub_r : recip_float(n);
      batch[k] = {n, round_i32(ua), round_i32(va), round_i32((ub - ua) * rn), round_i32((vb - va) * rn)};
      U = U2, V = V2, W = W2;
      ua = ub, va = vb;
    }
    for (std::int32_t j = 0; j < k; p += batch[j].n, ++j)
      fn(p, batch[j].n, batch[j].u, batch[j].v, batch[j].su, batch[j].sv);
  }
}

// The filler of fill index I from a set of filler families (the optimised
// fillers or their plain forms); every index no flag combination should
// form gets the set's hole.
template <unsigned I, typename Set>
constexpr GFXSpanFiller filler_for() {
  constexpr unsigned f = I & 0x3F;
  constexpr bool fast = I >= kFillFast;
  if constexpr (f == 17 && !fast) return Set::flat_pixel_haze;
  else if constexpr (is_flat_fill(f)) return Set::flat;
  else if constexpr (f == 32) return Set::translucent_flat;
  else if constexpr (f == 1) return Set::template shaded_flat<fast>;
  else if constexpr (is_affine_fill(f)) return Set::template affine<I>;
  else if constexpr (is_perspective_fill(f) && !(fast && f == 23)) return Set::template perspective<I>;
  else return Set::hole;
}

}  // namespace raster
