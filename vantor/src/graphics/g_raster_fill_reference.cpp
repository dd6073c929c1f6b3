// The plain span fillers: one pixel at a time, exactly as the numeric rules
// read. The optimised fillers must write the same bytes (tests compare them).
#include <cstring>

#include "g_poly.h"
#include "g_raster_fills.h"

namespace raster::reference {
namespace {

void fill_flat(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list) {
  for_each_span(pixels, stride, list, [&](const GFXSpan& s, std::uint8_t* row) {
    const std::uint8_t colour = static_cast<std::uint8_t>(list.colour);
    const std::uint8_t c = list.haze_shift == 0 ? colour : span_shade_rows(list, s.interp.depth)[colour];
    for (std::int32_t i = 0; i <= s.count_m1; ++i) row[s.x + i] = c;
  });
}

void fill_flat_pixel_haze(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list) {
  if (!list.pixel_haze || list.haze_shift == 0) {
    fill_flat(pixels, stride, list);
    return;
  }
  for_each_span(pixels, stride, list, [&](const GFXSpan& s, std::uint8_t* row) {
    const std::uint8_t colour = static_cast<std::uint8_t>(list.colour);
    const std::uint8_t* base = list.shade_map + list.shade_offset;
    const unsigned shift = static_cast<unsigned>(list.haze_shift);
    const std::int32_t step = s.interp.d_depth;
    const std::int32_t step2 = mul(step, 2);
    std::int32_t haze = s.interp.depth;
    std::uint8_t* p = row + s.x;
    std::uint8_t* const end = p + s.count_m1 + 1;
    const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(end - 1);
    const std::uintptr_t group_limit = (last - 4) & ~std::uintptr_t{3};
    auto shaded = [&](std::int32_t h) { return base[(static_cast<std::ptrdiff_t>(h >> 16) << shift) + colour]; };
    if (reinterpret_cast<std::uintptr_t>(p) <= group_limit) {
      for (; (reinterpret_cast<std::uintptr_t>(p) & 3) != 0; ++p, haze = add(haze, step)) *p = shaded(haze);
      for (; reinterpret_cast<std::uintptr_t>(p) <= group_limit; p += 4) {
        p[0] = p[1] = shaded(haze);
        haze = add(haze, step2);
        p[2] = p[3] = shaded(haze);
        haze = add(haze, step2);
      }
    }
    for (; p < end; ++p, haze = add(haze, step)) *p = shaded(haze);
  });
}

void fill_translucent_flat(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list) {
  for_each_span(pixels, stride, list, [&](const GFXSpan& s, std::uint8_t* row) {
    std::uint8_t* p = row + s.x;
    const std::uint8_t* map = translucency_row(list, list.colour & 0xFF);
    for (std::int32_t i = 0; i <= s.count_m1; ++i)
      p[i] = map != nullptr ? map[p[i]] : static_cast<std::uint8_t>(list.colour);
  });
}

template <bool Fast>
void fill_shaded_flat(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list) {
  for_each_span(pixels, stride, list, [&](const GFXSpan& s, std::uint8_t* row) {
    const std::uint8_t* base = list.shade_map + list.shade_offset + (list.colour & 0xFF);
    const std::int32_t step = Fast ? list.dshade_dx : s.interp.d_shade;
    std::int32_t shade = s.interp.shade;
    for (std::int32_t i = 0; i <= s.count_m1; ++i, shade = add(shade, step)) row[s.x + i] = base[byte16(shade) << 8];
  });
}

template <unsigned Index>
void fill_affine(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list) {
  constexpr bool fast = (Index & kFillFast) != 0;
  const std::uint8_t* const tex = list.texture;
  for_each_span(pixels, stride, list, [&](const GFXSpan& s, std::uint8_t* row) {
    const std::int32_t du = fast ? list.du_dx_fixed : s.interp.du.i;
    const std::int32_t dv = fast ? list.dv_dx_fixed : s.interp.dv.i;
    const std::int32_t dshade = fast ? list.dshade_dx : s.interp.d_shade;
    const std::uint8_t* const rows = span_shade_rows(list, s.interp.depth);
    std::int32_t u = s.interp.u.i;
    std::int32_t v = s.interp.v.i;
    std::int32_t shade = s.interp.shade;
    std::uint8_t* p = row + s.x;
    for (std::int32_t i = 0; i <= s.count_m1; ++i) {
      put_texel<Index>(list, p + i, tex[texel_offset(u, v)], rows, shade);
      u = add(u, du);
      v = add(v, dv);
      shade = add(shade, dshade);
    }
  });
}

template <unsigned Index>
void fill_perspective(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list) {
  constexpr bool fast = (Index & kFillFast) != 0;
  constexpr bool may_pixel_haze = (Index & 0x3F) == 23;
  const std::uint8_t* const tex = list.texture;
  const std::int32_t sub = perspective_subdivision_length(list.dw_dx);
  const bool pixel_haze = may_pixel_haze && list.pixel_haze && list.haze_shift != 0;
  const unsigned haze_shift = static_cast<unsigned>(list.haze_shift);
  for_each_span(pixels, stride, list, [&](const GFXSpan& s, std::uint8_t* row) {
    const double du = fast ? list.du_dx : s.interp.du.f;
    const double dv = fast ? list.dv_dx : s.interp.dv.f;
    const double dw = fast ? list.dw_dx : s.interp.dw.f;
    const std::int32_t dshade = fast ? list.dshade_dx : s.interp.d_shade;
    const std::uint8_t* const span_rows = span_shade_rows(list, s.interp.depth);
    const std::uint8_t* const haze_base = list.shade_map + list.shade_offset;
    std::int32_t haze = s.interp.depth;
    std::int32_t shade = s.interp.shade;
    float U = s.interp.u.f, V = s.interp.v.f, W = s.interp.w.f;
    double z = 1.0 / static_cast<double>(W);
    double ua = static_cast<double>(U) * z, va = static_cast<double>(V) * z;
    const std::int32_t count = s.count_m1 + 1;
    std::int32_t n = count <= sub ? count : sub - (static_cast<std::int32_t>(wrap::neg(s.x)) & 3);
    std::uint8_t* p = row + s.x;
    for (std::int32_t left = count; left > 0; left -= n, n = left < sub ? left : sub) {
      const float U2 = static_cast<float>(U + n * du);
      const float V2 = static_cast<float>(V + n * dv);
      const float W2 = static_cast<float>(W + n * dw);
      const double z2 = 1.0 / static_cast<double>(W2);
      const double ub = static_cast<double>(U2) * z2, vb = static_cast<double>(V2) * z2;
      const double rn = recip_float(n);
      std::int32_t u = round_i32(ua), v = round_i32(va);
      const std::int32_t su = round_i32((ub - ua) * rn), sv = round_i32((vb - va) * rn);
      for (std::int32_t i = 0; i < n; ++i, ++p) {
        const std::uint8_t* rows = span_rows;
        if (pixel_haze) rows = haze_base + (static_cast<std::ptrdiff_t>(haze >> 16) << haze_shift);
        put_texel<Index>(list, p, tex[texel_offset(u, v)], rows, shade);
        u = add(u, su);
        v = add(v, sv);
        shade = add(shade, dshade);
        haze = add(haze, s.interp.d_depth);
      }
      U = U2, V = V2, W = W2;
      ua = ub, va = vb;
    }
  });
}

void hole(std::uint8_t*, std::int32_t, GFXSpanList&) {}

template <unsigned I>
constexpr GFXSpanFiller filler_for() {
  constexpr unsigned f = I & 0x3F;
  constexpr bool fast = I >= kFillFast;
  if constexpr (f == 17 && !fast) return fill_flat_pixel_haze;
  else if constexpr (is_flat_fill(f)) return fill_flat;
  else if constexpr (f == 32) return fill_translucent_flat;
  else if constexpr (f == 1) return fill_shaded_flat<fast>;
  else if constexpr (is_affine_fill(f)) return fill_affine<I>;
  else if constexpr (is_perspective_fill(f) && !(fast && f == 23)) return fill_perspective<I>;
  else return hole;
}

}  // namespace
}  // namespace raster::reference

const GFXSpanFiller span_fill_reference_table[128] = {
#define E(i) raster::reference::filler_for<i>()
#define E8(i) E(i), E(i + 1), E(i + 2), E(i + 3), E(i + 4), E(i + 5), E(i + 6), E(i + 7)
    E8(0),  E8(8),  E8(16), E8(24), E8(32), E8(40), E8(48), E8(56),
    E8(64), E8(72), E8(80), E8(88), E8(96), E8(104), E8(112), E8(120),
#undef E8
#undef E
};
