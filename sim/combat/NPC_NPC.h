#pragma once
// Weapons in flight: the 24 records with their per-owner quotas, the small
// pool of weapon objects, the per-step dispatch with the smoke trail, and
// the shots of one unit at another with the list of pending kills.

#include "WORLD.h"
#include "m_base.h"

#include <array>
#include <cstdint>

inline constexpr std::int32_t WEAPON_RECORDS = 24;
inline constexpr std::int32_t WEAPON_QUOTA = 8;
inline constexpr std::int32_t WEAPON_OBJECTS = 8;
inline constexpr std::int32_t PENDING_KILLS = 5;
inline constexpr std::int32_t WEAPON_CLASSES = 21;

inline constexpr std::uint8_t OWNER_UNIT_AT_UNIT = 0;
inline constexpr std::uint8_t OWNER_UNIT_AT_PLAYER = 1;
inline constexpr std::uint8_t OWNER_PLAYER = 2;

inline constexpr std::uint8_t AW_KILLS = 0x01;
inline constexpr std::uint8_t AW_RADAR = 0x02;
inline constexpr std::uint8_t AW_ACTIVE = 0x04;
inline constexpr std::uint8_t AW_CAMERA = 0x08;

struct ActiveWeapon {
  DynamicObject* object = nullptr;
  DrawRecord* aux = nullptr;     // owner 0: the victim's vehicle; owner 1: the decoy chased
  WorldObject* target = nullptr;  // owners 0, 2: aimed at; owner 1: the unit that fired
  std::uint8_t owner = 0;
  std::uint8_t type = 0;
  std::uint8_t flags = 0;
  std::uint8_t part = 0;
  std::int16_t speed = 0;
  std::int16_t timer = 0;
  std::int32_t aim = 0;
  std::uint8_t state = 0;
  std::uint8_t toggle = 0;
  std::int32_t dropCarry = 0, dropDivisor = 0, dropPerStep = 0, dropRemainder = 0;
  std::uint32_t lastPuff = 0;
  std::int32_t fallTime = 0;  // player bombs: flight time left (x 256 a step)
};

struct WeaponClassData {
  std::int16_t max_speed;
  std::int16_t acceleration;
  std::int16_t homing_time;
  std::int16_t decoy_chance;
  std::int16_t shape;  // relative to the shape-set base
};

struct PendingKill {
  WorldObject* victim = nullptr;
  std::uint8_t countdown = 0;
  std::uint8_t weapon_class = 0;
};

// The records, the weapon objects, the pending kills, an owner's quota left
// and the index of the current record (-1 none).
[[nodiscard]] std::array<ActiveWeapon, WEAPON_RECORDS>& weapon_records();
[[nodiscard]] std::array<DynamicObject, WEAPON_OBJECTS>& weapon_objects();
[[nodiscard]] std::array<PendingKill, PENDING_KILLS>& pending_kills();
[[nodiscard]] std::int32_t weapon_quota(std::uint8_t owner);
[[nodiscard]] std::int32_t weapon_current();

// Clears records, pending kills and weapon objects; quotas 8, 8, 8.
void weapon_init();
// A cleared record of that owner kind, active, made current; -1 when the
// owner's quota is used up or the table is full.
std::int32_t weapon_alloc(std::uint8_t owner);
// Returns the current record (its owner's quota rises).
void weapon_free();
// Once per simulation step.
void weapon_update_all();
// The current record's speed toward the class's maximum, frame-scaled.
void weapon_speed_step(std::int32_t weapon_class);

[[nodiscard]] const WeaponClassData& weapon_class_data(std::int32_t weapon_class);
[[nodiscard]] std::int32_t object_weapon_class(const WorldObject& object);
[[nodiscard]] std::int32_t object_target_class(const WorldObject& object);
// Percentage of hits of a weapon class (0..20) on a target class (0..5); 0 outside.
[[nodiscard]] std::int32_t hit_percentage(std::int32_t weapon_class, std::int32_t target_class);
// The hit roll: a 12-bit random value below percentage x 41.
[[nodiscard]] bool hit_roll(std::int32_t percentage);

// An unseen shot; true on a hit (or a victim already dead or pending).
bool npc_shoot_direct(WorldObject& attacker, WorldObject& victim);
// A visible shot of a weapon class; true on a hit.
bool npc_shoot_weapon(WorldObject& attacker, WorldObject& victim, std::int32_t weapon_class);
// Takes a pending kill (carrying out the nearest one when all are used).
void pending_kill_add(WorldObject& victim, std::int32_t countdown, std::int32_t weapon_class);
// Counts the pending kills down by one, killing at 0.
void npc_kills_update();

// Internal to the weapons modules: the smoke trail and the owner-0 step.
void weapon_puff_check(ActiveWeapon& record, std::int32_t weapon_class);
void npc_weapon_step(ActiveWeapon& record);
