// Affine textured fillers, generic (span steps) and fast (polygon gradients).
#include "g_raster_fills.h"

namespace raster {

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

#define RASTER_AFFINE(i) \
  template void fill_affine<i>(std::uint8_t*, std::int32_t, GFXSpanList&); \
  template void fill_affine<i + 64>(std::uint8_t*, std::int32_t, GFXSpanList&);
RASTER_AFFINE(2)
RASTER_AFFINE(3)
RASTER_AFFINE(10)
RASTER_AFFINE(18)
RASTER_AFFINE(26)
RASTER_AFFINE(34)
RASTER_AFFINE(42)
#undef RASTER_AFFINE

}  // namespace raster
