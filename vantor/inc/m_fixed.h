#pragma once
// 16.16 fixed-point and 64-bit integer arithmetic, the integer square root and
// the few floating helpers the value types share. 16.16: value = raw / 65536.

#include <cmath>
#include <cstdint>

#include "m_wrap.h"

// (a * b) >> 16 on the 64-bit product, low 32 bits: rounds toward minus infinity.
[[nodiscard]] inline std::int32_t fixed_mul(std::int32_t a, std::int32_t b) {
  return wrap::low32(wrap::sar64(std::int64_t{a} * b, 16));
}

// Same body as fixed_mul; the 16.16 line clipper calls it under this name.
[[nodiscard]] inline std::int32_t fixed_product(std::int32_t a, std::int32_t b) {
  return fixed_mul(a, b);
}

// (a * 65536) / b, truncated toward zero. The caller keeps the quotient within
// 32 bits and b != 0.
[[nodiscard]] inline std::int32_t fixed_div(std::int32_t a, std::int32_t b) {
  return wrap::low32(std::int64_t{a} * 65536 / b);
}

// (a * b) / c with a 64-bit product, truncated toward zero. The caller keeps the
// quotient within 32 bits and c != 0.
[[nodiscard]] inline std::int32_t mul_div(std::int32_t a, std::int32_t b, std::int32_t c) {
  return wrap::low32(std::int64_t{a} * b / c);
}

// Stores the signed 64-bit product a * b in *out and returns out.
inline std::int64_t* int64_mul(std::int64_t* out, std::int32_t a, std::int32_t b) {
  *out = std::int64_t{a} * b;
  return out;
}

// floor(sqrt(n)); 0 for 0. Integer only, so every machine agrees.
[[nodiscard]] constexpr std::uint32_t int_sqrt(std::uint32_t n) {
  std::uint32_t root = 0;
  std::uint32_t bit = 1u << 30;
  while (bit > n) bit >>= 2;
  while (bit != 0) {
    if (n >= root + bit) {
      n -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return root;
}

// Stores value rounded to the nearest integer in the current rounding mode
// (ties to even by default); out of range gives INT32_MIN as the hardware does.
inline void float_to_int(float value, std::int32_t& out) { out = wrap::round_to_int(value); }

// Sine and cosine of an angle in radians.
inline void sincos_d(double angle, double& sine, double& cosine) {
  sine = std::sin(angle);
  cosine = std::cos(angle);
}

// Remainder of an angle in radians modulo 6.2831855; the sign of the input stays.
[[nodiscard]] inline float wrap_radians_f(float angle) { return std::fmod(angle, 6.2831855f); }
[[nodiscard]] inline double wrap_radians_d(double angle) { return std::fmod(angle, 6.2831855); }
