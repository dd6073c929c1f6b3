/*
 * Measures frame lengths in ticks and turns them into g_factor, which the scaling and counting
 * functions apply to per-frame amounts. A frame ends with time_end_frame, which waits out the
 * minimum length and updates the factor. Later calls use that factor until the next update or
 * time_set_factor.
 */
#include "TIME.h"

#include "AMATH.h"
#include "m_wrap.h"
#include "platform/clock.h"

#include <algorithm>

namespace {

// Fixed point with 8 fraction bits: 256 means 1, and 64 a quarter.
std::int16_t g_factor = 64;
std::int16_t g_frame_base = 1;
std::int16_t g_last_elapsed = 0;

bool g_origin_set = false;
std::uint64_t g_origin = 0;

bool g_coarse_started = false;
std::uint32_t g_coarse_reference = 0;

[[nodiscard]] std::int16_t clamp_to_16(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp(v, -32767, 32767));
}

[[nodiscard]] std::uint32_t ticks_at(std::uint64_t counter) {
  return static_cast<std::uint32_t>((counter - g_origin) / platform::PERF_COUNTS_PER_TICK);
}

}  // namespace

void time_init() {
  g_factor = 64;
  g_frame_base = 1;
}

void time_set_base(std::int16_t ticks) { g_frame_base = ticks; }
std::int16_t time_base() { return g_frame_base; }

std::uint32_t time_ticks() {
  const std::uint64_t now = platform::perf_counter();
  if (!g_origin_set) {
    // The first call after a reset sets the origin and so returns 0; tick values from before the
    // reset no longer compare.
    g_origin_set = true;
    g_origin = now;
  }
  return ticks_at(now);
}

void time_reset_clock() {
  g_origin_set = false;
  g_coarse_started = false;
}

std::int16_t frame_factor_compute(std::int16_t base, std::int16_t elapsed) {
  // base must not be 0. Elapsed 6 at base 4 gives 384, or 1.5; the clamp keeps the factor between
  // 1/8 and 2.
  const std::int32_t factor = std::int32_t{elapsed} * 256 / base;
  return static_cast<std::int16_t>(std::clamp(factor, 32, 512));
}

void time_update(std::int16_t elapsed) {
  g_factor = frame_factor_compute(g_frame_base, elapsed);
  g_last_elapsed = elapsed;
}

std::int16_t time_factor() { return g_factor; }
void time_set_factor(std::int16_t factor) { g_factor = factor; }
std::int16_t time_last_elapsed() { return g_last_elapsed; }

std::int16_t time_end_frame(std::uint32_t frame_start) {
  (void)time_ticks();
  // The call above makes sure g_origin is set. frame_start must come from time_ticks with the same
  // origin.
  const std::uint64_t target =
      g_origin + (std::uint64_t{frame_start} + FRAME_MIN_TICKS) * platform::PERF_COUNTS_PER_TICK;
  platform::wait_until_counter(target);
  // Unsigned difference: a tick count that wrapped still gives the true gap.
  const std::uint32_t elapsed = time_ticks() - frame_start;
  const auto counted = static_cast<std::int16_t>(std::min<std::uint32_t>(elapsed, FRAME_MAX_TICKS));
  time_update(counted);
  return counted;
}

std::int16_t frame_scale_trunc(std::int16_t x) {
  return clamp_to_16(wrap::sar(std::int32_t{x} * g_factor, 8));
}

// Scales the magnitude and rounds up when the fraction exceeds a random byte, so small values are
// not always lost: 1 at factor 64 gives 1 for bytes below 64, else 0.
std::int16_t frame_scale(std::int16_t x) {
  const std::int32_t magnitude = x < 0 ? -std::int32_t{x} : x;
  const std::int32_t product = magnitude * g_factor;
  std::int32_t whole = product >> 8;
  if (whole >= 32767) {
    whole = 32767;
  } else if ((product & 0xFF) > (random16() & 0xFF)) {
    ++whole;
  }
  return static_cast<std::int16_t>(x < 0 ? -whole : whole);
}

std::int32_t frame_scale_long(std::int32_t x) {
  const std::uint32_t magnitude = x < 0 ? 0u - static_cast<std::uint32_t>(x) : static_cast<std::uint32_t>(x);
  // Even at factor 512 these stay within 16 bits (below 32000).
  if (magnitude < 16000) return frame_scale(static_cast<std::int16_t>(x));
  const std::int64_t low = std::int64_t{magnitude & 0xFFFF} * g_factor;
  const std::int64_t high = std::int64_t{magnitude >> 16} * g_factor;
  std::int64_t scaled = 2147483647;
  // The halves are scaled apart and joined: 100000 at factor 128 gives 17232 + 32768 = 50000.
  // Results too large stop at 2147483647.
  if (high < 8388607) scaled = std::min<std::int64_t>((low >> 8) + (high << 8), 2147483647);
  return static_cast<std::int32_t>(x < 0 ? -scaled : scaled);
}

std::int32_t frame_unscale(std::int16_t x) { return std::int32_t{x} * 256 / g_factor; }

std::int16_t frame_countdown(std::int16_t& counter) {
  if (counter < 0) counter = 0;
  // Counters hold factor units: 256 lasts four calls at factor 64. The minimum stops it at 0.
  counter = static_cast<std::int16_t>(counter - std::min<std::int32_t>(g_factor, counter));
  return counter;
}

std::int16_t frame_count_up(std::int16_t& counter) {
  counter = wrap::add16(counter, g_factor);
  return counter;
}

bool frame_countdown_long(std::int32_t& counter) {
  counter = wrap::sub(counter, g_factor);
  if (counter > 0) return false;
  counter = 0;
  // With a positive factor, later calls return true again until the caller reloads the counter.
  return true;
}

std::int32_t frame_count_up_long(std::int32_t& counter) {
  counter = wrap::add(counter, g_factor);
  return counter;
}

void frame_scale_fraction(std::int16_t& value, std::int16_t& fraction) {
  const std::int32_t product = std::int32_t{value} * g_factor;
  const std::int32_t whole = wrap::sar(product, 8);
  const std::int16_t clamped = clamp_to_16(whole);
  // The fraction is in 1/1024: value 3 at factor 128 gives 384, so whole 1 and fraction 512. A
  // clamped value gets 1023.
  std::int32_t part = clamped != whole ? 1023 : ((product < 0 ? -product : product) & 0xFF) * 4;
  if (clamped < 0) part = -part;
  value = clamped;
  fraction = static_cast<std::int16_t>(part);
}

std::uint32_t coarse_elapsed() {
  const auto now = static_cast<std::uint32_t>(platform::perf_counter());
  if (!g_coarse_started) {
    g_coarse_started = true;
    g_coarse_reference = now;
    return 0;
  }
  const std::uint32_t units = (now - g_coarse_reference) >> 13;
  // The reference stays put while less than one unit of 8192 counts has passed, so short gaps add
  // up across calls.
  if (units != 0) g_coarse_reference = now;
  return units;
}
