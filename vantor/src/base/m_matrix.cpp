/*
 * Builds, applies and combines rotations and transforms in 16.16 fixed point, with points as row
 * vectors multiplied from the left. The kind stored with a matrix steers the work: below
 * ROTATION_Z_ONLY it counts as identity, ROTATION_Z_ONLY allows shorter sums, and other kinds take
 * the full product. A kind must therefore agree with the entries, since a wrong one silently drops
 * terms. Products apply the left operand first, then the right.
 */
#include "m_matrix.h"

#include "m_trig.h"

namespace {

// One rounded 16.16 entry: (sum of products + 0x8000) >> 16. The sum is formed
// in unsigned arithmetic so that no input can overflow it undefinedly.
std::int32_t round_sum(std::int64_t p0, std::int64_t p1 = 0, std::int64_t p2 = 0) {
  const std::uint64_t sum = static_cast<std::uint64_t>(p0) + static_cast<std::uint64_t>(p1) +
                            static_cast<std::uint64_t>(p2) + 0x8000u;
  // Adding half before the shift rounds to nearest, with ties going up: 1.5 becomes 2 and -1.5
  // becomes -1. A result beyond 32 bits keeps its low half instead of saturating.
  return wrap::low32(wrap::sar64(static_cast<std::int64_t>(sum), 16));
}

std::int64_t mul(std::int32_t a, std::int32_t b) { return std::int64_t{a} * b; }

std::int32_t cos16(std::int32_t angle) { return fixed_cos(angle); }
std::int32_t sin16(std::int32_t angle) { return fixed_sin(angle); }
// The shift rounds down, so half(-3) is -2, not -1.
std::int32_t half(std::int32_t v) { return v >> 1; }

void set_z_turn(std::int32_t heading, FixedRotation& m) {
  const std::int32_t c = cos16(heading);
  const std::int32_t s = sin16(heading);
  m.m00 = m.m11 = c;
  m.m01 = s;
  m.m10 = wrap::neg(s);
  m.m02 = m.m12 = m.m20 = m.m21 = 0;
  // 65536 is 1.0 in 16.16, so z passes through unchanged.
  m.m22 = 65536;
  m.kind = ROTATION_Z_ONLY;
}

// Each entry from sums and differences of angles, so that it needs at most
// one rounded product.
void set_general(std::int32_t a, std::int32_t b, std::int32_t c, FixedRotation& m) {
  const std::int32_t sa = sin16(a);
  // The product-to-sum identities give twice each product: cos(b - c) + cos(b + c) = 2 cos b cos
  // c. With b and c both 45 degrees that is 1.0 + 0, and half of it is 0.5. The sum of two such
  // values stays near 131072 at most, far from overflow.
  const std::int32_t cb_cc = half(wrap::add(cos16(wrap::sub(b, c)), cos16(wrap::add(b, c))));
  const std::int32_t sb_sc = half(wrap::sub(cos16(wrap::sub(b, c)), cos16(wrap::add(b, c))));
  const std::int32_t sc_cb = half(wrap::add(sin16(wrap::add(b, c)), sin16(wrap::sub(c, b))));
  const std::int32_t sb_cc = half(wrap::sub(sin16(wrap::add(b, c)), sin16(wrap::sub(c, b))));
  m.m12 = sa;
  // Only these four entries hold a product of three factors, so only they need a multiplication,
  // by sin(pitch).
  m.m00 = wrap::sub(cb_cc, round_sum(mul(sa, sb_sc)));
  m.m21 = wrap::sub(sb_sc, round_sum(mul(sa, cb_cc)));
  m.m01 = wrap::add(sc_cb, round_sum(mul(sa, sb_cc)));
  m.m20 = wrap::add(sb_cc, round_sum(mul(sa, sc_cb)));
  m.m11 = half(wrap::add(cos16(wrap::add(a, c)), cos16(wrap::sub(a, c))));
  m.m22 = half(wrap::add(cos16(wrap::add(a, b)), cos16(wrap::sub(a, b))));
  m.m02 = wrap::neg(half(wrap::add(sin16(wrap::sub(b, a)), sin16(wrap::add(a, b)))));
  m.m10 = wrap::neg(half(wrap::add(sin16(wrap::add(a, c)), sin16(wrap::sub(c, a)))));
  m.kind = a == 0 ? ROTATION_GENERAL : ROTATION_GENERAL_PITCHED;
}

void multiply_z_by_z(const FixedRotation& a, const FixedRotation& b, FixedRotation& c) {
  // The third terms are left out because m02, m12, m20 and m21 are 0 in both operands. Two quarter
  // turns with m01 = 65536 and m10 = -65536 give m00 = -65536, or -1.0, as a half turn should.
  c.m00 = round_sum(mul(a.m00, b.m00), mul(a.m01, b.m10));
  c.m01 = round_sum(mul(a.m00, b.m01), mul(a.m01, b.m11));
  c.m10 = round_sum(mul(a.m10, b.m00), mul(a.m11, b.m10));
  c.m11 = round_sum(mul(a.m10, b.m01), mul(a.m11, b.m11));
  c.m02 = c.m12 = c.m20 = c.m21 = 0;
  c.m22 = 65536;
  c.kind = ROTATION_Z_ONLY;
}

// a turns in x/y only: rows x and y mix b's first two rows, row z is b's.
void multiply_z_by_general(const FixedRotation& a, const FixedRotation& b, FixedRotation& c) {
  c.m00 = round_sum(mul(a.m00, b.m00), mul(a.m01, b.m10));
  c.m01 = round_sum(mul(a.m00, b.m01), mul(a.m01, b.m11));
  c.m02 = round_sum(mul(a.m00, b.m02), mul(a.m01, b.m12));
  c.m10 = round_sum(mul(a.m10, b.m00), mul(a.m11, b.m10));
  c.m11 = round_sum(mul(a.m10, b.m01), mul(a.m11, b.m11));
  c.m12 = round_sum(mul(a.m10, b.m02), mul(a.m11, b.m12));
  c.m20 = b.m20;
  c.m21 = b.m21;
  c.m22 = b.m22;
  c.kind = ROTATION_GENERAL;
}

// b turns in x/y only: columns x and y mix a's rows, column z is a's.
void multiply_general_by_z(const FixedRotation& a, const FixedRotation& b, FixedRotation& c) {
  c.m00 = round_sum(mul(a.m00, b.m00), mul(a.m01, b.m10));
  c.m01 = round_sum(mul(a.m00, b.m01), mul(a.m01, b.m11));
  c.m10 = round_sum(mul(a.m10, b.m00), mul(a.m11, b.m10));
  c.m11 = round_sum(mul(a.m10, b.m01), mul(a.m11, b.m11));
  c.m20 = round_sum(mul(a.m20, b.m00), mul(a.m21, b.m10));
  c.m21 = round_sum(mul(a.m20, b.m01), mul(a.m21, b.m11));
  c.m02 = a.m02;
  c.m12 = a.m12;
  c.m22 = a.m22;
  c.kind = ROTATION_GENERAL;
}

void multiply_general(const FixedRotation& a, const FixedRotation& b, FixedRotation& c) {
  c.m00 = round_sum(mul(a.m00, b.m00), mul(a.m01, b.m10), mul(a.m02, b.m20));
  c.m01 = round_sum(mul(a.m00, b.m01), mul(a.m01, b.m11), mul(a.m02, b.m21));
  c.m02 = round_sum(mul(a.m00, b.m02), mul(a.m01, b.m12), mul(a.m02, b.m22));
  c.m10 = round_sum(mul(a.m10, b.m00), mul(a.m11, b.m10), mul(a.m12, b.m20));
  c.m11 = round_sum(mul(a.m10, b.m01), mul(a.m11, b.m11), mul(a.m12, b.m21));
  c.m12 = round_sum(mul(a.m10, b.m02), mul(a.m11, b.m12), mul(a.m12, b.m22));
  c.m20 = round_sum(mul(a.m20, b.m00), mul(a.m21, b.m10), mul(a.m22, b.m20));
  c.m21 = round_sum(mul(a.m20, b.m01), mul(a.m21, b.m11), mul(a.m22, b.m21));
  c.m22 = round_sum(mul(a.m20, b.m02), mul(a.m21, b.m12), mul(a.m22, b.m22));
  // The kind is not derived from the entries: two rotations that cancel out still give
  // ROTATION_GENERAL and later take the full sums.
  c.kind = ROTATION_GENERAL;
}

// p * m with three-term sums whatever m's kind.
IntPoint3 apply_full(const IntPoint3& p, const FixedRotation& m) {
  return IntPoint3(round_sum(mul(p.x, m.m00), mul(p.y, m.m10), mul(p.z, m.m20)),
                   round_sum(mul(p.x, m.m01), mul(p.y, m.m11), mul(p.z, m.m21)),
                   round_sum(mul(p.x, m.m02), mul(p.y, m.m12), mul(p.z, m.m22)));
}

}  // namespace

FixedRotation& euler_to_matrix(const IntEulerAngles& angles, FixedRotation& out) {
  const std::int32_t a = angles.pitch;
  const std::int32_t b = angles.roll;
  const std::int32_t c = angles.heading;
  // The test is for exact zeros, so the smallest pitch or roll already leads to the general form.
  if (a == 0 && b == 0) {
    if (c == 0) {
      out.identity();
    } else {
      set_z_turn(c, out);
    }
  } else {
    set_general(a, b, c, out);
  }
  return out;
}

IntEulerAngles& matrix_to_euler(const FixedRotation& m, IntEulerAngles& out) {
  const std::int32_t first = fixed_asin(m.m12);
  // 0x4000 is a quarter turn. There cos(pitch) is 0, the other branch would have nothing to
  // measure, and heading takes over the whole remaining turn. The comparison is exact, without the
  // tolerance of the double version.
  if (first == 0x4000 || first == -0x4000) {
    out.set(first, 0, fixed_atan2(m.m00, m.m01));
  } else {
    // fixed_atan2 takes the cosine term first and the sine term second, the reverse of std::atan2.
    out.set(first, fixed_atan2(m.m22, wrap::neg(m.m02)), fixed_atan2(m.m11, wrap::neg(m.m10)));
  }
  return out;
}

IntPoint3& rotation_apply(const IntPoint3& p, const FixedRotation& m, IntPoint3& out) {
  if (m.kind < ROTATION_Z_ONLY) {
    out = p;
  } else if (m.kind == ROTATION_Z_ONLY) {
    // Both sums are finished before out is written, so out may be the same object as p.
    const std::int32_t x = round_sum(mul(p.x, m.m00), mul(p.y, m.m10));
    const std::int32_t y = round_sum(mul(p.x, m.m01), mul(p.y, m.m11));
    out.set(x, y, p.z);
  } else {
    out = apply_full(p, m);
  }
  return out;
}

IntPoint3& transform_apply(const IntPoint3& p, const FixedTransform& t, IntPoint3& out) {
  rotation_apply(p, t.rotation, out);
  out.add(t.translation);
  return out;
}

// Multiplies so that the result turns by a first and then by b. The identity tests come first and
// copy the other operand whole, including its kind; the remaining tests pick the shortest sums
// that the two kinds allow. The work is done in a local, so c may be a or b.
FixedRotation& rotation_multiply(const FixedRotation& a, const FixedRotation& b, FixedRotation& c) {
  FixedRotation r;
  if (a.kind < ROTATION_Z_ONLY) {
    r = b;
  } else if (b.kind < ROTATION_Z_ONLY) {
    r = a;
  } else if (a.kind == ROTATION_Z_ONLY && b.kind == ROTATION_Z_ONLY) {
    multiply_z_by_z(a, b, r);
  } else if (a.kind == ROTATION_Z_ONLY) {
    multiply_z_by_general(a, b, r);
  } else if (b.kind == ROTATION_Z_ONLY) {
    multiply_general_by_z(a, b, r);
  } else {
    multiply_general(a, b, r);
  }
  c = r;
  return c;
}

FixedTransform& transform_multiply(const FixedTransform& a, const FixedTransform& b,
                                   FixedTransform& c) {
  FixedTransform r;
  if (b.rotation.kind < ROTATION_Z_ONLY) {
    r.rotation = a.rotation;
    r.translation = a.translation;
  } else {
    rotation_multiply(a.rotation, b.rotation, r.rotation);
    // Applying a and then b gives (p * A + ta) * B + tb, so a's translation has to be turned by b
    // before b's own is added. With ta = (10, 0, 0), a quarter turn with m01 = 65536 and tb = (0,
    // 0, 5), the result is (0, 10, 5).
    r.translation = apply_full(a.translation, b.rotation);
  }
  r.translation.add(b.translation);
  c = r;
  return c;
}
