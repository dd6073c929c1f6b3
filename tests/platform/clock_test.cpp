#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

class VirtualClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_use_virtual(true);
    clock_set_counter(PERF_COUNTER_FREQUENCY);
    clock_set_read_step(0);
    clock_set_frame_step(60 * PERF_COUNTS_PER_TICK);
    clock_reset_frame_number();
  }
};

TEST_F(VirtualClockTest, MovesOnlyWhenTold) {
  const std::uint64_t start = perf_counter();
  EXPECT_EQ(perf_counter(), start);
  clock_advance_counts(5);
  EXPECT_EQ(perf_counter(), start + 5);
  clock_advance_ticks(20);
  EXPECT_EQ(perf_counter(), start + 5 + 20 * 2048);
  EXPECT_EQ(perf_frequency(), 1193182u);
}

TEST_F(VirtualClockTest, FrameHookAdvancesByTheStepAndCountsFrames) {
  const std::uint64_t start = perf_counter();
  clock_frame_hook();
  clock_frame_hook();
  EXPECT_EQ(perf_counter() - start, 2u * 60 * 2048);
  EXPECT_EQ(clock_frame_number(), 2u);
  clock_set_frame_step(0);
  clock_frame_hook();
  EXPECT_EQ(perf_counter() - start, 2u * 60 * 2048);
  EXPECT_EQ(clock_frame_number(), 3u);
}

TEST_F(VirtualClockTest, SleepAndMillisecondsShareTheCounter) {
  const std::uint32_t ms = tick_count_ms();
  EXPECT_EQ(ms, 1000u) << "the virtual clock starts at one second";
  sleep_ms(150);
  EXPECT_EQ(tick_count_ms(), 1150u);
  EXPECT_EQ(perf_counter(), PERF_COUNTER_FREQUENCY + counts_from_ms(150));
}

TEST_F(VirtualClockTest, WaitJumpsAheadButNeverBack) {
  wait_until_counter(perf_counter() + 1000);
  EXPECT_EQ(perf_counter(), PERF_COUNTER_FREQUENCY + 1000);
  wait_until_counter(10);
  EXPECT_EQ(perf_counter(), PERF_COUNTER_FREQUENCY + 1000);
}

TEST_F(VirtualClockTest, BusyWaitOnTheCounterEnds) {
  const std::uint64_t start = perf_counter();
  std::uint64_t reads = 0;
  while (((perf_counter() - start) >> 11) < 3) ++reads;  // 3 ticks
  EXPECT_GT(reads, 0u);
  clock_set_read_step(100);
  const std::uint64_t a = perf_counter();
  EXPECT_EQ(perf_counter(), a + 100);
}

TEST(Conversions, MillisecondsAndCountsAtTheEmulatedRate) {
  const struct {
    std::uint64_t ms;
    std::uint64_t counts;
  } cases[] = {{0, 0}, {1, 1194}, {1000, 1193182}, {3600000, 4295455200u}};
  for (const auto& c : cases) {
    EXPECT_EQ(counts_from_ms(c.ms), c.counts) << c.ms;
    EXPECT_EQ(ms_from_counts(c.counts), c.ms) << c.counts;
  }
  EXPECT_EQ(ms_from_counts(std::uint64_t{1} << 62), (std::uint64_t{1} << 62) / 1193182 * 1000 +
                                                         (std::uint64_t{1} << 62) % 1193182 * 1000 / 1193182)
      << "no overflow on large counts";
}

TEST(RealClock, MonotonicAndNeverZero) {
  clock_use_virtual(false);
  const std::uint64_t a = perf_counter();
  sleep_ms(2);
  const std::uint64_t b = perf_counter();
  clock_use_virtual(true);
  EXPECT_NE(a, 0u);
  EXPECT_GE(b - a, counts_from_ms(2));
}

}  // namespace
