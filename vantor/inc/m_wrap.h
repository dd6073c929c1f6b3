#pragma once
// Two's-complement arithmetic without undefined behaviour. The system's
// integer code relies on 32-bit (and 16-bit) wrap-around; C++ leaves signed
// overflow undefined, so every wrapping operation goes through these helpers.

#include <cmath>
#include <cstdint>

namespace wrap {

[[nodiscard]] constexpr std::int32_t add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
[[nodiscard]] constexpr std::int32_t sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
[[nodiscard]] constexpr std::int32_t mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
[[nodiscard]] constexpr std::int32_t neg(std::int32_t a) {
  return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a));
}
// Division truncating toward zero; the one overflowing case, INT32_MIN / -1,
// wraps to INT32_MIN instead of trapping. The divisor must not be 0.
[[nodiscard]] constexpr std::int32_t div(std::int32_t a, std::int32_t b) {
  return b == -1 ? neg(a) : a / b;
}
// Left shift of a signed value, as the hardware does it.
[[nodiscard]] constexpr std::int32_t shl(std::int32_t a, unsigned n) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << (n & 31));
}
// Arithmetic (sign-propagating) right shift; defined in C++20.
[[nodiscard]] constexpr std::int32_t sar(std::int32_t a, unsigned n) { return a >> (n & 31); }
[[nodiscard]] constexpr std::int64_t sar64(std::int64_t a, unsigned n) { return a >> (n & 63); }
// Low 32 bits of a wider value.
[[nodiscard]] constexpr std::int32_t low32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}
// Low 16 bits, as a signed 16-bit value.
[[nodiscard]] constexpr std::int16_t low16(std::int64_t v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v)));
}
[[nodiscard]] constexpr std::int16_t add16(std::int32_t a, std::int32_t b) { return low16(std::int64_t{a} + b); }
[[nodiscard]] constexpr std::int16_t sub16(std::int32_t a, std::int32_t b) { return low16(std::int64_t{a} - b); }
[[nodiscard]] constexpr std::int16_t mul16(std::int32_t a, std::int32_t b) { return low16(std::int64_t{a} * b); }

// Float to int32 as an x86 conversion does it: round to nearest, ties to even
// (the default rounding mode), and 0x80000000 for NaN or anything out of range.
[[nodiscard]] inline std::int32_t round_to_int(double v) {
  if (!(v >= -2147483648.5 && v < 2147483647.5)) return INT32_MIN;
  const double r = std::nearbyint(v);
  if (r < -2147483648.0 || r > 2147483647.0) return INT32_MIN;
  return static_cast<std::int32_t>(r);
}
// Float to int32 truncating toward zero, 0x80000000 when out of range.
[[nodiscard]] inline std::int32_t truncate_to_int(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

}  // namespace wrap
