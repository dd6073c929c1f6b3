#pragma once
// The player's weapons: the selected store and its lock on the designated
// target, the delivery envelope with the bombing solution, the release of a
// store into the world, the camera that follows a released weapon, and the
// blast by which a weapon destroys world objects near its impact.

#include "WLOADE.h"
#include "DUMMY.h"
#include "WORLD.h"

#include <cstdint>

struct Ballistics {
  std::int32_t drop = 3;
  std::int32_t remainder = 0;
  std::int32_t divisor = 100;
};

// Mission start: stores from the launch block's loadout, store 0 selected,
// no lock, no blast.
void playerw_init();
// Makes a store type current; true when it changed (the lock is dropped).
bool playerw_select(std::int32_t type);
[[nodiscard]] std::int32_t playerw_selected();
[[nodiscard]] bool playerw_armed();
[[nodiscard]] bool playerw_locked();
[[nodiscard]] std::uint16_t playerw_lock_countdown();
[[nodiscard]] WorldObject* playerw_lock_target();
[[nodiscard]] const Ballistics& playerw_ballistics();

// Once per simulation step, before the keys: the lock.
void playerw_update();
// True when the selected store can be delivered on the lock target (sets
// the ballistics of free-fall stores).
bool playerw_envelope();
// Releases the selected store; true when one went.
bool playerw_fire();
// Puts a store of a type into the world as a weapon in flight.
bool playerw_launch(std::int32_t type);
// Makes the camera follow the player's weapon that flies at the target.
void playerw_weapon_view();
// The eye view mode 7 follows (refreshed while a weapon carries the mark).
[[nodiscard]] EyeRecord& playerw_weapon_eye();
void playerw_weapon_eye_follow(const DrawRecord& weapon);

// The blast of this step (cleared at the start of each weapons update).
void playerw_blast_set_from_weapon(const DrawRecord& weapon, std::int32_t type);
void playerw_blast_set(const IntPoint3& point, std::int32_t type);
void playerw_blast_clear();
[[nodiscard]] bool playerw_blast_active();
// The blast's weapon class (store type + 11), -1 when none.
[[nodiscard]] std::int32_t playerw_blast_class();
// The hit roll of the blast on a world object.
[[nodiscard]] bool playerw_blast_hits(const WorldObject& object);
