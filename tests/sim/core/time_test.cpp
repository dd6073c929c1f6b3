/*
 * Checks frame timing: a factor in which 256 means one base frame, the functions that scale values
 * by it, and the clocks that measure it. The factor is shared state, so tests set it with
 * use_factor before scaling. Clock tests run on a virtual counter and move it by hand.
 */
#include "TIME.h"

#include "AMATH.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Sets the factor to exactly f (with frame_base 256, elapsed f gives f).
void use_factor(std::int16_t f) {
  time_set_base(256);
  time_update(f);
  ASSERT_EQ(time_factor(), f);
}

TEST(Time, FactorFromElapsedTicks) {
  struct Case {
    std::int16_t base, elapsed, factor;
  };
  // The factor is elapsed * 256 / base, rounded down and held between 32 and 512. For base 60, 20
  // ticks give 85, while 5 ticks would give 21 and are raised to 32.
  const Case cases[] = {
      {60, 60, 256}, {60, 20, 85}, {60, 120, 512}, {60, 511, 512}, {60, 5, 32}, {60, 30, 128}, {1, 1, 256},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frame_factor_compute(c.base, c.elapsed), c.factor) << c.base << " " << c.elapsed;
  }
  time_init();
  EXPECT_EQ(time_factor(), 64);
  EXPECT_EQ(time_base(), 1);
  time_set_base(60);
  time_update(90);
  EXPECT_EQ(time_factor(), 384);
  EXPECT_EQ(time_last_elapsed(), 90);
  time_set_factor(192);  // the half steps: base and elapsed stay
  EXPECT_EQ(time_factor(), 192);
  EXPECT_EQ(time_base(), 60);
  EXPECT_EQ(time_last_elapsed(), 90);
}

TEST(Time, FrameScaleDithersWithOneDrawPerCall) {
  use_factor(256);
  EXPECT_EQ(frame_scale(0), 0);
  EXPECT_EQ(frame_scale(1), 1);
  EXPECT_EQ(frame_scale(-300), -300);

  // At half speed, 1 scales to 0.5, and a random low byte below 128 rounds it up. The draws are
  // recorded, then the generator is reset so that frame_scale meets the same sequence.
  use_factor(128);
  random_reset();
  std::vector<std::uint16_t> draws;
  for (int i = 0; i < 64; ++i) draws.push_back(random16());
  random_reset();
  for (const std::uint16_t d : draws) {
    ASSERT_EQ(frame_scale(1), (d & 0xFF) < 128 ? 1 : 0);
  }

  use_factor(512);
  random_reset();
  EXPECT_EQ(frame_scale(32767), 32767);
  // The lower limit is -32767, not -32768, so both ends have the same size.
  EXPECT_EQ(frame_scale(-20000), -32767);
  EXPECT_EQ(random_index_k(), 55);  // saturated calls do not draw
}

TEST(Time, TruncatedAndLongScales) {
  use_factor(128);
  // Rounds down and not towards zero: -0.5 becomes -1, while 0.5 becomes 0.
  EXPECT_EQ(frame_scale_trunc(-1), -1);
  EXPECT_EQ(frame_scale_trunc(1), 0);
  EXPECT_EQ(frame_scale_long(100000), 50000);
  EXPECT_EQ(frame_scale_long(-100000), -50000);
  EXPECT_EQ(frame_unscale(100), 200);
  use_factor(512);
  EXPECT_EQ(frame_scale_trunc(20000), 32767);
  EXPECT_EQ(frame_scale_long(1 << 30), 2147483647);  // saturates instead of wrapping
  EXPECT_EQ(frame_scale_long(-(1 << 30)), -2147483647);
  EXPECT_EQ(frame_scale_long(-2147483647 - 1), -2147483647);
  use_factor(300);
  EXPECT_EQ(frame_scale_long(0x7FFFFFFF), 2147483647);
  EXPECT_EQ(frame_scale_long(5000000), 5859375);
}

// A countdown subtracts the factor and stops at 0, so 300 becomes 44 and 100 becomes 0. The long
// form returns true when it reaches 0.
TEST(Time, Countdowns) {
  use_factor(256);
  struct Case {
    std::int16_t before, after;
  };
  for (const Case& c : {Case{100, 0}, Case{300, 44}, Case{-5, 0}, Case{0, 0}}) {
    std::int16_t counter = c.before;
    EXPECT_EQ(frame_countdown(counter), c.after) << c.before;
    EXPECT_EQ(counter, c.after);
  }
  std::int32_t exact = 256;
  EXPECT_TRUE(frame_countdown_long(exact));
  EXPECT_EQ(exact, 0);
  std::int32_t more = 257;
  EXPECT_FALSE(frame_countdown_long(more));
  EXPECT_EQ(more, 1);
  std::int16_t up = 32700;
  EXPECT_EQ(frame_count_up(up), -32580);  // no limit: 16-bit wrap-around
  std::int32_t up_long = 10;
  EXPECT_EQ(frame_count_up_long(up_long), 266);
}

// 1000 * 300 / 256 is 1171.875, giving 1171 and 896 / 1024. For -1000 the whole part rounds down
// to -1172 while the fraction is -896.
TEST(Time, ScaleWithFraction) {
  use_factor(300);
  struct Case {
    std::int16_t value, scaled, fraction;
  };
  const Case cases[] = {{1000, 1171, 896}, {-1000, -1172, -896}, {0, 0, 0}};
  for (const Case& c : cases) {
    // The starting 7 shows that the fraction is overwritten, even for a value of 0.
    std::int16_t value = c.value, fraction = 7;
    frame_scale_fraction(value, fraction);
    EXPECT_EQ(value, c.scaled) << c.value;
    EXPECT_EQ(fraction, c.fraction) << c.value;
  }
  use_factor(512);
  std::int16_t big = 30000, fraction = 0;
  frame_scale_fraction(big, fraction);
  EXPECT_EQ(big, 32767);
  // A saturated value comes with the largest fraction.
  EXPECT_EQ(fraction, 1023);
}

class TimeClock : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::clock_use_virtual(true);
    platform::clock_set_counter(1000000);
    // Comes after the counter is set, so that ticks count from that point. One tick is 2048
    // counts.
    time_reset_clock();
  }
};

TEST_F(TimeClock, TicksCountFromTheFirstReading) {
  EXPECT_EQ(time_ticks(), 0u);
  platform::clock_advance_counts(2047);
  EXPECT_EQ(time_ticks(), 0u);
  platform::clock_advance_counts(1);
  EXPECT_EQ(time_ticks(), 1u);
}

TEST_F(TimeClock, TicksRunOnAcrossThe32BitCounterWrap) {
  // Starts ten ticks before the 32-bit limit, so advancing by twenty crosses it.
  platform::clock_set_counter((std::uint64_t{1} << 32) - 2048 * 10);
  time_reset_clock();
  EXPECT_EQ(time_ticks(), 0u);
  platform::clock_advance_ticks(20);
  EXPECT_EQ(time_ticks(), 20u);
}

TEST_F(TimeClock, EndOfFrameWaitsForTheShortestFrame) {
  struct Case {
    std::uint64_t ticks_run;
    std::int16_t elapsed, factor;
  };
  // Elapsed time is held between 20 and 511: a frame of 5 ticks waits until 20, and one of 700 is
  // reported as 511.
  const Case cases[] = {{5, 20, 85}, {60, 60, 256}, {700, 511, 512}};
  for (const Case& c : cases) {
    time_set_base(60);
    const std::uint32_t start = time_ticks();
    platform::clock_advance_ticks(c.ticks_run);
    EXPECT_EQ(time_end_frame(start), c.elapsed) << c.ticks_run;
    EXPECT_EQ(time_factor(), c.factor);
    EXPECT_GE(time_ticks() - start, std::min<std::uint32_t>(20, 700));
  }
}

TEST_F(TimeClock, CoarseClockKeepsFractions) {
  // The first reading starts the coarse clock, which steps once per 8192 counts.
  EXPECT_EQ(coarse_elapsed(), 0u);
  platform::clock_advance_counts(8191);
  EXPECT_EQ(coarse_elapsed(), 0u);
  platform::clock_advance_counts(1);
  EXPECT_EQ(coarse_elapsed(), 1u);  // the 8191 counts were not dropped
  platform::clock_advance_counts(8192 * 3);
  EXPECT_EQ(coarse_elapsed(), 3u);
}

}  // namespace
