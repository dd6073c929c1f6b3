#pragma once
// The g-load meter: the change of the aircraft's scaled world velocity per
// step, gravity added, signed by the aircraft's up axis, at most 64 a step.

#include <cstdint>

void gforce_init();
// Once per simulation step, after the flight step.
void gforce_update();
// The reading (the instruments show it).
[[nodiscard]] std::int16_t gforce_value();
