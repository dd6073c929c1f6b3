/*
 * Wears down the flight model as the player's parts lose health, then runs the flight step. Each
 * step first lowers lift and thrust in the loaded model, then alters the roll, pitch and rudder
 * inputs, and last checks for parts so far gone that control is lost. One state object remembers
 * the lowest averages and the two disturbances between steps.
 */
#include "DEGRADE.h"

#include "AMATH.h"
#include "DAMAGE.h"
#include "ENHANCE.h"

#include <algorithm>

namespace {

// A control surface that twitches while its part is hurt: a countdown that
// alternates between quiet spells and spells with an offset.
struct Disturbance {
  // A spell started with timer n lasts n + 1 steps, because it ends when the count falls below 0.
  // The initial 0 makes the first step of a hurt part start a busy spell at once.
  std::int16_t timer = 0;
  bool active = false;
  std::int16_t offset = 0;
};

struct DegradeState {
  std::int16_t lowest_wing = 100;
  std::int16_t lowest_engine = 100;
  Disturbance wing;
  Disturbance tail;
  std::int16_t failure_chance = 100;
};

DegradeState& state() {
  static DegradeState s;
  return s;
}

[[nodiscard]] std::int16_t health(std::int32_t part) { return damage_health()[static_cast<std::size_t>(part)]; }

// Of 100 draws, 0..39 give the negative offset, 40..60 give none and 61..99 the positive one.
[[nodiscard]] std::int16_t split_offset(std::int16_t big) {
  const std::int32_t r = random12() % 100;
  if (r < 40) return static_cast<std::int16_t>(-big);
  if (r <= 60) return 0;
  return big;
}

// One step of a disturbance; quiet_spell and busy_spell are the moduli of
// the new timers.
void disturbance_step(Disturbance& d, std::int32_t quiet_spell, std::int32_t busy_spell, std::int16_t offset) {
  --d.timer;
  if (d.timer >= 0) return;
  if (d.active) {
    d.active = false;
    d.timer = static_cast<std::int16_t>(random12() % quiet_spell);
  } else {
    d.active = true;
    d.timer = static_cast<std::int16_t>(random12() % busy_spell);
    // The offset is taken at the start of a busy spell and held to its end; values passed in on
    // the other steps are dropped.
    d.offset = offset;
  }
}

void apply_offset(const Disturbance& d, std::int16_t& control, std::int32_t average) {
  if (!d.active) return;
  if (random12() >= average * 41) control = static_cast<std::int16_t>(std::clamp(control + d.offset, -256, 256));
  else control = d.offset;
}

void scale_lift_and_thrust() {
  DegradeState& s = state();
  const std::int16_t wing = static_cast<std::int16_t>((health(PART_LEFT_WING) + health(PART_RIGHT_WING)) >> 1);
  // The model is written when the average reaches a new low, and from the undamaged value, so
  // repeated hits do not compound. Wings at 60 and 100 average 80 and leave 80 percent of the
  // lift.
  if (wing < s.lowest_wing) {
    model_loaded().liftFactor = static_cast<std::int16_t>(model_undamaged().liftFactor * wing / 100);
    s.lowest_wing = wing;
  }
  const std::int16_t engine = static_cast<std::int16_t>((health(PART_LEFT_ENGINE) + health(PART_RIGHT_ENGINE)) >> 1);
  if (engine < s.lowest_engine) {
    model_loaded().thrust = static_cast<std::int16_t>(model_undamaged().thrust * engine / 100);
    s.lowest_engine = engine;
  }
}

void disturb_controls(FlightControls& controls) {
  DegradeState& s = state();
  const bool left_wing = health(PART_LEFT_WING) < 50, right_wing = health(PART_RIGHT_WING) < 50;
  if (left_wing || right_wing) {
    const std::int16_t offset = left_wing && right_wing ? split_offset(60) : std::int16_t{-120};
    // With these moduli a quiet spell lasts 1 to 12 steps and a busy one 1 to 6.
    disturbance_step(s.wing, 12, 6, offset);
  }
  if (health(PART_LEFT_TAIL) < 30 || health(PART_RIGHT_TAIL) < 30) disturbance_step(s.tail, 12, 3, split_offset(60));
  const std::int32_t wing_average = (health(PART_LEFT_WING) + health(PART_RIGHT_WING)) >> 1;
  const std::int32_t tail_average = (health(PART_LEFT_TAIL) + health(PART_RIGHT_TAIL)) >> 1;
  apply_offset(s.wing, controls.roll, wing_average);
  apply_offset(s.tail, controls.pitch, tail_average);
  if (tail_average < 40) controls.rudder = 0;
}

// Either wing or the fuselage fails alone, but tails and engines fail as pairs: engines at 0 and
// 10 still hold, at 0 and 9 they do not.
[[nodiscard]] bool failing() {
  return health(PART_LEFT_WING) < 5 || health(PART_RIGHT_WING) < 5 || health(PART_FUSELAGE) < 5 ||
         health(PART_LEFT_TAIL) + health(PART_RIGHT_TAIL) < 10 ||
         health(PART_LEFT_ENGINE) + health(PART_RIGHT_ENGINE) < 10;
}

}  // namespace

// Clears the memory of this module; values already written to the loaded model are not restored
// here.
void degrade_reset() { state() = DegradeState{}; }

std::int32_t degrade_step(FlightState& flight, FlightControls& controls) {
  scale_lift_and_thrust();
  disturb_controls(controls);
  std::int32_t result = 0;
  if (failing()) {
    DegradeState& s = state();
    if (random12() < s.failure_chance * 41) {
      flight.flags |= FM_OUT_OF_CONTROL;
      model_loaded().rollAccel = 3000;
      result = DEGRADE_OUT_OF_CONTROL;
    } else {
      flight.flags |= FM_STALL_WARNING;
    }
    s.failure_chance = static_cast<std::int16_t>(std::min(100, s.failure_chance + 3));
  }
  // Comes last so that the changed model, controls and flags take effect in this same step.
  fm_step(flight, controls);
  return result;
}
