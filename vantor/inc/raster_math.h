#pragma once
// Numeric rules of the polygon rasterizer, shared by the rasterizer and its
// tests so both compute the same pixels at every optimisation level.
// Float intermediates are computed in double and stored to float where a
// value is a 32-bit float; fixed-point stepping wraps in unsigned 32 bits.

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "m_wrap.h"

namespace raster {

// Nearest integer, ties to even; 0x80000000 for NaN or out of range (as the
// x86 conversion does). The SSE2 conversion is that rule in one instruction
// (the rounding mode is never changed); elsewhere the portable form.
[[nodiscard]] inline std::int32_t round_i32(double v) {
#if defined(__SSE2__)
  return _mm_cvtsd_si32(_mm_set_sd(v));
#else
  return wrap::round_to_int(v);
#endif
}

// 16.16 add and multiply that wrap at 32 bits.
[[nodiscard]] constexpr std::int32_t add(std::int32_t a, std::int32_t b) { return wrap::add(a, b); }
[[nodiscard]] constexpr std::int32_t sub(std::int32_t a, std::int32_t b) { return wrap::sub(a, b); }
[[nodiscard]] constexpr std::int32_t mul(std::int32_t a, std::int32_t b) { return wrap::mul(a, b); }

// Ceiling of a 16.16 position: the first pixel column at or right of it.
[[nodiscard]] constexpr std::int32_t ceil16(std::int32_t x) { return wrap::add(x, 0xFFFF) >> 16; }

// Integer part of a 16.16 value as a byte (shade rows, texel coordinates).
[[nodiscard]] constexpr std::uint32_t byte16(std::int32_t v) {
  return (static_cast<std::uint32_t>(v) >> 16) & 0xFFu;
}

// Texel offset of 16.16 coordinates in a 256x256 sheet (both wrap).
[[nodiscard]] constexpr std::uint32_t texel_offset(std::int32_t u, std::int32_t v) {
  return (byte16(v) << 8) | byte16(u);
}

// Float reciprocal table entry n (n >= 1): 1/n correctly rounded to float.
[[nodiscard]] inline float recip_float(std::int32_t n) { return 1.0f / static_cast<float>(n); }

// 16.16 reciprocal table entry n: 65536 / n truncated; entry 0 is 0x10000.
[[nodiscard]] constexpr std::int32_t recip_fixed(std::int32_t n) {
  return n == 0 ? 0x10000 : static_cast<std::int32_t>(65536 / n);
}

// round(value * 1/h) for an integer edge delta and a float reciprocal.
[[nodiscard]] inline std::int32_t scaled_step(std::int64_t delta, float recip) {
  return round_i32(static_cast<double>(delta) * static_cast<double>(recip));
}

// ((right - left) * r) >> 16 with a 64-bit product, low 32 bits kept.
[[nodiscard]] constexpr std::int32_t fixed_span_step(std::int32_t left, std::int32_t right,
                                                     std::int32_t r) {
  return wrap::low32((static_cast<std::int64_t>(right) - left) * r >> 16);
}

// Sub-pixel prestep of a 16.16 left edge position: distance to its first
// pixel, 0 <= p < 1.
[[nodiscard]] inline double prestep(std::int32_t left) {
  return static_cast<double>(static_cast<std::uint32_t>(wrap::neg(left)) & 0xFFFFu) / 65536.0;
}

// Default subdivision length of the perspective fillers.
inline constexpr std::int32_t kDefaultSubdivision = 24;
inline constexpr std::int32_t kMaxSubdivision = 512;

}  // namespace raster
