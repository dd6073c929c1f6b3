#pragma once
// The tick clock and the frame factor. A tick is 2048 counts of the
// performance counter; the frame factor (256 = one nominal frame of
// frame_base ticks) scales every per-frame movement and countdown.

#include <cstdint>

inline constexpr std::int32_t FRAME_MIN_TICKS = 20;   // shortest frame the pacing allows
inline constexpr std::int32_t FRAME_MAX_TICKS = 511;  // longest frame counted
inline constexpr std::int32_t NOMINAL_FRAME_TICKS = 60;

// Frame factor := 64, frame_base := 1. Call once at start.
void time_init();
// frame_base := ticks (60 once the simulation runs).
void time_set_base(std::int16_t ticks);
[[nodiscard]] std::int16_t time_base();

// Ticks since the first call (which returns 0 and fixes the origin). The
// counter is taken whole, so the tick count only wraps after 2^32 ticks.
[[nodiscard]] std::uint32_t time_ticks();
// Forgets the origin and the coarse clock (tests).
void time_reset_clock();

// (elapsed x 256) / base on 16-bit operands, clamped to 32..512. base != 0.
[[nodiscard]] std::int16_t frame_factor_compute(std::int16_t base, std::int16_t elapsed);
// Factor := frame_factor_compute(frame_base, elapsed); remembers elapsed.
void time_update(std::int16_t elapsed);
[[nodiscard]] std::int16_t time_factor();
// Factor := factor, leaving base and the last elapsed ticks alone (the flight
// model's half steps).
void time_set_factor(std::int16_t factor);
[[nodiscard]] std::int16_t time_last_elapsed();

// Waits on the platform clock until at least FRAME_MIN_TICKS ticks have
// passed since frame_start (a time_ticks value), then feeds the elapsed
// ticks (at most FRAME_MAX_TICKS) to time_update and returns them.
std::int16_t time_end_frame(std::uint32_t frame_start);

// (x x factor) >> 8, clamped to -32767..32767.
[[nodiscard]] std::int16_t frame_scale_trunc(std::int16_t x);
// |x| x factor with its fraction dithered by the random generator: the whole
// part goes up by one when the product's low byte beats the low byte of a
// fresh random16(). Every call whose whole part is below 32767 draws once.
std::int16_t frame_scale(std::int16_t x);
// frame_scale for 32-bit values; magnitudes of 16000 and more are scaled
// exactly and saturate at 2147483647.
std::int32_t frame_scale_long(std::int32_t x);
// x x 256 / factor.
[[nodiscard]] std::int32_t frame_unscale(std::int16_t x);

// Lowers counter by the factor, stopping at 0 (a negative counter becomes 0).
std::int16_t frame_countdown(std::int16_t& counter);
// Raises counter by the factor (16-bit wrap-around).
std::int16_t frame_count_up(std::int16_t& counter);
// Lowers counter by the factor; at or below 0 it becomes 0 and the call is true.
bool frame_countdown_long(std::int32_t& counter);
std::int32_t frame_count_up_long(std::int32_t& counter);
// value := (value x factor) >> 8 clamped to -32767..32767; fraction := 1023
// when clamped, else (|product| & 0xFF) x 4; negated with a negative value.
void frame_scale_fraction(std::int16_t& value, std::int16_t& fraction);

// Coarse units (8192 counts) since the last call that returned nonzero; the
// first call returns 0 and starts the clock.
std::uint32_t coarse_elapsed();
