#pragma once
// Route motion of world objects: the points of a route (with the relative
// offset point), arrival, the next point on one-way and back-and-forth
// routes, aiming, steering with the kind's turn limit, and the straight legs
// between points. The steering state is shared with the attack logic.

#include "WORLD.h"
#include "m_base.h"

#include <cstdint>

// What the last aim and steer found; the attack logic reads and changes it.
struct Steering {
  IntPoint3 target{0, 0, 0};
  IntPoint3 vector{0, 0, 0};  // target - position
  std::int32_t distance = 0;
  std::int32_t heading = 0;  // 16-bit angle toward the target
  std::int32_t pitch = 0;
  std::int32_t last_turn = 0;  // the last heading change
};
[[nodiscard]] Steering& steering();

// Per-kind motion numbers; kind 7 never arrives and has no turn limit.
struct KindMotion {
  std::int32_t attach_distance;
  std::int32_t turn_limit;
  std::int32_t arrival_distance;  // < 0: never
  std::int32_t arrival_height;
};
// The row of a kind (its low four bits); kinds above 11 use the last row.
[[nodiscard]] const KindMotion& kind_motion(std::int32_t kind);
[[nodiscard]] std::int32_t route_turn_limit(std::int32_t kind);

// The leg speed shares the attack mode (low byte) and phase (high byte).
[[nodiscard]] std::int16_t leg_speed(const WorldObject& object);
void set_leg_speed(WorldObject& object, std::int16_t speed);

// The object's route point plus its offset point, in the next of eight ring
// entries (so that eight results stay valid at once).
const IntPoint3& route_point_position(const WorldObject& object);
// True when the route point is unset, or the object is within its kind's
// arrival distance and height of it; false for kind 7.
[[nodiscard]] bool route_arrived(const WorldObject& object);
// 0 route finished, 1 keep going, 2 a new point was taken.
std::int32_t route_next_point(WorldObject& object);
// Aims at point: vector, distance, heading and pitch into steering().
void route_aim(const WorldObject& object, const IntPoint3& point);
// speed := v; direction := forward vector x v >> 16; position += frame-scaled direction.
void route_move(WorldObject& object, std::int16_t v);
// Turns toward the aim by at most the turn limit and moves; true when aligned.
bool route_steer(WorldObject& object, std::int16_t v);
// Starts a straight leg toward the aim at speed v.
void route_leg_start(WorldObject& object, std::int16_t v);
// One step of the leg: 1 going on, else route_next_point's 0 or 2.
std::int32_t route_leg_step(WorldObject& object);
// One step of states 2 and 4.
void route_step(WorldObject& object);
// State 4 when the route has a point to go to, else 1.
void route_resume(WorldObject& object);
