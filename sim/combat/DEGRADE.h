#pragma once
// What damage does to the flight: lift and thrust scaled by the lowest wing
// and engine health seen, the twitching controls of damaged wings and
// tails, a dead rudder, and the throw out of control; then the flight step.

#include "FM.h"

#include <cstdint>

inline constexpr std::int32_t DEGRADE_OUT_OF_CONTROL = 2;

// A new mission: nothing lowered, both disturbances off.
void degrade_reset();
// Once per simulation step in place of fm_step. Returns 2 when the aircraft
// has just been thrown out of control, else 0.
std::int32_t degrade_step(FlightState& state, FlightControls& controls);
