// The per-step update of computer-controlled world objects.

#include "ACTOR.h"

#include "AA.h"
#include "AMATH.h"
#include "ATTACK.h"
#include "COMBATSTUBS.h"
#include "DOBJ.h"
#include "DUMMY.h"
#include "MAIN.h"
#include "MOVEMENT.h"
#include "NPC_NPC.h"
#include "SCENE.h"
#include "SEEK.h"
#include "SIM.h"
#include "SNARIO.h"
#include "TIME.h"
#include "m_wrap.h"

#include <algorithm>
#include <cstdlib>

namespace {

Intercept g_intercept;

constexpr std::int32_t INTERCEPT_TYPE = 21;
constexpr std::int32_t SURFACE_LIFT = 150;

[[nodiscard]] bool is_flyer(std::int32_t kind) { return kind == 1 || kind == 4; }
[[nodiscard]] bool is_carrier_type(std::int32_t type) { return type == 56 || type == 57 || type == 63; }
[[nodiscard]] std::uint16_t base() { return player_shape; }
// Bridge and deck parts: what a carrier's fall takes with it.
[[nodiscard]] bool is_span_shape(std::uint16_t shape) { return shape == 0 || shape == 1 || shape == 8 || shape == 9; }

// Static objects hold no pool vehicle: their scenery record stays and merely loses the attached
// flag and routine. Other objects give their vehicle back to the pool.
void let_vehicle_go(WorldObject& object) {
  if (object.kindClass() == WO_KIND_STATIC) {
    if (object.static_record != nullptr) {
      object.static_record->flags2 = static_cast<std::uint8_t>(object.static_record->flags2 & ~DO2_ATTACHED);
      object.static_record->routine = nullptr;
    }
  } else if (DynamicObject* v = actor_vehicle(object)) {
    dobj_free(*v);
  }
  object.vehicle = WO_NO_VEHICLE;
}

void attach_vehicle(WorldObject& object) {
  if (object.kindClass() == WO_KIND_STATIC) {
    if (object.static_record == nullptr) return;
    // Only a mark for attached, not a pool index. actor_vehicle tests for the static kind first
    // and so never looks up slot 1 for it.
    object.vehicle = 1;
    object.static_record->flags2 = static_cast<std::uint8_t>(object.static_record->flags2 | DO2_ATTACHED);
    object.static_record->routine = &standin::tad_los_routine;
    return;
  }
  // A destroyed flyer leaves nothing to show. Other destroyed kinds go on and get the wreck shape
  // from actor_shape, if they have one.
  if (object.destroyed() && is_flyer(object.kindClass())) return;
  const std::int32_t shape = actor_shape(object);
  if (shape < 0) return;
  const std::int32_t index = vehicle_alloc(static_cast<std::uint16_t>(shape), object.position);
  // Without a vehicle the object stays unattached, and a later vehicle_attach_check tries again.
  if (index < 0) return;
  object.vehicle = static_cast<std::uint8_t>(index);
  DynamicObject& v = vehicle_pool[static_cast<std::size_t>(index)];
  v.angles = object.orientation;
  if (object.side1()) v.flags = static_cast<std::uint8_t>(v.flags | DO_SIDE);
  v.flags2 = static_cast<std::uint8_t>(v.flags2 | DO2_ATTACHED);
  v.routine = &standin::tad_los_routine;
  const std::int32_t kind = object.kindClass();
  if (kind == 5 || kind == 6) {
    const std::int32_t c = object_weapon_class(object);
    v.lock = static_cast<std::int16_t>(site_lock_time(c));
    v.reload = static_cast<std::int16_t>(attack_reload(c));
  }
}

// The player's blast, then each shell of the list closer than distance,
// destroys the object. True when it was destroyed.
template <typename Distance>
bool collision_test(WorldObject& object, DynamicObject& vehicle, const std::vector<const DrawRecord*>& shells,
                    Distance&& distance) {
  // The blast is cleared before the kill, and the shells are not looked at once it has hit.
  // Callers stop on true and leave the vehicle unmoved for this step.
  if (standin::playerw_blast_active() && standin::playerw_blast_hits(object)) {
    vehicle.link = nullptr;
    standin::playerw_blast_clear();
    standin::combat_record("blast_kill", object_index(object));
    snario_kill_object(object_index(object));
    return true;
  }
  for (const DrawRecord* shell : shells) {
    if (approx_dist(shell->position, vehicle.position) >= distance(*shell)) continue;
    standin::combat_record("shell_kill", object_index(object));
    snario_kill_object(object_index(object));
    return true;
  }
  return false;
}

void ground_motion(WorldObject& object, DynamicObject& vehicle, bool slope) {
  const auto close = [&vehicle](const DrawRecord& shell) { return vehicle.radius + shell.radius + 80; };
  if (collision_test(object, vehicle, standin::gun_shells_ground(), close)) return;
  // Kept because the object's position overwrites the vehicle's just below, and a fall continues
  // from the vehicle's last height.
  const std::int32_t was_at = vehicle.position.z;
  vehicle.angles.heading = object.orientation.heading;
  vehicle.position = object.position;
  bool on_object = false;
  const std::int32_t surface = surface_height(vehicle.position, on_object);
  if ((object.engagement & WO_FALLING) != 0) {
    // Drops 150 a step but not through the surface: from 400 above it the heights are 250, 100 and
    // 0, and the third step kills the object. The pitch gains 1024, about 5.6 degrees, each step.
    vehicle.position.z = std::max(surface, wrap::sub(was_at, SURFACE_LIFT));
    vehicle.angles.pitch = (vehicle.angles.pitch + 1024) & 0xFFFF;
    // Written back so that the next step, which starts from the object's position and heading,
    // carries on with the fall.
    object.position = vehicle.position;
    object.orientation = vehicle.angles;
    if (vehicle.position.z <= surface) {
      standin::combat_record("fell", object_index(object));
      (void)actor_kill(object);
    }
    return;
  }
  // On a span the vehicle stands level apart from its own offsets; the slope of the ground beneath
  // must not tilt it.
  if (on_object) {
    vehicle.position.z = surface;
    vehicle.angles.pitch = vehicle.state.vehicle.pitch_offset;
    vehicle.angles.roll = vehicle.state.vehicle.roll_offset;
    return;
  }
  vehicle.position.z = ground_height(vehicle.position);
  if (!slope) return;
  ground_slope(vehicle.angles, vehicle.position);
  vehicle.angles.pitch = wrap::add(vehicle.angles.pitch, vehicle.state.vehicle.pitch_offset) & 0xFFFF;
  vehicle.angles.roll = wrap::add(vehicle.angles.roll, vehicle.state.vehicle.roll_offset) & 0xFFFF;
}

struct AirMotion {
  std::int16_t bank;
  std::int16_t threshold;
  std::uint16_t roll_rate;
  std::uint16_t pitch_rate;
  std::int32_t effect;
  std::int32_t close_distance;
};
// Banks are 16-bit angles: 8192 is 45 degrees and 12288 is 67.5.
constexpr AirMotion kHelicopter{8192, 255, 256, 256, 29, 200};
constexpr AirMotion kAircraft{12288, 255, 1024, 1024, 1, 53};

// Works on the signed form of the angle, so that values on both sides of zero lie close together:
// 65000 becomes -536, which is 536 from level. The result goes back to the range 0 to 65535.
void seek_angle16(std::int32_t& angle, std::int32_t target, std::uint16_t rate) {
  std::int16_t v = wrap::low16(angle);
  (void)seek_value_scaled(v, wrap::low16(target), rate);
  angle = v & 0xFFFF;
}

void air_motion(WorldObject& object, DynamicObject& vehicle, const AirMotion& m) {
  const bool moving = object.speed != 0;
  (void)standin::rwr_add_contact(vehicle, moving ? 3 : 5);
  // A moving flyer is tested against the air shells at a fixed distance, a standing one against
  // the ground shells by the radii, like a vehicle on the ground.
  const bool hit = moving ? collision_test(object, vehicle, standin::gun_shells_air(),
                                           [&m](const DrawRecord&) { return m.close_distance; })
                          : collision_test(object, vehicle, standin::gun_shells_ground(), [&vehicle](const DrawRecord& s) {
                              return vehicle.radius + s.radius + 80;
                            });
  if (hit) return;
  vehicle.angles.heading = object.orientation.heading;
  seek_angle16(vehicle.angles.pitch, vehicle.state.vehicle.pitch_offset, m.pitch_rate);
  // The steering record is not kept per object, so this reads whatever the latest steering left
  // there. update_active therefore runs the object's state step before its motion.
  const std::int32_t turn = steering().last_turn;
  // A turn of 300 banks by -bank and one of -300 by +bank; within 255 either way the roll returns
  // to level.
  const std::int32_t roll = turn > m.threshold ? -m.bank : (turn < -m.threshold ? m.bank : 0);
  seek_angle16(vehicle.angles.roll, roll, m.roll_rate);
  vehicle.position = object.position;
  const std::int32_t floor = wrap::add(ground_height(object.position), moving ? 810 : SURFACE_LIFT);
  // Lifts only the drawn vehicle. The object's own position keeps its lower height.
  if (vehicle.position.z < floor) vehicle.position.z = floor;
  if (standin::sfx_is_done(vehicle.sound)) vehicle.sound = standin::sfx_play(m.effect);
  standin::sfx_set_position(vehicle.sound, vehicle.position);
}

// A countdown of -1 means that nothing is armed. Otherwise the launch waits for two things: the
// countdown must have run out, and the player must be at or above the height noted by
// mig_intercept_arm. It then disarms itself, even when no object could be launched.
void intercept_check() {
  Intercept& i = g_intercept;
  if (i.countdown == -1) return;
  (void)frame_countdown(i.countdown);
  if (i.countdown > 0 || player_position().z < i.altitude) return;
  mig_intercept_launch();
  standin::context_message(1261, 3);
  i.countdown = -1;
  i.altitude = 1000000;
}

void dispatch_attack(WorldObject& object, DynamicObject* vehicle) {
  // A missile site does nothing else here. Shot and anti-aircraft modes can both fire in the same
  // step, and the general attack check is left for objects with neither.
  if ((object.flags & WO_MISSILE_SITE) != 0) {
    missile_site_update(object, vehicle);
  } else if ((object.engagement & (WO_SHOT_MODE | WO_AA_MODE)) != 0) {
    if ((object.engagement & WO_SHOT_MODE) != 0) attack_shot_fire(object);
    if ((object.engagement & WO_AA_MODE) != 0) aa_engage(object, vehicle);
  } else {
    (void)attack_check(object, vehicle, true);
  }
}

void dispatch_state(WorldObject& object, DynamicObject* vehicle) {
  // The attack states are tested as bits before the switch, which compares the whole value. Ground
  // attack wins if both bits are set.
  if ((object.state & WO_STATE_ATTACK_GROUND) != 0) {
    attack_ground(object, vehicle);
    return;
  }
  if ((object.state & WO_STATE_ATTACK_AIR) != 0) {
    attack_air(object, vehicle);
    return;
  }
  switch (object.state) {
    case WO_STATE_STRAIGHT:
    case WO_STATE_TURNING: route_step(object); break;
    case WO_STATE_START_ROUTE:
      // A route that yields no point leaves the object idle.
      object.state = route_next_point(object) == 0 ? WO_STATE_IDLE : WO_STATE_TURNING;
      break;
    case WO_STATE_IDLE: break;
    default: assertvm_fail("ACTOR", 1078, "bad actor state");
  }
}

void update_active(WorldObject& object, std::int32_t still_to_visit) {
  // Spreads the two checks over alternate frames: with 4 objects still to visit, frame 10 does the
  // attach check and frame 11 the route check. Neighbouring objects take opposite turns, which
  // evens out the load.
  if (((static_cast<std::uint32_t>(still_to_visit) + player_frame_count) & 1U) == 0)
    vehicle_attach_check(object);
  else
    route_advance_check(object);
  if (object.destroyed() || object.kindClass() == WO_KIND_STATIC) return;
  DynamicObject* vehicle = actor_vehicle(object);
  dispatch_attack(object, vehicle);
  dispatch_state(object, vehicle);
  // Looked up again because the attack or state step may have released the vehicle, which would
  // leave the earlier pointer on a freed slot.
  vehicle = actor_vehicle(object);
  if (vehicle != nullptr) vehicle_motion(object, *vehicle);
}

void kill_carrier(WorldObject& object) {
  SceneryRecord* const record = object.static_record;
  if (record == nullptr) return;
  const std::int32_t reach = 5 * record->radius;
  // A copy, so that freeing or reshaping records cannot disturb the loop through changes to the
  // live list. The inUse test then passes over records freed meanwhile.
  const std::vector<DrawRecord*> candidates = active_list_a;
  for (DrawRecord* r : candidates) {
    if (!r->inUse() || !is_span_shape(r->shape)) continue;
    if (approx_dist(r->position, record->position) >= reach) continue;
    standin::pyro_explosion(r->position, 5, r->shape);
    // Losing a part of shape 1 drops what stands within its radius: the flag set here makes
    // ground_motion lower those objects step by step and kill them at the surface. Objects without
    // a vehicle are left out.
    if (r->shape == 1) {
      for (std::size_t i = ACTOR_FIRST_OBJECT; i < world_objects.size(); ++i) {
        WorldObject& o = world_objects[i];
        if (o.vehicle == WO_NO_VEHICLE || o.kindClass() == WO_KIND_STATIC) continue;
        if (approx_dist(actor_position(o), r->position) < r->radius)
          o.engagement = static_cast<std::uint8_t>(o.engagement | WO_FALLING);
      }
      dobj_free(*r);
    } else if (r->shape == 0) {
      // Parts of shape 0 stay as a wreck, while the other span shapes are removed.
      dobj_set_shape(*r, static_cast<std::uint16_t>(base() + 59));
    } else {
      dobj_free(*r);
    }
  }
}

void kill_static(WorldObject& object) {
  if (is_carrier_type(object.type)) {
    kill_carrier(object);
    return;
  }
  SceneryRecord* const record = object.static_record;
  if (record == nullptr) return;
  standin::pyro_explosion(record->position, 8, record->shape);
  // actor_kill has already set the destroyed flag, so actor_shape answers with the wreck's shape,
  // or -1 when nothing is to remain.
  const std::int32_t wreck = actor_shape(object);
  if (wreck >= 0)
    dobj_set_shape(*record, static_cast<std::uint16_t>(wreck));
  else
    dobj_free(*record);
}

void kill_vehicle(WorldObject& object, DynamicObject& vehicle) {
  if (is_flyer(object.kindClass())) {
    // The explosion reads the vehicle's position and shape, so it has to come before the slot is
    // freed.
    standin::pyro_explosion(vehicle.position, 5, vehicle.shape);
    dobj_free(vehicle);
    object.vehicle = WO_NO_VEHICLE;
    return;
  }
  const std::int32_t blast = standin::playerw_blast_class();
  const std::int32_t kind = (blast == 14 || blast == 15 || blast == 19) ? 7 : (blast == 17 ? 10 : 0);
  standin::pyro_explosion(vehicle.position, kind, vehicle.shape);
  const std::int32_t wreck = actor_shape(object);
  if (wreck >= 0) {
    // The wreck keeps its pool slot and stays attached, so vehicle_attach_check can release it
    // later once the player is far away.
    dobj_set_shape(vehicle, static_cast<std::uint16_t>(wreck));
  } else {
    dobj_free(vehicle);
    object.vehicle = WO_NO_VEHICLE;
  }
}

}  // namespace

// The reference must be to an element of world_objects; a copy of an object would give a
// meaningless number.
std::int32_t object_index(const WorldObject& object) {
  return static_cast<std::int32_t>(&object - world_objects.data());
}

WorldObject& player_world_object() { return world_objects[1]; }
const IntPoint3& player_position() { return player_object.position; }

void point_at(IntEulerAngles& out, const IntPoint3& from, const IntPoint3& to) {
  // angles_to_point gives the angles that lead from its third argument to
  // its second one.
  (void)angles_to_point(out, to, from);
  out.heading &= 0xFFFF;
  out.pitch &= 0xFFFF;
}

std::span<const std::uint16_t> opposing_side_list(const WorldObject& object) {
  return object.side1() ? std::span<const std::uint16_t>(scenario.side0_list)
                        : std::span<const std::uint16_t>(scenario.side1_list);
}

// Mission values outside the three levels are pulled in: 5 counts as 2, and -1 as 0.
std::int32_t combat_threat() { return std::clamp<std::int32_t>(sim_mission.Threat, 0, 2); }

Intercept& actor_intercept() { return g_intercept; }

void actor_init() { g_intercept = Intercept{}; }

DynamicObject* actor_vehicle(const WorldObject& object) {
  // Slot numbers beyond the pool yield null, so callers must test the result before using it.
  if (object.kindClass() == WO_KIND_STATIC || object.vehicle >= VEHICLE_POOL_SIZE) return nullptr;
  return &vehicle_pool[object.vehicle];
}

// Prefers the place where the object is shown, its scenery record or vehicle, and falls back on
// the stored position when it has neither.
IntPoint3 actor_position(const WorldObject& object) {
  if (object.kindClass() == WO_KIND_STATIC)
    return object.static_record != nullptr ? object.static_record->position : object.position;
  if (const DynamicObject* v = actor_vehicle(object)) return v->position;
  return object.position;
}

std::int32_t actor_shape(const WorldObject& object) {
  if (!object.destroyed()) return base() + object.type;
  switch (object.kindClass()) {
    case 0: case 2: case 3: return base() + 56;
    case 1: case 4: return base() + 57;
    case 8: return object.type == 118 ? -1 : base() + 58;
    case 11: return object.type == 117 ? base() + 63 : base() + 62;
    // Drawn anew on each call, so a caller that needs one wreck shape must keep the result instead
    // of asking twice.
    case 7: return random12() % 100 < 50 ? base() + 60 : base() + 61;
    default: return -1;
  }
}

std::int32_t surface_height(const IntPoint3& point, bool& on_object) {
  // The player is recognised by having exactly the same coordinates.
  const bool is_player = point == player_position();
  for (const DrawRecord* r : active_list_a) {
    if (r->shape > 1) continue;
    IntPoint3 probe = point;
    if (is_player) {
      // With a span at height 1000, a player at 980 or lower passes beneath it. Other points are
      // measured as if level with the span, so their own height does not matter. Whoever is on it
      // gets 1150.
      if (point.z <= wrap::sub(r->position.z, 20)) continue;
    } else {
      probe.z = r->position.z;
    }
    if (r->radius > approx_dist(r->position, probe)) {
      on_object = true;
      return wrap::add(r->position.z, SURFACE_LIFT);
    }
  }
  on_object = false;
  return ground_height(point);
}

std::int32_t actor_find_static_target(std::uint16_t shape, const IntPoint3& position) {
  if (shape >= shape_set.size()) return 0;
  const std::int16_t kind = shape_set[shape].kind;
  if (kind != 1 && kind != 3 && kind != 4 && kind != 5) return 0;
  // The match is a square around the object, not a circle: a shape of radius 100 must lie within
  // 50 on x and on y. The differences are taken in 64 bits so that far corners of the world cannot
  // overflow.
  const std::int32_t half = shape_radius(shape) / 2;
  for (std::size_t i = ACTOR_FIRST_OBJECT; i < world_objects.size(); ++i) {
    const WorldObject& o = world_objects[i];
    if (o.destroyed() || o.kindClass() != WO_KIND_STATIC) continue;
    if (std::abs(std::int64_t{o.position.x} - position.x) <= half &&
        std::abs(std::int64_t{o.position.y} - position.y) <= half)
      return static_cast<std::int32_t>(i);
  }
  return 0;
}

void actor_link_static_target(std::int32_t object, SceneryRecord& record) {
  if (object < ACTOR_FIRST_OBJECT || static_cast<std::size_t>(object) >= world_objects.size()) return;
  WorldObject& o = world_objects[static_cast<std::size_t>(object)];
  // Keeps a pointer to the caller's record, which must outlive its use by the object.
  o.static_record = &record;
  o.orientation = record.angles;
}

void vehicle_attach_check(WorldObject& object) {
  const std::int32_t reach = kind_motion(object.kind).attach_distance;
  const std::int32_t distance = approx_dist(player_position(), actor_position(object));
  const bool hidden = (object.engagement & WO_HIDDEN) != 0;
  if (object.vehicle != WO_NO_VEHICLE) {
    const DynamicObject* v = actor_vehicle(object);
    // An inbound vehicle is kept whatever the distance, even when the object is hidden.
    if (v != nullptr && (v->flags & DO_INBOUND) != 0) return;
    if (distance <= reach && !hidden) return;
    let_vehicle_go(object);
    return;
  }
  // At exactly the reach nothing changes: an attached vehicle stays, and a missing one is not yet
  // made.
  if (distance < reach && !hidden) attach_vehicle(object);
}

void route_advance_check(WorldObject& object) {
  if (object.destroyed() || object.group >= scenario.groups.size()) return;
  const GroupRecord& g = scenario.groups[object.group];
  // The object's place within its group's run of routes: with first_route 6 and route 7 the step
  // is 1. The last route has no successor, so a group of two stops there.
  const std::int32_t step = object.route - g.first_route;
  if (step < 0 || step + 1 >= g.route_count) return;
  // Each step has its own goal in the index list, and the object moves on once that goal is met.
  const std::size_t gate = std::size_t{g.gate_goals} + static_cast<std::size_t>(step);
  if (gate >= scenario.index_list.size() || !goal_check(scenario.index_list[gate])) return;
  object.route = static_cast<std::uint8_t>(object.route + 1);
  // The old point and target belong to the route just left, so they are cleared before
  // route_next_point picks from the new one.
  object.route_point = WO_NO_POINT;
  object.target_slot = -1;
  object.target = 0;
  object.state = route_next_point(object) != 0 ? WO_STATE_TURNING : WO_STATE_IDLE;
  // Read from the new route, since object.route has already moved on. A route number outside the
  // table leaves weapons free.
  const bool hold_fire = object.route < scenario.routes.size() && (scenario.routes[object.route].flags & 0x40) != 0;
  object.flags = static_cast<std::uint8_t>(hold_fire ? (object.flags & ~WO_WEAPONS_FREE) : (object.flags | WO_WEAPONS_FREE));
}

void vehicle_motion(WorldObject& object, DynamicObject& vehicle) {
  switch (object.kindClass()) {
    case 1: air_motion(object, vehicle, kHelicopter); break;
    case 4: air_motion(object, vehicle, kAircraft); break;
    case 7: break;
    case 11: ground_motion(object, vehicle, false); break;
    default: ground_motion(object, vehicle, true); break;
  }
}

bool actor_kill(WorldObject& object) {
  if (object.destroyed()) return false;
  // Set before the kill routines: it stops a second kill of the same object and turns actor_shape
  // to the wreck shapes.
  object.flags = static_cast<std::uint8_t>(object.flags | WO_DESTROYED);
  standin::combat_record("dead", object_index(object), object.type);
  if (object.kindClass() == WO_KIND_STATIC) {
    kill_static(object);
  } else if (DynamicObject* v = actor_vehicle(object)) {
    kill_vehicle(object, *v);
  }
  // False does not mean that nothing was destroyed: it also comes back for a side 1 object killed
  // without the WO_HIT_BY_UNIT mark.
  return !(object.side1() && (object.engagement & WO_HIT_BY_UNIT) == 0);
}

void mig_intercept_arm() {
  // At most 15359, which fits the 16-bit countdown.
  g_intercept.countdown = static_cast<std::int16_t>(7680 + random12() % 7680);
  g_intercept.altitude = player_position().z;
}

void mig_intercept_launch() {
  for (std::size_t i = ACTOR_FIRST_OBJECT; i < world_objects.size(); ++i) {
    WorldObject& o = world_objects[i];
    // Reuses a destroyed entry instead of adding one, so without such an entry no intercept
    // appears. The first one found is brought back and the search ends.
    if (!o.destroyed() || o.type != INTERCEPT_TYPE) continue;
    // Entry 1 of the object table is the player.
    o.target = 1;
    o.state = WO_STATE_ATTACK_AIR;
    o.attack_mode = 0;
    o.flags = static_cast<std::uint8_t>((o.flags & ~(WO_DESTROYED | WO_KILL_PENDING)) | WO_ACTIVE | WO_WEAPONS_FREE);
    const std::int32_t r1 = random12() % 40000;
    const std::int32_t r2 = random12() % 40000;
    const std::int32_t r3 = random12() % 5000;
    const IntPoint3& p = player_position();
    // Places it within 20000 of the player on x and y and less than 5000 above, so it does not
    // start below the player.
    o.position = IntPoint3{wrap::add(p.x, 20000 - r1), wrap::add(p.y, 20000 - r2), wrap::add(p.z, r3)};
    standin::combat_record("intercept", static_cast<std::int32_t>(i));
    return;
  }
}

void actor_update_all() {
  npc_kills_update();
  intercept_check();
  const auto count = static_cast<std::int32_t>(world_objects.size());
  for (std::int32_t i = ACTOR_FIRST_OBJECT; i < count; ++i) {
    WorldObject& object = world_objects[static_cast<std::size_t>(i)];
    if ((object.flags & WO_ACTIVE) != 0) {
      update_active(object, count - 1 - i);
    } else if ((object.flags & WO_DORMANT) != 0) {
      // Dormant objects neither attack nor follow routes; they are just attached, let go and moved
      // with their vehicle.
      vehicle_attach_check(object);
      if (DynamicObject* v = actor_vehicle(object)) vehicle_motion(object, *v);
    }
  }
}
