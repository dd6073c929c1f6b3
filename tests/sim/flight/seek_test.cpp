/*
 * Pins down how a value moves towards a target and how a line between two points is read, by the
 * exact numbers the helpers return. The first-order helpers take the value by reference, move it
 * and return the distance still to go. The second-order ones work on a state struct whose init
 * call comes first, because its limits derive from maxRate and shift. The scaled forms also depend
 * on a global time factor, which the test that changes it puts back.
 */
#include "SEEK.h"

#include "AMATH.h"
#include "TIME.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

namespace {

void set_factor(std::int16_t factor) {
  time_set_base(256);
  time_update(factor);
}

TEST(SeekTest, FirstOrderMovesByTheStepAndLandsOnTheTarget) {
  struct Case {
    const char* name;
    std::int16_t value, target;
    std::uint16_t step;
    std::int16_t result, after;
  };
  const Case cases[] = {
      {"at the target", 50, 50, 10, 0, 50},
      {"below", 0, 100, 30, 70, 30},
      {"above", 100, 0, 30, 70, 70},
      {"step past from below", 95, 100, 30, 0, 100},
      {"step past from above", 5, 0, 30, 0, 0},
      {"negative range", -100, -40, 25, 35, -75},
  };
  for (const Case& c : cases) {
    std::int16_t v = c.value;
    EXPECT_EQ(seek_value(v, c.target, c.step), c.result) << c.name;
    EXPECT_EQ(v, c.after) << c.name;
    std::int32_t wide = c.value;
    EXPECT_EQ(seek_long(wide, c.target, static_cast<std::int16_t>(c.step)), c.result) << c.name;
    EXPECT_EQ(wide, c.after) << c.name;
  }
  std::int32_t near_top = std::numeric_limits<std::int32_t>::max() - 5;
  EXPECT_EQ(seek_long(near_top, std::numeric_limits<std::int32_t>::max(), 4), 1);
}

TEST(SeekTest, ScaledFormsScaleTheStepOnlyInsideTheCall) {
  time_init();
  random_reset();
  set_factor(512);
  std::int16_t v = 0;
  // The factor 512 over the base of 256 doubles the step of 10, so 1000 - 20 leaves 980; the plain
  // call then takes 10 and leaves 970.
  EXPECT_EQ(seek_value_scaled(v, 1000, 10), 980);
  EXPECT_EQ(seek_value(v, 1000, 10), 970);  // the flag is clear again
  std::int32_t w = 0;
  EXPECT_EQ(seek_long_scaled(w, 1000, 10), 980);
  // The factor is global and would still double the steps of later scaled calls.
  set_factor(256);
}

// 128 >> 3 gives 16, 16 >> 3 gives 2 and 128 << 3 gives 1024. With a maxRate of 5 both right
// shifts reach 0 and are raised to 1, while 5 << 3 gives 40.
TEST(SeekTest, InitDerivesLimitsWithAFloorOfOne) {
  SeekState engine{.maxRate = 128, .shift = 3};
  seek_value2_init(engine);
  EXPECT_EQ(engine.accelLimit, 16);
  EXPECT_EQ(engine.accelStep, 2);
  EXPECT_EQ(engine.brakeDistance, 1024);
  SeekLongState small{.maxRate = 5, .shift = 3};
  seek_long2_init(small);
  EXPECT_EQ(small.accelLimit, 1);
  EXPECT_EQ(small.accelStep, 1);
  EXPECT_EQ(small.brakeDistance, 40);
}

TEST(SeekTest, SecondOrderAcceleratesCruisesAndBrakesOntoTheTarget) {
  for (const std::int32_t target : {30000, -30000, 700}) {
    SeekState s{.maxRate = 128, .shift = 3};
    seek_value2_init(s);
    s.target = static_cast<std::int16_t>(target);
    std::int32_t steps = 0;
    std::int32_t top_rate = 0;
    // The cap ends the loop if the state never settles; at 128 a step, 30000 takes about 235 steps
    // plus those for speeding up and braking.
    while (std::abs(s.current - target) > 8 && steps < 2000) {
      const std::int16_t before = s.current;
      (void)seek_value2(s);
      top_rate = std::max(top_rate, std::abs(s.rate));
      // Never past the target.
      EXPECT_LE(std::abs(s.current - target), std::abs(before - target)) << target;
      ++steps;
    }
    EXPECT_LT(steps, 2000) << target;
    EXPECT_LE(top_rate, 128) << target;
  }
  SeekLongState far{.maxRate = 1000, .shift = 2};
  seek_long2_init(far);
  far.target = 5000000;
  // At 1000 a step, 5000000 takes 5000 calls, which leaves 1000 for speeding up and braking.
  for (int i = 0; i < 6000; ++i) (void)seek_long2(far);
  EXPECT_LE(std::abs(far.current - far.target), 4);
}

TEST(SeekTest, SecondOrderAtTheTargetStops) {
  SeekState s{.current = 40, .target = 40, .rate = 12, .accel = 3, .maxRate = 128, .shift = 3};
  seek_value2_init(s);
  EXPECT_EQ(seek_value2(s), 40);
  EXPECT_EQ(s.rate, 0);
  EXPECT_EQ(s.accel, 0);
}

TEST(SeekTest, SecondOrderMovingAwayTurnsBackWithoutOvershoot) {
  SeekState s{.maxRate = 128, .shift = 3};
  seek_value2_init(s);
  s.current = 0;
  s.target = 3;
  s.rate = -50;
  s.accel = 16;
  (void)seek_value2(s);
  // One call adds accel to the rate, -50 + 16 = -34, so the value still moves away while it slows.
  EXPECT_EQ(s.rate, -34);
  s.current = 0;
  s.rate = -1;
  (void)seek_value2(s);
  EXPECT_EQ(s.rate, 3);  // clipped to the distance
  EXPECT_EQ(s.current, 3);
}

TEST(SeekTest, RampsInterpolateAndClamp) {
  Ramp r;
  ramp_init(r, 0, 0, 4, 1);
  // The slope is 1/4 and a half rounds up: x = 1 gives 0.25 and reads 0, x = 2 gives 0.5 and reads
  // 1.
  const std::int16_t expected[] = {0, 0, 1, 1, 1};
  for (std::int16_t x = 0; x <= 4; ++x) EXPECT_EQ(ramp_at(r, x), expected[x]) << x;
  EXPECT_EQ(ramp_at(r, 2), 1);  // stepping back down

  Ramp reversed;
  ramp_init(reversed, 10, 500, -10, -500);
  Ramp ordered;
  ramp_init(ordered, -10, -500, 10, 500);
  for (std::int16_t x = -15; x <= 15; ++x) EXPECT_EQ(ramp_at(reversed, x), ramp_at(ordered, x)) << x;
  EXPECT_EQ(ramp_at(ordered, -200), -500);
  EXPECT_EQ(ramp_at(ordered, 200), 500);
  EXPECT_EQ(ramp_at(ordered, 0), 0);

  Ramp flat;
  // Both ends share x = 7, so there is no width to divide by and the first y holds on both sides.
  ramp_init(flat, 7, 33, 7, 99);
  for (std::int16_t x : {std::int16_t{-100}, std::int16_t{7}, std::int16_t{100}}) EXPECT_EQ(ramp_at(flat, x), 33);

  Ramp steep;  // the difference of the ends needs more than 16 bits
  ramp_init(steep, 0, -30000, 1, 30000);
  EXPECT_EQ(ramp_at(steep, 1), 30000);
  EXPECT_EQ(ramp_at(steep, 0), -30000);
}

TEST(SeekTest, RampSetStepRefusesAnEmptyRange) {
  std::int32_t y = 5 << 16;
  std::int32_t step = 9 << 16;
  EXPECT_EQ(ramp_set_step(y, step, 0), 0);
  EXPECT_EQ(step, 0);
  EXPECT_EQ(y, 5 << 16);
  y = 0;
  step = 3 << 16;
  // 3.0 over 2 steps is 1.5, or 0x18000 with 16 fraction bits: the whole 1 is returned and the
  // half stays in y.
  EXPECT_EQ(ramp_set_step(y, step, 2), 1);
  EXPECT_EQ(step, 0x18000);
  EXPECT_EQ(y & 0xFFFF, 0x8000);  // the fraction of 1.5
}

}  // namespace
