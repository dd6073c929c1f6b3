#pragma once
// Decoys: flares and chaff released behind the aircraft that fall to the
// ground and may draw a missile away, in two pools of eight.

#include "WORLD.h"

#include <array>
#include <cstdint>

inline constexpr std::int32_t DECOYS_PER_POOL = 8;

struct Decoy : DynamicObject {
  std::int32_t age = 0;  // steps
};

struct DecoyPool {
  std::array<Decoy, DECOYS_PER_POOL> records;
  std::int16_t live = 0;
  std::int16_t available = 0;
};

[[nodiscard]] DecoyPool& flare_pool();
[[nodiscard]] DecoyPool& chaff_pool();
// Mission start: both pools empty.
void decoys_init();
// One decoy behind the aircraft; true when released.
bool flare_release();
bool chaff_release();
// Once per simulation step.
void decoy_update();
// The first free decoy older than 4 steps for a missile, marked taken; null when none.
[[nodiscard]] DrawRecord* flare_find();
[[nodiscard]] DrawRecord* chaff_find();
// A missile lets go of its decoy (it is never found again).
void decoy_release(DrawRecord* decoy);
