#pragma once
// Floating twins of the 16.16 matrix types, in float and double, with the same
// row-vector convention (p' = p * M + t) and storage order. Products are
// accumulated in double and stored at the type's width.

#include <cmath>
#include <cstdint>
#include <numbers>

#include "m_base.h"
#include "m_matrix.h"

template <class T>
struct RealPoints;
template <>
struct RealPoints<float> {
  using P2 = FloatPoint2;
  using P3 = FloatPoint3;
};
template <>
struct RealPoints<double> {
  using P2 = DoublePoint2;
  using P3 = DoublePoint3;
};

// A 2x2 rotation.
template <class T>
struct RealMatrix2 {
  T m00, m01, m10, m11;
};

// A 2-D transform: the 2x2 part, then the translation.
template <class T>
struct RealTransform2 {
  T m00, m01, m10, m11, tx, ty;

  // Rotation by angle radians (m00 = m11 = cos, m01 = sin, m10 = -sin), then
  // translation by t.
  void set(T angle, const typename RealPoints<T>::P2& t) {
    const double c = std::cos(static_cast<double>(angle));
    const double s = std::sin(static_cast<double>(angle));
    m00 = m11 = static_cast<T>(c);
    m01 = static_cast<T>(s);
    m10 = static_cast<T>(-s);
    tx = t.x;
    ty = t.y;
  }
  // Inverts a rigid transform in place: transpose the 2x2, then t := (-t) * R.
  void invert() {
    const T swap = m01;
    m01 = m10;
    m10 = swap;
    const double x = -static_cast<double>(tx), y = -static_cast<double>(ty);
    tx = static_cast<T>(x * m00 + y * m10);
    ty = static_cast<T>(x * m01 + y * m11);
  }
};

// A 3x3 rotation in the FixedRotation order, with its kind word.
template <class T>
struct RealRotation3 {
  T m00, m01, m10, m11, m02, m12, m20, m21, m22;
  std::int32_t kind;

  void identity() {
    m00 = m11 = m22 = T(1);
    m01 = m10 = m02 = m12 = m20 = m21 = T(0);
    kind = ROTATION_IDENTITY;
  }
};

// A 3x3 rotation followed by a translation.
template <class T>
struct RealTransform3 {
  RealRotation3<T> rotation;
  T tx, ty, tz;
};

using FloatMatrix2 = RealMatrix2<float>;
using DoubleMatrix2 = RealMatrix2<double>;
using FloatTransform2 = RealTransform2<float>;
using DoubleTransform2 = RealTransform2<double>;
using FloatRotation3 = RealRotation3<float>;
using DoubleRotation3 = RealRotation3<double>;
using FloatTransform3 = RealTransform3<float>;
using DoubleTransform3 = RealTransform3<double>;
static_assert(sizeof(FloatTransform2) == 24 && sizeof(FloatRotation3) == 40);

namespace fmat_detail {
template <class T>
T sum(double a, double b) {
  return static_cast<T>(a + b);
}
template <class T>
T sum(double a, double b, double c) {
  return static_cast<T>(a + b + c);
}
template <class M, class T = decltype(M::m00)>
void mul2(const M& a, const auto& b, M& c) {
  const M r = a;
  c.m00 = sum<T>(double(r.m00) * b.m00, double(r.m01) * b.m10);
  c.m01 = sum<T>(double(r.m00) * b.m01, double(r.m01) * b.m11);
  c.m10 = sum<T>(double(r.m10) * b.m00, double(r.m11) * b.m10);
  c.m11 = sum<T>(double(r.m10) * b.m01, double(r.m11) * b.m11);
}
}  // namespace fmat_detail

// out := p * m (2x2).
template <class T>
typename RealPoints<T>::P2& mat2_apply(const typename RealPoints<T>::P2& p, const RealMatrix2<T>& m,
                                       typename RealPoints<T>::P2& out) {
  const double x = p.x, y = p.y;
  out.set(static_cast<T>(x * m.m00 + y * m.m10), static_cast<T>(x * m.m01 + y * m.m11));
  return out;
}
inline FloatPoint2& float_mat2_apply(const FloatPoint2& p, const FloatMatrix2& m,
                                     FloatPoint2& out) {
  return mat2_apply<float>(p, m, out);
}
// out := p * t.
template <class T>
typename RealPoints<T>::P2& transform2_apply(const typename RealPoints<T>::P2& p,
                                             const RealTransform2<T>& t,
                                             typename RealPoints<T>::P2& out) {
  const double x = p.x, y = p.y;
  out.set(static_cast<T>(x * t.m00 + y * t.m10 + t.tx),
          static_cast<T>(x * t.m01 + y * t.m11 + t.ty));
  return out;
}
// c := a * b: c.R = a.R * b.R, c.t = a.t * b.R + b.t.
template <class T>
RealTransform2<T>& transform2_multiply(const RealTransform2<T>& a, const RealTransform2<T>& b,
                                       RealTransform2<T>& c) {
  RealTransform2<T> r;
  fmat_detail::mul2(a, b, r);
  r.tx = fmat_detail::sum<T>(double(a.tx) * b.m00 + double(a.ty) * b.m10, b.tx);
  r.ty = fmat_detail::sum<T>(double(a.tx) * b.m01 + double(a.ty) * b.m11, b.ty);
  c = r;
  return c;
}
// c := a * b with a a 2x2 rotation: b's translation is carried over.
template <class T>
RealTransform2<T>& matrix2_transform_multiply(const RealMatrix2<T>& a, const RealTransform2<T>& b,
                                              RealTransform2<T>& c) {
  RealTransform2<T> r;
  const RealTransform2<T> a_as{a.m00, a.m01, a.m10, a.m11, T(0), T(0)};
  fmat_detail::mul2(a_as, b, r);
  r.tx = b.tx;
  r.ty = b.ty;
  c = r;
  return c;
}
// c := a * b with b a 2x2 rotation: a's translation is rotated, nothing added.
template <class T>
RealTransform2<T>& transform2_matrix_multiply(const RealTransform2<T>& a, const RealMatrix2<T>& b,
                                              RealTransform2<T>& c) {
  RealTransform2<T> r;
  fmat_detail::mul2(a, b, r);
  r.tx = fmat_detail::sum<T>(double(a.tx) * b.m00, double(a.ty) * b.m10);
  r.ty = fmat_detail::sum<T>(double(a.tx) * b.m01, double(a.ty) * b.m11);
  c = r;
  return c;
}

// c := a * b (3x3); an identity operand makes c a copy of the other.
template <class T>
RealRotation3<T>& rotation3_multiply(const RealRotation3<T>& a, const RealRotation3<T>& b,
                                     RealRotation3<T>& c) {
  using fmat_detail::sum;
  if (a.kind < ROTATION_Z_ONLY) return c = b;
  if (b.kind < ROTATION_Z_ONLY) return c = a;
  RealRotation3<T> r;
  const auto e = [](T v) { return static_cast<double>(v); };
  r.m00 = sum<T>(e(a.m00) * b.m00, e(a.m01) * b.m10, e(a.m02) * b.m20);
  r.m01 = sum<T>(e(a.m00) * b.m01, e(a.m01) * b.m11, e(a.m02) * b.m21);
  r.m02 = sum<T>(e(a.m00) * b.m02, e(a.m01) * b.m12, e(a.m02) * b.m22);
  r.m10 = sum<T>(e(a.m10) * b.m00, e(a.m11) * b.m10, e(a.m12) * b.m20);
  r.m11 = sum<T>(e(a.m10) * b.m01, e(a.m11) * b.m11, e(a.m12) * b.m21);
  r.m12 = sum<T>(e(a.m10) * b.m02, e(a.m11) * b.m12, e(a.m12) * b.m22);
  r.m20 = sum<T>(e(a.m20) * b.m00, e(a.m21) * b.m10, e(a.m22) * b.m20);
  r.m21 = sum<T>(e(a.m20) * b.m01, e(a.m21) * b.m11, e(a.m22) * b.m21);
  r.m22 = sum<T>(e(a.m20) * b.m02, e(a.m21) * b.m12, e(a.m22) * b.m22);
  r.kind =
      (a.kind == ROTATION_Z_ONLY && b.kind == ROTATION_Z_ONLY) ? ROTATION_Z_ONLY : ROTATION_GENERAL;
  c = r;
  return c;
}
// out := p * m.
template <class T>
typename RealPoints<T>::P3& rotation3_apply(const typename RealPoints<T>::P3& p,
                                            const RealRotation3<T>& m,
                                            typename RealPoints<T>::P3& out) {
  const double x = p.x, y = p.y, z = p.z;
  out.set(static_cast<T>(x * m.m00 + y * m.m10 + z * m.m20),
          static_cast<T>(x * m.m01 + y * m.m11 + z * m.m21),
          static_cast<T>(x * m.m02 + y * m.m12 + z * m.m22));
  return out;
}
// out := p * t.rotation + t.translation.
template <class T>
typename RealPoints<T>::P3& transform3_apply(const typename RealPoints<T>::P3& p,
                                             const RealTransform3<T>& t,
                                             typename RealPoints<T>::P3& out) {
  const double x = p.x, y = p.y, z = p.z;
  const RealRotation3<T>& m = t.rotation;
  out.set(static_cast<T>(x * m.m00 + y * m.m10 + z * m.m20 + t.tx),
          static_cast<T>(x * m.m01 + y * m.m11 + z * m.m21 + t.ty),
          static_cast<T>(x * m.m02 + y * m.m12 + z * m.m22 + t.tz));
  return out;
}
// c := a * b with a rotation b: a's translation is rotated, nothing added.
template <class T>
RealTransform3<T>& transform3_rotation_multiply(const RealTransform3<T>& a,
                                                const RealRotation3<T>& b, RealTransform3<T>& c) {
  RealTransform3<T> r;
  rotation3_multiply(a.rotation, b, r.rotation);
  typename RealPoints<T>::P3 t(a.tx, a.ty, a.tz);
  rotation3_apply<T>(t, b, t);
  r.tx = t.x;
  r.ty = t.y;
  r.tz = t.z;
  c = r;
  return c;
}
// c := a * b: c.R = a.R * b.R, c.t = a.t * b.R + b.t.
template <class T>
RealTransform3<T>& transform3_multiply(const RealTransform3<T>& a, const RealTransform3<T>& b,
                                       RealTransform3<T>& c) {
  RealTransform3<T> r;
  rotation3_multiply(a.rotation, b.rotation, r.rotation);
  typename RealPoints<T>::P3 t(a.tx, a.ty, a.tz);
  transform3_apply<T>(t, b, t);
  r.tx = t.x;
  r.ty = t.y;
  r.tz = t.z;
  c = r;
  return c;
}

// Length of a float 3-vector.
[[nodiscard]] inline float float3_length(const FloatPoint3& v) { return m_hypot3_f(v.x, v.y, v.z); }

// Rotation from three angles in radians with the kinds and closed forms of
// euler_to_matrix.
DoubleRotation3& double_euler_to_matrix(const DoubleEulerAngles& angles, DoubleRotation3& out);
// The angles back, as matrix_to_euler; a first angle within 1e-6 of +-pi/2
// folds the second into the third.
DoubleEulerAngles& double_matrix_to_euler(const DoubleRotation3& m, DoubleEulerAngles& out);
