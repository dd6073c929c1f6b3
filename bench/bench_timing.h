#pragma once
// CPU time for the ratios a benchmark reports beside its baseline: on a
// shared machine wall time measures the neighbours as well.

#include <cstdint>
#include <ctime>

namespace bench {

[[nodiscard]] inline double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// CPU seconds per call of fn, over calls worth at least min_seconds.
template <typename Fn>
[[nodiscard]] double cpu_seconds_per_call(Fn&& fn, double min_seconds = 0.02) {
  std::int64_t calls = 0;
  const double start = cpu_seconds();
  double spent = 0;
  do {
    fn();
    ++calls;
    spent = cpu_seconds() - start;
  } while (spent < min_seconds);
  return spent / static_cast<double>(calls);
}

}  // namespace bench
