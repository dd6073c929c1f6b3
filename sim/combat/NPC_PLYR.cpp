// Weapons at the player: missiles and anti-aircraft shells.

#include "NPC_PLYR.h"

#include "ACTOR.h"
#include "AMATH.h"
#include "COMBATSTUBS.h"
#include "DOBJ.h"
#include "SCENE.h"
#include "SEEK.h"
#include "SIM.h"
#include "TIME.h"
#include "m_wrap.h"

#include <algorithm>

namespace {

// Flies missiles and shells at the player. A launch takes a weapon record and a vehicle from the
// shared pool, and missile_at_player_step then advances the record by its state. A missile turns
// in after launch, homes, may be drawn off by a decoy, and once lost dives to the ground; a shell
// flies straight until its timer ends. Flights end through weapon_free, which acts on the current
// record, so the step must run with its own record current, as weapon_update_all arranges.
std::int32_t low_angle(std::int32_t a) { return a & 0xFFFF; }

// Moves a 16-bit angle toward target by step (frame-scaled); true when there.
bool seek_angle(std::int32_t& angle, std::int32_t target, std::int32_t step) {
  // The seek runs on signed 16-bit values, and the result is masked back to 0..65535.
  std::int16_t value = wrap::low16(angle);
  const std::int16_t left = seek_value_scaled(value, wrap::low16(target), static_cast<std::uint16_t>(step));
  angle = low_angle(value);
  return left == 0;
}

[[nodiscard]] std::int32_t angle_gap(std::int32_t a, std::int32_t b) {
  // Cutting the difference to 16 bits measures the short way round: 0x0100 and 0xFF00 are 512
  // apart, not 65024.
  const std::int32_t d = wrap::low16(wrap::sub(a, b));
  return d < 0 ? -d : d;
}

void end_flight(ActiveWeapon& record) {
  if (record.object != nullptr) dobj_free(*record.object);
  weapon_free();
}

void release_decoy(ActiveWeapon& record) {
  if (record.aux == nullptr) return;
  standin::decoy_release(record.aux);
  // Clearing the pointer keeps the same decoy from being released twice.
  record.aux = nullptr;
}

[[nodiscard]] bool timer_ran_out(ActiveWeapon& record) {
  // Calling this also counts the timer down, so a state should ask once a step. The floor at 0
  // lets a large frame step end it without hitting 0 exactly.
  record.timer = static_cast<std::int16_t>(std::max(0, record.timer - frame_scale(1)));
  return record.timer == 0;
}

void move(ActiveWeapon& record) {
  move_along_angles_scaled(record.object->position, record.object->angles, record.speed);
}

void step_launch_turn(ActiveWeapon& record) {
  DynamicObject& o = *record.object;
  IntEulerAngles toward = o.angles;
  point_at(toward, o.position, player_position());
  // Both seeks run before the test, so the heading keeps turning while the pitch is still off.
  const bool pitch_there = seek_angle(o.angles.pitch, toward.pitch, 4096);
  const bool heading_there = seek_angle(o.angles.heading, toward.heading, 4096);
  if (pitch_there && heading_there) {
    record.state = MISSILE_HOMING;
    // The launch timer gives way to the class's homing time, such as 180 for class 1 and 120 for
    // class 5.
    record.timer = weapon_class_data(record.type).homing_time;
  } else if (timer_ran_out(record)) {
    record.state = MISSILE_LOST;
  }
  move(record);
}

void step_decoy(ActiveWeapon& record) {
  DynamicObject& o = *record.object;
  if (record.aux != nullptr) {
    // The missile points straight at the decoy, without the turn rate that limits it against the
    // player.
    point_at(o.angles, o.position, record.aux->position);
    o.angles.pitch = low_angle(o.angles.pitch);
    if (approx_dist(o.position, record.aux->position) < frame_scale(record.speed)) {
      release_decoy(record);
      record.state = MISSILE_LOST;
      standin::message_post_string((record.flags & AW_RADAR) != 0 ? 1280 : 1279);
      standin::combat_record("missile_decoyed", record.type);
    }
  } else {
    record.state = MISSILE_LOST;
  }
  move(record);
}

void try_decoy(ActiveWeapon& record) {
  const bool radar = (record.flags & AW_RADAR) != 0;
  DrawRecord* const decoy = radar ? standin::chaff_find() : standin::flare_find();
  if (decoy == nullptr) return;
  if (random12() < weapon_class_data(record.type).decoy_chance * 41) {
    record.state = MISSILE_DECOY;
    record.aux = decoy;
  } else {
    // A decoy that was found but not followed is given back.
    standin::decoy_release(decoy);
  }
}

void step_homing(ActiveWeapon& record) {
  DynamicObject& o = *record.object;
  const bool launcher_dead = record.target != nullptr && record.target->destroyed();
  // Homing needs the tracked flag and time left. A radar missile also needs its launcher, held in
  // target, to be alive.
  if ((o.flags & DO_TRACKED) == 0 || timer_ran_out(record) || ((record.flags & AW_RADAR) != 0 && launcher_dead)) {
    record.state = MISSILE_LOST;
    return;
  }
  const IntPoint3 aim = player_position();
  if (approx_dist(o.position, aim) < frame_scale(record.speed)) {
    sim_start_hit_shake();
    standin::damage_apply(record.type - 1, record.part);
    standin::damage_hit_message(record.part);
    standin::pyro_explosion(aim, 4, 0);
    standin::pyro_small(o.position, 2);
    standin::combat_record("missile_hit", record.type, record.part);
    // This comes after the effects because they still use the object's position.
    end_flight(record);
    (void)standin::sfx_play(27);
    return;
  }
  // Decoys are tried just beyond 2000. Even if one is taken, the rest of this step still steers at
  // the player and the chase starts with the next step.
  if (approx_dist(o.position, aim) > 2000) try_decoy(record);
  IntEulerAngles toward = o.angles;
  point_at(toward, o.position, aim);
  // The turn rate grows with the threat: 0 gives 1024, 1 gives 1536 and 2 gives 2048.
  const std::int32_t turn = 2048 - (2 - combat_threat()) * 512;
  (void)seek_angle(o.angles.pitch, toward.pitch, turn);
  (void)seek_angle(o.angles.heading, toward.heading, turn);
  move(record);
  // Measured after the turn: more than 8192, an eighth of a circle, still to go on either axis
  // loses the missile.
  const bool far_off = angle_gap(o.angles.pitch, toward.pitch) > 8192 || angle_gap(o.angles.heading, toward.heading) > 8192;
  // At threat 0 a remainder of 99 also loses it, about one step in a hundred; from threat 1 up the
  // roll cannot.
  if (far_off || random12() % 100 > 98 + combat_threat()) {
    record.state = MISSILE_LOST;
    standin::context_message(1281, 2);
    standin::combat_record("missile_lost", record.type);
    // try_decoy may have taken a decoy earlier in this same step.
    release_decoy(record);
  }
}

void step_lost(ActiveWeapon& record) {
  // 0xC000 is a quarter turn below level, so the path bends down until the ground test ends the
  // flight.
  DynamicObject& o = *record.object;
  (void)seek_angle(o.angles.pitch, 0xC000, 0x300);
  move(record);
  if (o.position.z <= ground_height(o.position)) end_flight(record);
}

void step_shell(ActiveWeapon& record) {
  move(record);
  // This timer drops by one a step without frame scaling, so a shell lasts 36 steps.
  --record.timer;
  if (record.timer < 1) end_flight(record);
}

}  // namespace

bool missile_launch(WorldObject& unit, std::int32_t weapon_class) {
  const std::int32_t index = weapon_alloc(OWNER_UNIT_AT_PLAYER);
  if (index < 0) return false;
  const IntPoint3 from = actor_position(unit);
  const std::uint16_t shape = static_cast<std::uint16_t>(player_shape + weapon_class_data(weapon_class).shape);
  const std::int32_t vehicle = vehicle_alloc(shape, from);
  if (vehicle < 0) {
    // weapon_alloc has just made the record current, so this hands back that record and its quota.
    weapon_free();
    return false;
  }
  DynamicObject& o = vehicle_pool[static_cast<std::size_t>(vehicle)];
  o.angles = unit.orientation;
  o.angles.pitch = low_angle(o.angles.pitch + 4096);
  // Without this flag step_homing would give the missile up on its first step.
  o.flags = static_cast<std::uint8_t>(o.flags | DO_TRACKED);
  o.sound = standin::sfx_play(30);
  ActiveWeapon& r = weapon_records()[static_cast<std::size_t>(index)];
  r.object = &o;
  // The firing unit is kept here, not the player; step_homing checks it for radar missiles.
  r.target = &unit;
  r.type = static_cast<std::uint8_t>(weapon_class);
  if (unit.kindClass() == 6) r.flags = static_cast<std::uint8_t>(r.flags | AW_RADAR);
  r.part = static_cast<std::uint8_t>(standin::damage_pick_part());
  r.speed = unit.speed;
  r.timer = 36;
  r.state = MISSILE_LAUNCH_TURN;
  standin::combat_record("launch", object_index(unit), weapon_class);
  return true;
}

bool aa_shell_at_player(WorldObject& site) {
  const std::int32_t index = weapon_alloc(OWNER_UNIT_AT_PLAYER);
  if (index < 0) return false;
  const std::int32_t vehicle = vehicle_alloc(static_cast<std::uint16_t>(player_shape + 118), actor_position(site));
  if (vehicle < 0) {
    weapon_free();
    return false;
  }
  DynamicObject& o = vehicle_pool[static_cast<std::size_t>(vehicle)];
  IntPoint3 lead = player_position();
  // The aim point lies 16 times the player's speed ahead along the player's angles: a speed of 50
  // leads by 800.
  move_along_angles(lead, player_object.angles, 16 * player_world_object().speed);
  point_at(o.angles, o.position, lead);
  // The site turns to face the way it fires.
  site.orientation.heading = o.angles.heading;
  o.flags = static_cast<std::uint8_t>(o.flags | DO_TRACKED);
  (void)standin::sfx_play(23 + (random12() & 3));
  ActiveWeapon& r = weapon_records()[static_cast<std::size_t>(index)];
  r.object = &o;
  r.target = &site;
  r.type = 10;
  r.part = static_cast<std::uint8_t>(standin::damage_pick_part());
  r.speed = 600;
  r.timer = 36;
  r.state = MISSILE_SHELL;
  return true;
}

void missile_at_player_step(ActiveWeapon& record) {
  // Contacts are added before the state step, which may free the object. Radar missiles report 1,
  // other missiles 2 and shells nothing.
  if ((record.flags & AW_RADAR) != 0)
    (void)standin::rwr_add_contact(*record.object, 1);
  else if (record.state != MISSILE_SHELL)
    (void)standin::rwr_add_contact(*record.object, 2);
  weapon_speed_step(record.type);
  switch (record.state) {
    case MISSILE_LAUNCH_TURN: step_launch_turn(record); break;
    case MISSILE_DECOY: step_decoy(record); break;
    case MISSILE_HOMING: step_homing(record); break;
    case MISSILE_LOST: step_lost(record); break;
    default: step_shell(record); break;
  }
}
