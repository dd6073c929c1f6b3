#pragma once
// The simulator's small integer maths: clamping, counters, 16.16 scaling,
// vectors on plain 32-bit triples, lengths, rotation, directions from 16-bit
// angles (0x10000 a full turn), angles toward points, interpolation, and the
// program's one random generator (a fixed table, never reseeded).

#include "m_base.h"

#include <cstddef>
#include <cstdint>

struct DrawRecord;

// Fills n bytes at address with 0.
void clear_memory(void* address, std::size_t n);

// low when v < low (tested first), else high when v > high, else v.
[[nodiscard]] std::int16_t clamp16(std::int16_t v, std::int16_t low, std::int16_t high);

// Number of significant bits of v (0 for 0 and for negative values).
[[nodiscard]] std::int32_t bit_length(std::int32_t v);

// Integer square root by Newton steps that stop once the estimate is within
// tolerance of the quotient; may fall below the true root by the tolerance.
// 0 for v <= 0.
[[nodiscard]] std::int32_t isqrt(std::int32_t v, std::int32_t tolerance);

// Lowers counter by one; true while it stays above 0, else sets it to 0.
bool countdown16(std::int16_t& counter);

// Decimal text of v in one static buffer, overwritten by the next call.
[[nodiscard]] const char* int_to_text(std::int16_t v);

void swap16(std::int16_t& a, std::int16_t& b);

// 16.16 cosine and sine of a 16-bit angle (index truncated toward zero).
[[nodiscard]] std::int32_t angle_cos(std::int32_t angle);
[[nodiscard]] std::int32_t angle_sin(std::int32_t angle);

// (v as 16-bit) x cosine or sine of (angle as 16-bit); low word of the
// 64-bit product, shifted right by 16.
[[nodiscard]] std::int32_t scale_by_cos(std::int32_t v, std::int32_t angle);
[[nodiscard]] std::int32_t scale_by_sin(std::int32_t v, std::int32_t angle);

// The library's signed 64-bit product.
[[nodiscard]] std::int64_t mul64(std::int32_t a, std::int32_t b);

// a += b and a -= b per component (wrapping); copies; negation.
void vec3_add_a(IntPoint3& a, const IntPoint3& b);
void vec3_add_b(IntPoint3& a, const IntPoint3& b);
void vec3_add_c(IntPoint3& a, const IntPoint3& b);
void vec3_sub_a(IntPoint3& a, const IntPoint3& b);
void vec3_sub_b(IntPoint3& a, const IntPoint3& b);
void vec3_sub_c(IntPoint3& a, const IntPoint3& b);
void vec3_copy(IntPoint3& to, const IntPoint3& from);
void vec3_negate(IntPoint3& p);

// Each component += (or -=) frame_scale of the rate component taken as a
// 16-bit value; the 16-bit result is sign-extended. Draws the random generator.
void vec3_add_frame_scaled(IntPoint3& p, const IntPoint3& rate);
void vec3_sub_frame_scaled(IntPoint3& p, const IntPoint3& rate);

// Each component := low word of (component x f), shifted right by 16.
void vec3_scale_fixed(IntPoint3& p, std::int32_t f);
// Each component := low word of (component x m) / d, truncating. d != 0.
void vec3_mul_div(IntPoint3& p, std::int32_t m, std::int32_t d);

// isqrt (tolerance 4) of the wrapped sum of the low words of the squares.
[[nodiscard]] std::int32_t vec2_length(const IntPoint3& p);
[[nodiscard]] std::int32_t vec3_length(const IntPoint3& p);

// Rotates x and y by angle with 2.14 cosine and sine.
void vec2_rotate(IntPoint3& p, std::int32_t angle);

// Unit vector (length 16384) along the heading and pitch of angles.
void direction_from_angles(IntPoint3& out, const IntEulerAngles& angles);
// p += direction scaled by the 16.16 distance (vec3_scale_fixed).
void move_along_angles(IntPoint3& p, const IntEulerAngles& angles, std::int32_t distance);
// The same, added through vec3_add_frame_scaled.
void move_along_angles_scaled(IntPoint3& p, const IntEulerAngles& angles, std::int32_t distance);

// fixed_atan2 turned a quarter back, so that 0 points along +y; 0..0xFFFF.
[[nodiscard]] std::int32_t atan2_bam(std::int32_t x, std::int32_t y);

// Heading (third) and pitch (first) from `from` toward `to`; returns the
// approximate horizontal distance. The second angle is left alone.
std::int32_t angles_to_point(IntEulerAngles& out, const IntPoint3& from, const IntPoint3& to);
[[nodiscard]] std::int32_t pitch_to_point(const IntPoint3& a, const IntPoint3& b);
[[nodiscard]] std::int32_t heading_to_point(const IntPoint3& a, const IntPoint3& b);
// Heading and pitch of a direction vector.
void angles_of_vector(IntEulerAngles& out, const IntPoint3& v);

// Halves |v| until it is at most 32767 and restores the sign; the number of
// halvings goes to the module's shift count and, when given, to *shift.
std::int32_t reduce_to_15_bits(std::int32_t v, std::int32_t* shift = nullptr);
// (v as 16-bit) shifted left by the module's shift count.
[[nodiscard]] std::int32_t shift_back(std::int32_t v);
// a + (b - a) x num / den, with b - a reduced to 15 bits first. den != 0.
[[nodiscard]] std::int32_t lerp_ratio(std::int32_t a, std::int32_t b, std::int32_t num, std::int32_t den);
// 16-bit linear map of x from x0..x1 onto y0..y1; y0 when x0 == x1.
[[nodiscard]] std::int16_t interpolate16(std::int16_t x, std::int16_t x0, std::int16_t x1,
                                         std::int16_t y0, std::int16_t y1);

// The next 16-bit value of the generator.
std::uint16_t random16();
// The low 12 bits of one draw.
std::uint16_t random12();
// Two draws: low 16 bits first, then the high 16 bits.
std::uint32_t random32();
// (random32() & 0x3FFFFFFF) mod n; 0 for n <= 0 (the two draws still happen).
std::int32_t random_below(std::int32_t n);
// Draws and drops n values.
void random_skip(std::int32_t n);
// Puts the generator back to its state at load (tests).
void random_reset();
// The generator's indices j and k (tests).
[[nodiscard]] std::int32_t random_index_j();
[[nodiscard]] std::int32_t random_index_k();
// Entry i (0..55) of the generator's table (tests).
[[nodiscard]] std::uint16_t random_table_entry(std::int32_t i);

// One frame of a drawn object's animation: the two animated shapes of the set
// (the player's shape + 4 and + 23) step their counters as an odometer over
// the sequences; the player's shape moves its gear frame (1 down .. 5 up)
// while the gear is moving and stops the motion at either end.
void animate_object_shape(DrawRecord& record);
