#pragma once
// Weapons at the player: missiles with their launch turn, homing, decoys and
// loss of lock, and the visible anti-aircraft shells.

#include "NPC_NPC.h"

#include <cstdint>

inline constexpr std::uint8_t MISSILE_LAUNCH_TURN = 0;
inline constexpr std::uint8_t MISSILE_DECOY = 1;
inline constexpr std::uint8_t MISSILE_HOMING = 2;
inline constexpr std::uint8_t MISSILE_LOST = 3;
inline constexpr std::uint8_t MISSILE_SHELL = 4;

// A missile of the class at the player from the unit; false when no record
// or no vehicle object could be had.
bool missile_launch(WorldObject& unit, std::int32_t weapon_class);
// A visible shell of the site at the player (no damage of its own).
bool aa_shell_at_player(WorldObject& site);
// One step of a record of owner kind 1.
void missile_at_player_step(ActiveWeapon& record);
