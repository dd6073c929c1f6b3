/*
 * Converts between Euler angles in radians and double-precision rotation matrices for row vectors,
 * turning by roll about y, then pitch about x, then heading about z. Going back, only the entries
 * are read, not the kind.
 */
#include "m_fmat.h"

#include <algorithm>

DoubleRotation3& double_euler_to_matrix(const DoubleEulerAngles& angles, DoubleRotation3& out) {
  const double a = angles.pitch, b = angles.roll, c = angles.heading;
  if (a == 0.0 && b == 0.0 && c == 0.0) {
    out.identity();
    return out;
  }
  const double sa = std::sin(a), ca = std::cos(a);
  const double sb = std::sin(b), cb = std::cos(b);
  const double sc = std::sin(c), cc = std::cos(c);
  if (a == 0.0 && b == 0.0) {
    out.m00 = out.m11 = cc;
    out.m01 = sc;
    out.m10 = -sc;
    out.m02 = out.m12 = out.m20 = out.m21 = 0.0;
    out.m22 = 1.0;
    out.kind = ROTATION_Z_ONLY;
    return out;
  }
  out.m00 = cb * cc - sa * sb * sc;
  out.m01 = cb * sc + sa * sb * cc;
  out.m02 = -ca * sb;
  out.m10 = -ca * sc;
  out.m11 = ca * cc;
  out.m12 = sa;
  out.m20 = sb * cc + sa * cb * sc;
  out.m21 = sb * sc - sa * cb * cc;
  out.m22 = ca * cb;
  out.kind = a == 0.0 ? ROTATION_GENERAL : ROTATION_GENERAL_PITCHED;
  return out;
}

DoubleEulerAngles& double_matrix_to_euler(const DoubleRotation3& m, DoubleEulerAngles& out) {
  // Rounding can carry m12 a hair past 1; asin would give NaN.
  const double first = std::asin(std::clamp(m.m12, -1.0, 1.0));
  if (std::fabs(std::fabs(first) - std::numbers::pi / 2) < m_tolerance) {
    // At a quarter turn of pitch, roll and heading turn about the same axis. Roll becomes 0 and
    // heading takes both: heading + roll at +90 degrees, heading - roll at -90.
    out.set(first, 0.0, std::atan2(m.m01, m.m00));
  } else {
    // Both arguments carry the factor cos(pitch), positive here, so it cancels.
    out.set(first, std::atan2(-m.m02, m.m22), std::atan2(-m.m10, m.m11));
  }
  return out;
}
