#pragma once
// Internal to the rasterizer: the textured run every affine and perspective
// filler draws. Texel offsets and shade rows are computed four pixels at a
// time (SSE2, the same wrap-around sums as one pixel at a time) and the four
// pixels written as one word.

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "g_raster_fills.h"

namespace raster {

// Row of the translucency map for every source colour: the map's row where
// it has one, else a row that gives the source colour; colour 0 keeps the
// pixel below. One table per list, rebuilt only when the map changes.
struct TranslucentRows {
  const std::uint8_t* row[256];
};
[[nodiscard]] const TranslucentRows& translucent_rows(const GFXSpanList& list);

// The starting values and per-pixel steps of one affine run.
struct AffineRun {
  std::int32_t u, v, du, dv, shade, dshade;
};

// One textured pixel under the fill index's rules: texel t over the pixel
// below, shade row offset sh.
template <unsigned Index>
inline std::uint32_t texel_pixel(std::uint8_t t, std::uint32_t below, std::uint32_t sh, const std::uint8_t* rows,
                                 const TranslucentRows* trans) {
  constexpr unsigned f = Index & 0x3F;
  if constexpr ((f & 0x20) != 0) {
    return trans->row[t][below];
  } else {
    std::uint32_t c = t;
    if constexpr ((f & 0x10) != 0) c = rows[t];
    else if constexpr ((f & 0x01) != 0) c = rows[sh + t];
    if constexpr ((f & 0x08) != 0) c = t == 0 ? below : c;
    return c;
  }
}

// Draws n pixels of an affine run at p under the fill index's rules, four
// a word: the lanes give four texel offsets (and shade rows) at a time.
template <unsigned Index>
inline void texel_run(const GFXSpanList& list, std::uint8_t* p, std::int32_t n, AffineRun r, const std::uint8_t* rows,
                      const TranslucentRows* trans) {
  constexpr unsigned f = Index & 0x3F;
  constexpr bool shaded = (f & 0x01) != 0 && (f & 0x30) == 0;
  constexpr bool reads_below = (f & 0x28) != 0;
  const std::uint8_t* const tex = list.texture;
  std::int32_t i = 0;
#if defined(__SSE2__)
  __m128i uu = _mm_setr_epi32(r.u, add(r.u, r.du), add(r.u, mul(r.du, 2)), add(r.u, mul(r.du, 3)));
  __m128i vv = _mm_setr_epi32(r.v, add(r.v, r.dv), add(r.v, mul(r.dv, 2)), add(r.v, mul(r.dv, 3)));
  __m128i ss = _mm_setr_epi32(r.shade, add(r.shade, r.dshade), add(r.shade, mul(r.dshade, 2)),
                              add(r.shade, mul(r.dshade, 3)));
  const __m128i du4 = _mm_set1_epi32(mul(r.du, 4)), dv4 = _mm_set1_epi32(mul(r.dv, 4));
  const __m128i ds4 = _mm_set1_epi32(mul(r.dshade, 4));
  const __m128i low = _mm_set1_epi32(0xFF), high = _mm_set1_epi32(0xFF00);
  for (; i + 4 <= n; i += 4) {
    const __m128i off =
        _mm_or_si128(_mm_and_si128(_mm_srli_epi32(vv, 8), high), _mm_and_si128(_mm_srli_epi32(uu, 16), low));
    const auto lo = static_cast<std::uint64_t>(_mm_cvtsi128_si64(off));
    const auto hi = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(off, off)));
    std::uint64_t slo = 0, shi = 0;
    if constexpr (shaded) {
      const __m128i sh = _mm_and_si128(_mm_srli_epi32(ss, 8), high);
      slo = static_cast<std::uint64_t>(_mm_cvtsi128_si64(sh));
      shi = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sh, sh)));
      ss = _mm_add_epi32(ss, ds4);
    }
    std::uint32_t below = 0;
    if constexpr (reads_below) std::memcpy(&below, p + i, 4);
    const std::uint32_t p0 =
        texel_pixel<Index>(tex[lo & 0xFFFF], below & 0xFF, static_cast<std::uint32_t>(slo & 0xFFFF), rows, trans);
    const std::uint32_t p1 =
        texel_pixel<Index>(tex[lo >> 32], (below >> 8) & 0xFF, static_cast<std::uint32_t>(slo >> 32), rows, trans);
    const std::uint32_t p2 =
        texel_pixel<Index>(tex[hi & 0xFFFF], (below >> 16) & 0xFF, static_cast<std::uint32_t>(shi & 0xFFFF), rows, trans);
    const std::uint32_t p3 =
        texel_pixel<Index>(tex[hi >> 32], below >> 24, static_cast<std::uint32_t>(shi >> 32), rows, trans);
    const std::uint32_t word = p0 | p1 << 8 | p2 << 16 | p3 << 24;
    std::memcpy(p + i, &word, 4);
    uu = _mm_add_epi32(uu, du4);
    vv = _mm_add_epi32(vv, dv4);
  }
#endif
  std::int32_t u = add(r.u, mul(r.du, i)), v = add(r.v, mul(r.dv, i)), shade = add(r.shade, mul(r.dshade, i));
  for (; i < n; ++i, u = add(u, r.du), v = add(v, r.dv), shade = add(shade, r.dshade))
    p[i] = static_cast<std::uint8_t>(texel_pixel<Index>(tex[texel_offset(u, v)], p[i], byte16(shade) << 8, rows, trans));
}

}  // namespace raster
