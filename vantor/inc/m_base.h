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

// Per-component helpers for the shared point operations below; the 3-D kinds
// are the ones with a z.
namespace m_detail {
template <class P>
constexpr bool has_z = requires(const P& p) { p.z; };
template <class P, class F>
void each(P& s, F f) {
  f(s.x);
  f(s.y);
  if constexpr (has_z<P>) f(s.z);
}
template <class P, class F>
void each(P& s, const P& p, F f) {
  f(s.x, p.x);
  f(s.y, p.y);
  if constexpr (has_z<P>) f(s.z, p.z);
}
}  // namespace m_detail

// Operations shared by the integer and fixed-point kinds: every sum,
// difference and product wraps in 32 bits; quotients truncate toward zero.
template <class Self>
struct IntegerPointOps {
  bool operator==(const IntegerPointOps&) const = default;

  // Copies p; returns this point.
  Self& assign(const Self& p) { return self() = p; }
  // this := (a + b) / 2: wrapping sum, halved toward zero.
  void midpoint(const Self& a, const Self& b) {
    Self& s = self();
    s.x = wrap::add(a.x, b.x) / 2;
    s.y = wrap::add(a.y, b.y) / 2;
    if constexpr (hasZ()) s.z = wrap::add(a.z, b.z) / 2;
  }
  void negate() {
    each([](std::int32_t& v) { v = wrap::neg(v); });
  }
  // Component-wise minimum / maximum with p.
  void setMin(const Self& p) {
    each(p, [](std::int32_t& v, std::int32_t w) { if (w < v) v = w; });
  }
  void setMax(const Self& p) {
    each(p, [](std::int32_t& v, std::int32_t w) { if (w > v) v = w; });
  }
  [[nodiscard]] bool isZero() const {
    const Self& s = self();
    if constexpr (hasZ()) return s.x == 0 && s.y == 0 && s.z == 0;
    return s.x == 0 && s.y == 0;
  }
  [[nodiscard]] bool equal(const Self& p) const {
    const Self& s = self();
    if constexpr (hasZ()) return s.x == p.x && s.y == p.y && s.z == p.z;
    return s.x == p.x && s.y == p.y;
  }
  [[nodiscard]] bool notEqual(const Self& p) const { return !equal(p); }
  void add(const Self& p) {
    each(p, [](std::int32_t& v, std::int32_t w) { v = wrap::add(v, w); });
  }
  void subtract(const Self& p) {
    each(p, [](std::int32_t& v, std::int32_t w) { v = wrap::sub(v, w); });
  }
  void addScalar(std::int32_t s) {
    each([s](std::int32_t& v) { v = wrap::add(v, s); });
  }
  void subtractScalar(std::int32_t s) {
    each([s](std::int32_t& v) { v = wrap::sub(v, s); });
  }
  // Multiplies (wrapping) or divides (toward zero; s != 0) by a plain integer.
  void multiply(std::int32_t s) {
    each([s](std::int32_t& v) { v = wrap::mul(v, s); });
  }
  void divide(std::int32_t s) {
    each([s](std::int32_t& v) { v = wrap::div(v, s); });
  }
  // Multiplies by the 16.16 factor f.
  void scaleFixed(std::int32_t f) {
    each([f](std::int32_t& v) { v = fixed_mul(v, f); });
  }
  // Euclidean length of the raw components; the sum of squares must fit 32 bits.
  [[nodiscard]] std::int32_t length() const {
    const Self& s = self();
    if constexpr (hasZ()) return m_hypot3_i(s.x, s.y, s.z);
    return m_hypot_i(s.x, s.y);
  }
  [[nodiscard]] std::int32_t approxLength() const {
    const Self& s = self();
    if constexpr (hasZ()) return m_approx_length3(s.x, s.y, s.z);
    return m_approx_length2(s.x, s.y);
  }
  [[nodiscard]] std::int32_t maxAbs() const {
    const Self& s = self();
    if constexpr (hasZ()) return m_max_abs3(s.x, s.y, s.z);
    return m_max_abs2(s.x, s.y);
  }
  // True when d >= every absolute component (a square or cube test).
  [[nodiscard]] bool within(std::int32_t d) const { return d >= maxAbs(); }
  // Every component := component * wanted / current (current != 0).
  void scaleLength(std::int32_t wanted, std::int32_t current) {
    each([wanted, current](std::int32_t& v) { v = m_muldiv(v, wanted, current); });
  }
  // Scales to the wanted length; never called on a zero point.
  void normalize(std::int32_t wanted) { scaleLength(wanted, length()); }
  void approxNormalize(std::int32_t wanted) { scaleLength(wanted, approxLength()); }

 private:
  [[nodiscard]] static constexpr bool hasZ() { return m_detail::has_z<Self>; }
  [[nodiscard]] Self& self() { return static_cast<Self&>(*this); }
  [[nodiscard]] const Self& self() const { return static_cast<const Self&>(*this); }
  template <class F>
  void each(F f) {
    m_detail::each(self(), f);
  }
  template <class F>
  void each(const Self& p, F f) {
    m_detail::each(self(), p, f);
  }
};

struct IntPoint2;
struct IntPoint3;
struct FixedPoint2;
struct FixedPoint3;
struct FloatPoint2;
struct FloatPoint3;
struct DoublePoint2;
struct DoublePoint3;

// Integer point; world positions are IntPoint3.
struct IntPoint2 : IntegerPointOps<IntPoint2> {
  std::int32_t x, y;

  IntPoint2() = default;
  constexpr IntPoint2(std::int32_t nx, std::int32_t ny) : x(nx), y(ny) {}
  explicit IntPoint2(const FixedPoint2& p) { fromFixed(p); }
  explicit IntPoint2(const FloatPoint2& p) { fromFloat(p); }
  explicit IntPoint2(const DoublePoint2& p) { fromDouble(p); }
  bool operator==(const IntPoint2&) const = default;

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
  // Moves x, y as 4-byte little-endian values; false at the first failure,
  // leaving the later components untouched.
  bool read(StreamIO& stream);
  bool write(StreamIO& stream) const;
};

// Integer 3-D point; 12 bytes, also read as a raw triple.
struct IntPoint3 : IntPoint2, IntegerPointOps<IntPoint3> {
  using Ops = IntegerPointOps<IntPoint3>;
  using Ops::assign, Ops::midpoint, Ops::negate, Ops::setMin, Ops::setMax, Ops::isZero, Ops::equal,
      Ops::notEqual, Ops::add, Ops::subtract, Ops::addScalar, Ops::subtractScalar, Ops::multiply, Ops::divide,
      Ops::scaleFixed, Ops::length, Ops::approxLength, Ops::within, Ops::scaleLength, Ops::normalize,
      Ops::approxNormalize;
  using Ops::maxAbs;

  std::int32_t z;

  IntPoint3() = default;
  constexpr IntPoint3(std::int32_t nx, std::int32_t ny, std::int32_t nz)
      : IntPoint2(nx, ny), z(nz) {}
  constexpr IntPoint3(const IntPoint2& p, std::int32_t nz) : IntPoint2(p), z(nz) {}
  explicit IntPoint3(const FixedPoint3& p) { fromFixed(p); }
  explicit IntPoint3(const FloatPoint3& p) { fromFloat(p); }
  explicit IntPoint3(const DoublePoint3& p) { fromDouble(p); }
  bool operator==(const IntPoint3&) const = default;

  void set(std::int32_t nx, std::int32_t ny, std::int32_t nz) {
    x = nx;
    y = ny;
    z = nz;
  }
  void fromInt(const IntPoint3& p);
  void fromFixed(const FixedPoint3& p);
  void fromFloat(const FloatPoint3& p);
  void fromDouble(const DoublePoint3& p);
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
struct FixedPoint2 : IntegerPointOps<FixedPoint2> {
  std::int32_t x, y;

  FixedPoint2() = default;
  constexpr FixedPoint2(std::int32_t nx, std::int32_t ny) : x(nx), y(ny) {}
  explicit FixedPoint2(const IntPoint2& p) { fromInt(p); }
  explicit FixedPoint2(const FloatPoint2& p) { fromFloat(p); }
  explicit FixedPoint2(const DoublePoint2& p) { fromDouble(p); }
  bool operator==(const FixedPoint2&) const = default;

  void set(std::int32_t nx, std::int32_t ny) {
    x = nx;
    y = ny;
  }

  // Conversions from the four kinds (see the converting constructors).
  void fromInt(const IntPoint2& p);
  void fromFixed(const FixedPoint2& p);
  void fromFloat(const FloatPoint2& p);
  void fromDouble(const DoublePoint2& p);
  // Moves x, y as 4-byte little-endian values; false at the first failure,
  // leaving the later components untouched.
  bool read(StreamIO& stream);
  bool write(StreamIO& stream) const;
};

// 16.16 fixed-point 3-D point.
struct FixedPoint3 : FixedPoint2, IntegerPointOps<FixedPoint3> {
  using Ops = IntegerPointOps<FixedPoint3>;
  using Ops::assign, Ops::midpoint, Ops::negate, Ops::setMin, Ops::setMax, Ops::isZero, Ops::equal,
      Ops::notEqual, Ops::add, Ops::subtract, Ops::addScalar, Ops::subtractScalar, Ops::multiply, Ops::divide,
      Ops::scaleFixed, Ops::length, Ops::approxLength, Ops::within, Ops::scaleLength, Ops::normalize,
      Ops::approxNormalize;
  using Ops::maxAbs;

  std::int32_t z;

  FixedPoint3() = default;
  constexpr FixedPoint3(std::int32_t nx, std::int32_t ny, std::int32_t nz)
      : FixedPoint2(nx, ny), z(nz) {}
  constexpr FixedPoint3(const FixedPoint2& p, std::int32_t nz) : FixedPoint2(p), z(nz) {}
  explicit FixedPoint3(const IntPoint3& p) { fromInt(p); }
  explicit FixedPoint3(const FloatPoint3& p) { fromFloat(p); }
  explicit FixedPoint3(const DoublePoint3& p) { fromDouble(p); }
  bool operator==(const FixedPoint3&) const = default;

  void set(std::int32_t nx, std::int32_t ny, std::int32_t nz) {
    x = nx;
    y = ny;
    z = nz;
  }
  void fromInt(const IntPoint3& p);
  void fromFixed(const FixedPoint3& p);
  void fromFloat(const FloatPoint3& p);
  void fromDouble(const DoublePoint3& p);

  // Moves x, y, z as 4-byte little-endian values; false at the first failure,
  // leaving the later components untouched.
  bool read(StreamIO& stream);
  bool write(StreamIO& stream) const;
};

// The float and double kinds share their component operations: each runs in
// the point's own precision, except midpoints and length scaling, which go
// through double. Self is the point type; the 3-D kinds also carry z.
namespace m_detail {
[[nodiscard]] inline bool is_zero(float v) { return m_is_zero_f(v); }
[[nodiscard]] inline bool is_zero(double v) { return m_is_zero_d(v); }
[[nodiscard]] inline bool is_equal(float a, float b) { return m_is_equal_f(a, b); }
[[nodiscard]] inline bool is_equal(double a, double b) { return m_is_equal_d(a, b); }
[[nodiscard]] inline float mul_fixed(float v, std::int32_t f) { return m_mul_fixed_f(v, f); }
[[nodiscard]] inline double mul_fixed(double v, std::int32_t f) { return m_mul_fixed_d(v, f); }
[[nodiscard]] inline float hypot(float x, float y) { return m_hypot_f(x, y); }
[[nodiscard]] inline double hypot(double x, double y) { return m_hypot_d(x, y); }
[[nodiscard]] inline float hypot(float x, float y, float z) { return m_hypot3_f(x, y, z); }
[[nodiscard]] inline double hypot(double x, double y, double z) { return m_hypot3_d(x, y, z); }
}  // namespace m_detail

template <class Self, class T>
struct RealPointOps {
  // Copies p; returns this point.
  Self& assign(const Self& p) { return self() = p; }
  // this := (a + b) * 0.5.
  void midpoint(const Self& a, const Self& b) {
    const auto mid = [](T u, T v) { return static_cast<T>((static_cast<double>(u) + v) * 0.5); };
    Self& s = self();
    s.x = mid(a.x, b.x);
    s.y = mid(a.y, b.y);
    if constexpr (hasZ()) s.z = mid(a.z, b.z);
  }
  void negate() {
    each([](T& v) { v = -v; });
  }
  void setMin(const Self& p) {
    each([](T& v, T w) { if (w < v) v = w; }, p);
  }
  void setMax(const Self& p) {
    each([](T& v, T w) { if (w > v) v = w; }, p);
  }
  // Zero and equality within the 1e-6 tolerance, per component.
  [[nodiscard]] bool isZero() const {
    const Self& s = self();
    bool zero = m_detail::is_zero(s.x) && m_detail::is_zero(s.y);
    if constexpr (hasZ()) zero = zero && m_detail::is_zero(s.z);
    return zero;
  }
  [[nodiscard]] bool equal(const Self& p) const {
    const Self& s = self();
    bool same = m_detail::is_equal(s.x, p.x) && m_detail::is_equal(s.y, p.y);
    if constexpr (hasZ()) same = same && m_detail::is_equal(s.z, p.z);
    return same;
  }
  [[nodiscard]] bool notEqual(const Self& p) const { return !equal(p); }
  void add(const Self& p) {
    each([](T& v, T w) { v += w; }, p);
  }
  void subtract(const Self& p) {
    each([](T& v, T w) { v -= w; }, p);
  }
  void addScalar(T s) {
    each([s](T& v) { v += s; });
  }
  void subtractScalar(T s) {
    each([s](T& v) { v -= s; });
  }
  void multiply(T s) {
    each([s](T& v) { v *= s; });
  }
  void divide(T s) {
    each([s](T& v) { v /= s; });
  }
  // Multiplies by the 16.16 factor f.
  void scaleFixed(std::int32_t f) {
    each([f](T& v) { v = m_detail::mul_fixed(v, f); });
  }
  [[nodiscard]] T length() const {
    const Self& s = self();
    if constexpr (hasZ()) {
      return m_detail::hypot(s.x, s.y, s.z);
    } else {
      return m_detail::hypot(s.x, s.y);
    }
  }
  // The floating kinds have no cheap length: this is the exact one.
  [[nodiscard]] T approxLength() const { return length(); }
  // True when the length is at most d.
  [[nodiscard]] bool within(T d) const { return length() <= d; }
  // Every component := component * (wanted / current).
  void scaleLength(T wanted, T current) {
    const double factor = static_cast<double>(wanted) / current;
    each([factor](T& v) { v = static_cast<T>(v * factor); });
  }
  void normalize(T wanted) { scaleLength(wanted, length()); }
  void approxNormalize(T wanted) { scaleLength(wanted, approxLength()); }

 private:
  [[nodiscard]] static constexpr bool hasZ() { return m_detail::has_z<Self>; }
  [[nodiscard]] Self& self() { return static_cast<Self&>(*this); }
  [[nodiscard]] const Self& self() const { return static_cast<const Self&>(*this); }
  template <class F>
  void each(F f) {
    m_detail::each(self(), f);
  }
  template <class F>
  void each(F f, const Self& p) {
    m_detail::each(self(), p, f);
  }
};

// Single-precision point.
struct FloatPoint2 : RealPointOps<FloatPoint2, float> {
  float x, y;

  FloatPoint2() = default;
  constexpr FloatPoint2(float nx, float ny) : x(nx), y(ny) {}
  explicit FloatPoint2(const IntPoint2& p) { fromInt(p); }
  explicit FloatPoint2(const FixedPoint2& p) { fromFixed(p); }
  explicit FloatPoint2(const DoublePoint2& p) { fromDouble(p); }

  void set(float nx, float ny) {
    x = nx;
    y = ny;
  }
  void fromInt(const IntPoint2& p);
  void fromFixed(const FixedPoint2& p);
  void fromFloat(const FloatPoint2& p);
  void fromDouble(const DoublePoint2& p);
  [[nodiscard]] float magnitude() const { return length(); }
  // Moves x, y as raw little-endian 4-byte values; false at the first
  // failure, leaving the later components untouched.
  bool read(StreamIO& stream);
  bool write(StreamIO& stream) const;
};

// Single-precision 3-D point.
struct FloatPoint3 : FloatPoint2, RealPointOps<FloatPoint3, float> {
  using Ops = RealPointOps<FloatPoint3, float>;
  using Ops::assign, Ops::midpoint, Ops::negate, Ops::setMin, Ops::setMax, Ops::isZero, Ops::equal,
      Ops::notEqual, Ops::add, Ops::subtract, Ops::addScalar, Ops::subtractScalar, Ops::multiply, Ops::divide,
      Ops::scaleFixed, Ops::length, Ops::approxLength, Ops::within, Ops::scaleLength, Ops::normalize,
      Ops::approxNormalize;

  float z;

  FloatPoint3() = default;
  constexpr FloatPoint3(float nx, float ny, float nz) : FloatPoint2(nx, ny), z(nz) {}
  constexpr FloatPoint3(const FloatPoint2& p, float nz) : FloatPoint2(p), z(nz) {}
  explicit FloatPoint3(const IntPoint3& p) { fromInt(p); }
  explicit FloatPoint3(const FixedPoint3& p) { fromFixed(p); }
  explicit FloatPoint3(const DoublePoint3& p) { fromDouble(p); }

  void set(float nx, float ny, float nz) {
    x = nx;
    y = ny;
    z = nz;
  }
  void fromInt(const IntPoint3& p);
  void fromFixed(const FixedPoint3& p);
  void fromFloat(const FloatPoint3& p);
  void fromDouble(const DoublePoint3& p);
  bool read(StreamIO& stream);
  bool write(StreamIO& stream) const;
};

// Double-precision point.
struct DoublePoint2 : RealPointOps<DoublePoint2, double> {
  double x, y;

  DoublePoint2() = default;
  constexpr DoublePoint2(double nx, double ny) : x(nx), y(ny) {}
  explicit DoublePoint2(const IntPoint2& p) { fromInt(p); }
  explicit DoublePoint2(const FixedPoint2& p) { fromFixed(p); }
  explicit DoublePoint2(const FloatPoint2& p) { fromFloat(p); }

  void set(double nx, double ny) {
    x = nx;
    y = ny;
  }
  void fromInt(const IntPoint2& p);
  void fromFixed(const FixedPoint2& p);
  void fromFloat(const FloatPoint2& p);
  void fromDouble(const DoublePoint2& p);
  // Moves x, y as raw little-endian 8-byte values; false at the first
  // failure, leaving the later components untouched.
  bool read(StreamIO& stream);
  bool write(StreamIO& stream) const;
};

// Double-precision 3-D point.
struct DoublePoint3 : DoublePoint2, RealPointOps<DoublePoint3, double> {
  using Ops = RealPointOps<DoublePoint3, double>;
  using Ops::assign, Ops::midpoint, Ops::negate, Ops::setMin, Ops::setMax, Ops::isZero, Ops::equal,
      Ops::notEqual, Ops::add, Ops::subtract, Ops::addScalar, Ops::subtractScalar, Ops::multiply, Ops::divide,
      Ops::scaleFixed, Ops::length, Ops::approxLength, Ops::within, Ops::scaleLength, Ops::normalize,
      Ops::approxNormalize;

  double z;

  DoublePoint3() = default;
  constexpr DoublePoint3(double nx, double ny, double nz) : DoublePoint2(nx, ny), z(nz) {}
  constexpr DoublePoint3(const DoublePoint2& p, double nz) : DoublePoint2(p), z(nz) {}
  explicit DoublePoint3(const IntPoint3& p) { fromInt(p); }
  explicit DoublePoint3(const FixedPoint3& p) { fromFixed(p); }
  explicit DoublePoint3(const FloatPoint3& p) { fromFloat(p); }

  void set(double nx, double ny, double nz) {
    x = nx;
    y = ny;
    z = nz;
  }
  void fromInt(const IntPoint3& p);
  void fromFixed(const FixedPoint3& p);
  void fromFloat(const FloatPoint3& p);
  void fromDouble(const DoublePoint3& p);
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
// caller's order: width and height may be negative. The operations are the
// same in every kind; the integer kinds wrap and truncate toward zero.
template <class Rect, class Point, class Scalar>
struct RectOps {
  Rect& assign(const Rect& r) {
    self() = r;
    return self();
  }
  void set(const Point& corner0, const Point& corner1) {
    self().upperL = corner0;
    self().lowerR = corner1;
  }
  void set(Scalar left, Scalar top, Scalar right, Scalar bottom) {
    self().upperL.set(left, top);
    self().lowerR.set(right, bottom);
  }
  // Arithmetic on both corners.
  void add(const Point& p) {
    self().upperL.add(p);
    self().lowerR.add(p);
  }
  void subtract(const Point& p) {
    self().upperL.subtract(p);
    self().lowerR.subtract(p);
  }
  void addScalar(Scalar s) {
    self().upperL.addScalar(s);
    self().lowerR.addScalar(s);
  }
  void subtractScalar(Scalar s) {
    self().upperL.subtractScalar(s);
    self().lowerR.subtractScalar(s);
  }
  // x by p.x, y by p.y.
  void multiply(const Point& p) { scaleBy(p, m_detail::mul); }
  void multiply(Scalar s) {
    self().upperL.multiply(s);
    self().lowerR.multiply(s);
  }
  // x by p.x, y by p.y.
  void divide(const Point& p) { scaleBy(p, m_detail::div); }
  void divide(Scalar s) {
    self().upperL.divide(s);
    self().lowerR.divide(s);
  }
  // Corner 1 minus corner 0, no +1.
  [[nodiscard]] Scalar width() const { return m_detail::sub(self().lowerR.x, self().upperL.x); }
  [[nodiscard]] Scalar height() const { return m_detail::sub(self().lowerR.y, self().upperL.y); }

 private:
  [[nodiscard]] Rect& self() { return static_cast<Rect&>(*this); }
  [[nodiscard]] const Rect& self() const { return static_cast<const Rect&>(*this); }
  void scaleBy(const Point& p, Scalar (*op)(Scalar, Scalar)) {
    Rect& r = self();
    r.upperL.x = op(r.upperL.x, p.x);
    r.upperL.y = op(r.upperL.y, p.y);
    r.lowerR.x = op(r.lowerR.x, p.x);
    r.lowerR.y = op(r.lowerR.y, p.y);
  }
};

struct IntRect : RectOps<IntRect, IntPoint2, std::int32_t> {
  IntPoint2 upperL, lowerR;

  IntRect() = default;
  constexpr IntRect(const IntPoint2& corner0, const IntPoint2& corner1) : upperL(corner0), lowerR(corner1) {}
  // Corner 0 = (left, top), corner 1 = (right, bottom).
  constexpr IntRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
      : upperL(left, top), lowerR(right, bottom) {}
};

struct FloatRect : RectOps<FloatRect, FloatPoint2, float> {
  FloatPoint2 upperL, lowerR;

  FloatRect() = default;
  constexpr FloatRect(const FloatPoint2& corner0, const FloatPoint2& corner1) : upperL(corner0), lowerR(corner1) {}
  // Corner 0 = (left, top), corner 1 = (right, bottom).
  constexpr FloatRect(float left, float top, float right, float bottom)
      : upperL(left, top), lowerR(right, bottom) {}
};

struct DoubleRect : RectOps<DoubleRect, DoublePoint2, double> {
  DoublePoint2 upperL, lowerR;

  DoubleRect() = default;
  constexpr DoubleRect(const DoublePoint2& corner0, const DoublePoint2& corner1) : upperL(corner0), lowerR(corner1) {}
  // Corner 0 = (left, top), corner 1 = (right, bottom).
  constexpr DoubleRect(double left, double top, double right, double bottom)
      : upperL(left, top), lowerR(right, bottom) {}
};

static_assert(sizeof(IntRect) == 16 && sizeof(FloatRect) == 16 && sizeof(DoubleRect) == 32);
static_assert(std::is_trivially_default_constructible_v<IntRect> && std::is_trivially_copyable_v<IntRect> &&
              std::is_trivially_default_constructible_v<DoubleRect> && std::is_trivially_copyable_v<DoubleRect>);

// Axis-aligned box; min <= max per axis whenever built from two corners.
// Extents subtract as the kind does (wrapping in the integer kinds).
template <class Point>
struct BoxOf {
  using Scalar = decltype(Point::x);
  Point min, max;

  BoxOf() = default;
  // Spans both corners whatever their order.
  BoxOf(const Point& a, const Point& b) : min(a), max(b) {
    min.setMin(b);
    max.setMax(a);
  }
  [[nodiscard]] Scalar width() const { return m_detail::sub(max.x, min.x); }
  [[nodiscard]] Scalar height() const { return m_detail::sub(max.y, min.y); }
  [[nodiscard]] Scalar depth() const
    requires requires(const Point& p) { p.z; }
  {
    return m_detail::sub(max.z, min.z);
  }
};

struct IntBox3 : BoxOf<IntPoint3> {
  using BoxOf::BoxOf;
};
struct FixedBox2 : BoxOf<FixedPoint2> {
  using BoxOf::BoxOf;
};
struct FixedBox3 : BoxOf<FixedPoint3> {
  using BoxOf::BoxOf;
};
struct FloatBox2 : BoxOf<FloatPoint2> {
  using BoxOf::BoxOf;
};
struct FloatBox3 : BoxOf<FloatPoint3> {
  using BoxOf::BoxOf;
};
struct DoubleBox2 : BoxOf<DoublePoint2> {
  using BoxOf::BoxOf;
};
struct DoubleBox3 : BoxOf<DoublePoint3> {
  using BoxOf::BoxOf;
};
static_assert(sizeof(IntBox3) == 24 && sizeof(FixedBox2) == 16 && sizeof(DoubleBox3) == 48);
static_assert(std::is_trivially_default_constructible_v<IntBox3> && std::is_trivially_copyable_v<DoubleBox2>);

// Segment from start to end. Differences subtract as the kind does
// (wrapping in the integer kinds).
template <class Point>
struct SegmentOf {
  using Scalar = decltype(Point::x);
  Point start, end;

  SegmentOf() = default;
  constexpr SegmentOf(const Point& from, const Point& to) : start(from), end(to) {}

  // out := end - start.
  void direction(Point& out) const {
    out = end;
    out.subtract(start);
  }
  [[nodiscard]] Scalar dx() const { return m_detail::sub(end.x, start.x); }
  [[nodiscard]] Scalar dy() const { return m_detail::sub(end.y, start.y); }
  [[nodiscard]] Scalar dz() const
    requires requires(const Point& p) { p.z; }
  {
    return m_detail::sub(end.z, start.z);
  }
  // Length in the x/y plane only; the integer kinds take m_hypot_i of the raw
  // differences.
  [[nodiscard]] Scalar length() const {
    const Scalar x = m_detail::sub(start.x, end.x);
    const Scalar y = m_detail::sub(start.y, end.y);
    if constexpr (std::is_same_v<Scalar, float>) {
      return m_hypot_f(x, y);
    } else if constexpr (std::is_same_v<Scalar, double>) {
      return m_hypot_d(x, y);
    } else {
      return m_hypot_i(x, y);
    }
  }
  [[nodiscard]] std::int32_t approxLength() const
    requires std::is_same_v<Scalar, std::int32_t>
  {
    return m_approx_length2(wrap::sub(start.x, end.x), wrap::sub(start.y, end.y));
  }
  // Swaps start and end.
  void reverse() {
    const Point t = start;
    start = end;
    end = t;
  }
};

struct IntSegment2 : SegmentOf<IntPoint2> {
  using SegmentOf::SegmentOf;
};
struct IntSegment3 : SegmentOf<IntPoint3> {
  using SegmentOf::SegmentOf;
};
struct FixedSegment2 : SegmentOf<FixedPoint2> {
  using SegmentOf::SegmentOf;
};
struct FixedSegment3 : SegmentOf<FixedPoint3> {
  using SegmentOf::SegmentOf;
};
struct FloatSegment2 : SegmentOf<FloatPoint2> {
  using SegmentOf::SegmentOf;
};
struct FloatSegment3 : SegmentOf<FloatPoint3> {
  using SegmentOf::SegmentOf;
};
struct DoubleSegment2 : SegmentOf<DoublePoint2> {
  using SegmentOf::SegmentOf;
};
struct DoubleSegment3 : SegmentOf<DoublePoint3> {
  using SegmentOf::SegmentOf;
};
static_assert(sizeof(IntSegment3) == 24 && sizeof(FloatSegment2) == 16 && sizeof(DoubleSegment3) == 48);
static_assert(std::is_trivially_default_constructible_v<FixedSegment2> && std::is_trivially_copyable_v<DoubleSegment3>);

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
