#pragma once
// Internal to the rasterizer: the textured run every affine and perspective
// filler draws, in blocks. Texel offsets and shade rows of a block are
// computed four pixels at a time (SSE2, the same wrap-around sums as one
// pixel at a time); the pixels are then written in a tight loop.

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "g_raster_fills.h"

namespace raster {

inline constexpr std::int32_t kRunBlock = 64;

// out[i] = texel_offset(u + i*du, v + i*dv) for i < n (rounded up to 4).
inline void texel_offsets(std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv, std::int32_t n,
                          std::uint32_t* out) {
#if defined(__SSE2__)
  __m128i uu = _mm_setr_epi32(u, add(u, du), add(u, mul(du, 2)), add(u, mul(du, 3)));
  __m128i vv = _mm_setr_epi32(v, add(v, dv), add(v, mul(dv, 2)), add(v, mul(dv, 3)));
  const __m128i du4 = _mm_set1_epi32(mul(du, 4)), dv4 = _mm_set1_epi32(mul(dv, 4));
  const __m128i low = _mm_set1_epi32(0xFF), high = _mm_set1_epi32(0xFF00);
  for (std::int32_t i = 0; i < n; i += 4) {
    const __m128i off = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(vv, 8), high), _mm_and_si128(_mm_srli_epi32(uu, 16), low));
    _mm_store_si128(reinterpret_cast<__m128i*>(out + i), off);
    uu = _mm_add_epi32(uu, du4);
    vv = _mm_add_epi32(vv, dv4);
  }
#else
  for (std::int32_t i = 0; i < n; ++i, u = add(u, du), v = add(v, dv)) out[i] = texel_offset(u, v);
#endif
}

// out[i] = byte16(shade + i*step) << 8 for i < n (rounded up to 4).
inline void shade_offsets(std::int32_t shade, std::int32_t step, std::int32_t n, std::uint32_t* out) {
#if defined(__SSE2__)
  __m128i ss = _mm_setr_epi32(shade, add(shade, step), add(shade, mul(step, 2)), add(shade, mul(step, 3)));
  const __m128i step4 = _mm_set1_epi32(mul(step, 4));
  const __m128i high = _mm_set1_epi32(0xFF00);
  for (std::int32_t i = 0; i < n; i += 4) {
    _mm_store_si128(reinterpret_cast<__m128i*>(out + i), _mm_and_si128(_mm_srli_epi32(ss, 8), high));
    ss = _mm_add_epi32(ss, step4);
  }
#else
  for (std::int32_t i = 0; i < n; ++i, shade = add(shade, step)) out[i] = byte16(shade) << 8;
#endif
}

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

// Draws n pixels of an affine run at p under the fill index's rules.
template <unsigned Index>
inline void texel_run(const GFXSpanList& list, std::uint8_t* p, std::int32_t n, AffineRun r, const std::uint8_t* rows,
                      const TranslucentRows* trans) {
  constexpr unsigned f = Index & 0x3F;
  constexpr bool shaded = (f & 0x01) != 0 && (f & 0x30) == 0;
  alignas(16) std::uint32_t off[kRunBlock];
  alignas(16) std::uint32_t sh[kRunBlock];
  const std::uint8_t* const tex = list.texture;
  while (n > 0) {
    const std::int32_t m = n < kRunBlock ? n : kRunBlock;
    texel_offsets(r.u, r.v, r.du, r.dv, m, off);
    if constexpr (shaded) shade_offsets(r.shade, r.dshade, m, sh);
    for (std::int32_t i = 0; i < m; ++i) {
      const std::uint8_t t = tex[off[i]];
      if constexpr ((f & 0x20) != 0) {
        p[i] = trans->row[t][p[i]];
      } else {
        std::uint8_t c = t;
        if constexpr ((f & 0x10) != 0) c = rows[t];
        else if constexpr (shaded) c = rows[sh[i] + t];
        if constexpr ((f & 0x08) != 0) c = t == 0 ? p[i] : c;
        p[i] = c;
      }
    }
    r.u = add(r.u, mul(r.du, m));
    r.v = add(r.v, mul(r.dv, m));
    if constexpr (shaded) r.shade = add(r.shade, mul(r.dshade, m));
    p += m;
    n -= m;
  }
}

}  // namespace raster
