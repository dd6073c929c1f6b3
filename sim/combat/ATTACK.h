#pragma once
// The attack logic of computer units: starting an attack on the next live
// target of the route, the manoeuvres of ground vehicles, helicopters and
// aircraft, missile sites with their lock on the player, and the visible
// tracer shots of the shot mode.

#include "WORLD.h"
#include "m_base.h"

#include <array>
#include <cstdint>

inline constexpr std::int32_t ATTACK_RELOAD_AFTER_PASS = 8;
inline constexpr std::int32_t ATTACK_RELOAD_AFTER_BURST = 9;
inline constexpr std::int32_t ATTACK_RELOAD_AFTER_GUNS = 11;
inline constexpr std::int32_t ATTACK_SHOT_COUNT = 5;

struct WeaponRange {
  std::int32_t minimum;
  std::int32_t maximum;
};

// Scales the reload table to frame-factor units (module start-up).
void attack_init();
// The reload of a table index (0..20) in frame-factor units; 0 outside.
[[nodiscard]] std::int32_t attack_reload(std::int32_t index);
// Distance within which a kind starts an attack.
[[nodiscard]] std::int32_t attack_range(std::int32_t kind);
// Range of a weapon class 0..9; {0, 0} outside.
[[nodiscard]] WeaponRange weapon_range(std::int32_t weapon_class);
// Lock time of a site class 4..8; 0 outside.
[[nodiscard]] std::int32_t site_lock_time(std::int32_t weapon_class);
// True for the weapon classes that act as missile sites (4..8).
[[nodiscard]] bool is_site_class(std::int32_t weapon_class);

// 2 when an attack starts, 1 when one is under way, 0 otherwise. vehicle is
// the object's vehicle or null.
std::int32_t attack_check(WorldObject& object, DynamicObject* vehicle, bool immediate);
// 1 the held target is alive, 2 a new one was taken, 0 none left.
std::int32_t attack_acquire(WorldObject& object);
// Ammunition left and the target within the kind's attack range.
[[nodiscard]] bool attack_in_range(const WorldObject& object);
// One step of the state-8 and state-16 attacks.
void attack_ground(WorldObject& object, DynamicObject* vehicle);
void attack_air(WorldObject& object, DynamicObject* vehicle);
// Leaves the attack; starts another or resumes the route.
void attack_end(WorldObject& object, DynamicObject* vehicle);
// True when reload is 0, else reload counts down by the frame factor.
bool attack_reload_ready(WorldObject& object);
// The missile-site logic of an object with the missile-site flag.
void missile_site_update(WorldObject& site, DynamicObject* vehicle);

// A tracer shot of the shot mode.
struct AttackShot {
  std::uint8_t flags = 0;  // 0x80 used
  IntPoint3 position{0, 0, 0};
  IntEulerAngles angles{0, 0, 0};
  const std::uint8_t* blink = nullptr;
  WorldObject* target = nullptr;
  std::uint8_t state = 0;  // 0 free, 1 climbing, 2 homing
  std::uint8_t kind = 0;
  std::int32_t arc_height = 0;
  std::int16_t speed = 0;
  std::int32_t shape = 0;
};
// The five shot records (tests and the world render read them).
[[nodiscard]] std::array<AttackShot, ATTACK_SHOT_COUNT>& attack_shots();
// The shot-mode logic for an object with engagement 0x04.
void attack_shot_fire(WorldObject& object);
// Once per simulation step.
void attack_shots_update();
// Frees every shot (a new mission).
void attack_shots_reset();
