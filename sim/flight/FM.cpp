/*
 * Advances one aircraft in fixed-point arithmetic: stick, rudder and throttle become angular
 * rates, the rates turn the attitude, and forces in the aircraft's own axes change velocity and
 * then position. fm_step prepares a tuned copy of the model and runs fm_integrate once, or twice
 * for long frames. fm_integrate passes a Slice through the phases, where early ones leave inputs,
 * angles and ground contact for later ones. Lasting state, such as rates, flags and fractional
 * remainders, lives in FlightState. The frame factor, world constants and surface callback are
 * globals, so steps must not run concurrently.
 */
#include "FM.h"

#include "AMATH.h"
#include "TIME.h"
#include "m_trig.h"
#include "m_wrap.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::int16_t g_position_scale = 1024;
std::int16_t g_gravity = 0;

std::int32_t flat_surface(const IntPoint3&, bool& on_object) {
  on_object = false;
  return 0;
}
SurfaceHeightFn g_surface_height = &flat_surface;

[[nodiscard]] std::int16_t s16(std::int64_t v) { return wrap::low16(v); }

// Magnitude of a 16-bit value; -32768 counts as 32767.
[[nodiscard]] std::int32_t mag(std::int32_t v) {
  const std::int16_t s = s16(v);
  return s == -32768 ? 32767 : (s < 0 ? -s : s);
}

// |roll| with inverted flight counted like upright flight.
[[nodiscard]] std::int32_t folded_bank(std::int16_t roll) {
  const std::int32_t m = mag(roll);
  return m > 0x4000 ? 32767 - m : m;
}

// a x b >> n on both factors as signed 16-bit values, low 16 bits kept.
[[nodiscard]] std::int16_t mulsh(std::int32_t a, std::int32_t b, unsigned n) {
  return s16(wrap::sar64(std::int64_t{s16(a)} * s16(b), n));
}

// The limit must not be negative, or the two tests return the wrong bound.
[[nodiscard]] std::int32_t clamp_to(std::int32_t v, std::int32_t limit) {
  if (v < -limit) return -limit;
  if (v > limit) return limit;
  return v;
}
// Signed step from a towards b, at most limit long: from 100 to 0 with limit 30 it is -30.
[[nodiscard]] std::int32_t approach(std::int32_t a, std::int32_t b, std::int32_t limit) {
  return clamp_to(b - a, limit);
}
[[nodiscard]] std::int32_t sign_of(std::int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Adds a signed fraction of 1024 and hands back a whole unit once it is complete.
std::int32_t carry(std::int32_t& accumulator, std::int32_t fraction) {
  // With 1000 stored, adding 100 returns 1 and leaves 76. A fraction must stay within -1023..1023,
  // since one call hands back one unit at most.
  accumulator = wrap::add(accumulator, fraction);
  if (accumulator > 1023) {
    accumulator -= 1024;
    return 1;
  }
  if (accumulator < -1023) {
    accumulator += 1024;
    return -1;
  }
  return 0;
}

// A signed square that softens small deflections and keeps full scale: 128 becomes 64, -128
// becomes -64 and 256 stays 256.
[[nodiscard]] std::int16_t response_curve(std::int16_t x) { return s16((std::int32_t{x} * mag(x)) >> 8); }

void reduce_angles(IntEulerAngles& a) {
  a.pitch = s16(a.pitch);
  a.roll = s16(a.roll);
  a.heading = s16(a.heading);
}

// Halves the frame factor for the step's two integrations, then restores it.
class HalvedFrameFactor {
 public:
  // The shift drops an odd count, so a factor of 257 gives two halves of 128.
  HalvedFrameFactor() : factor_(time_factor()) { time_set_factor(static_cast<std::int16_t>(factor_ >> 1)); }
  ~HalvedFrameFactor() { time_set_factor(factor_); }
  HalvedFrameFactor(const HalvedFrameFactor&) = delete;
  HalvedFrameFactor& operator=(const HalvedFrameFactor&) = delete;

 private:
  std::int16_t factor_;
};

// One integration: the inputs and derived values every phase reads.
struct Slice {
  FlightState& st;
  FlightControls& c;
  const AircraftModel& m;
  FlightObject& o;
  // Working copies of the shaped stick, which phases may alter without touching the caller's
  // controls.
  std::int16_t roll_in = 0;
  std::int16_t pitch_in = 0;
  std::int32_t entry_speed = 0;
  IntEulerAngles entry_angles{0, 0, 0};
  IntPoint3 entry_world{0, 0, 0};
  std::int16_t alpha = 0;
  std::int16_t beta = 0;
  std::int32_t ground_level = 0;
  bool on_ground = false;
  // Roll step from automatic levelling, already scaled to the frame.
  std::int16_t level_turn = 0;
  // Yaw added straight to the heading angle, whereas body_yaw and coupling_yaw turn the aircraft
  // about its own axis through the matrix.
  std::int16_t turn = 0;
  std::int16_t body_yaw = 0;
  std::int16_t coupling_yaw = 0;
  bool stall_now = false;
  // Lift factor in 4096ths near the ceiling: -1 means full air, 0 means no lift.
  std::int32_t thin = -1;
  IntPoint3 v{0, 0, 0};  // body velocity of the force step
  std::int32_t force[3] = {};

  [[nodiscard]] bool out_of_control() const { return (st.flags & FM_OUT_OF_CONTROL) != 0; }
  [[nodiscard]] std::int32_t speed() const { return st.velocity.y; }
  [[nodiscard]] std::int16_t pitch() const { return s16(o.angles.pitch); }
  [[nodiscard]] std::int16_t roll() const { return s16(o.angles.roll); }
  // A responseScale of 512 halves the value; 256 and 0 both leave it unchanged, which also avoids
  // dividing by zero.
  [[nodiscard]] std::int16_t response(std::int32_t value) const {
    if (c.responseScale == 256 || c.responseScale == 0) return s16(value);
    return s16(std::int64_t{value} * 256 / c.responseScale);
  }
};

// Moves rate toward command with the model's acceleration pair.
void rate_seek(const Slice& s, std::int16_t& rate, std::int16_t command, std::int16_t accel,
               std::int16_t decel, std::int16_t max_rate) {
  if (rate == command) return;
  std::int32_t a = 0;
  // accel applies when the rate starts from zero or grows away from it, decel when it is being
  // brought back towards zero.
  if (command > rate) a = rate >= 0 ? accel : decel;
  else a = rate <= 0 ? -accel : -decel;
  std::int32_t k = 256;
  // The step shrinks with the remaining gap: a gap of half max_rate gives 128, or half the
  // acceleration. The floor of 32 keeps the approach from fading out, and a max_rate of 0 uses the
  // full step.
  if (max_rate != 0) k = std::abs((std::int32_t{command} - rate) * 256 / max_rate);
  k = std::clamp(k, 32, 256);
  const std::int16_t step = frame_scale(s.response(mulsh(a, k, 8)));
  rate = wrap::add16(rate, step);
  // A step that passes the command lands on it, so the rate does not oscillate around it.
  if ((step > 0 && rate > command) || (step < 0 && rate < command)) rate = command;
}

void sense(Slice& s) {
  // The shaped values are written back to the controls, so callers must supply fresh stick input
  // for every integration.
  s.c.roll = response_curve(s.c.roll);
  s.c.pitch = response_curve(s.c.pitch);
  s.roll_in = s.c.roll;
  s.pitch_in = s.c.pitch;
  reduce_angles(s.o.angles);
  s.entry_angles = s.o.angles;
  s.entry_world = s.st.worldVelocity;
  s.entry_speed = s.st.velocity.y;
  const IntPoint3& v = s.st.velocity;
  s.alpha = s16(fixed_atan2(v.y, wrap::neg(v.z)));
  s.st.alpha = s.alpha;
  s.beta = s16(fixed_atan2(v.y, v.x));
  // Sideslip below 182, about one degree, counts as none.
  if (mag(s.beta) < 182) s.beta = 0;
  bool on_object = false;
  // gearHeight is included, so the aircraft's position rests at this level when the wheels touch.
  // on_ground keeps the state at the start of the slice even after the position moves.
  s.ground_level = wrap::add(g_surface_height(s.o.position, on_object), s.m.gearHeight);
  s.on_ground = s.o.position.z <= s.ground_level;
}

void shape_pitch_input(Slice& s) {
  const std::int32_t bank = mag(s.roll());
  // A push while banked between 22.5 degrees and nearly inverted counts half: -100 becomes -50.
  if (s.pitch_in < 0 && bank > 0x1000 && bank < 0x6FFF) {
    s.pitch_in = s16(s.pitch_in - (s.pitch_in >> 1));
  } else if (s.m.bankedPullReduction != 0 && s.pitch_in > 0) {
    // The reduction fades out as pitch nears 45 degrees and grows with bank up to 90. With
    // bankedPullReduction 512, level pitch and a bank of 16384, f is 512 and a pull of 200 becomes
    // 100.
    std::int16_t f = mulsh(s.m.bankedPullReduction, 1024 - std::min(mag(s.pitch()) >> 3, 1024), 10);
    f = mulsh(f, folded_bank(s.roll()) >> 4, 10);
    s.pitch_in = s16(s.pitch_in - mulsh(s.pitch_in, f, 10));
  }
}

void roll_channel(Slice& s) {
  if (s.out_of_control() || s.on_ground) return;
  std::int32_t input = s.roll_in - s.st.rudderState * 4 / 100;
  input = std::clamp(input, -127, 127);
  // The asymmetry strengthens positive input and weakens negative input: with 102, an input of 100
  // becomes 109 and -100 becomes -90.
  const std::int16_t t = mulsh(input, s.m.rollAsymmetry, 10);
  s.roll_in = s16(input > 0 ? input + t : input - t);
  const std::int16_t command = mulsh(s.roll_in, s.m.maxRollRate, 8);
  rate_seek(s, s.st.rollRate, command, s.m.rollAccel, s.m.rollDecel, s.m.maxRollRate);

  if (s.m.levelRate == 0 || mag(s.pitch()) >= 0x2000) return;
  const std::int32_t bank = s.roll();
  const std::int32_t rate = frame_scale(s.m.levelRate);
  std::int32_t level = bank > 0 ? -rate : rate;
  // Limits the levelling step so that it cannot roll past level: a bank of 30 with a rate of 80
  // gives -30, and a bank of -50 gives 49. Steps smaller than 10 are dropped on the next line.
  level = bank > 0 ? std::max(level, -bank) : std::min(level, -(bank + 1));
  s.level_turn = std::abs(level) < 10 ? std::int16_t{0} : s16(level);
}

void pitch_channel(Slice& s) {
  if (s.on_ground && s.speed() <= s.m.rotateSpeed) return;
  const std::int32_t alpha_mag = mag(s.alpha);
  std::int32_t excess = 0;
  std::int32_t input = 0;
  if (alpha_mag < 12000) {
    // Alpha beyond this limit pushes back against the stick. Bank tightens it: a folded bank of
    // 8000 lowers 1200 to 200. On the ground it is 0.
    std::int32_t limit = 1200;
    const std::int32_t bank = folded_bank(s.roll());
    if (bank > 0x800) limit -= bank >> 3;
    if (limit < 0 || s.on_ground) limit = 0;
    if (alpha_mag >= limit) excess = s.alpha > 0 ? s.alpha - limit : s.alpha + limit;
    input = s.pitch_in;
  } else {
    // At 12000 and beyond the stick is ignored. The correction shrinks as the aircraft nears
    // flying backwards but stays at 200 or more, so it still swings round.
    excess = std::max(32767 - alpha_mag, 200);
    if (s.alpha < 0) excess = -excess;
  }
  std::int32_t gain = s.m.alphaLimitGain;
  if (s.on_ground) gain = s.speed() >= s.m.groundAlphaSpeed ? 300 : 0;
  // Out of control, the gain is skipped and the whole excess acts. With a gain of 50, an excess of
  // 1024 is cut to 50 before the quarter is taken; without it, the quarter is 256.
  if (!s.out_of_control()) excess = mulsh(excess, gain, 10);
  input = clamp_to(input - (excess >> 2), 512);
  const std::int16_t command = mulsh(input, s.m.maxPitchRate, 8);
  rate_seek(s, s.st.pitchRate, command, s.m.pitchAccel, s.m.pitchDecel, s.m.maxPitchRate);
}

void bank_turn(Slice& s) {
  if (s.out_of_control() || s.on_ground || s.m.bankYawRight == 0) return;
  const std::int32_t pitch = mag(s.pitch());
  // Five eighths of the pitch: the turn weakens as the nose leaves the horizon and ends at a pitch
  // of 13108, about 72 degrees.
  const std::int32_t p = (pitch >> 1) + (pitch >> 3);
  if (p >= 0x2000) return;
  const std::int32_t bank = folded_bank(s.roll());
  // One and a half times the bank, so the full turn is reached at about 60 degrees.
  const std::int32_t b = std::min(bank + (bank >> 1), 0x4000);
  std::int16_t sine = s16(angle_sin(b) >> 2);
  sine = mulsh(sine, 0x2000 - p, 14);
  const std::int32_t gain = s.roll() > 0 ? -s.m.bankYawRight : s.m.bankYawLeft;
  if (sine > 0) s.turn = s.response(mulsh(gain, sine, 13));
}

void rudder(Slice& s) {
  std::int32_t state = s.st.rudderState;
  const std::int16_t control = s.c.rudder;
  if (control != 0) {
    // The state runs opposite in sign to the control. Equal signs therefore mean the pilot has
    // reversed the rudder, and the old deflection is dropped before building the other way. With
    // the control released, it centres in the air and follows the roll input on the ground.
    if (sign_of(state) == sign_of(control)) {
      state = 0;
    } else {
      const std::int32_t step = frame_scale(s.m.rudderRate);
      state += control > 0 ? -step : step;
    }
  } else {
    state = s.on_ground ? -s.roll_in : 0;
  }
  s.st.rudderState = s16(clamp_to(state, 256));
}

void sideslip_yaw(Slice& s) {
  const std::int32_t beta = s.beta;
  const std::int32_t bank = folded_bank(s.roll());
  std::int32_t y = 0;
  if (mag(beta) < 12000) {
    const std::int32_t limit = s.m.sideslipBankLimit;
    if (limit != 0 && !s.out_of_control()) {
      // The yaw from sideslip fades linearly with bank: with a limit of 5461 and a bank of 2730, a
      // beta of 1000 counts as 500. Past the limit it is 0.
      y = bank > limit ? 0 : beta * (limit - bank) / limit;
    } else {
      y = bank > 5000 ? beta >> 2 : beta + ((beta * bank) >> 16);
    }
    y = (y >> 2) - s.st.rudderState * 16 * (s.on_ground ? 2 : 1);
  } else {
    // Nearly backwards flight: the yaw follows the distance from straight backwards, held between
    // 100 and 6000, and the rudder has no part in it.
    y = 2 * std::clamp(32767 - mag(beta), 50, 3000);
    if (beta < 0) y = -y;
  }
  std::int32_t yaw = s.response(mulsh(s.m.yawStability, -y, 12));
  if (s.on_ground) {
    const std::int32_t slow = s.m.rotateSpeed / 4;
    // A quarter rotate speed of 0 would divide by zero when rolling backwards.
    if (s.speed() < slow) yaw = slow != 0 ? s16(std::int64_t{yaw} * s.speed() / slow) : 0;
  }
  // On the ground or within about 11 degrees of level the yaw changes the heading directly;
  // otherwise it turns the aircraft about its own axis.
  if (s.on_ground || (mag(s.pitch()) < 0x800 && mag(s.roll()) < 0x800)) {
    s.turn = s16(s.turn + yaw);
  } else {
    s.body_yaw = s16(yaw);
  }
}

void throttle_yaw(Slice& s) {
  if (s.c.throttle == 0) return;
  // The share of the turn that counts grows with bank, reaching the whole of it at 90 degrees.
  const std::int32_t banked = s.turn == 0 ? 0 : std::abs(std::int32_t{mulsh(s.turn, folded_bank(s.roll()), 14)});
  const std::int32_t t = banked + s.st.pitchRate;
  if (s.m.throttleYawFactor != 0 && t != 0) {
    s.coupling_yaw = mulsh(t, mulsh(s.m.throttleYawFactor, s.c.throttle, 8), 10);
  }
}

void ground_handling(Slice& s) {
  if (!s.on_ground) return;
  s.st.flags &= static_cast<std::uint8_t>(~FM_OUT_OF_CONTROL);
  const std::int32_t settle = s.m.groundSettleRate;
  // The remaining roll error serves as the wanted roll rate, and the rate moves towards it by at
  // most a quarter of settle per nominal frame. A roll of 500 with settle 200 asks for -200 and
  // changes the rate by up to 50. The same scheme below brings pitch to groundPitch.
  const std::int32_t roll_fix = approach(s.roll(), 0, settle);
  if (std::abs(roll_fix) < s.m.levelSnap) {
    s.st.rollRate = 0;
  } else {
    s.st.rollRate = wrap::add16(s.st.rollRate, frame_scale(s16(approach(s.st.rollRate, roll_fix, settle >> 2))));
  }
  if (s.speed() > 3 * std::int32_t{s.m.rotateSpeed}) return;
  const std::int32_t pitch_fix = approach(s.pitch(), s.m.groundPitch, settle);
  if (pitch_fix == 0) {
    s.st.pitchRate = 0;
  } else {
    s.st.pitchRate = wrap::add16(s.st.pitchRate, frame_scale(s16(approach(s.st.pitchRate, pitch_fix, settle >> 2))));
  }
}

void spin(Slice& s) {
  if (!s.out_of_control() || (s.st.flags & FM_SPIN) == 0) return;
  // The acceleration opposes the current roll. With the stick centred, w - 128 is 128, so the spin
  // slows by about an eighth of rollAccel per nominal frame.
  const std::int32_t a = s.st.rollRate > 0 ? -s.m.rollAccel : s.m.rollAccel;
  std::int32_t w = 256 - s.roll_in;
  if (s.st.rollRate > 0) w = 512 - w;
  const std::int32_t rate = s.st.rollRate + frame_scale(mulsh(a, w - 128, 10));
  s.st.rollRate = s16(clamp_to(rate, s.m.spinRate));
}

void attitude(Slice& s) {
  const std::int16_t yaw = s16(s.body_yaw + s.coupling_yaw);
  if (s.st.rollRate != 0 || s.st.pitchRate != 0 || s.body_yaw != 0 || s.coupling_yaw != 0 || s.level_turn != 0) {
    // level_turn is added after scaling because roll_channel has already applied the frame factor
    // to it.
    const IntEulerAngles delta(frame_scale(s.st.pitchRate), s16(frame_scale(s.st.rollRate) + s.level_turn),
                               frame_scale(yaw));
    FixedRotation d{};
    euler_to_matrix(delta, d);
    FixedRotation turned{};
    rotation_multiply(d, *s.st.rotation, turned);
    *s.st.rotation = turned;
    matrix_to_euler(turned, s.o.angles);
    reduce_angles(s.o.angles);
  }
  // Converting the matrix back to angles can shift the heading, so without yaw on the ground the
  // entry heading is restored.
  if (s.on_ground && s.body_yaw == 0 && s.coupling_yaw == 0) s.o.angles.heading = s.entry_angles.heading;

  if (s.st.rollRate == 0 && s.st.pitchRate == 0 && s.body_yaw == 0 && !s.out_of_control() &&
      mag(s.pitch()) < 0xE38 && mag(s.roll()) < s.m.levelSnap) {
    s.o.angles.roll = 0;
  }

  // A growing turn is eased in, a shrinking one acts at once. From rest, a wanted 400 gives 100
  // and then 175.
  if (mag(s.turn) > mag(s.st.lastTurn)) s.turn = s16((3 * std::int32_t{s.st.lastTurn} + s.turn) >> 2);
  s.st.lastTurn = s.turn;
  s.o.angles.heading = wrap::add(s.o.angles.heading, frame_scale(s.turn));
  reduce_angles(s.o.angles);

  if (s.on_ground && s.pitch() > s.m.groundPitch) {
    s.o.angles.pitch = s.m.groundPitch;
    s.st.pitchRate = 0;
  }
}

void velocity_frame(Slice& s) {
  // An angle counts as changed when it enters another block of 16 units: 15 to 16 does, 0 to 15
  // does not. Small changes keep the stored body velocity and so avoid rounding it through the
  // matrix.
  const auto moved = [](std::int32_t a, std::int32_t b) { return ((a ^ b) & 0xFFF0) != 0; };
  const IntEulerAngles& a = s.o.angles;
  const IntEulerAngles& e = s.entry_angles;
  if (moved(a.pitch, e.pitch) || moved(a.roll, e.roll) || moved(a.heading, e.heading)) {
    euler_to_matrix(a, *s.st.rotation);
    // Turning the aircraft does not turn its path. The world velocity is expressed in the new
    // axes, which is how a change of attitude produces alpha and beta in the next slice.
    s.v = fm_world_to_body(*s.st.rotation, s.st.worldVelocity);
  } else {
    s.v = s.st.velocity;
  }
}

void stall_and_spin(Slice& s) {
  FlightState& st = s.st;
  const std::int32_t alpha_mag = mag(s.alpha);
  s.stall_now = alpha_mag > s.m.stallAngle;
  if (s.m.stallEnabled == 0 || s.on_ground) {
    st.flags &= static_cast<std::uint8_t>(~FM_OUT_OF_CONTROL);
  } else if (!s.out_of_control()) {
    // Loss of control needs a warning left by an earlier slice as well as the stall, because the
    // warning is updated at the end of this phase.
    if (s.stall_now && (st.flags & FM_STALL_WARNING) != 0) {
      st.flags |= FM_OUT_OF_CONTROL;
      st.pitchRate = 0;
      st.flags &= static_cast<std::uint8_t>(~FM_SPIN);
      if (s.m.spinThreshold != 0 && s.m.maxRollRate != 0) {
        // Compares the actual roll, in 256ths of maxRollRate, with the stick. A rate of 100 out of
        // 200 with the stick centred gives 128, and a difference above spinThreshold starts a spin
        // in that direction.
        const std::int32_t d = std::int32_t{st.rollRate} * 256 / s.m.maxRollRate - s.roll_in;
        if (std::abs(d) > s.m.spinThreshold) {
          st.flags |= FM_SPIN;
          st.rollRate = s16(d < 0 ? -std::int32_t{s.m.spinRate} : s.m.spinRate);
        }
      }
    }
  } else {
    // A spin ends only when alpha is below the stall and the roll rate is back under maxRollRate.
    // The next test then returns control in the same pass.
    if ((st.flags & FM_SPIN) != 0 && !s.stall_now && mag(st.rollRate) < s.m.maxRollRate) {
      st.flags &= static_cast<std::uint8_t>(~FM_SPIN);
    }
    if ((st.flags & FM_SPIN) == 0) {
      if (s.stall_now) st.flags |= FM_OUT_OF_CONTROL;
      else st.flags &= static_cast<std::uint8_t>(~FM_OUT_OF_CONTROL);
    }
  }
  // overspeed sets this flag at the end of a slice, so control is lost from the following one and
  // stays lost while the flag is set.
  if ((st.flags & FM_OVERSPEED) != 0) {
    st.flags |= FM_OUT_OF_CONTROL;
    st.flags &= static_cast<std::uint8_t>(~FM_SPIN);
  }
  const bool warn = !s.out_of_control() && !s.on_ground && alpha_mag > s.m.stallAngle - s.m.stallAngle / 4;
  if (warn) st.flags |= FM_STALL_WARNING;
  else st.flags &= static_cast<std::uint8_t>(~FM_STALL_WARNING);
}

void ceiling(Slice& s) {
  if (s.m.ceiling == 0) return;
  const std::int64_t z = s.o.position.z;
  // Lift thins from 3346 below the ceiling to nothing 750 above it. With a ceiling of 30000, a
  // height of 28702 gives 2048, half the lift.
  if (z <= std::int64_t{s.m.ceiling} - 3346) return;
  // Kept in 32 bits: far above the ceiling a 16-bit difference would wrap
  // back to full lift.
  s.thin = static_cast<std::int32_t>(std::max<std::int64_t>(0, std::int64_t{s.m.ceiling} + 750 - z));
}

// drag(v, f) with the dropped fraction carried in the axis accumulator.
// A factor below 0 (ground friction or turn drag can take it there) is none.
[[nodiscard]] std::int32_t drag(std::int32_t v, std::int32_t f, std::int32_t& accumulator) {
  // Capping the factor at 800 of 1024 keeps drag smaller than the speed, so it cannot reverse the
  // motion. A speed of 100 with factor 50 loses 4 and stores 904, then loses 5 on the next call.
  const std::int64_t product = std::abs(std::int64_t{v}) * std::clamp(f, 0, 800);
  const std::int32_t sign = sign_of(v);
  const std::int32_t whole = static_cast<std::int32_t>(product >> 10);
  const std::int32_t fraction = static_cast<std::int32_t>(product & 1023);
  const std::int32_t c = carry(accumulator, sign * fraction);
  return -(sign * whole + c);
}

void lift(Slice& s) {
  const bool ground_ok = !s.on_ground || (s.speed() > 2 * std::int32_t{s.m.rotateSpeed} && s.pitch_in > 0);
  if (s.out_of_control() || s.stall_now || s.thin == 0 || !ground_ok) {
    // Marks that there is no earlier lift, so the first lift after a gap is not averaged with a
    // stale value.
    s.st.lastLift = FM_NO_FORCE;
    return;
  }
  const std::int32_t scaled_speed = wrap::shl(s.v.y, 16);
  // Limiting alpha to 22.5 degrees keeps the cosine well away from zero.
  const std::int32_t sv = scaled_speed / angle_cos(clamp_to(s.alpha, 0x1000));
  std::int32_t l = mulsh(sv, s.m.liftFactor, 10);
  if (s.on_ground) l -= l / 5;
  if (s.thin != -1) l = mulsh(l, s.thin, 12);
  // Adding a quarter of the stall angle gives lift at zero alpha. With a stall angle of 4000 and
  // alpha 1048 the sum is 2048, or half strength; 4096 is the most that counts.
  l = mulsh(l, clamp_to((s.m.stallAngle >> 2) + s.alpha, 0x1000), 12);
  l = s.response(l);
  if (s.st.lastLift != FM_NO_FORCE) l = (s.st.lastLift + l) >> 1;
  s.st.lastLift = s16(l);
  s.force[2] += s.st.lastLift;
}

void side_force(Slice& s) {
  if (s.m.sideForceFactor == 0 || s.out_of_control() || s.beta == 0 || s.on_ground || s.thin == 0) return;
  std::int32_t f = mulsh(s.v.y, s.m.sideForceFactor, 10);
  if (s.thin != -1) f = mulsh(f, s.thin, 12);
  // The force opposes the sideslip and reaches its full size at 22.5 degrees.
  f = mulsh(f, -clamp_to(s.beta, 0x1000), 12);
  f = s.response(f);
  if (s.st.lastSideForce != FM_NO_FORCE) f = (s.st.lastSideForce + f) >> 1;
  s.st.lastSideForce = s16(f);
  s.force[0] += s.st.lastSideForce;
}

void thrust_gravity_drag(Slice& s) {
  std::int32_t t = mulsh(s.m.thrust, s.c.throttle, 8);
  // Thrust is quartered on the ground, as forward drag is below, but kept at 27 or more so that a
  // small throttle setting still moves the aircraft.
  if (s.on_ground && t != 0) t = std::max(t / 4, 27);
  s.force[1] += s.response(t);

  const IntPoint3 g = fm_world_to_body(*s.st.rotation, IntPoint3(0, 0, -std::int32_t{g_gravity}));
  s.force[0] += g.x;
  s.force[1] += g.y;
  s.force[2] += g.z;

  std::int32_t forward = s16(s.m.dragY);
  const std::int32_t pitch = mag(s.pitch());
  if (s.on_ground) {
    forward += s.m.groundFriction + mulsh(s.m.groundPitchFriction, std::min(pitch, 0x800), 11);
    forward /= 4;
  } else if (!s.stall_now && s.m.turnDrag != 0 && pitch < 6000) {
    const std::int32_t turned = mag(s.o.angles.heading - s.entry_angles.heading);
    forward += mulsh(s.m.turnDrag, std::min(turned, 300), 10);
  }
  s.force[0] += drag(s.v.x, s.m.dragX, s.st.dragCarry[0]);
  s.force[1] += drag(s.v.y, forward, s.st.dragCarry[1]);
  s.force[2] += drag(s.v.z, s.m.dragZ, s.st.dragCarry[2]);
}

void integrate_velocity(Slice& s) {
  std::int32_t* axes[3] = {&s.v.x, &s.v.y, &s.v.z};
  for (int i = 0; i < 3; ++i) {
    std::int16_t value = s16(s.force[i]);
    std::int16_t fraction = 0;
    // Splits the scaled force into whole units and 1024ths, and the carry saves the latter. A
    // force of 3 at factor 64 gives 0 and 768; the second such step adds one unit and leaves 512.
    frame_scale_fraction(value, fraction);
    *axes[i] = wrap::add(*axes[i], value + carry(s.st.velocityCarry[i], fraction));
  }
  if (s.v.x > 0) --s.v.x;
  else if (s.v.x < 0) ++s.v.x;
  s.st.velocity = s.v;
  s.st.worldVelocity = fm_body_to_world(*s.st.rotation, s.v);
}

void integrate_position(Slice& s) {
  // Judged on the speed the slice began with: the ground thrust never falls
  // below 27, so the new speed of a standing aircraft is never this low.
  if (s.on_ground && s.c.throttle <= 40 && s.entry_speed <= 12) {
    s.st.velocity = IntPoint3(0, 0, 0);
    s.st.worldVelocity = IntPoint3(0, 0, 0);
    return;
  }
  const std::int32_t now[3] = {s.st.worldVelocity.x, s.st.worldVelocity.y, s.st.worldVelocity.z};
  const std::int32_t before[3] = {s.entry_world.x, s.entry_world.y, s.entry_world.z};
  std::int32_t* position[3] = {&s.o.position.x, &s.o.position.y, &s.o.position.z};
  for (int i = 0; i < 3; ++i) {
    // Moves by the mean of the world velocities before and after the force step.
    const std::int16_t d = frame_scale(s16((std::int64_t{now[i]} + before[i]) >> 1));
    const std::int32_t p = std::int32_t{d} * g_position_scale;
    const std::int32_t magnitude = std::abs(p);
    const std::int32_t whole = sign_of(p) * (magnitude >> 10);
    const std::int32_t c = carry(s.st.positionCarry[i], sign_of(d) * (magnitude & 1023));
    *position[i] = wrap::add(*position[i], whole + c);
  }
}

[[nodiscard]] std::uint8_t touchdown_severity(const Slice& s) {
  const std::int32_t v = s.st.velocity.y;
  const std::int32_t sink = s16(wrap::neg(s.st.worldVelocity.z));
  const std::int32_t max_speed = s16(s.m.landingMaxSpeed);
  const std::int32_t max_sink = s16(s.m.landingMaxSink);
  std::uint8_t severity = 0;
  // A breach of attitude or speed limits is graded by speed: 1 up to half of landingMaxSpeed, 2 up
  // to all of it, 3 above. Sink is graded separately, where a limit of 100 makes 150, 300 and 500
  // grades 1, 2 and 3. The worse grade counts.
  if (s.pitch() > s.m.landingMaxPitch || s.pitch() < s.m.landingMinPitch || mag(s.roll()) > s.m.landingMaxRoll ||
      v > max_speed) {
    severity = v <= max_speed / 2 ? 1 : (v <= max_speed ? 2 : 3);
  }
  if (sink > max_sink) {
    const std::uint8_t by_sink = sink <= 2 * max_sink ? 1 : (sink <= 4 * max_sink ? 2 : 3);
    severity = std::max(severity, by_sink);
  }
  return severity;
}

void ground_contact(Slice& s) {
  if (s.o.position.z > s.ground_level) return;
  // Graded only when the slice began in the air, and before the sink speed is cleared below. The
  // maximum keeps the worst landing so far.
  if (!s.on_ground) s.st.landingSeverity = std::max(s.st.landingSeverity, touchdown_severity(s));
  s.o.position.z = s.ground_level;
  s.st.worldVelocity.z = std::max(s.st.worldVelocity.z, 0);
  s.st.velocity = fm_world_to_body(*s.st.rotation, s.st.worldVelocity);
  s.st.velocity.x = 0;
  s.st.flags &= static_cast<std::uint8_t>(~(FM_OUT_OF_CONTROL | FM_SPIN | FM_STALL_WARNING));
}

void overspeed(Slice& s) {
  s.st.flags &= static_cast<std::uint8_t>(~FM_OVERSPEED_WARNING);
  const std::int32_t limit = s.m.overspeed;
  if (limit == 0) return;
  if (s.speed() > limit) s.st.flags |= FM_OVERSPEED;
  else if (s.speed() > limit - limit / 8) s.st.flags |= FM_OVERSPEED_WARNING;
}

[[nodiscard]] std::int32_t scaled_speed(std::int32_t component) {
  return (std::int32_t{s16(component)} * g_position_scale) >> 10;
}

}  // namespace

void fm_set_world_constants(std::int16_t position_scale, std::int16_t gravity) {
  g_position_scale = position_scale;
  g_gravity = gravity;
}
std::int16_t fm_position_scale() { return g_position_scale; }
std::int16_t fm_gravity() { return g_gravity; }

void fm_set_surface_height(SurfaceHeightFn fn) { g_surface_height = fn != nullptr ? fn : &flat_surface; }

IntPoint3 fm_body_to_world(const FixedRotation& rotation, const IntPoint3& body) {
  IntPoint3 out{0, 0, 0};
  rotation_apply(body, rotation, out);
  return out;
}

IntPoint3 fm_world_to_body(const FixedRotation& rotation, const IntPoint3& world) {
  FixedRotation back = rotation;
  // The transpose of a pure rotation is its inverse.
  back.transpose();
  IntPoint3 out{0, 0, 0};
  rotation_apply(world, back, out);
  return out;
}

void fm_refresh_scaled_speeds(FlightState& state) {
  const IntPoint3& b = state.velocity;
  const IntPoint3& w = state.worldVelocity;
  state.bodySpeedScaled[0] = scaled_speed(b.x);
  state.bodySpeedScaled[1] = scaled_speed(b.y);
  state.bodySpeedScaled[2] = scaled_speed(b.z);
  state.worldSpeedScaled[0] = scaled_speed(w.x);
  state.worldSpeedScaled[1] = scaled_speed(w.y);
  state.worldSpeedScaled[2] = scaled_speed(w.z);
}

void fm_integrate(FlightState& state, FlightControls& controls) {
  // The order of phases matters: sense supplies the angles and ground state, attitude must finish
  // before velocity_frame derives the body velocity, the forces need that velocity, and ground
  // contact corrects the position just integrated. The scaled speeds come last so that they show
  // the corrected result.
  Slice s{state, controls, *state.model, *state.object};
  sense(s);
  shape_pitch_input(s);
  roll_channel(s);
  pitch_channel(s);
  bank_turn(s);
  rudder(s);
  sideslip_yaw(s);
  throttle_yaw(s);
  ground_handling(s);
  spin(s);
  attitude(s);
  velocity_frame(s);
  stall_and_spin(s);
  ceiling(s);
  lift(s);
  side_force(s);
  thrust_gravity_drag(s);
  integrate_velocity(s);
  integrate_position(s);
  ground_contact(s);
  overspeed(s);
  fm_refresh_scaled_speeds(state);
}

void fm_step(FlightState& state, FlightControls& controls) {
  AircraftModel* const loaded = state.model;
  // The overrides go into a local copy, so the loaded model keeps its own values. state.model must
  // be pointed back before returning, or it would refer to a dead local.
  AircraftModel work = *loaded;
  work.sideForceFactor = 300;
  work.rollAsymmetry = 3;
  work.alphaLimitGain = 50;
  work.levelRate = 80;
  work.sideslipBankLimit = 5461;
  work.stallEnabled = 1;
  work.bankYawRight = 55;
  work.bankYawLeft = 55;
  work.groundAlphaSpeed = s16(loaded->rotateSpeed + (loaded->rotateSpeed >> 1));
  work.rollAccel = static_cast<std::int16_t>(loaded->rollAccel >> 2);
  work.pitchAccel = static_cast<std::int16_t>(loaded->pitchAccel >> 2);
  work.word92 = 0;
  work.word112 = 100;
  state.model = &work;
  // Long frames are split for accuracy: a factor of 400 runs as two slices of 200.
  if (time_factor() >= 256) {
    const HalvedFrameFactor half;
    // Each half shapes the pilot's input once; shaping the shaped input
    // again would make the response depend on the frame rate.
    const std::int16_t roll = controls.roll;
    const std::int16_t pitch = controls.pitch;
    fm_integrate(state, controls);
    controls.roll = roll;
    controls.pitch = pitch;
    fm_integrate(state, controls);
  } else {
    fm_integrate(state, controls);
  }
  state.model = loaded;
}
