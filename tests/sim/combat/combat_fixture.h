#pragma once
// Shared set-up of the combat tests: every combat module back to its
// mission-start state, and the combat share of one world step.

#include "ACTOR.h"
#include "AMATH.h"
#include "ATTACK.h"
#include "DAMAGE.h"
#include "DEGRADE.h"
#include "FLARE.h"
#include "GUN.h"
#include "LOS_TAD.h"
#include "NPC_NPC.h"
#include "PLAYERW.h"
#include "PWEAPONS.h"
#include "PYRO.h"
#include "SIM.h"
#include "TRACE.h"
#include "DOBJ.h"
#include "DUMMY.h"
#include "ENHANCE.h"
#include "MAIN.h"
#include "SNARIO.h"
#include "TIME.h"
#include "platform/clock.h"

#include <cstddef>

inline void combat_reset() {
  combat_log().clear();
  damage_reset();
  degrade_reset();
  pyro_init();
  gun_init();
  decoys_init();
  pweapons_init();
  tad_init();
  playerw_blast_clear();
  const std::int32_t none[STATIONS] = {};
  stores_init({}, none, none);
}

// The combat share of one world step in the world step's order, then the
// line of sight and the player step's frame count.
inline void combat_world_step() {
  actor_update_all();
  weapon_update_all();
  attack_shots_update();
  tad_update(0);
  ++player_frame_count;
}

// A world of objects entries (0 reserved, 1 the player) with every shape of
// radius, the shape-set base 65, frame factor 256 and a fixed clock.
inline void combat_world_reset(std::size_t objects, std::int32_t radius = 40) {
  world_reset();
  scenario = Scenario{};
  world_objects.assign(objects, WorldObject{});
  shape_set.assign(256, ShapeInfo{radius, {}, 0});
  combat_reset();
  player_shape = 65;
  player_frame_count = 0;
  weapon_init();
  attack_init();
  attack_shots_reset();
  actor_init();
  random_reset();
  time_set_base(60);
  time_update(60);
  sim_mission = SimMission{};
  platform::clock_use_virtual(true);
  platform::clock_set_counter(1);
}

// The player's aircraft at 3000, heading north at 100 a step.
inline void player_flying_north() {
  player_object.position = {0, 0, 3000};
  player_object.angles = {0, 0, 0};
  FlightState& f = player_flight();
  f.worldSpeedScaled[0] = 0;
  f.worldSpeedScaled[1] = 100;
  f.worldSpeedScaled[2] = 0;
}

// A unit at index 2 of that kind, drawn and seen on the glass, designated.
inline WorldObject& designate(std::uint8_t kind, const IntPoint3& at, std::int16_t speed = 0) {
  WorldObject& o = world_objects[2];
  o = WorldObject{};
  o.kind = kind;
  o.type = 5;
  o.speed = speed;
  o.flags = WO_ACTIVE;
  o.position = at;
  const std::int32_t v = vehicle_alloc(static_cast<std::uint16_t>(65 + o.type), at);
  o.vehicle = static_cast<std::uint8_t>(v);
  DynamicObject& d = vehicle_pool[static_cast<std::size_t>(v)];
  d.flags2 = static_cast<std::uint8_t>(d.flags2 | DO2_ON_SCREEN);
  d.flags = static_cast<std::uint8_t>(d.flags | DO_TRACKED);
  tad_object_drawn(2, 320, 180);
  tad_update(0);
  return o;
}

// Makes a store type current even when it already was.
inline void select_store(std::int32_t type) {
  (void)playerw_select(type == 0 ? 1 : 0);
  (void)playerw_select(type);
}
