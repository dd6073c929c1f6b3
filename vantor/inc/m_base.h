#pragma once
// The value types at the bottom of the system: scalar helpers and the point,
// rectangle, box, segment and Euler-angle types in four scalar kinds
// (32-bit integer, 16.16 fixed point, float, double). Plain values: default
// constructors leave the components unset, copies are member-wise. Integer
// arithmetic wraps in 32 bits; nothing saturates.

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "m_fixed.h"
#include "m_wrap.h"
#include "v_assert.h"

class StreamIO;

// Header preconditions go through here: checked and reported in the shell's
// build only, so the simulator's build pays nothing.
inline void m_base_check(bool ok, std::int32_t line, const char* message) {
  vantor_check(ok, "..\\vantor\\inc\\m_base", line, message);
}

// Float and double values closer than this are equal; smaller ones are zero.
inline constexpr double m_tolerance = 1e-6;

// ---- scalar functions --------------------------------------------------------

// Absolute value without a branch; INT32_MIN stays itself.
[[nodiscard]] constexpr std::int32_t m_abs(std::int32_t v) {
  const std::uint32_t sign = static_cast<std::uint32_t>(v >> 31);
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(v) ^ sign) + (sign & 1u));
}
[[nodiscard]] constexpr bool m_is_zero(std::int32_t v) { return v == 0; }
[[nodiscard]] constexpr bool m_equal_i(std::int32_t a, std::int32_t b) { return a == b; }
[[nodiscard]] constexpr std::int32_t max_int(std::int32_t a, std::int32_t b) {
  return a > b ? a : b;
}
// Reference to the larger / smaller value; on a tie, the second argument.
[[nodiscard]] constexpr std::int32_t& max_ref(std::int32_t& a, std::int32_t& b) {
  return a > b ? a : b;
}
[[nodiscard]] constexpr std::int32_t& min_ref(std::int32_t& a, std::int32_t& b) {
  return a < b ? a : b;
}

// abs(v) < 1e-6, resp. abs(b - a) < 1e-6, evaluated in double.
[[nodiscard]] inline bool m_is_zero_f(float v) {
  return std::fabs(static_cast<double>(v)) < m_tolerance;
}
[[nodiscard]] inline bool m_is_zero_d(double v) { return std::fabs(v) < m_tolerance; }
[[nodiscard]] inline bool m_is_equal_f(float a, float b) {
  return std::fabs(static_cast<double>(b) - static_cast<double>(a)) < m_tolerance;
}
[[nodiscard]] inline bool m_is_equal_d(double a, double b) {
  return std::fabs(b - a) < m_tolerance;
}

// Floor of the square root of v read as unsigned. A negative v is a domain
// error in the shell's build; after the report the root is taken all the same.
[[nodiscard]] inline std::int32_t m_sqrt(std::int32_t v) {
  m_base_check(v >= 0, 169, "m_sqrt: domain error");
  return static_cast<std::int32_t>(int_sqrt(static_cast<std::uint32_t>(v)));
}
// The platform square root; negative arguments are checked as above.
[[nodiscard]] inline float m_sqrt(float v) {
  m_base_check(!(v < 0.0f), 139, "m_sqrt: domain error");
  return std::sqrt(v);
}
[[nodiscard]] inline double m_sqrt(double v) {
  m_base_check(!(v < 0.0), 155, "m_sqrt: domain error");
  return std::sqrt(v);
}

// m_sqrt of the sum of squares, products and sum wrapping in 32 bits.
[[nodiscard]] inline std::int32_t m_hypot_i(std::int32_t x, std::int32_t y) {
  return m_sqrt(wrap::add(wrap::mul(x, x), wrap::mul(y, y)));
}
[[nodiscard]] inline std::int32_t m_hypot3_i(std::int32_t x, std::int32_t y, std::int32_t z) {
  return m_sqrt(wrap::add(wrap::add(wrap::mul(x, x), wrap::mul(y, y)), wrap::mul(z, z)));
}
// Euclidean lengths; the float forms are summed in double, then rounded once.
[[nodiscard]] inline float m_hypot_f(float x, float y) {
  const double dx = x, dy = y;
  return static_cast<float>(m_sqrt(dx * dx + dy * dy));
}
[[nodiscard]] inline float m_hypot3_f(float x, float y, float z) {
  const double dx = x, dy = y, dz = z;
  return static_cast<float>(m_sqrt(dx * dx + dy * dy + dz * dz));
}
[[nodiscard]] inline double m_hypot_d(double x, double y) { return m_sqrt(x * x + y * y); }
[[nodiscard]] inline double m_hypot3_d(double x, double y, double z) {
  return m_sqrt(x * x + y * y + z * z);
}
[[nodiscard]] inline float m_length_f(float x, float y) { return m_hypot_f(x, y); }
[[nodiscard]] inline float m_length3_f(float x, float y, float z) { return m_hypot3_f(x, y, z); }
[[nodiscard]] inline double m_length_d(double x, double y) { return m_hypot_d(x, y); }
[[nodiscard]] inline double m_length3_d(double x, double y, double z) {
  return m_hypot3_d(x, y, z);
}

// Cheap length without a root: larger + smaller / 2.
[[nodiscard]] constexpr std::int32_t m_approx_length2(std::int32_t a, std::int32_t b) {
  const std::int32_t p = m_abs(a);
  const std::int32_t q = m_abs(b);
  return p > q ? wrap::add(p, q / 2) : wrap::add(q, p / 2);
}
// Cheap 3-D length: max + 11 * mid / 32 + min / 4.
[[nodiscard]] constexpr std::int32_t m_approx_length3(std::int32_t a, std::int32_t b,
                                                      std::int32_t c) {
  std::int32_t hi = m_abs(a);
  std::int32_t mid = m_abs(b);
  std::int32_t lo = m_abs(c);
  if (hi < mid) {
    const std::int32_t t = hi;
    hi = mid;
    mid = t;
  }
  if (lo > hi) {
    const std::int32_t t = hi;
    hi = lo;
    lo = t;
  }
  if (lo > mid) {
    const std::int32_t t = mid;
    mid = lo;
    lo = t;
  }
  return wrap::add(wrap::add(hi, wrap::mul(11, mid) / 32), lo / 4);
}
[[nodiscard]] constexpr std::int32_t m_max_abs2(std::int32_t a, std::int32_t b) {
  return max_int(m_abs(a), m_abs(b));
}
[[nodiscard]] constexpr std::int32_t m_max_abs3(std::int32_t a, std::int32_t b, std::int32_t c) {
  return max_int(max_int(m_abs(a), m_abs(b)), m_abs(c));
}
// a * b / c with a 64-bit product (see mul_div).
[[nodiscard]] inline std::int32_t m_muldiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  return mul_div(a, b, c);
}
// v times the 16.16 factor f, in double.
[[nodiscard]] inline float m_mul_fixed_f(float v, std::int32_t f) {
  return static_cast<float>(static_cast<double>(v) * f * (1.0 / 65536.0));
}
[[nodiscard]] inline double m_mul_fixed_d(double v, std::int32_t f) {
  return v * f * (1.0 / 65536.0);
}

// ---- points ------------------------------------------------------------------

struct IntPoint2;
struct IntPoint3;
struct FixedPoint2;
struct FixedPoint3;
struct FloatPoint2;
struct FloatPoint3;
struct DoublePoint2;
struct DoublePoint3;

// Integer point; world positions are IntPoint3.
struct IntPoint2 {
  std::int32_t x, y;

  IntPoint2() = default;
  constexpr IntPoint2(std::int32_t nx, std::int32_t ny) : x(nx), y(ny) {}
  explicit IntPoint2(const FixedPoint2& p) { fromFixed(p); }
  explicit IntPoint2(const FloatPoint2& p) { fromFloat(p); }
  explicit IntPoint2(const DoublePoint2& p) { fromDouble(p); }
  bool operator==(const IntPoint2&) const = default;

  // Copies p; returns this point.
  IntPoint2& assign(const IntPoint2& p) {
    x = p.x;
    y = p.y;
    return *this;
  }
  void set(std::int32_t nx, std::int32_t ny) {
    x = nx;
    y = ny;
  }
  // Same as set.
  void setXY(std::int32_t nx, std::int32_t ny) { set(nx, ny); }

  // Conversions from the four kinds (see the converting constructors).
  void fromInt(const IntPoint2& p);
  void fromFixed(const FixedPoint2& p);
  void fromFloat(const FloatPoint2& p);
  void fromDouble(const DoublePoint2& p);
  // this := (a + b) / 2: wrapping sum, halved toward zero.
  void midpoint(const IntPoint2& a, const IntPoint2& b) {
    x = wrap::add(a.x, b.x) / 2;
    y = wrap::add(a.y, b.y) / 2;
  }
  void negate() {
    x = wrap::neg(x);
    y = wrap::neg(y);
  }
  // Component-wise minimum / maximum with p.
  void setMin(const IntPoint2& p) {
    if (p.x < x) x = p.x;
    if (p.y < y) y = p.y;
  }
  void setMax(const IntPoint2& p) {
    if (p.x > x) x = p.x;
    if (p.y > y) y = p.y;
  }
  [[nodiscard]] bool isZero() const { return x == 0 && y == 0; }
  [[nodiscard]] bool equal(const IntPoint2& p) const { return x == p.x && y == p.y; }
  [[nodiscard]] bool notEqual(const IntPoint2& p) const { return !equal(p); }
  void add(const IntPoint2& p) {
    x = wrap::add(x, p.x);
    y = wrap::add(y, p.y);
  }
  void subtract(const IntPoint2& p) {
    x = wrap::sub(x, p.x);
    y = wrap::sub(y, p.y);
  }
  void addScalar(std::int32_t s) {
    x = wrap::add(x, s);
    y = wrap::add(y, s);
  }
  void subtractScalar(std::int32_t s) {
    x = wrap::sub(x, s);
    y = wrap::sub(y, s);
  }
  // Multiplies (wrapping) or divides (toward zero; s != 0) by a plain integer.
  void multiply(std::int32_t s) {
    x = wrap::mul(x, s);
    y = wrap::mul(y, s);
  }
  void divide(std::int32_t s) {
    x = wrap::div(x, s);
    y = wrap::div(y, s);
  }
  // Multiplies by the 16.16 factor f.
  void scaleFixed(std::int32_t f) {
    x = fixed_mul(x, f);
    y = fixed_mul(y, f);
  }
  // Euclidean length of the raw components; the sum of squares must fit 32 bits.
  [[nodiscard]] std::int32_t length() const { return m_hypot_i(x, y); }
  [[nodiscard]] std::int32_t approxLength() const { return m_approx_length2(x, y); }
  [[nodiscard]] std::int32_t maxAbs() const { return m_max_abs2(x, y); }
  // True when d >= every absolute component (a square test).
  [[nodiscard]] bool within(std::int32_t d) const { return d >= maxAbs(); }
  // Every component := component * wanted / current (current != 0).
  void scaleLength(std::int32_t wanted, std::int32_t current) {
    x = m_muldiv(x, wanted, current);
    y = m_muldiv(y, wanted, current);
  }
  // Scales to the wanted length; never called on a zero point.
  void normalize(std::int32_t wanted) { scaleLength(wanted, length()); }
  void approxNormalize(std::int32_t wanted) { scaleLength(wanted, approxLength()); }
  // Moves x, y as 4-byte little-endian values; false at the first failure,
  // leaving the later components untouched.
  bool read(StreamIO& stream);
  bool write(StreamIO& stream) const;
};

// Integer 3-D point; 12 bytes, also read as a raw triple.
struct IntPoint3 : IntPoint2 {
  std::int32_t z;

  IntPoint3() = default;
  constexpr IntPoint3(std::int32_t nx, std::int32_t ny, std::int32_t nz)
      : IntPoint2(nx, ny), z(nz) {}
  constexpr IntPoint3(const IntPoint2& p, std::int32_t nz) : IntPoint2(p), z(nz) {}
  explicit IntPoint3(const FixedPoint3& p) { fromFixed(p); }
  explicit IntPoint3(const FloatPoint3& p) { fromFloat(p); }
  explicit IntPoint3(const DoublePoint3& p) { fromDouble(p); }
  bool operator==(const IntPoint3&) const = default;

  // Copies p; returns this point.
  IntPoint3& assign(const IntPoint3& p) {
    x = p.x;
    y = p.y;
    z = p.z;
    return *this;
  }
  void set(std::int32_t nx, std::int32_t ny, std::int32_t nz) {
    x = nx;
    y = ny;
    z = nz;
  }
  void fromInt(const IntPoint3& p);
  void fromFixed(const FixedPoint3& p);
  void fromFloat(const FloatPoint3& p);
  void fromDouble(const DoublePoint3& p);
  void midpoint(const IntPoint3& a, const IntPoint3& b) {
    x = wrap::add(a.x, b.x) / 2;
    y = wrap::add(a.y, b.y) / 2;
    z = wrap::add(a.z, b.z) / 2;
  }
  void negate() {
    x = wrap::neg(x);
    y = wrap::neg(y);
    z = wrap::neg(z);
  }
  void setMin(const IntPoint3& p) {
    if (p.x < x) x = p.x;
    if (p.y < y) y = p.y;
    if (p.z < z) z = p.z;
  }
  void setMax(const IntPoint3& p) {
    if (p.x > x) x = p.x;
    if (p.y > y) y = p.y;
    if (p.z > z) z = p.z;
  }
  [[nodiscard]] bool isZero() const { return x == 0 && y == 0 && z == 0; }
  [[nodiscard]] bool equal(const IntPoint3& p) const { return x == p.x && y == p.y && z == p.z; }
  [[nodiscard]] bool notEqual(const IntPoint3& p) const { return !equal(p); }
  void add(const IntPoint3& p) {
    x = wrap::add(x, p.x);
    y = wrap::add(y, p.y);
    z = wrap::add(z, p.z);
  }
  void subtract(const IntPoint3& p) {
    x = wrap::sub(x, p.x);
    y = wrap::sub(y, p.y);
    z = wrap::sub(z, p.z);
  }
  void addScalar(std::int32_t s) {
    x = wrap::add(x, s);
    y = wrap::add(y, s);
    z = wrap::add(z, s);
  }
  void subtractScalar(std::int32_t s) {
    x = wrap::sub(x, s);
    y = wrap::sub(y, s);
    z = wrap::sub(z, s);
  }
  void multiply(std::int32_t s) {
    x = wrap::mul(x, s);
    y = wrap::mul(y, s);
    z = wrap::mul(z, s);
  }
  void divide(std::int32_t s) {
    x = wrap::div(x, s);
    y = wrap::div(y, s);
    z = wrap::div(z, s);
  }
  void scaleFixed(std::int32_t f) {
    x = fixed_mul(x, f);
    y = fixed_mul(y, f);
    z = fixed_mul(z, f);
  }
  [[nodiscard]] std::int32_t length() const { return m_hypot3_i(x, y, z); }
  [[nodiscard]] std::int32_t approxLength() const { return m_approx_length3(x, y, z); }
  [[nodiscard]] std::int32_t maxAbs() const { return m_max_abs3(x, y, z); }
  // True when d >= every absolute component (a cube test).
  [[nodiscard]] bool within(std::int32_t d) const { return d >= maxAbs(); }
  void scaleLength(std::int32_t wanted, std::int32_t current) {
    x = m_muldiv(x, wanted, current);
    y = m_muldiv(y, wanted, current);
    z = m_muldiv(z, wanted, current);
  }
  void normalize(std::int32_t wanted) { scaleLength(wanted, length()); }
  void approxNormalize(std::int32_t wanted) { scaleLength(wanted, approxLength()); }
  // x*x' + y*y' + z*z', products and sum wrapping in 32 bits.
  [[nodiscard]] std::int32_t dot(const IntPoint3& p) const {
    return wrap::add(wrap::add(wrap::mul(x, p.x), wrap::mul(y, p.y)), wrap::mul(z, p.z));
  }
  // Every component := component * m / d with a 64-bit product (d != 0).
  void mulDiv(std::int32_t m, std::int32_t d) {
    x = m_muldiv(x, m, d);
    y = m_muldiv(y, m, d);
    z = m_muldiv(z, m, d);
  }

  // Moves x, y, z as 4-byte little-endian values; false at the first failure,
  // leaving the later components untouched.
  bool read(StreamIO& stream);
  bool write(StreamIO& stream) const;
};

// 16.16 fixed-point point (value = raw / 65536).
struct FixedPoint2 {
  std::int32_t x, y;

  FixedPoint2() = default;
  constexpr FixedPoint2(std::int32_t nx, std::int32_t ny) : x(nx), y(ny) {}
  explicit FixedPoint2(const IntPoint2& p) { fromInt(p); }
  explicit FixedPoint2(const FloatPoint2& p) { fromFloat(p); }
  explicit FixedPoint2(const DoublePoint2& p) { fromDouble(p); }
  bool operator==(const FixedPoint2&) const = default;

  // Copies p; returns this point.
  FixedPoint2& assign(const FixedPoint2& p) {
    x = p.x;
    y = p.y;
    return *this;
  }
  void set(std::int32_t nx, std::int32_t ny) {
    x = nx;
    y = ny;
  }

  // Conversions from the four kinds (see the converting constructors).
  void fromInt(const IntPoint2& p);
  void fromFixed(const FixedPoint2& p);
  void fromFloat(const FloatPoint2& p);
  void fromDouble(const DoublePoint2& p);
  // this := (a + b) / 2: wrapping sum, halved toward zero.
  void midpoint(const FixedPoint2& a, const FixedPoint2& b) {
    x = wrap::add(a.x, b.x) / 2;
    y = wrap::add(a.y, b.y) / 2;
  }
  void negate() {
    x = wrap::neg(x);
    y = wrap::neg(y);
  }
  // Component-wise minimum / maximum with p.
  void setMin(const FixedPoint2& p) {
    if (p.x < x) x = p.x;
    if (p.y < y) y = p.y;
  }
  void setMax(const FixedPoint2& p) {
    if (p.x > x) x = p.x;
    if (p.y > y) y = p.y;
  }
  [[nodiscard]] bool isZero() const { return x == 0 && y == 0; }
  [[nodiscard]] bool equal(const FixedPoint2& p) const { return x == p.x && y == p.y; }
  [[nodiscard]] bool notEqual(const FixedPoint2& p) const { return !equal(p); }
  void add(const FixedPoint2& p) {
    x = wrap::add(x, p.x);
    y = wrap::add(y, p.y);
  }
  void subtract(const FixedPoint2& p) {
    x = wrap::sub(x, p.x);
    y = wrap::sub(y, p.y);
  }
  void addScalar(std::int32_t s) {
    x = wrap::add(x, s);
    y = wrap::add(y, s);
  }
  void subtractScalar(std::int32_t s) {
    x = wrap::sub(x, s);
    y = wrap::sub(y, s);
  }
  // Multiplies (wrapping) or divides (toward zero; s != 0) by a plain integer.
  void multiply(std::int32_t s) {
    x = wrap::mul(x, s);
    y = wrap::mul(y, s);
  }
  void divide(std::int32_t s) {
    x = wrap::div(x, s);
    y = wrap::div(y, s);
  }
  // Multiplies by the 16.16 factor f.
  void scaleFixed(std::int32_t f) {
    x = fixed_mul(x, f);
    y = fixed_mul(y, f);
  }
  // Euclidean length of the raw components; the sum of squares must fit 32 bits.
  [[nodiscard]] std::int32_t length() const { return m_hypot_i(x, y); }
  [[nodiscard]] std::int32_t approxLength() const { return m_approx_length2(x, y); }
  [[nodiscard]] std::int32_t maxAbs() const { return m_max_abs2(x, y); }
  // True when d >= every absolute component (a square test).
  [[nodiscard]] bool within(std::int32_t d) const { return d >= maxAbs(); }
  // Every component := component * wanted / current (current != 0).
  void scaleLength(std::int32_t wanted, std::int32_t current) {
    x = m_muldiv(x, wanted, current);
    y = m_muldiv(y, wanted, current);
  }
  // Scales to the wanted length; never called on a zero point.
  void normalize(std::int32_t wanted) { scaleLength(wanted, length()); }
  void approxNormalize(std::int32_t wanted) { scaleLength(wanted, approxLength()); }
  // Moves x, y as 4-byte little-endian values; false at the first failure,
  // leaving the later components untouched.
  bool read(StreamIO& stream);
  bool write(StreamIO& stream) const;
};

// 16.16 fixed-point 3-D point.
struct FixedPoint3 : FixedPoint2 {
  std::int32_t z;

  FixedPoint3() = default;
  constexpr FixedPoint3(std::int32_t nx, std::int32_t ny, std::int32_t nz)
      : FixedPoint2(nx, ny), z(nz) {}
  constexpr FixedPoint3(const FixedPoint2& p, std::int32_t nz) : FixedPoint2(p), z(nz) {}
  explicit FixedPoint3(const IntPoint3& p) { fromInt(p); }
  explicit FixedPoint3(const FloatPoint3& p) { fromFloat(p); }
  explicit FixedPoint3(const DoublePoint3& p) { fromDouble(p); }
  bool operator==(const FixedPoint3&) const = default;

  // Copies p; returns this point.
  FixedPoint3& assign(const FixedPoint3& p) {
    x = p.x;
    y = p.y;
    z = p.z;
    return *this;
  }
  void set(std::int32_t nx, std::int32_t ny, std::int32_t nz) {
    x = nx;
    y = ny;
    z = nz;
  }
  void fromInt(const IntPoint3& p);
  void fromFixed(const FixedPoint3& p);
  void fromFloat(const FloatPoint3& p);
  void fromDouble(const DoublePoint3& p);
  void midpoint(const FixedPoint3& a, const FixedPoint3& b) {
    x = wrap::add(a.x, b.x) / 2;
    y = wrap::add(a.y, b.y) / 2;
    z = wrap::add(a.z, b.z) / 2;
  }
  void negate() {
    x = wrap::neg(x);
    y = wrap::neg(y);
    z = wrap::neg(z);
  }
  void setMin(const FixedPoint3& p) {
    if (p.x < x) x = p.x;
    if (p.y < y) y = p.y;
    if (p.z < z) z = p.z;
  }
  void setMax(const FixedPoint3& p) {
    if (p.x > x) x = p.x;
    if (p.y > y) y = p.y;
    if (p.z > z) z = p.z;
  }
  [[nodiscard]] bool isZero() const { return x == 0 && y == 0 && z == 0; }
  [[nodiscard]] bool equal(const FixedPoint3& p) const { return x == p.x && y == p.y && z == p.z; }
  [[nodiscard]] bool notEqual(const FixedPoint3& p) const { return !equal(p); }
  void add(const FixedPoint3& p) {
    x = wrap::add(x, p.x);
    y = wrap::add(y, p.y);
    z = wrap::add(z, p.z);
  }
  void subtract(const FixedPoint3& p) {
    x = wrap::sub(x, p.x);
    y = wrap::sub(y, p.y);
    z = wrap::sub(z, p.z);
  }
  void addScalar(std::int32_t s) {
    x = wrap::add(x, s);
    y = wrap::add(y, s);
    z = wrap::add(z, s);
  }
  void subtractScalar(std::int32_t s) {
    x = wrap::sub(x, s);
    y = wrap::sub(y, s);
    z = wrap::sub(z, s);
  }
  void multiply(std::int32_t s) {
    x = wrap::mul(x, s);
    y = wrap::mul(y, s);
    z = wrap::mul(z, s);
  }
  void divide(std::int32_t s) {
    x = wrap::div(x, s);
    y = wrap::div(y, s);
    z = wrap::div(z, s);
  }
  void scaleFixed(std::int32_t f) {
    x = fixed_mul(x, f);
    y = fixed_mul(y, f);
    z = fixed_mul(z, f);
  }
  [[nodiscard]] std::int32_t length() const { return m_hypot3_i(x, y, z); }
  [[nodiscard]] std::int32_t approxLength() const { return m_approx_length3(x, y, z); }
  [[nodiscard]] std::int32_t maxAbs() const { return m_max_abs3(x, y, z); }
  // True when d >= every absolute component (a cube test).
  [[nodiscard]] bool within(std::int32_t d) const { return d >= maxAbs(); }
  void scaleLength(std::int32_t wanted, std::int32_t current) {
    x = m_muldiv(x, wanted, current);
    y = m_muldiv(y, wanted, current);
    z = m_muldiv(z, wanted, current);
  }
  void normalize(std::int32_t wanted) { scaleLength(wanted, length()); }
  void approxNormalize(std::int32_t wanted) { scaleLength(wanted, approxLength()); }

  // Moves x, y, z as 4-byte little-endian values; false at the first failure,
  // leaving the later components untouched.
  bool read(StreamIO& stream);
  bool write(StreamIO& stream) const;
};

// Single-precision point.
struct FloatPoint2 {
  float x, y;

  FloatPoint2() = default;
  constexpr FloatPoint2(float nx, float ny) : x(nx), y(ny) {}
  explicit FloatPoint2(const IntPoint2& p) { fromInt(p); }
  explicit FloatPoint2(const FixedPoint2& p) { fromFixed(p); }
  explicit FloatPoint2(const DoublePoint2& p) { fromDouble(p); }

  // Copies p; returns this point.
  FloatPoint2& assign(const FloatPoint2& p) {
    x = p.x;
    y = p.y;
    return *this;
  }
  void set(float nx, float ny) {
    x = nx;
    y = ny;
  }
  void fromInt(const IntPoint2& p);
  void fromFixed(const FixedPoint2& p);
  void fromFloat(const FloatPoint2& p);
  void fromDouble(const DoublePoint2& p);
  // this := (a + b) * 0.5.
  void midpoint(const FloatPoint2& a, const FloatPoint2& b) {
    x = static_cast<float>((static_cast<double>(a.x) + b.x) * 0.5);
    y = static_cast<float>((static_cast<double>(a.y) + b.y) * 0.5);
  }
  void negate() {
    x = -x;
    y = -y;
  }
  void setMin(const FloatPoint2& p) {
    if (p.x < x) x = p.x;
    if (p.y < y) y = p.y;
  }
  void setMax(const FloatPoint2& p) {
    if (p.x > x) x = p.x;
    if (p.y > y) y = p.y;
  }
  // Zero and equality within the 1e-6 tolerance, per component.
  [[nodiscard]] bool isZero() const { return m_is_zero_f(x) && m_is_zero_f(y); }
  [[nodiscard]] bool equal(const FloatPoint2& p) const {
    return m_is_equal_f(x, p.x) && m_is_equal_f(y, p.y);
  }
  [[nodiscard]] bool notEqual(const FloatPoint2& p) const { return !equal(p); }
  void add(const FloatPoint2& p) {
    x += p.x;
    y += p.y;
  }
  void subtract(const FloatPoint2& p) {
    x -= p.x;
    y -= p.y;
  }
  void addScalar(float s) {
    x += s;
    y += s;
  }
  void subtractScalar(float s) {
    x -= s;
    y -= s;
  }
  void multiply(float s) {
    x *= s;
    y *= s;
  }
  void divide(float s) {
    x /= s;
    y /= s;
  }
  // Multiplies by the 16.16 factor f.
  void scaleFixed(std::int32_t f) {
    x = m_mul_fixed_f(x, f);
    y = m_mul_fixed_f(y, f);
  }
  [[nodiscard]] float length() const { return m_hypot_f(x, y); }
  [[nodiscard]] float magnitude() const { return length(); }
  // The floating kinds have no cheap length: this is the exact one.
  [[nodiscard]] float approxLength() const { return length(); }
  // True when the length is at most d.
  [[nodiscard]] bool within(float d) const { return length() <= d; }
  // Every component := component * (wanted / current).
  void scaleLength(float wanted, float current) {
    const double factor = static_cast<double>(wanted) / current;
    x = static_cast<float>(x * factor);
    y = static_cast<float>(y * factor);
  }
  void normalize(float wanted) { scaleLength(wanted, length()); }
  void approxNormalize(float wanted) { scaleLength(wanted, approxLength()); }
  // Moves x, y as raw little-endian 4-byte values; false at the first
  // failure, leaving the later components untouched.
  bool read(StreamIO& stream);
  bool write(StreamIO& stream) const;
};

// Single-precision 3-D point.
struct FloatPoint3 : FloatPoint2 {
  float z;

  FloatPoint3() = default;
  constexpr FloatPoint3(float nx, float ny, float nz) : FloatPoint2(nx, ny), z(nz) {}
  constexpr FloatPoint3(const FloatPoint2& p, float nz) : FloatPoint2(p), z(nz) {}
  explicit FloatPoint3(const IntPoint3& p) { fromInt(p); }
  explicit FloatPoint3(const FixedPoint3& p) { fromFixed(p); }
  explicit FloatPoint3(const DoublePoint3& p) { fromDouble(p); }

  // Copies p; returns this point.
  FloatPoint3& assign(const FloatPoint3& p) {
    x = p.x;
    y = p.y;
    z = p.z;
    return *this;
  }
  void set(float nx, float ny, float nz) {
    x = nx;
    y = ny;
    z = nz;
  }
  void fromInt(const IntPoint3& p);
  void fromFixed(const FixedPoint3& p);
  void fromFloat(const FloatPoint3& p);
  void fromDouble(const DoublePoint3& p);
  void midpoint(const FloatPoint3& a, const FloatPoint3& b) {
    x = static_cast<float>((static_cast<double>(a.x) + b.x) * 0.5);
    y = static_cast<float>((static_cast<double>(a.y) + b.y) * 0.5);
    z = static_cast<float>((static_cast<double>(a.z) + b.z) * 0.5);
  }
  void negate() {
    x = -x;
    y = -y;
    z = -z;
  }
  void setMin(const FloatPoint3& p) {
    if (p.x < x) x = p.x;
    if (p.y < y) y = p.y;
    if (p.z < z) z = p.z;
  }
  void setMax(const FloatPoint3& p) {
    if (p.x > x) x = p.x;
    if (p.y > y) y = p.y;
    if (p.z > z) z = p.z;
  }
  [[nodiscard]] bool isZero() const { return m_is_zero_f(x) && m_is_zero_f(y) && m_is_zero_f(z); }
  [[nodiscard]] bool equal(const FloatPoint3& p) const {
    return m_is_equal_f(x, p.x) && m_is_equal_f(y, p.y) && m_is_equal_f(z, p.z);
  }
  [[nodiscard]] bool notEqual(const FloatPoint3& p) const { return !equal(p); }
  void add(const FloatPoint3& p) {
    x += p.x;
    y += p.y;
    z += p.z;
  }
  void subtract(const FloatPoint3& p) {
    x -= p.x;
    y -= p.y;
    z -= p.z;
  }
  void addScalar(float s) {
    x += s;
    y += s;
    z += s;
  }
  void subtractScalar(float s) {
    x -= s;
    y -= s;
    z -= s;
  }
  void multiply(float s) {
    x *= s;
    y *= s;
    z *= s;
  }
  void divide(float s) {
    x /= s;
    y /= s;
    z /= s;
  }
  void scaleFixed(std::int32_t f) {
    x = m_mul_fixed_f(x, f);
    y = m_mul_fixed_f(y, f);
    z = m_mul_fixed_f(z, f);
  }
  [[nodiscard]] float length() const { return m_hypot3_f(x, y, z); }
  [[nodiscard]] float approxLength() const { return length(); }
  [[nodiscard]] bool within(float d) const { return length() <= d; }
  void scaleLength(float wanted, float current) {
    const double factor = static_cast<double>(wanted) / current;
    x = static_cast<float>(x * factor);
    y = static_cast<float>(y * factor);
    z = static_cast<float>(z * factor);
  }
  void normalize(float wanted) { scaleLength(wanted, length()); }
  void approxNormalize(float wanted) { scaleLength(wanted, approxLength()); }
  bool read(StreamIO& stream);
  bool write(StreamIO& stream) const;
};

// Double-precision point.
struct DoublePoint2 {
  double x, y;

  DoublePoint2() = default;
  constexpr DoublePoint2(double nx, double ny) : x(nx), y(ny) {}
  explicit DoublePoint2(const IntPoint2& p) { fromInt(p); }
  explicit DoublePoint2(const FixedPoint2& p) { fromFixed(p); }
  explicit DoublePoint2(const FloatPoint2& p) { fromFloat(p); }

  // Copies p; returns this point.
  DoublePoint2& assign(const DoublePoint2& p) {
    x = p.x;
    y = p.y;
    return *this;
  }
  void set(double nx, double ny) {
    x = nx;
    y = ny;
  }
  void fromInt(const IntPoint2& p);
  void fromFixed(const FixedPoint2& p);
  void fromFloat(const FloatPoint2& p);
  void fromDouble(const DoublePoint2& p);
  // this := (a + b) * 0.5.
  void midpoint(const DoublePoint2& a, const DoublePoint2& b) {
    x = static_cast<double>((static_cast<double>(a.x) + b.x) * 0.5);
    y = static_cast<double>((static_cast<double>(a.y) + b.y) * 0.5);
  }
  void negate() {
    x = -x;
    y = -y;
  }
  void setMin(const DoublePoint2& p) {
    if (p.x < x) x = p.x;
    if (p.y < y) y = p.y;
  }
  void setMax(const DoublePoint2& p) {
    if (p.x > x) x = p.x;
    if (p.y > y) y = p.y;
  }
  // Zero and equality within the 1e-6 tolerance, per component.
  [[nodiscard]] bool isZero() const { return m_is_zero_d(x) && m_is_zero_d(y); }
  [[nodiscard]] bool equal(const DoublePoint2& p) const {
    return m_is_equal_d(x, p.x) && m_is_equal_d(y, p.y);
  }
  [[nodiscard]] bool notEqual(const DoublePoint2& p) const { return !equal(p); }
  void add(const DoublePoint2& p) {
    x += p.x;
    y += p.y;
  }
  void subtract(const DoublePoint2& p) {
    x -= p.x;
    y -= p.y;
  }
  void addScalar(double s) {
    x += s;
    y += s;
  }
  void subtractScalar(double s) {
    x -= s;
    y -= s;
  }
  void multiply(double s) {
    x *= s;
    y *= s;
  }
  void divide(double s) {
    x /= s;
    y /= s;
  }
  // Multiplies by the 16.16 factor f.
  void scaleFixed(std::int32_t f) {
    x = m_mul_fixed_d(x, f);
    y = m_mul_fixed_d(y, f);
  }
  [[nodiscard]] double length() const { return m_hypot_d(x, y); }
  // The floating kinds have no cheap length: this is the exact one.
  [[nodiscard]] double approxLength() const { return length(); }
  // True when the length is at most d.
  [[nodiscard]] bool within(double d) const { return length() <= d; }
  // Every component := component * (wanted / current).
  void scaleLength(double wanted, double current) {
    const double factor = static_cast<double>(wanted) / current;
    x = static_cast<double>(x * factor);
    y = static_cast<double>(y * factor);
  }
  void normalize(double wanted) { scaleLength(wanted, length()); }
  void approxNormalize(double wanted) { scaleLength(wanted, approxLength()); }
  // Moves x, y as raw little-endian 8-byte values; false at the first
  // failure, leaving the later components untouched.
  bool read(StreamIO& stream);
  bool write(StreamIO& stream) const;
};

// Double-precision 3-D point.
struct DoublePoint3 : DoublePoint2 {
  double z;

  DoublePoint3() = default;
  constexpr DoublePoint3(double nx, double ny, double nz) : DoublePoint2(nx, ny), z(nz) {}
  constexpr DoublePoint3(const DoublePoint2& p, double nz) : DoublePoint2(p), z(nz) {}
  explicit DoublePoint3(const IntPoint3& p) { fromInt(p); }
  explicit DoublePoint3(const FixedPoint3& p) { fromFixed(p); }
  explicit DoublePoint3(const FloatPoint3& p) { fromFloat(p); }

  // Copies p; returns this point.
  DoublePoint3& assign(const DoublePoint3& p) {
    x = p.x;
    y = p.y;
    z = p.z;
    return *this;
  }
  void set(double nx, double ny, double nz) {
    x = nx;
    y = ny;
    z = nz;
  }
  void fromInt(const IntPoint3& p);
  void fromFixed(const FixedPoint3& p);
  void fromFloat(const FloatPoint3& p);
  void fromDouble(const DoublePoint3& p);
  void midpoint(const DoublePoint3& a, const DoublePoint3& b) {
    x = static_cast<double>((static_cast<double>(a.x) + b.x) * 0.5);
    y = static_cast<double>((static_cast<double>(a.y) + b.y) * 0.5);
    z = static_cast<double>((static_cast<double>(a.z) + b.z) * 0.5);
  }
  void negate() {
    x = -x;
    y = -y;
    z = -z;
  }
  void setMin(const DoublePoint3& p) {
    if (p.x < x) x = p.x;
    if (p.y < y) y = p.y;
    if (p.z < z) z = p.z;
  }
  void setMax(const DoublePoint3& p) {
    if (p.x > x) x = p.x;
    if (p.y > y) y = p.y;
    if (p.z > z) z = p.z;
  }
  [[nodiscard]] bool isZero() const { return m_is_zero_d(x) && m_is_zero_d(y) && m_is_zero_d(z); }
  [[nodiscard]] bool equal(const DoublePoint3& p) const {
    return m_is_equal_d(x, p.x) && m_is_equal_d(y, p.y) && m_is_equal_d(z, p.z);
  }
  [[nodiscard]] bool notEqual(const DoublePoint3& p) const { return !equal(p); }
  void add(const DoublePoint3& p) {
    x += p.x;
    y += p.y;
    z += p.z;
  }
  void subtract(const DoublePoint3& p) {
    x -= p.x;
    y -= p.y;
    z -= p.z;
  }
  void addScalar(double s) {
    x += s;
    y += s;
    z += s;
  }
  void subtractScalar(double s) {
    x -= s;
    y -= s;
    z -= s;
  }
  void multiply(double s) {
    x *= s;
    y *= s;
    z *= s;
  }
  void divide(double s) {
    x /= s;
    y /= s;
    z /= s;
  }
  void scaleFixed(std::int32_t f) {
    x = m_mul_fixed_d(x, f);
    y = m_mul_fixed_d(y, f);
    z = m_mul_fixed_d(z, f);
  }
  [[nodiscard]] double length() const { return m_hypot3_d(x, y, z); }
  [[nodiscard]] double approxLength() const { return length(); }
  [[nodiscard]] bool within(double d) const { return length() <= d; }
  void scaleLength(double wanted, double current) {
    const double factor = static_cast<double>(wanted) / current;
    x = static_cast<double>(x * factor);
    y = static_cast<double>(y * factor);
    z = static_cast<double>(z * factor);
  }
  void normalize(double wanted) { scaleLength(wanted, length()); }
  void approxNormalize(double wanted) { scaleLength(wanted, approxLength()); }
  bool read(StreamIO& stream);
  bool write(StreamIO& stream) const;
};

// ---- conversions between the kinds ---------------------------------------------
// To int: fixed shifts (toward minus infinity), floats truncate toward zero.
// To fixed: int << 16; floats * 65536.0, truncated. To float/double: exact or
// rounded to the target width.
inline void IntPoint2::fromInt(const IntPoint2& p) {
  x = p.x;
  y = p.y;
}
inline void IntPoint2::fromFixed(const FixedPoint2& p) {
  x = wrap::sar(p.x, 16);
  y = wrap::sar(p.y, 16);
}
inline void IntPoint2::fromFloat(const FloatPoint2& p) {
  x = wrap::truncate_to_int(p.x);
  y = wrap::truncate_to_int(p.y);
}
inline void IntPoint2::fromDouble(const DoublePoint2& p) {
  x = wrap::truncate_to_int(p.x);
  y = wrap::truncate_to_int(p.y);
}
inline void FixedPoint2::fromInt(const IntPoint2& p) {
  x = wrap::shl(p.x, 16);
  y = wrap::shl(p.y, 16);
}
inline void FixedPoint2::fromFixed(const FixedPoint2& p) {
  x = p.x;
  y = p.y;
}
inline void FixedPoint2::fromFloat(const FloatPoint2& p) {
  x = wrap::truncate_to_int(static_cast<double>(p.x) * 65536.0);
  y = wrap::truncate_to_int(static_cast<double>(p.y) * 65536.0);
}
inline void FixedPoint2::fromDouble(const DoublePoint2& p) {
  x = wrap::truncate_to_int(p.x * 65536.0);
  y = wrap::truncate_to_int(p.y * 65536.0);
}
inline void FloatPoint2::fromInt(const IntPoint2& p) {
  x = static_cast<float>(p.x);
  y = static_cast<float>(p.y);
}
inline void FloatPoint2::fromFixed(const FixedPoint2& p) {
  x = static_cast<float>(p.x * (1.0 / 65536.0));
  y = static_cast<float>(p.y * (1.0 / 65536.0));
}
inline void FloatPoint2::fromFloat(const FloatPoint2& p) {
  x = p.x;
  y = p.y;
}
inline void FloatPoint2::fromDouble(const DoublePoint2& p) {
  x = static_cast<float>(p.x);
  y = static_cast<float>(p.y);
}
inline void DoublePoint2::fromInt(const IntPoint2& p) {
  x = static_cast<double>(p.x);
  y = static_cast<double>(p.y);
}
inline void DoublePoint2::fromFixed(const FixedPoint2& p) {
  x = p.x * (1.0 / 65536.0);
  y = p.y * (1.0 / 65536.0);
}
inline void DoublePoint2::fromFloat(const FloatPoint2& p) {
  x = static_cast<double>(p.x);
  y = static_cast<double>(p.y);
}
inline void DoublePoint2::fromDouble(const DoublePoint2& p) {
  x = p.x;
  y = p.y;
}
inline void IntPoint3::fromInt(const IntPoint3& p) {
  x = p.x;
  y = p.y;
  z = p.z;
}
inline void IntPoint3::fromFixed(const FixedPoint3& p) {
  x = wrap::sar(p.x, 16);
  y = wrap::sar(p.y, 16);
  z = wrap::sar(p.z, 16);
}
inline void IntPoint3::fromFloat(const FloatPoint3& p) {
  x = wrap::truncate_to_int(p.x);
  y = wrap::truncate_to_int(p.y);
  z = wrap::truncate_to_int(p.z);
}
inline void IntPoint3::fromDouble(const DoublePoint3& p) {
  x = wrap::truncate_to_int(p.x);
  y = wrap::truncate_to_int(p.y);
  z = wrap::truncate_to_int(p.z);
}
inline void FixedPoint3::fromInt(const IntPoint3& p) {
  x = wrap::shl(p.x, 16);
  y = wrap::shl(p.y, 16);
  z = wrap::shl(p.z, 16);
}
inline void FixedPoint3::fromFixed(const FixedPoint3& p) {
  x = p.x;
  y = p.y;
  z = p.z;
}
inline void FixedPoint3::fromFloat(const FloatPoint3& p) {
  x = wrap::truncate_to_int(static_cast<double>(p.x) * 65536.0);
  y = wrap::truncate_to_int(static_cast<double>(p.y) * 65536.0);
  z = wrap::truncate_to_int(static_cast<double>(p.z) * 65536.0);
}
inline void FixedPoint3::fromDouble(const DoublePoint3& p) {
  x = wrap::truncate_to_int(p.x * 65536.0);
  y = wrap::truncate_to_int(p.y * 65536.0);
  z = wrap::truncate_to_int(p.z * 65536.0);
}
inline void FloatPoint3::fromInt(const IntPoint3& p) {
  x = static_cast<float>(p.x);
  y = static_cast<float>(p.y);
  z = static_cast<float>(p.z);
}
inline void FloatPoint3::fromFixed(const FixedPoint3& p) {
  x = static_cast<float>(p.x * (1.0 / 65536.0));
  y = static_cast<float>(p.y * (1.0 / 65536.0));
  z = static_cast<float>(p.z * (1.0 / 65536.0));
}
inline void FloatPoint3::fromFloat(const FloatPoint3& p) {
  x = p.x;
  y = p.y;
  z = p.z;
}
inline void FloatPoint3::fromDouble(const DoublePoint3& p) {
  x = static_cast<float>(p.x);
  y = static_cast<float>(p.y);
  z = static_cast<float>(p.z);
}
inline void DoublePoint3::fromInt(const IntPoint3& p) {
  x = static_cast<double>(p.x);
  y = static_cast<double>(p.y);
  z = static_cast<double>(p.z);
}
inline void DoublePoint3::fromFixed(const FixedPoint3& p) {
  x = p.x * (1.0 / 65536.0);
  y = p.y * (1.0 / 65536.0);
  z = p.z * (1.0 / 65536.0);
}
inline void DoublePoint3::fromFloat(const FloatPoint3& p) {
  x = static_cast<double>(p.x);
  y = static_cast<double>(p.y);
  z = static_cast<double>(p.z);
}
inline void DoublePoint3::fromDouble(const DoublePoint3& p) {
  x = p.x;
  y = p.y;
  z = p.z;
}

static_assert(sizeof(IntPoint2) == 8 && sizeof(IntPoint3) == 12);
static_assert(sizeof(FixedPoint2) == 8 && sizeof(FixedPoint3) == 12);
static_assert(sizeof(FloatPoint2) == 8 && sizeof(FloatPoint3) == 12);
static_assert(sizeof(DoublePoint2) == 16 && sizeof(DoublePoint3) == 24);
static_assert(std::is_trivially_default_constructible_v<IntPoint3> &&
              std::is_trivially_copyable_v<IntPoint3> &&
              std::is_trivially_default_constructible_v<DoublePoint3> &&
              std::is_trivially_copyable_v<DoublePoint3>);

// Approximate distance between two world positions: m_approx_length3 of a - b.
[[nodiscard]] inline std::int32_t approx_dist(const IntPoint3& a, const IntPoint3& b) {
  return m_approx_length3(wrap::sub(a.x, b.x), wrap::sub(a.y, b.y), wrap::sub(a.z, b.z));
}

// ---- rectangles, boxes, segments and angles --------------------------------------

// Component arithmetic that wraps for the integer kinds and is plain for the
// floating ones, so the compound types read the same in every kind.
namespace m_detail {
[[nodiscard]] constexpr std::int32_t sub(std::int32_t a, std::int32_t b) { return wrap::sub(a, b); }
[[nodiscard]] constexpr std::int32_t mul(std::int32_t a, std::int32_t b) { return wrap::mul(a, b); }
[[nodiscard]] constexpr std::int32_t div(std::int32_t a, std::int32_t b) { return wrap::div(a, b); }
[[nodiscard]] constexpr float sub(float a, float b) { return a - b; }
[[nodiscard]] constexpr float mul(float a, float b) { return a * b; }
[[nodiscard]] constexpr float div(float a, float b) { return a / b; }
[[nodiscard]] constexpr double sub(double a, double b) { return a - b; }
[[nodiscard]] constexpr double mul(double a, double b) { return a * b; }
[[nodiscard]] constexpr double div(double a, double b) { return a / b; }
}  // namespace m_detail

// Rectangle from corner 0 (upper-left) to corner 1 (lower-right), kept in the
// caller's order: width and height may be negative.
struct IntRect {
  IntPoint2 upperL, lowerR;

  IntRect() = default;
  constexpr IntRect(const IntPoint2& corner0, const IntPoint2& corner1)
      : upperL(corner0), lowerR(corner1) {}
  // Corner 0 = (left, top), corner 1 = (right, bottom).
  constexpr IntRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
      : upperL(left, top), lowerR(right, bottom) {}

  IntRect& assign(const IntRect& r) {
    *this = r;
    return *this;
  }
  void set(const IntPoint2& corner0, const IntPoint2& corner1) {
    upperL = corner0;
    lowerR = corner1;
  }
  void set(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    upperL.set(left, top);
    lowerR.set(right, bottom);
  }
  // Arithmetic on both corners.
  void add(const IntPoint2& p) {
    upperL.add(p);
    lowerR.add(p);
  }
  void subtract(const IntPoint2& p) {
    upperL.subtract(p);
    lowerR.subtract(p);
  }
  void addScalar(std::int32_t s) {
    upperL.addScalar(s);
    lowerR.addScalar(s);
  }
  void subtractScalar(std::int32_t s) {
    upperL.subtractScalar(s);
    lowerR.subtractScalar(s);
  }
  // x by p.x, y by p.y.
  void multiply(const IntPoint2& p) {
    upperL.x = m_detail::mul(upperL.x, p.x);
    upperL.y = m_detail::mul(upperL.y, p.y);
    lowerR.x = m_detail::mul(lowerR.x, p.x);
    lowerR.y = m_detail::mul(lowerR.y, p.y);
  }
  void multiply(std::int32_t s) {
    upperL.multiply(s);
    lowerR.multiply(s);
  }
  // x by p.x, y by p.y, truncating toward zero.
  void divide(const IntPoint2& p) {
    upperL.x = m_detail::div(upperL.x, p.x);
    upperL.y = m_detail::div(upperL.y, p.y);
    lowerR.x = m_detail::div(lowerR.x, p.x);
    lowerR.y = m_detail::div(lowerR.y, p.y);
  }
  void divide(std::int32_t s) {
    upperL.divide(s);
    lowerR.divide(s);
  }
  // Corner 1 minus corner 0, no +1.
  [[nodiscard]] std::int32_t width() const { return m_detail::sub(lowerR.x, upperL.x); }
  [[nodiscard]] std::int32_t height() const { return m_detail::sub(lowerR.y, upperL.y); }
};

// Rectangle from corner 0 (upper-left) to corner 1 (lower-right), kept in the
// caller's order: width and height may be negative.
struct FloatRect {
  FloatPoint2 upperL, lowerR;

  FloatRect() = default;
  constexpr FloatRect(const FloatPoint2& corner0, const FloatPoint2& corner1)
      : upperL(corner0), lowerR(corner1) {}
  // Corner 0 = (left, top), corner 1 = (right, bottom).
  constexpr FloatRect(float left, float top, float right, float bottom)
      : upperL(left, top), lowerR(right, bottom) {}

  FloatRect& assign(const FloatRect& r) {
    *this = r;
    return *this;
  }
  void set(const FloatPoint2& corner0, const FloatPoint2& corner1) {
    upperL = corner0;
    lowerR = corner1;
  }
  void set(float left, float top, float right, float bottom) {
    upperL.set(left, top);
    lowerR.set(right, bottom);
  }
  // Arithmetic on both corners.
  void add(const FloatPoint2& p) {
    upperL.add(p);
    lowerR.add(p);
  }
  void subtract(const FloatPoint2& p) {
    upperL.subtract(p);
    lowerR.subtract(p);
  }
  void addScalar(float s) {
    upperL.addScalar(s);
    lowerR.addScalar(s);
  }
  void subtractScalar(float s) {
    upperL.subtractScalar(s);
    lowerR.subtractScalar(s);
  }
  // x by p.x, y by p.y.
  void multiply(const FloatPoint2& p) {
    upperL.x = m_detail::mul(upperL.x, p.x);
    upperL.y = m_detail::mul(upperL.y, p.y);
    lowerR.x = m_detail::mul(lowerR.x, p.x);
    lowerR.y = m_detail::mul(lowerR.y, p.y);
  }
  void multiply(float s) {
    upperL.multiply(s);
    lowerR.multiply(s);
  }
  // x by p.x, y by p.y.
  void divide(const FloatPoint2& p) {
    upperL.x = m_detail::div(upperL.x, p.x);
    upperL.y = m_detail::div(upperL.y, p.y);
    lowerR.x = m_detail::div(lowerR.x, p.x);
    lowerR.y = m_detail::div(lowerR.y, p.y);
  }
  void divide(float s) {
    upperL.divide(s);
    lowerR.divide(s);
  }
  // Corner 1 minus corner 0, no +1.
  [[nodiscard]] float width() const { return m_detail::sub(lowerR.x, upperL.x); }
  [[nodiscard]] float height() const { return m_detail::sub(lowerR.y, upperL.y); }
};

// Rectangle from corner 0 (upper-left) to corner 1 (lower-right), kept in the
// caller's order: width and height may be negative.
struct DoubleRect {
  DoublePoint2 upperL, lowerR;

  DoubleRect() = default;
  constexpr DoubleRect(const DoublePoint2& corner0, const DoublePoint2& corner1)
      : upperL(corner0), lowerR(corner1) {}
  // Corner 0 = (left, top), corner 1 = (right, bottom).
  constexpr DoubleRect(double left, double top, double right, double bottom)
      : upperL(left, top), lowerR(right, bottom) {}

  DoubleRect& assign(const DoubleRect& r) {
    *this = r;
    return *this;
  }
  void set(const DoublePoint2& corner0, const DoublePoint2& corner1) {
    upperL = corner0;
    lowerR = corner1;
  }
  void set(double left, double top, double right, double bottom) {
    upperL.set(left, top);
    lowerR.set(right, bottom);
  }
  // Arithmetic on both corners.
  void add(const DoublePoint2& p) {
    upperL.add(p);
    lowerR.add(p);
  }
  void subtract(const DoublePoint2& p) {
    upperL.subtract(p);
    lowerR.subtract(p);
  }
  void addScalar(double s) {
    upperL.addScalar(s);
    lowerR.addScalar(s);
  }
  void subtractScalar(double s) {
    upperL.subtractScalar(s);
    lowerR.subtractScalar(s);
  }
  // x by p.x, y by p.y.
  void multiply(const DoublePoint2& p) {
    upperL.x = m_detail::mul(upperL.x, p.x);
    upperL.y = m_detail::mul(upperL.y, p.y);
    lowerR.x = m_detail::mul(lowerR.x, p.x);
    lowerR.y = m_detail::mul(lowerR.y, p.y);
  }
  void multiply(double s) {
    upperL.multiply(s);
    lowerR.multiply(s);
  }
  // x by p.x, y by p.y.
  void divide(const DoublePoint2& p) {
    upperL.x = m_detail::div(upperL.x, p.x);
    upperL.y = m_detail::div(upperL.y, p.y);
    lowerR.x = m_detail::div(lowerR.x, p.x);
    lowerR.y = m_detail::div(lowerR.y, p.y);
  }
  void divide(double s) {
    upperL.divide(s);
    lowerR.divide(s);
  }
  // Corner 1 minus corner 0, no +1.
  [[nodiscard]] double width() const { return m_detail::sub(lowerR.x, upperL.x); }
  [[nodiscard]] double height() const { return m_detail::sub(lowerR.y, upperL.y); }
};

// Axis-aligned box; min <= max per axis whenever built from two corners.
struct IntBox3 {
  IntPoint3 min, max;

  IntBox3() = default;
  // Spans both corners whatever their order.
  IntBox3(const IntPoint3& a, const IntPoint3& b) : min(a), max(b) {
    min.setMin(b);
    max.setMax(a);
  }
  [[nodiscard]] std::int32_t width() const { return m_detail::sub(max.x, min.x); }
  [[nodiscard]] std::int32_t height() const { return m_detail::sub(max.y, min.y); }
  [[nodiscard]] std::int32_t depth() const { return m_detail::sub(max.z, min.z); }
};

// Axis-aligned box; min <= max per axis whenever built from two corners.
struct FixedBox2 {
  FixedPoint2 min, max;

  FixedBox2() = default;
  // Spans both corners whatever their order.
  FixedBox2(const FixedPoint2& a, const FixedPoint2& b) : min(a), max(b) {
    min.setMin(b);
    max.setMax(a);
  }
  [[nodiscard]] std::int32_t width() const { return m_detail::sub(max.x, min.x); }
  [[nodiscard]] std::int32_t height() const { return m_detail::sub(max.y, min.y); }
};

// Axis-aligned box; min <= max per axis whenever built from two corners.
struct FixedBox3 {
  FixedPoint3 min, max;

  FixedBox3() = default;
  // Spans both corners whatever their order.
  FixedBox3(const FixedPoint3& a, const FixedPoint3& b) : min(a), max(b) {
    min.setMin(b);
    max.setMax(a);
  }
  [[nodiscard]] std::int32_t width() const { return m_detail::sub(max.x, min.x); }
  [[nodiscard]] std::int32_t height() const { return m_detail::sub(max.y, min.y); }
  [[nodiscard]] std::int32_t depth() const { return m_detail::sub(max.z, min.z); }
};

// Axis-aligned box; min <= max per axis whenever built from two corners.
struct FloatBox2 {
  FloatPoint2 min, max;

  FloatBox2() = default;
  // Spans both corners whatever their order.
  FloatBox2(const FloatPoint2& a, const FloatPoint2& b) : min(a), max(b) {
    min.setMin(b);
    max.setMax(a);
  }
  [[nodiscard]] float width() const { return m_detail::sub(max.x, min.x); }
  [[nodiscard]] float height() const { return m_detail::sub(max.y, min.y); }
};

// Axis-aligned box; min <= max per axis whenever built from two corners.
struct FloatBox3 {
  FloatPoint3 min, max;

  FloatBox3() = default;
  // Spans both corners whatever their order.
  FloatBox3(const FloatPoint3& a, const FloatPoint3& b) : min(a), max(b) {
    min.setMin(b);
    max.setMax(a);
  }
  [[nodiscard]] float width() const { return m_detail::sub(max.x, min.x); }
  [[nodiscard]] float height() const { return m_detail::sub(max.y, min.y); }
  [[nodiscard]] float depth() const { return m_detail::sub(max.z, min.z); }
};

// Axis-aligned box; min <= max per axis whenever built from two corners.
struct DoubleBox2 {
  DoublePoint2 min, max;

  DoubleBox2() = default;
  // Spans both corners whatever their order.
  DoubleBox2(const DoublePoint2& a, const DoublePoint2& b) : min(a), max(b) {
    min.setMin(b);
    max.setMax(a);
  }
  [[nodiscard]] double width() const { return m_detail::sub(max.x, min.x); }
  [[nodiscard]] double height() const { return m_detail::sub(max.y, min.y); }
};

// Axis-aligned box; min <= max per axis whenever built from two corners.
struct DoubleBox3 {
  DoublePoint3 min, max;

  DoubleBox3() = default;
  // Spans both corners whatever their order.
  DoubleBox3(const DoublePoint3& a, const DoublePoint3& b) : min(a), max(b) {
    min.setMin(b);
    max.setMax(a);
  }
  [[nodiscard]] double width() const { return m_detail::sub(max.x, min.x); }
  [[nodiscard]] double height() const { return m_detail::sub(max.y, min.y); }
  [[nodiscard]] double depth() const { return m_detail::sub(max.z, min.z); }
};

// Segment from start to end.
struct IntSegment2 {
  IntPoint2 start, end;

  IntSegment2() = default;
  constexpr IntSegment2(const IntPoint2& from, const IntPoint2& to) : start(from), end(to) {}

  // out := end - start.
  void direction(IntPoint2& out) const {
    out = end;
    out.subtract(start);
  }
  [[nodiscard]] std::int32_t dx() const { return m_detail::sub(end.x, start.x); }
  [[nodiscard]] std::int32_t dy() const { return m_detail::sub(end.y, start.y); }
  // Length (m_hypot_i of the raw differences).
  [[nodiscard]] std::int32_t length() const {
    return m_hypot_i(m_detail::sub(start.x, end.x), m_detail::sub(start.y, end.y));
  }
  [[nodiscard]] std::int32_t approxLength() const {
    return m_approx_length2(wrap::sub(start.x, end.x), wrap::sub(start.y, end.y));
  }
  // Swaps start and end.
  void reverse() {
    const IntPoint2 t = start;
    start = end;
    end = t;
  }
};

// Segment from start to end.
struct IntSegment3 {
  IntPoint3 start, end;

  IntSegment3() = default;
  constexpr IntSegment3(const IntPoint3& from, const IntPoint3& to) : start(from), end(to) {}

  // out := end - start.
  void direction(IntPoint3& out) const {
    out = end;
    out.subtract(start);
  }
  [[nodiscard]] std::int32_t dx() const { return m_detail::sub(end.x, start.x); }
  [[nodiscard]] std::int32_t dy() const { return m_detail::sub(end.y, start.y); }
  [[nodiscard]] std::int32_t dz() const { return m_detail::sub(end.z, start.z); }
  // Length in the x/y plane only (m_hypot_i of the raw differences).
  [[nodiscard]] std::int32_t length() const {
    return m_hypot_i(m_detail::sub(start.x, end.x), m_detail::sub(start.y, end.y));
  }
  [[nodiscard]] std::int32_t approxLength() const {
    return m_approx_length2(wrap::sub(start.x, end.x), wrap::sub(start.y, end.y));
  }
  // Swaps start and end.
  void reverse() {
    const IntPoint3 t = start;
    start = end;
    end = t;
  }
};

// Segment from start to end.
struct FixedSegment2 {
  FixedPoint2 start, end;

  FixedSegment2() = default;
  constexpr FixedSegment2(const FixedPoint2& from, const FixedPoint2& to) : start(from), end(to) {}

  // out := end - start.
  void direction(FixedPoint2& out) const {
    out = end;
    out.subtract(start);
  }
  [[nodiscard]] std::int32_t dx() const { return m_detail::sub(end.x, start.x); }
  [[nodiscard]] std::int32_t dy() const { return m_detail::sub(end.y, start.y); }
  // Length (m_hypot_i of the raw differences).
  [[nodiscard]] std::int32_t length() const {
    return m_hypot_i(m_detail::sub(start.x, end.x), m_detail::sub(start.y, end.y));
  }
  [[nodiscard]] std::int32_t approxLength() const {
    return m_approx_length2(wrap::sub(start.x, end.x), wrap::sub(start.y, end.y));
  }
  // Swaps start and end.
  void reverse() {
    const FixedPoint2 t = start;
    start = end;
    end = t;
  }
};

// Segment from start to end.
struct FixedSegment3 {
  FixedPoint3 start, end;

  FixedSegment3() = default;
  constexpr FixedSegment3(const FixedPoint3& from, const FixedPoint3& to) : start(from), end(to) {}

  // out := end - start.
  void direction(FixedPoint3& out) const {
    out = end;
    out.subtract(start);
  }
  [[nodiscard]] std::int32_t dx() const { return m_detail::sub(end.x, start.x); }
  [[nodiscard]] std::int32_t dy() const { return m_detail::sub(end.y, start.y); }
  [[nodiscard]] std::int32_t dz() const { return m_detail::sub(end.z, start.z); }
  // Length in the x/y plane only (m_hypot_i of the raw differences).
  [[nodiscard]] std::int32_t length() const {
    return m_hypot_i(m_detail::sub(start.x, end.x), m_detail::sub(start.y, end.y));
  }
  [[nodiscard]] std::int32_t approxLength() const {
    return m_approx_length2(wrap::sub(start.x, end.x), wrap::sub(start.y, end.y));
  }
  // Swaps start and end.
  void reverse() {
    const FixedPoint3 t = start;
    start = end;
    end = t;
  }
};

// Segment from start to end.
struct FloatSegment2 {
  FloatPoint2 start, end;

  FloatSegment2() = default;
  constexpr FloatSegment2(const FloatPoint2& from, const FloatPoint2& to) : start(from), end(to) {}

  // out := end - start.
  void direction(FloatPoint2& out) const {
    out = end;
    out.subtract(start);
  }
  [[nodiscard]] float dx() const { return m_detail::sub(end.x, start.x); }
  [[nodiscard]] float dy() const { return m_detail::sub(end.y, start.y); }
  // Length.
  [[nodiscard]] float length() const {
    return m_hypot_f(m_detail::sub(start.x, end.x), m_detail::sub(start.y, end.y));
  }
  // Swaps start and end.
  void reverse() {
    const FloatPoint2 t = start;
    start = end;
    end = t;
  }
};

// Segment from start to end.
struct FloatSegment3 {
  FloatPoint3 start, end;

  FloatSegment3() = default;
  constexpr FloatSegment3(const FloatPoint3& from, const FloatPoint3& to) : start(from), end(to) {}

  // out := end - start.
  void direction(FloatPoint3& out) const {
    out = end;
    out.subtract(start);
  }
  [[nodiscard]] float dx() const { return m_detail::sub(end.x, start.x); }
  [[nodiscard]] float dy() const { return m_detail::sub(end.y, start.y); }
  [[nodiscard]] float dz() const { return m_detail::sub(end.z, start.z); }
  // Length in the x/y plane only.
  [[nodiscard]] float length() const {
    return m_hypot_f(m_detail::sub(start.x, end.x), m_detail::sub(start.y, end.y));
  }
  // Swaps start and end.
  void reverse() {
    const FloatPoint3 t = start;
    start = end;
    end = t;
  }
};

// Segment from start to end.
struct DoubleSegment2 {
  DoublePoint2 start, end;

  DoubleSegment2() = default;
  constexpr DoubleSegment2(const DoublePoint2& from, const DoublePoint2& to)
      : start(from), end(to) {}

  // out := end - start.
  void direction(DoublePoint2& out) const {
    out = end;
    out.subtract(start);
  }
  [[nodiscard]] double dx() const { return m_detail::sub(end.x, start.x); }
  [[nodiscard]] double dy() const { return m_detail::sub(end.y, start.y); }
  // Length.
  [[nodiscard]] double length() const {
    return m_hypot_d(m_detail::sub(start.x, end.x), m_detail::sub(start.y, end.y));
  }
  // Swaps start and end.
  void reverse() {
    const DoublePoint2 t = start;
    start = end;
    end = t;
  }
};

// Segment from start to end.
struct DoubleSegment3 {
  DoublePoint3 start, end;

  DoubleSegment3() = default;
  constexpr DoubleSegment3(const DoublePoint3& from, const DoublePoint3& to)
      : start(from), end(to) {}

  // out := end - start.
  void direction(DoublePoint3& out) const {
    out = end;
    out.subtract(start);
  }
  [[nodiscard]] double dx() const { return m_detail::sub(end.x, start.x); }
  [[nodiscard]] double dy() const { return m_detail::sub(end.y, start.y); }
  [[nodiscard]] double dz() const { return m_detail::sub(end.z, start.z); }
  // Length in the x/y plane only.
  [[nodiscard]] double length() const {
    return m_hypot_d(m_detail::sub(start.x, end.x), m_detail::sub(start.y, end.y));
  }
  // Swaps start and end.
  void reverse() {
    const DoublePoint3 t = start;
    start = end;
    end = t;
  }
};

// Three 16-bit angles (0x10000 a full turn) in 32-bit words: first (pitch),
// second (roll), third (heading).
struct IntEulerAngles {
  std::int32_t pitch, roll, heading;

  IntEulerAngles() = default;
  constexpr IntEulerAngles(std::int32_t first, std::int32_t second, std::int32_t third)
      : pitch(first), roll(second), heading(third) {}
  bool operator==(const IntEulerAngles&) const = default;

  void set(std::int32_t first, std::int32_t second, std::int32_t third) {
    pitch = first;
    roll = second;
    heading = third;
  }
  // Keeps the low 16 bits of each word, so every angle lies in 0..0xFFFF.
  void wrap() {
    pitch &= 0xFFFF;
    roll &= 0xFFFF;
    heading &= 0xFFFF;
  }
};
static_assert(sizeof(IntEulerAngles) == 12);

// Three angles in radians, in the IntEulerAngles order.
struct FloatEulerAngles {
  float pitch, roll, heading;

  FloatEulerAngles() = default;
  constexpr FloatEulerAngles(float first, float second, float third)
      : pitch(first), roll(second), heading(third) {}

  void set(float first, float second, float third) {
    pitch = first;
    roll = second;
    heading = third;
  }
  void add(const FloatEulerAngles& a) {
    pitch += a.pitch;
    roll += a.roll;
    heading += a.heading;
  }
  void subtract(const FloatEulerAngles& a) {
    pitch -= a.pitch;
    roll -= a.roll;
    heading -= a.heading;
  }
  // Each angle within 1e-6.
  [[nodiscard]] bool equal(const FloatEulerAngles& a) const {
    return m_is_equal_f(pitch, a.pitch) && m_is_equal_f(roll, a.roll) &&
           m_is_equal_f(heading, a.heading);
  }
  [[nodiscard]] bool notEqual(const FloatEulerAngles& a) const { return !equal(a); }
  // Each angle := its remainder modulo 6.2831855, sign kept.
  void wrap() {
    pitch = wrap_radians_f(pitch);
    roll = wrap_radians_f(roll);
    heading = wrap_radians_f(heading);
  }
};

// Three angles in radians, in the IntEulerAngles order.
struct DoubleEulerAngles {
  double pitch, roll, heading;

  DoubleEulerAngles() = default;
  constexpr DoubleEulerAngles(double first, double second, double third)
      : pitch(first), roll(second), heading(third) {}

  void set(double first, double second, double third) {
    pitch = first;
    roll = second;
    heading = third;
  }
  void add(const DoubleEulerAngles& a) {
    pitch += a.pitch;
    roll += a.roll;
    heading += a.heading;
  }
  void subtract(const DoubleEulerAngles& a) {
    pitch -= a.pitch;
    roll -= a.roll;
    heading -= a.heading;
  }
  // Each angle within 1e-6.
  [[nodiscard]] bool equal(const DoubleEulerAngles& a) const {
    return m_is_equal_d(pitch, a.pitch) && m_is_equal_d(roll, a.roll) &&
           m_is_equal_d(heading, a.heading);
  }
  [[nodiscard]] bool notEqual(const DoubleEulerAngles& a) const { return !equal(a); }
  // Each angle := its remainder modulo 6.2831855, sign kept.
  void wrap() {
    pitch = wrap_radians_d(pitch);
    roll = wrap_radians_d(roll);
    heading = wrap_radians_d(heading);
  }
};
