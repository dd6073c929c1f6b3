/*
 * Provides the program's time from one of two sources: the system's monotonic clock, or a virtual
 * counter that moves only when code here advances it. Both count in the same units, so callers
 * need not know which one is active. Waits and frame hooks push the virtual counter forward at
 * once in place of real waiting. The virtual state is held in separate atomics, and the waiting
 * functions run an optional installed hook first.
 */
#include "platform/clock.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/backend.h"
#include "wait_hook.h"

namespace platform {
namespace {

constexpr std::uint64_t kNominalFrameTicks = 60;
// So many reads in a row without any advance count as a busy wait, and the virtual clock then
// moves on by one tick to let the loop end.
constexpr std::uint32_t kSpinReadsPerTick = 100000;
// The kernel may wake a sleeper this late (its default is 50 us).
constexpr unsigned long kTimerSlackNanos = 20000;

struct VirtualClock {
  // The backend is asked only at first use; a later change of backend does not switch the clock.
  std::atomic<bool> active{is_headless()};
  std::atomic<std::uint64_t> counter{PERF_COUNTER_FREQUENCY};  // start at 1 s, never 0
  std::atomic<std::uint64_t> frame_step{kNominalFrameTicks * PERF_COUNTS_PER_TICK};
  std::atomic<std::uint64_t> read_step{0};
  std::atomic<std::uint64_t> frames{0};
  std::atomic<std::uint32_t> idle_reads{0};
};

VirtualClock& virtual_clock() {
  static VirtualClock clock;
  return clock;
}

[[nodiscard]] std::uint64_t monotonic_counts() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const auto seconds = static_cast<std::uint64_t>(now.tv_sec);
  const auto nanos = static_cast<std::uint64_t>(now.tv_nsec);
  // +1 s keeps the counter away from 0 right after boot.
  return (seconds + 1) * PERF_COUNTER_FREQUENCY + nanos * PERF_COUNTER_FREQUENCY / 1000000000u;
}

// The first CLOCK_MONOTONIC instant at which monotonic_counts reaches counts.
[[nodiscard]] timespec instant_of(std::uint64_t counts) {
  const std::uint64_t since = counts > PERF_COUNTER_FREQUENCY ? counts - PERF_COUNTER_FREQUENCY : 0;
  const std::uint64_t remainder = since % PERF_COUNTER_FREQUENCY;
  timespec at{};
  at.tv_sec = static_cast<time_t>(since / PERF_COUNTER_FREQUENCY);
  at.tv_nsec = static_cast<long>((remainder * 1000000000u + PERF_COUNTER_FREQUENCY - 1) / PERF_COUNTER_FREQUENCY);
  return at;
}

// Any real advance clears the count of idle reads, so only an unbroken run of reads sets off the
// spin guard.
void advance_virtual(std::uint64_t counts) {
  VirtualClock& clock = virtual_clock();
  clock.idle_reads.store(0);
  clock.counter.fetch_add(counts);
}

[[nodiscard]] std::uint64_t read_virtual() {
  VirtualClock& clock = virtual_clock();
  const std::uint64_t step = clock.read_step.load();
  // With a read step set, each read moves the clock and returns the value from before the move;
  // the spin guard is not used.
  if (step != 0) return clock.counter.fetch_add(step);
  if (clock.idle_reads.fetch_add(1) + 1 >= kSpinReadsPerTick) {
    clock.idle_reads.store(0);
    // fetch_add returns the old value, so the tick is added again to return the time after the
    // advance.
    return clock.counter.fetch_add(PERF_COUNTS_PER_TICK) + PERF_COUNTS_PER_TICK;
  }
  return clock.counter.load();
}

std::atomic<wait_hook::Hook>& installed_hook() {
  static std::atomic<wait_hook::Hook> hook{nullptr};
  return hook;
}

}  // namespace

void wait_hook::install(Hook hook) { installed_hook().store(hook); }

void wait_hook::run() {
  if (const Hook hook = installed_hook().load()) hook();
}

std::uint64_t perf_counter() {
  return clock_is_virtual() ? read_virtual() : monotonic_counts();
}

std::uint64_t perf_frequency() { return PERF_COUNTER_FREQUENCY; }

// The value wraps to 0 after 2^32 ms, about 49.7 days, so callers should compare differences.
std::uint32_t tick_count_ms() {
  // Reads count toward the spin guard, so a loop polling milliseconds ends too.
  const std::uint64_t counts = clock_is_virtual() ? read_virtual() : monotonic_counts();
  return static_cast<std::uint32_t>(ms_from_counts(counts));
}

// The hook runs in both modes, even for 0 ms. On the virtual clock the call returns at once with
// the time moved on.
void sleep_ms(std::uint32_t ms) {
  wait_hook::run();
  if (clock_is_virtual()) {
    advance_virtual(counts_from_ms(ms));
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void wait_until_counter(std::uint64_t target) {
  wait_hook::run();
  if (clock_is_virtual()) {
    VirtualClock& clock = virtual_clock();
    std::uint64_t now = clock.counter.load();
    // The counter is only ever raised to the target here. If another thread moves it meanwhile,
    // the failed exchange reloads now and the test is made again, so time does not run backwards.
    while (now < target && !clock.counter.compare_exchange_weak(now, target)) {
    }
    clock.idle_reads.store(0);
    return;
  }
  // One absolute sleep to the target's instant: no spinning, and no drift
  // from the time spent computing the sleep.
  static const bool slack_set = [] {
    (void)::prctl(PR_SET_TIMERSLACK, kTimerSlackNanos, 0, 0, 0);
    return true;
  }();
  (void)slack_set;
  while (monotonic_counts() < target) {
    const timespec at = instant_of(target);
    // A signal may cut the sleep short; as the instant is absolute, sleeping again does not
    // lengthen the wait.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
  }
}

bool clock_is_virtual() { return virtual_clock().active.load(); }

// The two sources hold unrelated values, so a switch can make perf_counter jump either way.
void clock_use_virtual(bool on) { virtual_clock().active.store(on); }

// Sets the time outright, backwards too, and starts the count of idle reads afresh.
void clock_set_counter(std::uint64_t counts) {
  virtual_clock().counter.store(counts);
  virtual_clock().idle_reads.store(0);
}

void clock_advance_counts(std::uint64_t counts) { advance_virtual(counts); }

void clock_advance_ticks(std::uint64_t ticks) { advance_virtual(ticks * PERF_COUNTS_PER_TICK); }

void clock_set_frame_step(std::uint64_t counts) { virtual_clock().frame_step.store(counts); }

std::uint64_t clock_frame_step() { return virtual_clock().frame_step.load(); }

// Called once per frame. Frames are counted in both modes, but only the virtual clock is moved, by
// 60 ticks unless clock_set_frame_step has changed it.
void clock_frame_hook() {
  VirtualClock& clock = virtual_clock();
  clock.frames.fetch_add(1);
  if (clock_is_virtual()) advance_virtual(clock.frame_step.load());
}

std::uint64_t clock_frame_number() { return virtual_clock().frames.load(); }

void clock_reset_frame_number() { virtual_clock().frames.store(0); }

// A step of 0 brings back the default, where reads leave the time alone until the spin guard steps
// in.
void clock_set_read_step(std::uint64_t counts) { virtual_clock().read_step.store(counts); }

}  // namespace platform
