#pragma once
// The player aircraft's seven parts: their health, the hits that lower it,
// the part a weapon aims at, the parts' damaged look on the aircraft's shape
// and the part offsets in world axes.

#include "m_base.h"

#include <array>
#include <cstdint>

inline constexpr std::int32_t DAMAGE_PARTS = 7;
inline constexpr std::int32_t PART_LEFT_WING = 0;
inline constexpr std::int32_t PART_RIGHT_WING = 1;
inline constexpr std::int32_t PART_LEFT_ENGINE = 2;
inline constexpr std::int32_t PART_RIGHT_ENGINE = 3;
inline constexpr std::int32_t PART_LEFT_TAIL = 4;
inline constexpr std::int32_t PART_RIGHT_TAIL = 5;
inline constexpr std::int32_t PART_FUSELAGE = 6;
// Damage type of anti-aircraft fire; a missile's is its weapon class - 1.
inline constexpr std::int32_t DAMAGE_TYPE_AA = 5;

// Health 0..100 by part; the status screen and the instruments read it.
[[nodiscard]] std::array<std::int16_t, DAMAGE_PARTS>& damage_health();
// A new mission: every part at 100, no hits, no pick yet.
void damage_reset();

// One hit of a damage type (0..5) on a part. The first call of a mission and
// every call with the no-damage option change nothing.
void damage_apply(std::int32_t type, std::int32_t part);
// The part the next weapon aims at; never the same part twice in a row.
[[nodiscard]] std::int32_t damage_pick_part();
// Posts one of the part's hit messages at random.
void damage_hit_message(std::int32_t part);
// The part's offset from the aircraft's centre turned by its attitude.
[[nodiscard]] IntPoint3 damage_part_offset(std::int32_t part);
// Refreshes the look counters 0..6 of the player's object from the health.
void damage_visual_states();
