#pragma once
// Time. The performance counter runs at one fixed emulated rate, 1,193,182
// counts a second, the rate the frame pacing was tuned for: a tick (counter
// >> 11) is about 1.7 ms. In the sdl backend the counter follows the
// monotonic clock; in the headless backend it is a virtual clock that only
// moves when told to (advance, frame step, sleep), so every run is
// deterministic. Virtual time is shared by the whole process.

#include <cstdint>

namespace platform {

inline constexpr std::uint64_t PERF_COUNTER_FREQUENCY = 1193182;  // counts per second
inline constexpr std::uint32_t PERF_COUNTS_PER_TICK = 2048;        // counter >> 11

// QueryPerformanceCounter: counts since an arbitrary origin (never 0).
[[nodiscard]] std::uint64_t perf_counter();

// QueryPerformanceFrequency: always PERF_COUNTER_FREQUENCY.
[[nodiscard]] std::uint64_t perf_frequency();

// GetTickCount: milliseconds (wraps after 49 days), on the same clock as
// perf_counter.
[[nodiscard]] std::uint32_t tick_count_ms();

// Sleep: waits ms milliseconds; in virtual mode it advances virtual time by
// that much instead and returns at once. Like every wait, it first shows a
// frame presented since the last one (show_presented).
void sleep_ms(std::uint32_t ms);

// Waits until perf_counter() >= target (one absolute sleep); in virtual mode
// it moves virtual time to target when behind. Shows a pending frame first.
void wait_until_counter(std::uint64_t target);

// Converts between milliseconds and counts. Counts round up and
// milliseconds down, so ms_from_counts(counts_from_ms(n)) == n and a sleep
// of n ms always lasts n whole milliseconds on the millisecond clock.
[[nodiscard]] constexpr std::uint64_t counts_from_ms(std::uint64_t ms) {
  return (ms * PERF_COUNTER_FREQUENCY + 999) / 1000;
}
[[nodiscard]] constexpr std::uint64_t ms_from_counts(std::uint64_t counts) {
  return counts / PERF_COUNTER_FREQUENCY * 1000 +
         counts % PERF_COUNTER_FREQUENCY * 1000 / PERF_COUNTER_FREQUENCY;
}

// ---- virtual clock (the headless backend's; tests may switch it on anywhere) ----

// True while the virtual clock answers perf_counter. Defaults to true in the
// headless backend and false in the sdl one.
[[nodiscard]] bool clock_is_virtual();

// Switches the virtual clock on or off. Virtual time keeps its value.
void clock_use_virtual(bool on);

// Sets virtual time to counts (tests; use a nonzero value).
void clock_set_counter(std::uint64_t counts);

// Moves virtual time forward by counts, or by ticks of 2048 counts.
void clock_advance_counts(std::uint64_t counts);
void clock_advance_ticks(std::uint64_t ticks);

// The fixed step one frame advances virtual time by (default 60 ticks, one
// nominal frame). 0 stops frames from moving time.
void clock_set_frame_step(std::uint64_t counts);
[[nodiscard]] std::uint64_t clock_frame_step();

// Called once per presented frame by the display (and by harnesses that run
// frames themselves): advances virtual time by the frame step and counts the
// frame. Does nothing to the time in real mode.
void clock_frame_hook();

// Frames counted by clock_frame_hook since start (scripted input keys on it).
[[nodiscard]] std::uint64_t clock_frame_number();
void clock_reset_frame_number();

// How far each read of the virtual counter moves it afterwards (default 0).
// A busy-wait loop that only reads the counter would spin forever in virtual
// mode; besides this knob, a run of 100,000 reads (of the counter or the
// milliseconds) with no other advance moves virtual time by one tick, so such
// a loop always ends.
void clock_set_read_step(std::uint64_t counts);

}  // namespace platform
