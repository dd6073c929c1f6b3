/*
 * Checks the integer maths the simulation rests on: clamping, roots, table trigonometry, vectors,
 * interpolation and the random generator, then the animation of object shapes. Many expected
 * values pin down truncation, 16-bit operands and 32-bit wrapping, so a more exact result would
 * fail here. Angles are 16-bit, with 0x10000 as a full circle. The animation tests share global
 * shape and gear state, which their fixture sets and clears.
 */
#include "AMATH.h"
#include "DUMMY.h"
#include "SIM.h"
#include "TIME.h"
#include "WORLD.h"

#include "m_fixed.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Amath, ClampAndCountdown) {
  EXPECT_EQ(clamp16(5, 10, 20), 10);
  EXPECT_EQ(clamp16(25, 10, 20), 20);
  EXPECT_EQ(clamp16(15, 10, 20), 15);
  // With the limits reversed, 15 is below the low limit of 20 and that test wins.
  EXPECT_EQ(clamp16(15, 20, 10), 20);  // low is tested first

  std::int16_t counter = 2;
  // Returns true while something is left after the step, so going from 1 to 0 already gives false;
  // a negative counter is set to 0.
  EXPECT_TRUE(countdown16(counter));
  EXPECT_EQ(counter, 1);
  EXPECT_FALSE(countdown16(counter));
  EXPECT_EQ(counter, 0);
  counter = -3;
  EXPECT_FALSE(countdown16(counter));
  EXPECT_EQ(counter, 0);
}

TEST(Amath, IsqrtStaysWithinItsTolerance) {
  EXPECT_EQ(isqrt(0, 4), 0);
  EXPECT_EQ(isqrt(0, 0), 0);
  EXPECT_EQ(isqrt(-5, 4), 0);
  EXPECT_EQ(isqrt(1, 4), 1);
  // The second argument is the allowed error: with 4, the root of 10000 may come out as 96 but not
  // above 100.
  const std::int32_t r = isqrt(10000, 4);
  EXPECT_GE(r, 96);
  EXPECT_LE(r, 100);
  for (std::int32_t v : {2, 3, 15, 16, 99, 1000, 65535, 1 << 20, 123456789, 2147483647}) {
    SCOPED_TRACE(v);
    // The reference is a separate integer root, so isqrt is not checked against itself.
    const auto exact = static_cast<std::int32_t>(int_sqrt(static_cast<std::uint32_t>(v)));
    EXPECT_NEAR(isqrt(v, 4), exact, 4);
    EXPECT_NEAR(isqrt(v, 0), exact, 2);
  }
  EXPECT_EQ(bit_length(0), 0);
  EXPECT_EQ(bit_length(1), 1);
  EXPECT_EQ(bit_length(0x7FFFFFFF), 31);
}

TEST(Amath, CosineTruncatesItsIndex) {
  EXPECT_EQ(angle_cos(0), 65536);
  EXPECT_EQ(angle_cos(0x8000), -65536);
  EXPECT_EQ(angle_sin(0x4000), 65536);
  EXPECT_EQ(angle_sin(0), 0);
  EXPECT_EQ(angle_cos(15), 65536);  // 15 / 16 truncates to entry 0
  EXPECT_EQ(angle_cos(-17), angle_cos(16));
  EXPECT_EQ(angle_cos(0x14000), angle_cos(0x4000));  // bits above 16 ignored
  // 512 * 16 is 0x2000, an eighth of a circle. The result is a multiple of four, 46340, because
  // the table holds 14-bit fractions that are scaled up to 65536.
  EXPECT_EQ(angle_cos(512 * 16), 11585 * 4);
  EXPECT_EQ(scale_by_cos(1000, 0), 1000);
  EXPECT_EQ(scale_by_cos(1000, 0x8000), -1000);
  EXPECT_EQ(scale_by_sin(0x10000 + 1000, 0x4000), 1000);  // v taken as 16 bits
}

TEST(Amath, DirectionsAndRotation) {
  struct Case {
    IntEulerAngles angles;
    IntPoint3 direction;
  };
  // Directions have length 16384. Heading 0 points along +y and a quarter turn along -x; at pitch
  // 0x4000 the heading no longer matters, and roll has no effect.
  const Case cases[] = {
      {{0, 0, 0}, {0, 16384, 0}},
      {{0, 0, 0x4000}, {-16384, 0, 0}},
      {{0, 0, 0x8000}, {0, -16384, 0}},
      {{0x4000, 0, 0}, {0, 0, 16384}},
      {{0x4000, 0, 0x4000}, {0, 0, 16384}},
      {{0, 0x100, 0}, {0, 16384, 0}},
  };
  for (const Case& c : cases) {
    // Starts with other values to show that all three components are overwritten.
    IntPoint3 out{1, 2, 3};
    direction_from_angles(out, c.angles);
    EXPECT_EQ(out, c.direction) << c.angles.pitch << " " << c.angles.heading;
  }
  IntPoint3 p{16384, 0, 7};
  vec2_rotate(p, 0x4000);
  EXPECT_EQ(p, (IntPoint3{0, 16384, 7}));

  IntPoint3 moved{10, 10, 10};
  // The distance is 16.16 fixed point, so 0x8000 moves by half of 16384, which is 8192.
  move_along_angles(moved, {0, 0, 0}, 0x8000);  // half a unit along +y
  EXPECT_EQ(moved, (IntPoint3{10, 10 + 8192, 10}));
}

TEST(Amath, AnglesTowardPoints) {
  EXPECT_EQ(atan2_bam(0, 1), 0);
  EXPECT_EQ(atan2_bam(1, 0), 0xC000);
  EXPECT_EQ(atan2_bam(-1, 0), 0x4000);
  IntEulerAngles out{0, 77, 0};
  // The angles point from the third argument back to the second: the difference is 1000, 0, -1000,
  // so the heading is 0xC000 and the pitch is 45 degrees down. The return value is the horizontal
  // distance, 1000, not the slant of about 1414. Roll is left alone.
  EXPECT_EQ(angles_to_point(out, {0, 0, 0}, {-1000, 0, 1000}), 1000);
  EXPECT_EQ(out.heading, 0xC000);
  EXPECT_EQ(out.pitch, 0xE000);
  EXPECT_EQ(out.roll, 77);
  // Again the direction runs from the second point to the first, along +y, hence 0.
  EXPECT_EQ(heading_to_point({0, 0, 0}, {0, -50, 0}), 0);
  IntEulerAngles v{0, 0, 0};
  angles_of_vector(v, {0, 100, -100});
  EXPECT_EQ(v.heading, 0);
  EXPECT_EQ(v.pitch, 0xE000);
}

TEST(Amath, VectorArithmeticUsesLowWords) {
  EXPECT_EQ(vec3_length({3, 4, 12}), 13);
  EXPECT_EQ(vec2_length({300, 400, 999}), 500);
  // 50000 squared is 2500000000, beyond a signed 32-bit value, and the negative sum yields length
  // 0.
  EXPECT_EQ(vec3_length({50000, 0, 0}), 0);  // the wrapped square is negative
  IntPoint3 p{0x3000, -0x3000, 5};
  vec3_scale_fixed(p, 0x8000);
  EXPECT_EQ(p, (IntPoint3{0x1800, -0x1800, 2}));
  IntPoint3 wide{0x10000, 0, 0};
  vec3_scale_fixed(wide, 0x8000);  // the product's low word only
  // 0x10000 * 0x8000 is 0x80000000, negative in 32 bits, and the shift by 16 leaves -32768.
  EXPECT_EQ(wide.x, -32768);
  IntPoint3 q{7, -7, 100};
  vec3_mul_div(q, 3, 2);
  EXPECT_EQ(q, (IntPoint3{10, -10, 150}));  // truncated toward zero
  IntPoint3 a{2147483647, 0, 0};
  vec3_add_a(a, {1, 1, 1});
  // The sum wraps past the largest value to the smallest.
  EXPECT_EQ(a, (IntPoint3{-2147483647 - 1, 1, 1}));
}

TEST(Amath, FrameScaledAddition) {
  time_init();
  time_set_base(60);
  // Equal base and update make the frame scale one, so the vectors are added in full.
  time_update(60);
  IntPoint3 p{1000, 1000, 1000};
  vec3_add_frame_scaled(p, {100, -100, 0x10005});  // z taken as 16 bits: 5
  EXPECT_EQ(p, (IntPoint3{1100, 900, 1005}));
  vec3_sub_frame_scaled(p, {100, -100, 5});
  EXPECT_EQ(p, (IntPoint3{1000, 1000, 1000}));
}

TEST(Amath, ReduceAndInterpolate) {
  std::int32_t shift = -1;
  // -100000 is halved twice until it fits in 15 bits, giving -25000 and a shift of 2.
  EXPECT_EQ(reduce_to_15_bits(-100000, &shift), -25000);
  EXPECT_EQ(shift, 2);
  // Takes no shift and uses the one from the last reduction, so it has to run before the next
  // reduce_to_15_bits.
  EXPECT_EQ(shift_back(-25000), -100000);
  EXPECT_EQ(reduce_to_15_bits(32767, &shift), 32767);
  EXPECT_EQ(shift, 0);
  EXPECT_EQ(lerp_ratio(0, 100000, 1, 2), 50000);
  // 10 + 10 * 3 / 4 is 17.5, truncated to 17.
  EXPECT_EQ(lerp_ratio(10, 20, 3, 4), 17);
  EXPECT_EQ(interpolate16(5, 0, 10, 0, 100), 50);
  // The input range may run downwards; 5 is still the midpoint.
  EXPECT_EQ(interpolate16(5, 10, 0, 0, 100), 50);
  EXPECT_EQ(interpolate16(5, 3, 3, 42, 100), 42);  // empty range: no division
}

TEST(Amath, RandomGeneratorFollowsItsTable) {
  random_reset();
  const std::uint16_t first = random16();
  EXPECT_EQ(first, static_cast<std::uint16_t>(55853 + 4062));
  // The sum is written back into the table, where later draws will use it.
  EXPECT_EQ(random_table_entry(55), first);
  EXPECT_EQ(random_index_j(), 25);
  EXPECT_EQ(random_index_k(), 0);

  // Each value is the sum of the values drawn 56 and 31 draws before it.
  random_reset();
  std::vector<std::uint16_t> drawn;
  for (int i = 0; i < 400; ++i) drawn.push_back(random16());
  // Starts at 56, the first draw whose two predecessors were both drawn and not part of the
  // starting table.
  for (std::size_t n = 56; n < drawn.size(); ++n) {
    ASSERT_EQ(drawn[n], static_cast<std::uint16_t>(drawn[n - 56] + drawn[n - 31])) << n;
  }

  random_reset();
  // From here the calls are matched to the recorded draws: random32 takes 0 and 1 with the low
  // half first, random12 takes 2, random_below takes 3 and 4, then 5 and 6 even for a limit of 0,
  // and random_skip takes 7 to 9, which leaves 10 for the last check.
  EXPECT_EQ(random32(), static_cast<std::uint32_t>(drawn[0]) | (static_cast<std::uint32_t>(drawn[1]) << 16));
  EXPECT_EQ(random12(), drawn[2] & 0xFFF);
  // Keeping 30 bits makes the value non-negative before the remainder is taken.
  const std::uint32_t pair = (drawn[3] | (static_cast<std::uint32_t>(drawn[4]) << 16)) & 0x3FFFFFFF;
  EXPECT_EQ(random_below(1000), static_cast<std::int32_t>(pair % 1000));
  EXPECT_EQ(random_below(0), 0);  // still takes its two draws
  random_skip(3);
  EXPECT_EQ(random16(), drawn[10]);
}

TEST(Amath, TextAndMemory) {
  EXPECT_STREQ(int_to_text(-32768), "-32768");
  EXPECT_STREQ(int_to_text(42), "42");
  std::int16_t a = 1, b = 2;
  swap16(a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
  unsigned char bytes[4] = {1, 2, 3, 4};
  clear_memory(bytes, 3);
  EXPECT_EQ(bytes[2], 0);
  // Only three bytes were to be cleared, so the fourth must survive.
  EXPECT_EQ(bytes[3], 4);
  EXPECT_EQ(mul64(-2000000000, 3), -6000000000LL);
}

}  // namespace

// ---- object animation --------------------------------------------------------

class AnimateShape : public ::testing::Test {
 protected:
  void SetUp() override {
    // The animated shapes are found relative to this number, so 14 and 33 are its offsets 4 and
    // 23.
    player_shape = 10;
    shape_set.assign(40, ShapeInfo{});
    shape_set[14].sequence_frames = {3, 2};
    shape_set[33].sequence_frames = {2, 0, 4};
    shape_set[15].sequence_frames = {3};
    player_object = DynamicObject{};
    player_object.shape = 10;
  }
  void TearDown() override {
    shape_set.clear();
    // -1 means that the gear is at rest; it is a global, so it is reset for the tests that follow.
    gear_motion = -1;
  }
};

TEST_F(AnimateShape, AnimatedShapesStepTheirSequencesAsAnOdometer) {
  struct Case {
    std::uint16_t shape;
    std::vector<std::vector<std::uint8_t>> after;  // the counters after each frame
  };
  // A counter runs from 1 to one less than its frame count, then returns to 1, not 0, and carries
  // into the next. With 3 and 2 frames, {2, 0} becomes {1, 1}; at {2, 1} the second counter has
  // just one value to take, so it stays 1.
  const Case cases[] = {
      {14, {{1, 0}, {2, 0}, {1, 1}, {2, 1}, {1, 1}, {2, 1}}},
      {33, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}},  // a sequence without frames ends the carry
      {15, {{0}, {0}}},                         // not one of the two animated shapes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    DynamicObject record;
    record.shape = c.shape;
    record.counters.assign(shape_set[c.shape].sequence_frames.size(), 0);
    for (const std::vector<std::uint8_t>& want : c.after) {
      animate_object_shape(record);
      EXPECT_EQ(record.counters, want);
    }
  }
}

TEST_F(AnimateShape, GearMovesOneFrameAFrameAndStopsAtEitherEnd) {
  struct Case {
    std::uint8_t from;
    std::int16_t motion;
    std::vector<std::uint8_t> frames;
  };
  const Case cases[] = {
      {1, 1, {2, 3, 4, 5, 5, 5}},  // raised: 1 down .. 5 up
      {5, 0, {4, 3, 2, 1, 1}},     // lowered
      {3, -1, {3, 3}},             // not moving
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.from));
    // Sized so that the gear counter exists; the object has the player's shape, which selects the
    // gear animation.
    player_object.counters.assign(GEAR_COUNTER + 1, 0);
    player_object.counters[GEAR_COUNTER] = c.from;
    gear_motion = c.motion;
    for (const std::uint8_t want : c.frames) {
      animate_object_shape(player_object);
      EXPECT_EQ(player_object.counters[GEAR_COUNTER], want);
    }
    // Reaching an end stops the motion, so further frames leave the counter where it is.
    EXPECT_EQ(gear_motion, -1);
  }
}
