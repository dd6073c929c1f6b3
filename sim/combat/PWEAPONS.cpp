/*
 * Flies the player's weapons from release to their end. A start routine prepares the record, then
 * playerw_weapon_update moves it step by step. A missile with a target has its hit or miss rolled
 * at the start and then acts it out, while a bomb with a target rolls at impact and is steered by
 * a track in a shared ring, so that it arrives as its simulated fall time runs out. The step
 * functions return false once the object and record have been freed, and neither may be used after
 * that.
 */
#include "PWEAPONS.h"

#include "ACTOR.h"
#include "AMATH.h"
#include "SCENE.h"
#include "DOBJ.h"
#include "PLAYERW.h"
#include "PYRO.h"
#include "SEEK.h"
#include "SIMSTUBS.h"
#include "SNARIO.h"
#include "TIME.h"
#include "TRACE.h"
#include "m_wrap.h"

#include <algorithm>

namespace {

constexpr std::int16_t kMissileSpeed = 1687;
constexpr std::uint16_t kMissileAcceleration = 112;

struct Tracks {
  std::array<BombTrack, BOMB_TRACKS> ring{};
  std::int32_t next = 0;
};

Tracks& tracks() {
  static Tracks t;
  return t;
}

// Distance for a whole step; homing_step scales it to the frame, as it does the movement. The
// Maverick's value equals kMissileSpeed.
[[nodiscard]] std::int32_t hit_distance(std::int32_t type) {
  if (type == STORE_MAVERICK) return 1687;
  return type == STORE_ROCKETS ? 199 : 124;
}

[[nodiscard]] bool below_terrain(const IntPoint3& p) { return p.z <= ground_height(p); }

// Reads through the target, so callers have to check it for null first.
[[nodiscard]] bool rolls_hit(const ActiveWeapon& record) {
  return hit_roll(hit_percentage(record.type + 11, object_target_class(*record.target)));
}

// The vertical speed's loss for one step; scaled while flying, whole steps
// in the fall simulation.
void gravity_step(ActiveWeapon& r, IntPoint3& velocity, bool scaled) {
  velocity.z = wrap::sub(velocity.z, scaled ? frame_scale(wrap::low16(r.dropPerStep)) : r.dropPerStep);
  r.dropCarry = wrap::add(r.dropCarry, scaled ? frame_scale_long(r.dropRemainder) : r.dropRemainder);
  // Spreads the fractional drop over the steps. With remainder 20 and divisor 90 the carry reaches
  // 100 on the fifth whole step, which takes one extra unit of speed and leaves 10.
  if (r.dropDivisor > 0 && r.dropCarry >= r.dropDivisor) {
    r.dropCarry -= r.dropDivisor;
    velocity.z = wrap::sub(velocity.z, 1);
  }
}

// Forward travel comes from the angles and the speed. Of the velocity only the vertical part is
// used: the value inherited at release, pulled down by a timer that fades out and itself dying
// away towards zero.
void move_and_sag(ActiveWeapon& r) {
  DynamicObject& o = *r.object;
  move_along_angles_scaled(o.position, o.angles, r.speed);
  o.velocity.z = wrap::sub(o.velocity.z, frame_scale(r.timer));
  (void)seek_value_scaled(r.timer, 0, 1);
  std::int16_t vz = wrap::low16(o.velocity.z);
  (void)seek_value_scaled(vz, 0, 1);
  o.velocity.z = vz;
  o.position.z = wrap::add(o.position.z, frame_scale(vz));
}

// Returns false when the weapon ended in this step.
bool homing_step(ActiveWeapon& r) {
  DynamicObject& o = *r.object;
  IntPoint3 aim = actor_position(*r.target);
  aim.z = wrap::add(aim.z, r.aim);
  point_at(o.angles, o.position, aim);
  if (approx_dist(o.position, aim) < frame_scale(static_cast<std::int16_t>(hit_distance(r.type)))) {
    // An offset of 0 means the roll at the start was a hit, so there is no second roll here. With
    // 150 the missile heads for a point that far above the target and goes over to falling when it
    // gets there.
    if (r.aim == 0) {
      playerw_blast_set_from_weapon(o, r.type);
      combat_record("player_hit", r.type, object_index(*r.target), o.position);
      snario_kill_object(object_index(*r.target));
      dobj_free(o);
      weapon_free();
      return false;
    }
    r.state = PW_FALLING;
  }
  move_and_sag(r);
  return true;
}

bool falling_step(ActiveWeapon& r) {
  DynamicObject& o = *r.object;
  // The nose turns towards 0xC000, which as a signed 16-bit angle is -16384, a quarter circle
  // down.
  std::int16_t pitch = wrap::low16(o.angles.pitch);
  (void)seek_value_scaled(pitch, wrap::low16(0xC000), 512);
  o.angles.pitch = pitch & 0xFFFF;
  move_along_angles_scaled(o.position, o.angles, r.speed);
  if (!below_terrain(o.position)) return true;
  // The miss was settled at the start. Without a target the impact makes no kill roll and shows an
  // explosion instead.
  r.target = nullptr;
  playerw_weapon_impact(r);
  return false;
}

bool unguided_step(ActiveWeapon& r) {
  // Here aim is a counter of steps, not a height. Starting from 25, the state changes in the 26th
  // call, which still finishes its own movement below.
  if (r.aim <= 0) r.state = PW_FALLING;
  --r.aim;
  if (below_terrain(r.object->position)) {
    playerw_weapon_impact(r);
    return false;
  }
  move_and_sag(r);
  return true;
}

bool missile_step(ActiveWeapon& r) {
  r.toggle ^= 1;
  (void)seek_value_scaled(r.speed, kMissileSpeed, kMissileAcceleration);
  switch (r.state) {
    case PW_HOMING: return r.target != nullptr ? homing_step(r) : unguided_step(r);
    case PW_FALLING: return falling_step(r);
    default: return unguided_step(r);
  }
}

bool bomb_step(ActiveWeapon& r) {
  DynamicObject& o = *r.object;
  // Moves before gravity acts, the same order as in the fall simulation, so that the computed fall
  // time fits the real path.
  vec3_add_frame_scaled(o.position, o.velocity);
  angles_of_vector(o.angles, o.velocity);
  gravity_step(r, o.velocity, true);
  if (r.target != nullptr) {
    BombTrack& t = tracks().ring[r.part % BOMB_TRACKS];
    // Takes off the last correction before adding the grown one, so corrections do not pile up on
    // the ballistic path. With an offset of 80 and a total of 2560, an elapsed time of 640 gives
    // 20.
    vec3_sub_a(o.position, t.correction);
    // Grown first, so that the last step's correction is the whole offset.
    t.elapsed = std::min(t.total, t.elapsed + time_factor());
    const std::int32_t total = std::max(1, t.total);
    t.correction = {static_cast<std::int32_t>(std::int64_t{t.offset.x} * t.elapsed / total),
                    static_cast<std::int32_t>(std::int64_t{t.offset.y} * t.elapsed / total),
                    static_cast<std::int32_t>(std::int64_t{t.offset.z} * t.elapsed / total)};
    vec3_add_a(o.position, t.correction);
  } else {
    // Only a bomb without a target ends on touching a surface; one with a target flies until its
    // fall time is used up.
    bool on_object = false;
    if (o.position.z <= surface_height(o.position, on_object)) {
      playerw_weapon_impact(r);
      return false;
    }
  }
  r.fallTime -= time_factor();
  if (r.fallTime > 0) return true;
  playerw_weapon_impact(r);
  return false;
}

}  // namespace

void pweapons_init() { tracks() = Tracks{}; }

const std::array<BombTrack, BOMB_TRACKS>& bomb_tracks() { return tracks().ring; }

std::int32_t bomb_flight_time(const ActiveWeapon& record) { return record.fallTime; }

void playerw_missile_start(ActiveWeapon& r) {
  r.toggle = 0;
  r.speed = wrap::low16(vec3_length(r.object->velocity));
  r.timer = 2;
  if (r.target != nullptr) r.aim = rolls_hit(r) ? 0 : 150;
  else r.aim = 25;
  r.state = r.target != nullptr ? PW_HOMING : PW_UNGUIDED;
}

void playerw_bomb_start(ActiveWeapon& r) {
  if (r.target != nullptr) {
    const Ballistics& b = playerw_ballistics();
    r.dropDivisor = b.divisor;
    r.dropPerStep = b.drop;
    r.dropRemainder = b.remainder;
  } else {
    r.dropDivisor = 100;
    r.dropPerStep = 3;
    r.dropRemainder = 0;
  }
  IntPoint3 p = player_object.position;
  IntPoint3 v = r.object->velocity;
  r.fallTime = 0;
  // Flies the fall in whole steps of 256 to learn its duration and end point. From 300 above flat
  // ground at height 0, level and with a drop of 3, it ends after 15 steps, so fallTime is 3840.
  for (std::int32_t step = 0; step < BOMB_FALL_LIMIT; ++step) {
    r.fallTime += 256;
    vec3_add_a(p, v);
    gravity_step(r, v, false);
    if (below_terrain(p)) break;
  }
  // The simulation has used the carry, so the real fall has to start again from zero.
  r.dropCarry = 0;
  if (r.target != nullptr) {
    Tracks& t = tracks();
    BombTrack& track = t.ring[static_cast<std::size_t>(t.next)];
    r.part = static_cast<std::uint8_t>(t.next);
    // The mask needs BOMB_TRACKS to be a power of two. After track 7 comes 0 again, so a ninth
    // bomb with a target overwrites the first one's track.
    t.next = (t.next + 1) & (BOMB_TRACKS - 1);
    track = BombTrack{};
    track.total = r.fallTime;
    const IntPoint3 target = actor_position(*r.target);
    track.offset = {wrap::sub(target.x, p.x), wrap::sub(target.y, p.y), wrap::sub(target.z, p.z)};
  }
  // Set back by one frame's travel, because the first bomb_step moves the bomb before anything
  // else.
  vec3_sub_frame_scaled(r.object->position, r.object->velocity);
}

void playerw_weapon_update(ActiveWeapon& r) {
  if (r.object == nullptr) {
    weapon_free();
    return;
  }
  rwr_add_contact(*r.object, 4);
  bool flying = true;
  if (r.type == STORE_MAVERICK || r.type == STORE_ROCKETS || r.type == STORE_SIDEWINDER) flying = missile_step(r);
  else if (r.type != STORE_ECM) flying = bomb_step(r);
  // The flag is tested after flying, since a weapon that ended in this step no longer has an
  // object to follow.
  if (flying && (r.flags & AW_CAMERA) != 0) playerw_weapon_eye_follow(*r.object);
}

void playerw_weapon_impact(ActiveWeapon& r) {
  DynamicObject& o = *r.object;
  playerw_blast_set_from_weapon(o, r.type);
  combat_record("player_impact", r.type, r.target != nullptr ? object_index(*r.target) : 0, o.position);
  if (r.target != nullptr) {
    if (rolls_hit(r)) snario_kill_object(object_index(*r.target));
  } else {
    pyro_explosion(o.position, 0, o.shape);
  }
  // Freed last, as the blast, the trace and the explosion still read the object's position and
  // shape.
  dobj_free(o);
  weapon_free();
}
