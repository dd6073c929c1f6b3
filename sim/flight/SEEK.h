#pragma once
// Integer controllers that move a value toward a target over many frames:
// first-order seeks (at most a step per call), second-order seeks (accelerate,
// cruise, brake inside a distance) in 16-bit and 32-bit forms, and a 16.16
// linear ramp that steps incrementally from its last x.

#include <cstdint>

struct SeekState {
  std::uint16_t accelLimit = 0;
  std::uint16_t accelStep = 0;
  std::uint16_t brakeDistance = 0;
  std::int16_t current = 0;
  std::int16_t target = 0;
  std::int16_t rate = 0;
  std::int16_t accel = 0;
  std::uint16_t maxRate = 0;  // set by the owner
  std::uint8_t shift = 0;     // set by the owner
};

struct SeekLongState {
  std::uint16_t accelLimit = 0;
  std::uint16_t accelStep = 0;
  std::uint16_t brakeDistance = 0;
  std::int32_t current = 0;
  std::int32_t target = 0;
  std::int16_t rate = 0;
  std::int16_t accel = 0;
  std::uint16_t maxRate = 0;
  std::uint8_t shift = 0;
};

struct Ramp {
  std::int16_t xMin = 0;
  std::int16_t xMax = 0;
  std::int16_t x = 0;
  std::int32_t y = 0;     // 16.16; the upper word is the value at x
  std::int32_t step = 0;  // 16.16 change of y per unit of x
};

// Moves value toward target by at most step (16-bit wrap-around). Returns the
// distance still to go, 0 once the target is reached.
std::int16_t seek_value(std::int16_t& value, std::int16_t target, std::uint16_t step);
// The same with the step passed through frame_scale.
std::int16_t seek_value_scaled(std::int16_t& value, std::int16_t target, std::uint16_t step);
// 32-bit value, 16-bit step (sign-extended); 32-bit wrap-around.
std::int32_t seek_long(std::int32_t& value, std::int32_t target, std::int16_t step);
std::int32_t seek_long_scaled(std::int32_t& value, std::int32_t target, std::int16_t step);

// One second-order step toward s.target; returns the new current.
std::int16_t seek_value2(SeekState& s);
// The same with the acceleration step, the rate step and the rate frame-scaled.
std::int16_t seek_value2_scaled(SeekState& s);
std::int32_t seek_long2(SeekLongState& s);
std::int32_t seek_long2_scaled(SeekLongState& s);

// Derives accelLimit, accelStep and brakeDistance from maxRate and shift.
void seek_value2_init(SeekState& s);
void seek_long2_init(SeekLongState& s);

// Sets the ramp from (x0, y0) to (x1, y1) (ends in either order) and
// positions it at x0.
void ramp_init(Ramp& r, std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1);
// The ramp's value at x (clamped to its range); costs one addition per unit
// of distance from the last x.
std::int16_t ramp_at(Ramp& r, std::int16_t x);
// With y's upper word at y0 and step's upper word at y1: step := (y1 - y0) /
// dx in 16.16 and y's fraction set for rounding. Returns 1, or 0 (flat ramp)
// when dx is not positive.
std::int32_t ramp_set_step(std::int32_t& y, std::int32_t& step, std::int16_t dx);
