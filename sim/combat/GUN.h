#pragma once
// The cannon: bursts of shells spread along the muzzle's path since the last
// step, each flying straight until its life ends or it meets the ground,
// where it leaves an impact puff; heat and jamming.

#include "WORLD.h"

#include <cstdint>
#include <vector>

inline constexpr std::int32_t GUN_SHELL_LIMIT = 64;
inline constexpr std::int32_t GUN_NO_IMPACT = INT32_MIN;

// Mission start: cold, not jammed, no shells.
void gun_init();
// One firing step (trigger held, cannon working).
void gun_fire();
// A step without firing: heat falls by 2.
void gun_cool();
[[nodiscard]] std::int16_t gun_heat();
[[nodiscard]] bool gun_jam_check();
// Once per simulation step: moves the shells and rebuilds the lists.
void gun_shells_update();
// The shells that reached their impact this step, and those in flight.
[[nodiscard]] const std::vector<const DrawRecord*>& gun_shells_ground();
[[nodiscard]] const std::vector<const DrawRecord*>& gun_shells_air();
