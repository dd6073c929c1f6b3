#pragma once
// 16.16 rotations and rigid transforms of the integer 3-D pipeline. Row-vector
// convention: p' = p * M (+ t). Each entry of a product is one 64-bit sum
// rounded once: (sum + 0x8000) >> 16.

#include <cstdint>

#include "m_base.h"

// Kind word values; consumers test below 1, equal to 1, above 1.
inline constexpr std::int32_t ROTATION_IDENTITY = 0;
inline constexpr std::int32_t ROTATION_Z_ONLY = 1;  // x/y plane only
inline constexpr std::int32_t ROTATION_GENERAL = 2;
inline constexpr std::int32_t ROTATION_GENERAL_PITCHED = 3;  // from angles with pitch != 0

struct FixedRotation;
struct FixedTransform;

// Rotation matrix from three 16-bit angles: the point is rolled (second),
// then pitched (first), then turned in heading (third).
FixedRotation& euler_to_matrix(const IntEulerAngles& angles, FixedRotation& out);
// The angles back from a rotation made by euler_to_matrix.
IntEulerAngles& matrix_to_euler(const FixedRotation& m, IntEulerAngles& out);
// out := p * m (out may be p).
IntPoint3& rotation_apply(const IntPoint3& p, const FixedRotation& m, IntPoint3& out);
// out := p * t.rotation + t.translation (out may be p).
IntPoint3& transform_apply(const IntPoint3& p, const FixedTransform& t, IntPoint3& out);
// c := a * b (apply a, then b).
FixedRotation& rotation_multiply(const FixedRotation& a, const FixedRotation& b, FixedRotation& c);
// c := a * b: c.rotation = a.rotation * b.rotation,
// c.translation = a.translation * b.rotation + b.translation.
FixedTransform& transform_multiply(const FixedTransform& a, const FixedTransform& b,
                                   FixedTransform& c);

// Nine 16.16 entries stored x/y block first, then the kind word.
struct FixedRotation {
  std::int32_t m00, m01, m10, m11, m02, m12, m20, m21, m22;
  std::int32_t kind;

  FixedRotation() = default;

  // The identity, kind 0.
  void identity() {
    m00 = m11 = m22 = 65536;
    m01 = m10 = m02 = m12 = m20 = m21 = 0;
    kind = ROTATION_IDENTITY;
  }
  void setAngles(const IntEulerAngles& angles) { euler_to_matrix(angles, *this); }
  void getAngles(IntEulerAngles& angles) const { matrix_to_euler(*this, angles); }
  // result := this * other.
  void multiply(const FixedRotation& other, FixedRotation& result) const {
    rotation_multiply(*this, other, result);
  }
  // In place; the kind stays.
  void transpose() {
    swap(m01, m10);
    swap(m02, m20);
    swap(m12, m21);
  }

 private:
  static void swap(std::int32_t& a, std::int32_t& b) {
    const std::int32_t t = a;
    a = b;
    b = t;
  }
};
static_assert(sizeof(FixedRotation) == 40);

// out := p rotated by m.
inline IntPoint3& m_rotate(const IntPoint3& p, const FixedRotation& m, IntPoint3& out) {
  return rotation_apply(p, m, out);
}

// A rotation followed by a translation: p' = p * rotation + translation.
struct FixedTransform {
  FixedRotation rotation;
  IntPoint3 translation;

  FixedTransform() = default;

  void identity() {
    rotation.identity();
    translation.set(0, 0, 0);
  }
  void set(const IntEulerAngles& angles, const IntPoint3& position) {
    euler_to_matrix(angles, rotation);
    translation = position;
  }
  // Inverts a rigid transform in place: transpose, then t := (-t) * rotation.
  void invert() {
    rotation.transpose();
    IntPoint3 back = translation;
    back.negate();
    rotation_apply(back, rotation, translation);
  }
};
static_assert(sizeof(FixedTransform) == 52);
