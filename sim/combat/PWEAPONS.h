#pragma once
// The player's stores in flight: guided missiles and rockets that fly at
// their target and roll for a kill, and free-fall stores on a ballistic path
// corrected onto a designated target, each ending in an impact.

#include "NPC_NPC.h"

#include <array>
#include <cstdint>

inline constexpr std::uint8_t PW_HOMING = 0;
inline constexpr std::uint8_t PW_FALLING = 3;
inline constexpr std::uint8_t PW_UNGUIDED = 5;
inline constexpr std::int32_t BOMB_TRACKS = 8;
// A simulated fall ends after this many steps (a store released climbing
// could otherwise rise for ever).
inline constexpr std::int32_t BOMB_FALL_LIMIT = 4096;

// The ring of bomb tracks; times are 32-bit here, so long falls cannot wrap.
struct BombTrack {
  std::int32_t total = 0;
  std::int32_t elapsed = 0;
  IntPoint3 offset{0, 0, 0};
  IntPoint3 correction{0, 0, 0};
};

// Mission start: the ring's next record is 0.
void pweapons_init();
[[nodiscard]] const std::array<BombTrack, BOMB_TRACKS>& bomb_tracks();
// The flight time of a bomb's record (steps x 256 left), kept in 32 bits.
[[nodiscard]] std::int32_t bomb_flight_time(const ActiveWeapon& record);

void playerw_missile_start(ActiveWeapon& record);
void playerw_bomb_start(ActiveWeapon& record);
// One step of the current record (owner kind 2).
void playerw_weapon_update(ActiveWeapon& record);
// The end of the current record's weapon: blast, kill roll, explosion, free.
void playerw_weapon_impact(ActiveWeapon& record);
