#pragma once
// The per-step update of every computer-controlled world object: vehicles
// attached near the player, route changes, the dispatch to routes, attacks
// and anti-aircraft fire, ground and air motion with collisions, kills with
// their wrecks, the static targets, and the surprise intercept.

#include "WORLD.h"
#include "m_base.h"

#include <cstdint>
#include <span>

inline constexpr std::int32_t ACTOR_FIRST_OBJECT = 2;

// Once per simulation step.
void actor_update_all();
// Destroys a live object (explosion, wreck); false for an object already
// dead and for side-1 objects not hit by a unit.
bool actor_kill(WorldObject& object);
// Where the object is: its vehicle's position, for kind 7 its static
// record's, else its own.
[[nodiscard]] IntPoint3 actor_position(const WorldObject& object);
// Height of what lies under point (a bridge or deck object's top, else the
// ground); on_object tells which.
[[nodiscard]] std::int32_t surface_height(const IntPoint3& point, bool& on_object);
// The live kind-7 object (from 2) within half the shape's radius of a
// static record of shape placed at position, or 0.
[[nodiscard]] std::int32_t actor_find_static_target(std::uint16_t shape, const IntPoint3& position);
// Links the static record to that object and copies its placement angles.
void actor_link_static_target(std::int32_t object, SceneryRecord& record);

// The intercept: armed by a message code, launched when its time has run
// out and the player is at or above the altitude he had when it was armed.
struct Intercept {
  std::int16_t countdown = -1;  // -1 off
  std::int32_t altitude = 1000000;
};
[[nodiscard]] Intercept& actor_intercept();
void mig_intercept_arm();
void mig_intercept_launch();

// A new mission: the intercept off.
void actor_init();

// The shape an object shows (a wreck once dead), or -1 for none.
[[nodiscard]] std::int32_t actor_shape(const WorldObject& object);
// The object's vehicle object, or null (none, or kind 7).
[[nodiscard]] DynamicObject* actor_vehicle(const WorldObject& object);
// Attaches or lets go of the object's vehicle by the player's distance.
void vehicle_attach_check(WorldObject& object);
// Takes the group's next route when its gating goal has come true.
void route_advance_check(WorldObject& object);
// Moves the vehicle with its object (ground, falling, or air motion).
void vehicle_motion(WorldObject& object, DynamicObject& vehicle);

// Shared helpers of the combat modules.
[[nodiscard]] std::int32_t object_index(const WorldObject& object);
[[nodiscard]] const IntPoint3& player_position();
[[nodiscard]] WorldObject& player_world_object();
// Angles that lead a mover at from toward to (heading third, pitch first).
void point_at(IntEulerAngles& out, const IntPoint3& from, const IntPoint3& to);
// The scenario's list of objects that this object's side engages.
[[nodiscard]] std::span<const std::uint16_t> opposing_side_list(const WorldObject& object);
// The mission's threat level, 0..2.
[[nodiscard]] std::int32_t combat_threat();
