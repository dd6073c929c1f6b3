// Route motion of world objects.

#include "MOVEMENT.h"

#include "AMATH.h"
#include "COMBATSTUBS.h"
#include "DOBJ.h"
#include "SNARIO.h"
#include "TIME.h"
#include "m_wrap.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// Moves world objects along scenario routes by alternating two phases: a turning step that aims at
// the current route point and steers toward it, and a straight leg that repeats a fixed direction
// for a counted number of steps. route_step drives the phases through the object's state, and
// route_next_point decides whether the leg is extended, a new point is taken or the route ends.
// Aiming results pass between the functions in one shared Steering record, so route_aim has to run
// before route_steer or route_leg_start.
Steering g_steering;
std::array<IntPoint3, 8> g_ring{};
std::size_t g_ring_next = 0;

constexpr std::uint8_t ROUTE_BACK_AND_FORTH = 0x20;
// Half of the 16-bit circle, which no shortest turn exceeds.
constexpr std::int32_t NO_TURN_LIMIT = 0x8000;

constexpr std::array<KindMotion, 12> kKinds{{
    {24606, 0x800, 100, 20},
    {24606, 0x400, 500, 50},
    {24606, 0x800, 100, 20},
    {24606, 0x800, 100, 20},
    {34448, 0x400, 500, 50},
    {68897, 0x800, 100, 20},
    {68897, 0x800, 100, 20},
    {98425, NO_TURN_LIMIT, -1, 0},
    {24606, 0x800, 100, 20},
    {24606, 0x800, 100, 20},
    {24606, 0x800, 100, 20},
    {24606, 0x800, 100, 20},
}};

const RouteRecord* route_of(const WorldObject& object) {
  return object.route < scenario.routes.size() ? &scenario.routes[object.route] : nullptr;
}

[[nodiscard]] std::int32_t point_count(const WorldObject& object) {
  const RouteRecord* r = route_of(object);
  return r != nullptr ? r->point_count : 0;
}

[[nodiscard]] IntPoint3 stored_point(std::size_t index) {
  return index < scenario.route_points.size() ? scenario.route_points[index] : IntPoint3{0, 0, 0};
}

[[nodiscard]] bool unset(std::int32_t c) { return c == ROUTE_UNSET; }

void set_heading(WorldObject& object, std::int32_t heading) { object.orientation.heading = heading & 0xFFFF; }

}  // namespace

Steering& steering() { return g_steering; }

const KindMotion& kind_motion(std::int32_t kind) {
  const std::int32_t k = kind & WO_KIND_MASK;
  return kKinds[static_cast<std::size_t>(k < 12 ? k : 11)];
}

std::int32_t route_turn_limit(std::int32_t kind) { return kind_motion(kind).turn_limit; }

std::int16_t leg_speed(const WorldObject& object) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(object.attack_mode | (object.attack_phase << 8)));
}

void set_leg_speed(WorldObject& object, std::int16_t speed) {
  // Going through the unsigned word keeps the bits of a negative speed. A speed of 300 (0x012C)
  // puts 0x2C in attack_mode and 1 in attack_phase, replacing what was there.
  const auto word = static_cast<std::uint16_t>(speed);
  object.attack_mode = static_cast<std::uint8_t>(word & 0xFF);
  object.attack_phase = static_cast<std::uint8_t>(word >> 8);
}

const IntPoint3& route_point_position(const WorldObject& object) {
  // Calls made through route_arrived use up entries too, so copy a result that must last beyond
  // the current step.
  IntPoint3& out = g_ring[g_ring_next];
  g_ring_next = (g_ring_next + 1) % g_ring.size();
  // A missing route, a negative point or a list slot past the end leaves this origin as the
  // result.
  out = IntPoint3{0, 0, 0};
  const RouteRecord* r = route_of(object);
  if (r == nullptr || object.route_point < 0) return out;
  const std::size_t slot = std::size_t{r->first_point} + static_cast<std::size_t>(object.route_point);
  if (slot >= scenario.route_point_list.size()) return out;
  out = stored_point(scenario.route_point_list[slot]);
  if (object.relative_point >= 0) {
    const IntPoint3 offset = stored_point(static_cast<std::size_t>(object.relative_point));
    out.x = wrap::add(out.x, offset.x);
    out.y = wrap::add(out.y, offset.y);
    out.z = wrap::add(out.z, offset.z);
  }
  return out;
}

bool route_arrived(const WorldObject& object) {
  if (object.route_point < 0) return true;
  const KindMotion& k = kind_motion(object.kind);
  if (k.arrival_distance < 0) return false;
  const IntPoint3& p = route_point_position(object);
  // An unset coordinate takes the object's own value, so that axis adds no distance.
  const IntPoint3 at{unset(p.x) ? object.position.x : p.x, unset(p.y) ? object.position.y : p.y,
                     unset(p.z) ? object.position.z : p.z};
  const std::int64_t dz = std::int64_t{at.z} - object.position.z;
  // Both tests are strict: kind 1 (500, 50) has arrived at distance 499 with a height gap of 49,
  // but not at distance 500.
  return approx_dist(object.position, at) < k.arrival_distance && std::llabs(dz) < k.arrival_height;
}

std::int32_t route_next_point(WorldObject& object) {
  const std::int32_t count = point_count(object);
  if (count == 0) return 0;
  // A fresh object starts at point 0 and reports 2 so that the caller aims at it. If it already
  // stands there, the code below goes straight on to the next point.
  const bool fresh = object.route_point < 0;
  if (fresh) object.route_point = 0;
  if (!route_arrived(object)) return fresh ? 2 : 1;
  const RouteRecord& r = *route_of(object);
  const bool back_and_forth = (r.flags & ROUTE_BACK_AND_FORTH) != 0;
  if (count < 2) return 0;
  // With three points the back-and-forth order is 0, 1, 2, 1, 0, 1. The end just reached is not
  // taken twice, hence point 1 here and count - 2 at the far end.
  if ((object.flags & WO_ROUTE_BACKWARDS) != 0) {
    if (object.route_point == 0) {
      object.flags = static_cast<std::uint8_t>(object.flags & ~WO_ROUTE_BACKWARDS);
      object.route_point = 1;
    } else {
      --object.route_point;
    }
    return 2;
  }
  if (object.route_point + 1 < count) {
    ++object.route_point;
    return 2;
  }
  // route_point stays on the last point, so asking again while the object is still there gives 0
  // again.
  if (!back_and_forth) return 0;
  object.flags = static_cast<std::uint8_t>(object.flags | WO_ROUTE_BACKWARDS);
  object.route_point = static_cast<std::int16_t>(count - 2);
  return 2;
}

void route_aim(const WorldObject& object, const IntPoint3& point) {
  Steering& s = g_steering;
  s.target = point;
  s.vector = IntPoint3{wrap::sub(point.x, object.position.x), wrap::sub(point.y, object.position.y),
                       wrap::sub(point.z, object.position.z)};
  s.distance = approx_dist(object.position, point);
  s.heading = atan2_bam(s.vector.x, s.vector.y) & 0xFFFF;
  // The mask keeps a negative pitch in 16-bit form, -4096 as 0xF000; route_step makes it signed
  // again before comparing.
  s.pitch = wrap::neg(atan2_bam(s.vector.z, s.distance)) & 0xFFFF;
}

void route_move(WorldObject& object, std::int16_t v) {
  object.speed = v;
  IntPoint3 d;
  direction_from_angles(d, object.orientation);
  object.direction = IntPoint3{wrap::sar(wrap::mul(d.x, v), 16), wrap::sar(wrap::mul(d.y, v), 16),
                               wrap::sar(wrap::mul(d.z, v), 16)};
  vec3_add_frame_scaled(object.position, object.direction);
}

bool route_steer(WorldObject& object, std::int16_t v) {
  const std::int32_t kind = object.kindClass();
  std::int32_t limit = route_turn_limit(kind);
  // Within arrival range the limit is lifted; otherwise an object with a wide turning circle could
  // go round the point without lining up.
  if (object.route_point >= 0 && route_arrived(object)) limit = NO_TURN_LIMIT;
  const std::int32_t d = angle_delta_clamped(g_steering.heading, object.orientation.heading, limit);
  g_steering.last_turn = d;
  // Pitch is taken over at once, without a turn limit, and the remaining kinds stay level.
  object.orientation.pitch = (kind == 1 || kind == 4 || kind == 10) ? g_steering.pitch : 0;
  bool aligned = true;
  // For kind 1 (limit 1024) a gap of 3000 takes turns of 1024 and 1024, then the last 952 is below
  // the limit and the heading snaps to the aim. A gap of exactly the limit still counts as not
  // aligned.
  if (std::abs(d) >= limit) {
    set_heading(object, wrap::add(object.orientation.heading, d));
    aligned = false;
  } else {
    set_heading(object, g_steering.heading);
  }
  route_move(object, v);
  return aligned;
}

// Turns the aimed distance into a step count held in reload: 10000 at speed 300 gives 33, capped
// to fit 16 bits. The direction is fixed here from the aim heading and the current pitch, so the
// leg's steps just add it.
void route_leg_start(WorldObject& object, std::int16_t v) {
  // A unit that cannot move (cruise speed 0) has no leg to run.
  object.reload = v > 0 ? static_cast<std::int16_t>(std::min(g_steering.distance / v, 32767)) : 0;
  set_leg_speed(object, v);
  IntEulerAngles toward = object.orientation;
  toward.heading = g_steering.heading;
  IntPoint3 d;
  direction_from_angles(d, toward);
  object.direction = IntPoint3{wrap::sar(wrap::mul(d.x, v), 16), wrap::sar(wrap::mul(d.y, v), 16),
                               wrap::sar(wrap::mul(d.z, v), 16)};
}

std::int32_t route_leg_step(WorldObject& object) {
  // A count of 33 gives 33 moves; the call after that drops below zero and asks for the next
  // point.
  object.reload = static_cast<std::int16_t>(object.reload - 1);
  if (object.reload >= 0) {
    vec3_add_frame_scaled(object.position, object.direction);
    return 1;
  }
  const std::int32_t next = route_next_point(object);
  // The leg ran out short of the point, so a new aim and a new leg at cruise speed correct the
  // course, and the move keeps the object from pausing for a step.
  if (next == 1) {
    route_aim(object, route_point_position(object));
    route_leg_start(object, object.cruise_speed);
    vec3_add_frame_scaled(object.position, object.direction);
  }
  return next;
}

void route_step(WorldObject& object) {
  if (object.state == WO_STATE_TURNING) {
    route_aim(object, route_point_position(object));
    const std::int32_t pitch = std::abs(static_cast<std::int32_t>(wrap::low16(g_steering.pitch)));
    std::int32_t v = object.cruise_speed;
    if (object.kindClass() == 1) {
      if (pitch >= 16385)
        v /= 4;
      else if (pitch > 4096)
        v /= 2;
    } else if (object.kindClass() == 4) {
      // From a cruise speed of 400, kind 4 above the ground drops to 350 when the pitch passes
      // 6144. On the ground it gets 100 for side1 and 300 for the rest.
      if (object.position.z > standin::ground_height(object.position)) {
        if (pitch > 6144) v -= v / 8;
      } else if (object.side1()) {
        v /= 4;
      } else {
        v -= v / 4;
      }
    }
    // The leg keeps this pitch-reduced speed until it runs out.
    if (route_steer(object, static_cast<std::int16_t>(v))) {
      route_leg_start(object, static_cast<std::int16_t>(v));
      object.state = WO_STATE_STRAIGHT;
    }
    return;
  }
  switch (route_leg_step(object)) {
    case 0:
      object.state = WO_STATE_IDLE;
      object.speed = 0;
      break;
    case 2: object.state = WO_STATE_TURNING; break;
    default: break;
  }
}

void route_resume(WorldObject& object) {
  // This call can itself move the object on to a new point. Results 1 and 2 both lead to a turning
  // step, so a fresh aim comes before the next leg.
  object.state = route_next_point(object) != 0 ? WO_STATE_TURNING : WO_STATE_IDLE;
}
