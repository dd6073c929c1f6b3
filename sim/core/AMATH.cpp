/*
 * Integer arithmetic for the simulator, in which the vector and angle routines rest on a few
 * helpers such as low_product, angle_cos, isqrt and atan2_bam. Sums and products go mainly through
 * the wrap helpers, so that overflow wraps instead of being undefined. Three pieces of state
 * outlive a call: the shift count passed from reduce_to_15_bits to shift_back, the text buffer,
 * and the random generator, whose sequence depends on the number and order of draws.
 */
#include "AMATH.h"

#include "DUMMY.h"
#include "SIM.h"
#include "TIME.h"
#include "WORLD.h"
#include "m_fixed.h"
#include "m_trig.h"
#include "m_wrap.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// reduce_to_15_bits overwrites this on each call, so shift_back must run before the next
// reduction.
std::int32_t g_reduce_shift = 0;
char g_text[8];

constexpr std::array<std::uint16_t, 56> kRandomSeed = {
    56611, 38195, 62413, 19394, 63458, 41695, 43632, 24746, 5195,  35144, 6442,  27405, 40459, 64497,
    34311, 18013, 60148, 27133, 27716, 6951,  56177, 58255, 43956, 56391, 4062,  19854, 64637, 36152,
    22856, 58223, 43554, 12070, 17402, 46501, 8427,  60805, 62915, 33183, 11676, 45677, 59691, 38869,
    15777, 35309, 58356, 29877, 44,    54111, 15112, 3573,  62078, 49776, 9609,  11915, 25426, 55853};

struct RandomState {
  std::array<std::uint16_t, 56> table = kRandomSeed;
  std::int32_t j = 24;
  std::int32_t k = 55;
};
RandomState g_random;

[[nodiscard]] std::int32_t low_product(std::int32_t a, std::int32_t b) {
  return wrap::low32(std::int64_t{a} * b);
}

[[nodiscard]] std::int32_t frame_scaled_component(std::int32_t rate) {
  return frame_scale(wrap::low16(rate));
}

}  // namespace

void clear_memory(void* address, std::size_t n) {
  // memset needs a valid pointer even for 0 bytes, so an empty range is skipped and may come with
  // a null address.
  if (n != 0) std::memset(address, 0, n);
}

std::int16_t clamp16(std::int16_t v, std::int16_t low, std::int16_t high) {
  if (v < low) return low;
  if (v > high) return high;
  return v;
}

std::int32_t bit_length(std::int32_t v) {
  std::int32_t bits = 0;
  for (std::uint32_t u = v > 0 ? static_cast<std::uint32_t>(v) : 0u; u != 0; u >>= 1) ++bits;
  return bits;
}

// The first guess is at or above the root and the steps bring it down; the quotient is returned,
// not the guess. With tolerance 4, 250000 tries 1023, 633, 513 and 500 and gives 500, but 25
// starts at 7, accepts the quotient 3 and gives 3.
std::int32_t isqrt(std::int32_t v, std::int32_t tolerance) {
  if (v <= 0) return 0;
  std::int32_t x = (std::int32_t{1} << (bit_length(v) / 2 + 1)) - 1;
  for (;;) {
    const std::int32_t q = v / x;
    if (x <= q + tolerance) return q;
    x = (x + q) >> 1;
    if (x == 0) return q;
  }
}

bool countdown16(std::int16_t& counter) {
  counter = wrap::sub16(counter, 1);
  if (counter > 0) return true;
  counter = 0;
  return false;
}

const char* int_to_text(std::int16_t v) {
  std::snprintf(g_text, sizeof g_text, "%d", static_cast<int>(v));
  return g_text;
}

void swap16(std::int16_t& a, std::int16_t& b) {
  const std::int16_t t = a;
  a = b;
  b = t;
}

std::int32_t angle_cos(std::int32_t angle) {
  const std::int32_t s = wrap::low16(angle);
  const std::int32_t index = s / 16;
  // Cosine is even, so the sign can go. The table is read only from 0 to 1024, and the second
  // quarter mirrors the first: angle 0x6000 gives i = 1536 and reads -trig_cos_table[512].
  const std::int32_t i = index < 0 ? -index : index;
  const std::int32_t value = i < 1024 ? trig_cos_table[i] : -trig_cos_table[2048 - i];
  return value * 4;
}

// Adding 0xC000 turns a quarter back, as sin(a) = cos(a - quarter turn).
std::int32_t angle_sin(std::int32_t angle) { return angle_cos(wrap::add(angle, 0xC000)); }

std::int32_t scale_by_cos(std::int32_t v, std::int32_t angle) {
  return wrap::sar(low_product(wrap::low16(v), angle_cos(wrap::low16(angle))), 16);
}

std::int32_t scale_by_sin(std::int32_t v, std::int32_t angle) {
  return wrap::sar(low_product(wrap::low16(v), angle_sin(wrap::low16(angle))), 16);
}

std::int64_t mul64(std::int32_t a, std::int32_t b) {
  std::int64_t out = 0;
  return *int64_mul(&out, a, b);
}

void vec3_add_a(IntPoint3& a, const IntPoint3& b) {
  a.x = wrap::add(a.x, b.x);
  a.y = wrap::add(a.y, b.y);
  a.z = wrap::add(a.z, b.z);
}
void vec3_add_b(IntPoint3& a, const IntPoint3& b) { vec3_add_a(a, b); }
void vec3_add_c(IntPoint3& a, const IntPoint3& b) { vec3_add_a(a, b); }

void vec3_sub_a(IntPoint3& a, const IntPoint3& b) {
  a.x = wrap::sub(a.x, b.x);
  a.y = wrap::sub(a.y, b.y);
  a.z = wrap::sub(a.z, b.z);
}
void vec3_sub_b(IntPoint3& a, const IntPoint3& b) { vec3_sub_a(a, b); }
void vec3_sub_c(IntPoint3& a, const IntPoint3& b) { vec3_sub_a(a, b); }

void vec3_copy(IntPoint3& to, const IntPoint3& from) { to = from; }

void vec3_negate(IntPoint3& p) {
  p.x = wrap::neg(p.x);
  p.y = wrap::neg(p.y);
  p.z = wrap::neg(p.z);
}

void vec3_add_frame_scaled(IntPoint3& p, const IntPoint3& rate) {
  p.x = wrap::add(p.x, frame_scaled_component(rate.x));
  p.y = wrap::add(p.y, frame_scaled_component(rate.y));
  p.z = wrap::add(p.z, frame_scaled_component(rate.z));
}

void vec3_sub_frame_scaled(IntPoint3& p, const IntPoint3& rate) {
  p.x = wrap::add(p.x, frame_scaled_component(wrap::neg(rate.x)));
  p.y = wrap::add(p.y, frame_scaled_component(wrap::neg(rate.y)));
  p.z = wrap::add(p.z, frame_scaled_component(wrap::neg(rate.z)));
}

void vec3_scale_fixed(IntPoint3& p, std::int32_t f) {
  p.x = wrap::sar(low_product(p.x, f), 16);
  p.y = wrap::sar(low_product(p.y, f), 16);
  p.z = wrap::sar(low_product(p.z, f), 16);
}

void vec3_mul_div(IntPoint3& p, std::int32_t m, std::int32_t d) {
  p.x = wrap::div(low_product(p.x, m), d);
  p.y = wrap::div(low_product(p.y, m), d);
  p.z = wrap::div(low_product(p.z, m), d);
}

// The squares must sum to less than 2^31: {40000, 40000} wraps to a negative number and isqrt then
// returns 0.
std::int32_t vec2_length(const IntPoint3& p) {
  return isqrt(wrap::add(low_product(p.x, p.x), low_product(p.y, p.y)), 4);
}

std::int32_t vec3_length(const IntPoint3& p) {
  const std::int32_t xy = wrap::add(low_product(p.x, p.x), low_product(p.y, p.y));
  return isqrt(wrap::add(xy, low_product(p.z, p.z)), 4);
}

void vec2_rotate(IntPoint3& p, std::int32_t angle) {
  const std::int32_t c = wrap::sar(angle_cos(angle), 2);
  const std::int32_t s = wrap::sar(angle_sin(angle), 2);
  const std::int32_t x = p.x;
  const std::int32_t y = p.y;
  p.x = wrap::sar(wrap::sub(low_product(x, c), low_product(y, s)), 14);
  p.y = wrap::sar(wrap::add(low_product(x, s), low_product(y, c)), 14);
}

// Heading 0 gives +y and 0x4000 gives -x. Roll does not enter the result; it only decides whether
// the level shortcut is taken.
void direction_from_angles(IntPoint3& out, const IntEulerAngles& angles) {
  const std::int32_t h = angles.heading;
  if (angles.pitch == 0 && angles.roll == 0) {
    out.x = wrap::neg(wrap::sar(angle_sin(h), 2));
    out.y = wrap::sar(angle_cos(h), 2);
    out.z = 0;
    return;
  }
  const std::int32_t c = wrap::sar(angle_cos(angles.pitch), 2);
  out.x = wrap::neg(scale_by_sin(c, h));
  out.y = scale_by_cos(c, h);
  out.z = wrap::sar(angle_sin(angles.pitch), 2);
}

// The direction has 14 fraction bits but the scaling shifts by 16, so the point moves a quarter of
// distance: 400 moves it 100.
void move_along_angles(IntPoint3& p, const IntEulerAngles& angles, std::int32_t distance) {
  IntPoint3 d;
  direction_from_angles(d, angles);
  vec3_scale_fixed(d, distance);
  vec3_add_a(p, d);
}

void move_along_angles_scaled(IntPoint3& p, const IntEulerAngles& angles, std::int32_t distance) {
  IntPoint3 d;
  direction_from_angles(d, angles);
  vec3_scale_fixed(d, distance);
  vec3_add_frame_scaled(p, d);
}

std::int32_t atan2_bam(std::int32_t x, std::int32_t y) { return (fixed_atan2(x, y) - 0x4000) & 0xFFFF; }

// Heading uses from minus to, while pitch uses to.z minus from.z; together they match
// angles_of_vector applied to from minus to.
std::int32_t angles_to_point(IntEulerAngles& out, const IntPoint3& from, const IntPoint3& to) {
  const std::int32_t dx = wrap::sub(from.x, to.x);
  const std::int32_t dy = wrap::sub(from.y, to.y);
  out.heading = atan2_bam(dx, dy);
  const std::int32_t distance = m_approx_length2(dx, dy);
  out.pitch = atan2_bam(wrap::sub(to.z, from.z), distance);
  return distance;
}

std::int32_t pitch_to_point(const IntPoint3& a, const IntPoint3& b) {
  return atan2_bam(wrap::sub(b.z, a.z), approx_dist(a, b));
}

std::int32_t heading_to_point(const IntPoint3& a, const IntPoint3& b) {
  return atan2_bam(wrap::sub(a.x, b.x), wrap::sub(a.y, b.y));
}

void angles_of_vector(IntEulerAngles& out, const IntPoint3& v) {
  out.heading = atan2_bam(v.x, v.y);
  out.pitch = atan2_bam(wrap::neg(v.z), m_approx_length2(m_abs(v.x), m_abs(v.y)));
}

std::int32_t reduce_to_15_bits(std::int32_t v, std::int32_t* shift) {
  // 64 bits are needed to negate -2147483648. Halving the magnitude truncates toward zero: -100001
  // becomes -25000, where shifting v would give -25001.
  std::int64_t magnitude = v < 0 ? -std::int64_t{v} : std::int64_t{v};
  std::int32_t halvings = 0;
  while (magnitude > 32767) {
    magnitude >>= 1;
    ++halvings;
  }
  g_reduce_shift = halvings;
  if (shift != nullptr) *shift = halvings;
  return static_cast<std::int32_t>(v < 0 ? -magnitude : magnitude);
}

std::int32_t shift_back(std::int32_t v) {
  return wrap::shl(wrap::low16(v), static_cast<unsigned>(g_reduce_shift));
}

// From 0 to 100000 at 1/4 the span reduces to 25000 with shift 2, the division gives 6250 and
// shift_back restores 25000. Keep num / den within -1 to 1, or the quotient may not fit 16 bits.
std::int32_t lerp_ratio(std::int32_t a, std::int32_t b, std::int32_t num, std::int32_t den) {
  const std::int32_t span = reduce_to_15_bits(wrap::sub(b, a));
  return wrap::add(a, shift_back(wrap::div(wrap::mul(span, num), den)));
}

std::int16_t interpolate16(std::int16_t x, std::int16_t x0, std::int16_t x1, std::int16_t y0,
                           std::int16_t y1) {
  const std::int32_t den = wrap::sub16(x1, x0);
  if (den == 0) return y0;
  const std::int32_t product = std::int32_t{wrap::sub16(x, x0)} * wrap::sub16(y1, y0);
  return wrap::add16(y0, wrap::div(product, den));
}

// The wrapped sum is stored back, so later draws build on it. After a reset the first draw is
// 55853 + 4062 = 59915, the second 56611 + 19854 - 65536 = 10929.
std::uint16_t random16() {
  RandomState& r = g_random;
  r.table[r.k] = static_cast<std::uint16_t>(r.table[r.k] + r.table[r.j]);
  const std::uint16_t value = r.table[r.k];
  r.k = (r.k + 1) % 56;
  r.j = (r.j + 1) % 56;
  return value;
}

std::uint16_t random12() { return static_cast<std::uint16_t>(random16() & 0xFFF); }

std::uint32_t random32() {
  // Two statements fix the order of the draws; inside one expression C++ would leave it open.
  const std::uint32_t low = random16();
  const std::uint32_t high = random16();
  return low | (high << 16);
}

std::int32_t random_below(std::int32_t n) {
  // Drawn before the test on n so that the sequence advances by two whatever n is.
  const std::uint32_t value = random32() & 0x3FFFFFFFu;
  if (n <= 0) return 0;
  return static_cast<std::int32_t>(value % static_cast<std::uint32_t>(n));
}

void random_skip(std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) (void)random16();
}

void random_reset() { g_random = RandomState{}; }
std::int32_t random_index_j() { return g_random.j; }
std::int32_t random_index_k() { return g_random.k; }
std::uint16_t random_table_entry(std::int32_t i) { return g_random.table[static_cast<std::size_t>(i) % 56]; }

namespace {

// Each counter runs from 1 to frames - 1; on reaching frames it returns to 1 and the next counter
// steps. With 4 frames it goes 1, 2, 3, 1, carrying at the last step.
void step_sequences(DrawRecord& record) {
  for (std::size_t i = 0; i < record.counters.size(); ++i) {
    const std::int32_t frames = shape_sequence_frames(record.shape, static_cast<std::int32_t>(i));
    if (frames == 0) return;
    std::uint8_t& counter = record.counters[i];
    ++counter;
    if (counter < frames) return;
    counter = 1;
  }
}

void step_gear() {
  std::vector<std::uint8_t>& counters = player_object.counters;
  if (counters.size() <= GEAR_COUNTER) counters.resize(GEAR_COUNTER + 1, 0);
  std::uint8_t frame = counters[GEAR_COUNTER];
  frame = static_cast<std::uint8_t>(sim_gear_position() != 0 ? frame + 1 : frame - 1);
  // The ends are tested as exact values after the step: counting up from 1 passes 2, 3 and 4 and
  // stops at 5.
  if (frame == 1 || frame == 5) sim_set_gear_motion(-1);
  counters[GEAR_COUNTER] = frame;
}

}  // namespace

void animate_object_shape(DrawRecord& record) {
  const std::int32_t shape = record.shape;
  if (shape == player_shape + 4 || shape == player_shape + 23) {
    step_sequences(record);
  } else if (shape == player_shape && gear_motion != -1) {
    step_gear();
  }
}
