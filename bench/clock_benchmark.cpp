// Frame pacing: waiting for a frame's start 5 ms ahead, by the platform's
// sleep and, as the baseline in the same run, by the former sleep with a
// busy wait over the last 2 ms. The CPU column is the CPU a wait costs;
// late_us_* say how far after its tick a frame starts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/clock.h"

namespace {

void spin_last_2ms(std::uint64_t target) {
  constexpr std::uint64_t kSpinCounts = platform::PERF_COUNTER_FREQUENCY / 500;
  for (std::uint64_t now = platform::perf_counter(); now < target; now = platform::perf_counter()) {
    const std::uint64_t left = target - now;
    if (left > kSpinCounts)
      std::this_thread::sleep_for(
          std::chrono::microseconds((left - kSpinCounts) * 1000000 / platform::PERF_COUNTER_FREQUENCY));
  }
}

void BM_FramePacing(benchmark::State& state) {
  platform::clock_use_virtual(false);
  const bool spin = state.range(0) != 0;
  constexpr std::uint64_t kAhead = platform::PERF_COUNTER_FREQUENCY / 200;  // 5 ms
  std::vector<double> lates;
  for (auto _ : state) {
    const std::uint64_t target = platform::perf_counter() + kAhead;
    if (spin) spin_last_2ms(target);
    else platform::wait_until_counter(target);
    const double late = static_cast<double>(platform::perf_counter() - target) * 1e6 /
                        static_cast<double>(platform::PERF_COUNTER_FREQUENCY);
    lates.push_back(late);
  }
  std::sort(lates.begin(), lates.end());
  state.counters["late_us_median"] = lates[lates.size() / 2];
  state.counters["late_us_p90"] = lates[lates.size() * 9 / 10];
  state.counters["late_us_max"] = lates.back();
  state.SetLabel(spin ? "sleep + spin 2 ms (former)" : "sleep");
}

}  // namespace

BENCHMARK(BM_FramePacing)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMicrosecond);
