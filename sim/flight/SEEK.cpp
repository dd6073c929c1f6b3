/*
 * Moves values toward targets by a bounded amount per call, with the caller's variable or struct
 * carrying the state from one call to the next. The second-order forms pick a rate from the
 * remaining gap in one shared template, which reuses the first-order seek to build up acceleration
 * and rate, and then add that rate to the current value. The scaled forms raise a shared flag
 * around the plain ones, so the seeks nested inside take frame-scaled steps too. Limits have to be
 * derived from maxRate and shift before the first second-order step.
 */
#include "SEEK.h"

#include "TIME.h"
#include "m_wrap.h"

#include <utility>

namespace {

// Set only inside the scaled wrappers.
bool g_scaling = false;

// The destructor clears the flag instead of restoring its old value, so a scaled form must call
// plain forms only; a nested scope would end the scaling early.
class ScalingScope {
 public:
  ScalingScope() { g_scaling = true; }
  ~ScalingScope() { g_scaling = false; }
  ScalingScope(const ScalingScope&) = delete;
  ScalingScope& operator=(const ScalingScope&) = delete;
};

[[nodiscard]] std::int16_t scaled(std::int16_t v) { return g_scaling ? frame_scale(v) : v; }

// The body of both second-order forms; Diff is the width of target - current.
template <typename State, typename Diff>
void seek2_rate(State& s, Diff d) {
  // Widening first lets the most negative 32-bit gap be negated below without overflow.
  const std::int64_t wide = d;
  if (wide <= 0 && s.rate <= 0) {
    if (-wide < s.brakeDistance) {
      // Inside the brake distance the rate is a fraction of the gap: with shift 3, a gap of -800
      // gives -100, and the approach slows as the gap shrinks.
      s.rate = wrap::low16(wrap::sar64(wide, s.shift));
      s.accel = 0;
    } else {
      (void)seek_value(s.accel, static_cast<std::int16_t>(s.accelLimit), s.accelStep);
      (void)seek_value(s.rate, wrap::low16(-std::int32_t{s.maxRate}), static_cast<std::uint16_t>(s.accel));
    }
  } else if (wide >= 0 && s.rate >= 0) {
    if (wide < s.brakeDistance) {
      s.rate = wrap::low16(wrap::sar64(wide, s.shift));
      s.accel = 0;
    } else {
      (void)seek_value(s.accel, static_cast<std::int16_t>(s.accelLimit), s.accelStep);
      (void)seek_value(s.rate, static_cast<std::int16_t>(s.maxRate), static_cast<std::uint16_t>(s.accel));
    }
  } else {
    (void)seek_value(s.accel, static_cast<std::int16_t>(s.accelLimit), s.accelStep);
    // Reached only when the gap and the rate have opposite signs, so the rate is first driven back
    // through zero. It may not exceed the gap itself, or the next move would overshoot.
    if (wide > 0) {
      s.rate = wrap::add16(s.rate, s.accel);
      if (s.rate > wide) s.rate = wrap::low16(wide);
    } else if (wide < 0) {
      s.rate = wrap::sub16(s.rate, s.accel);
      if (s.rate < wide) s.rate = wrap::low16(wide);
    }
  }
}

// For maxRate 256 and shift 3 this gives accelLimit 32, accelStep 4 and brakeDistance 2048. At a
// gap of 2048 the braking rate would be 2048 >> 3 = 256, so braking takes over at full speed
// without a jump. The product must fit 16 bits, and the minimum of 1 keeps small rates from never
// accelerating.
template <typename State>
void seek2_limits(State& s) {
  const std::uint16_t limit = static_cast<std::uint16_t>(s.maxRate >> s.shift);
  s.accelLimit = limit < 1 ? 1 : limit;
  const std::uint16_t step = static_cast<std::uint16_t>(s.accelLimit >> s.shift);
  s.accelStep = step < 1 ? 1 : step;
  s.brakeDistance = static_cast<std::uint16_t>(std::uint32_t{s.maxRate} << s.shift);
}

}  // namespace

// From 10 toward 4 with step 4, the first call leaves 6 and returns 2; the second passes the
// target, is set to 4 and returns 0. The step is read as signed, so it should not exceed 32767.
std::int16_t seek_value(std::int16_t& value, std::int16_t target, std::uint16_t step) {
  const std::int16_t by = scaled(static_cast<std::int16_t>(step));
  if (value > target) {
    value = wrap::sub16(value, by);
    if (value <= target) {
      value = target;
      return 0;
    }
    return wrap::sub16(value, target);
  }
  if (value < target) {
    value = wrap::add16(value, by);
    if (value >= target) {
      value = target;
      return 0;
    }
    return wrap::sub16(target, value);
  }
  return 0;
}

std::int16_t seek_value_scaled(std::int16_t& value, std::int16_t target, std::uint16_t step) {
  const ScalingScope scope;
  return seek_value(value, target, step);
}

std::int32_t seek_long(std::int32_t& value, std::int32_t target, std::int16_t step) {
  const std::int32_t by = scaled(step);
  if (value > target) {
    value = wrap::sub(value, by);
    if (value <= target) {
      value = target;
      return 0;
    }
    return wrap::sub(value, target);
  }
  if (value < target) {
    value = wrap::add(value, by);
    if (value >= target) {
      value = target;
      return 0;
    }
    return wrap::sub(target, value);
  }
  return 0;
}

std::int32_t seek_long_scaled(std::int32_t& value, std::int32_t target, std::int16_t step) {
  const ScalingScope scope;
  return seek_long(value, target, step);
}

// The gap wraps at 16 bits, so a circular value takes the short way: from 32000 to -32000 it is
// +1536, not -64000.
std::int16_t seek_value2(SeekState& s) {
  seek2_rate(s, wrap::sub16(s.target, s.current));
  s.current = wrap::add16(s.current, scaled(s.rate));
  return s.current;
}

std::int16_t seek_value2_scaled(SeekState& s) {
  const ScalingScope scope;
  return seek_value2(s);
}

std::int32_t seek_long2(SeekLongState& s) {
  seek2_rate(s, wrap::sub(s.target, s.current));
  s.current = wrap::add(s.current, scaled(s.rate));
  return s.current;
}

std::int32_t seek_long2_scaled(SeekLongState& s) {
  const ScalingScope scope;
  return seek_long2(s);
}

void seek_value2_init(SeekState& s) { seek2_limits(s); }
void seek_long2_init(SeekLongState& s) { seek2_limits(s); }

std::int32_t ramp_set_step(std::int32_t& y, std::int32_t& step, std::int16_t dx) {
  const std::int32_t y0 = y >> 16;
  const std::int32_t y1 = step >> 16;
  y = wrap::shl(y0, 16);
  if (dx <= 0) {
    step = 0;
    return 0;
  }
  // The difference of two 16.16 words needs 33 bits.
  const std::int64_t quotient = ((std::int64_t{y1} << 16) - (std::int64_t{y0} << 16)) / dx;
  const std::int64_t magnitude = quotient < 0 ? -quotient : quotient;
  // The starting fraction makes truncation land on the end value. From 0 to 10 over 4 units the
  // step is 2.5 and y starts at 0.5, giving 0, 3, 5, 8, 10.
  const std::int32_t fraction = magnitude < 0x8000 ? 0x8000 : static_cast<std::int32_t>(magnitude & 0xFFFF);
  y = wrap::add(y, fraction);
  step = wrap::low32(quotient);
  return 1;
}

void ramp_init(Ramp& r, std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1) {
  // Ordering the ends keeps xMin <= xMax for the clamp and dx non-negative. A span above 32767
  // wraps negative and yields a flat ramp.
  if (x1 < x0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  r.xMin = x0;
  r.x = x0;
  r.xMax = x1;
  r.y = wrap::shl(y0, 16);
  r.step = wrap::shl(y1, 16);
  (void)ramp_set_step(r.y, r.step, wrap::sub16(x1, x0));
  (void)ramp_at(r, x0);
}

// x and y move together, and the additions and subtractions cancel exactly, so going back and
// forth builds up no error.
std::int16_t ramp_at(Ramp& r, std::int16_t x) {
  const std::int16_t at = x < r.xMin ? r.xMin : (x > r.xMax ? r.xMax : x);
  while (at > r.x) {
    r.y = wrap::add(r.y, r.step);
    ++r.x;
  }
  while (at < r.x) {
    r.y = wrap::sub(r.y, r.step);
    --r.x;
  }
  return static_cast<std::int16_t>(r.y >> 16);
}
