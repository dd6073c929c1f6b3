// Wide byte lookups. A byte shuffle gives block[index & 15], or 0 where the
// index's top bit is set. Stepping the index down by 16 per block, block k
// answers exactly the indices whose high nibble is k or more (within one
// half), so with each block stored as its difference (xor) from the one
// before, the xor of the answers is the index's own block entry.
#include "g_raster_lookup.h"

#include "g_poly.h"

#include "raster_math.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define RASTER_WIDE 1
#endif

namespace raster {

void prepare_wide_table(WideTable& out, const std::uint8_t* table) {
  for (unsigned k = 0; k < 8; ++k)
    for (unsigned j = 0; j < 16; ++j) {
      const std::uint8_t lo = table[16 * k + j], hi = table[16 * (k + 8) + j];
      const std::uint8_t lo_prev = k == 0 ? 0 : table[16 * (k - 1) + j];
      const std::uint8_t hi_prev = k == 0 ? 0 : table[16 * (k + 7) + j];
      out.low[k][j] = out.low[k][j + 16] = static_cast<std::uint8_t>(lo ^ lo_prev);
      out.high[k][j] = out.high[k][j + 16] = static_cast<std::uint8_t>(hi ^ hi_prev);
    }
}

namespace {
bool wide_lookups_allowed = true;
}  // namespace

#if defined(RASTER_WIDE)

namespace {

__attribute__((target("avx2"))) inline __m256i lookup32(__m256i x, const WideTable& t) {
  const __m256i sixteen = _mm256_set1_epi8(16), top = _mm256_set1_epi8(static_cast<char>(0x80));
  __m256i y = x, z = _mm256_xor_si256(x, top);
  __m256i lo = _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(t.low[0])), y);
  __m256i hi = _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(t.high[0])), z);
#pragma GCC unroll 8
  for (unsigned k = 1; k < 8; ++k) {
    y = _mm256_sub_epi8(y, sixteen);
    z = _mm256_sub_epi8(z, sixteen);
    lo = _mm256_xor_si256(lo, _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(t.low[k])), y));
    hi = _mm256_xor_si256(hi, _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(t.high[k])), z));
  }
  return _mm256_blendv_epi8(lo, hi, x);
}

__attribute__((target("avx2"))) std::size_t in_place_avx2(std::uint8_t* p, std::size_t n, const WideTable& t) {
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), lookup32(x, t));
  }
  return i;
}

// Rows of consecutive pixels differ by at most one, so the rows of each
// 16 pixels lie in a window of 16 column entries that starts at the lowest
// of them (the first pixel's row stepping up, the last's stepping down): one
// shuffle of that window by each row's distance from the lowest.
__attribute__((target("avx2"))) std::int32_t shades_avx2(std::uint8_t* p, std::int32_t n, const std::uint8_t* column,
                                                        std::int32_t shade, std::int32_t step) {
  std::int32_t lanes[8];
  for (std::int32_t k = 0; k < 8; ++k) lanes[k] = add(shade, mul(step, k));
  __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes));
  const __m256i step8 = _mm256_set1_epi32(mul(step, 8)), step32 = _mm256_set1_epi32(mul(step, 32));
  __m256i s1 = _mm256_add_epi32(s0, step8);
  __m256i s2 = _mm256_add_epi32(s1, step8);
  __m256i s3 = _mm256_add_epi32(s2, step8);
  const __m256i low = _mm256_set1_epi32(0xFF);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i lowest = _mm256_set1_epi8(step < 0 ? 15 : 0);
  // Shade of each half's lowest row.
  std::int32_t first = step < 0 ? add(shade, mul(step, 15)) : shade;
  const std::int32_t half = mul(step, 16);
  std::int32_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i r0 = _mm256_and_si256(_mm256_srli_epi32(s0, 16), low);
    const __m256i r1 = _mm256_and_si256(_mm256_srli_epi32(s1, 16), low);
    const __m256i r2 = _mm256_and_si256(_mm256_srli_epi32(s2, 16), low);
    const __m256i r3 = _mm256_and_si256(_mm256_srli_epi32(s3, 16), low);
    const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(r0, r1), _mm256_packus_epi32(r2, r3));
    const __m256i rows = _mm256_permutevar8x32_epi32(bytes, order);
    const __m256i offsets = _mm256_sub_epi8(rows, _mm256_shuffle_epi8(rows, lowest));
    const __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + byte16(first)));
    const __m128i w1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + byte16(add(first, half))));
    const __m256i window = _mm256_inserti128_si256(_mm256_castsi128_si256(w0), w1, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), _mm256_shuffle_epi8(window, offsets));
    first = add(first, mul(half, 2));
    s0 = _mm256_add_epi32(s0, step32);
    s1 = _mm256_add_epi32(s1, step32);
    s2 = _mm256_add_epi32(s2, step32);
    s3 = _mm256_add_epi32(s3, step32);
  }
  return i;
}

}  // namespace

bool wide_lookup_available() {
  static const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return wide && wide_lookups_allowed;
}

std::size_t wide_lookup_in_place(std::uint8_t* p, std::size_t n, const WideTable& table) {
  return wide_lookup_available() ? in_place_avx2(p, n, table) : 0;
}

std::int32_t wide_lookup_shades(std::uint8_t* p, std::int32_t n, const std::uint8_t* column, std::int32_t shade,
                                std::int32_t step) {
  return wide_lookup_available() ? shades_avx2(p, n, column, shade, step) : 0;
}

#else

bool wide_lookup_available() { return false; }
std::size_t wide_lookup_in_place(std::uint8_t*, std::size_t, const WideTable&) { return 0; }
std::int32_t wide_lookup_shades(std::uint8_t*, std::int32_t, const std::uint8_t*, std::int32_t, std::int32_t) {
  return 0;
}

#endif

}  // namespace raster

bool set_wide_span_lookups(bool on) {
  const bool was = raster::wide_lookups_allowed;
  raster::wide_lookups_allowed = on;
  return was;
}
