// The attack logic of computer units.

#include "ATTACK.h"

#include "AA.h"
#include "ACTOR.h"
#include "AMATH.h"
#include "COMBATSTUBS.h"
#include "MOVEMENT.h"
#include "NPC_NPC.h"
#include "NPC_PLYR.h"
#include "SCENE.h"
#include "SEEK.h"
#include "SIM.h"
#include "SNARIO.h"
#include "TIME.h"
#include "m_trig.h"
#include "m_wrap.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// Reload times in whole frames; attack_init scales them by 256. Callers narrow the result to 16
// bits, so no entry may exceed 127: the largest, 120, gives 30720, while 128 would give 32768 and
// turn negative.
constexpr std::array<std::int32_t, 21> kReloadFrames{0, 24, 24, 18, 48, 48, 48, 48, 120, 18, 18,
                                                     12, 0, 0, 0, 0, 0, 0, 6, 0, 0};
// Working copy of the table, scaled by 256. It is zero until attack_init has run, and a zero
// reload means no wait between shots.
std::array<std::int32_t, 21> g_reload{};

// Indexed by the object's kind without its flag bits. A zero entry keeps that kind from attacking
// through attack_in_range, which needs a distance strictly below it.
constexpr std::array<std::int32_t, 12> kAttackRange{8000, 8000, 6000, 8000, 11500, 5000,
                                                    5000, 0, 3000, 3500, 0, 3000};
// Minimum and maximum distance per weapon class. Ground vehicles keep to both limits; missile
// sites use only the maximum.
constexpr std::array<WeaponRange, 10> kWeaponRange{{{0, 0},
                                                    {0, 2459},
                                                    {0, 1639},
                                                    {0, 4099},
                                                    {3280, 13123},
                                                    {3280, 19685},
                                                    {327, 6561},
                                                    {327, 9842},
                                                    {327, 8202},
                                                    {0, 1639}}};

// Flight limits of a visible shot, picked by its kind: the speed it accelerates to, the rate, and
// the cap on its climb.
struct ShotKind {
  std::int16_t max_speed;
  std::int16_t acceleration;
  std::int32_t arc_height;
};
constexpr std::array<ShotKind, 2> kShotKinds{{{7497, 749, 30000}, {5623, 562, 20000}}};

// Fixed pool; bit 0x80 of flags marks a slot in use. A used slot points straight at its target in
// world_objects, so that object must stay in place while the shot flies.
std::array<AttackShot, ATTACK_SHOT_COUNT> g_shots{};
// Each shot fired points at this one value, so they all blink in step.
std::uint8_t g_blink = 0;

constexpr std::int32_t HELI_LOW = 65;
// About 30 degrees nose down, in 16-bit angles where 0x8000 is half a turn.
constexpr std::int32_t STRAFE_PITCH = -5460;

// An object whose kill is still pending already counts as dead, so units move on to another
// target.
[[nodiscard]] bool live(const WorldObject& o) { return (o.flags & (WO_DESTROYED | WO_KILL_PENDING)) == 0; }

// Null for target 0, which means none, for negative values and for indexes past the table. The
// sign is tested before the cast, which would turn a negative index into a huge one.
WorldObject* target_of(const WorldObject& object) {
  if (object.target <= 0 || static_cast<std::size_t>(object.target) >= world_objects.size()) return nullptr;
  return &world_objects[static_cast<std::size_t>(object.target)];
}

[[nodiscard]] std::int32_t height_above_ground(const WorldObject& object) {
  return wrap::sub(object.position.z, ground_height(object.position));
}

void turn_away_and_steer(WorldObject& object) {
  // Reverses the shared steering heading that route_aim has just set, so route_aim must run again
  // before the next use. The mask keeps 16 bits: 0xC000 becomes 0x4000.
  steering().heading = (steering().heading + 0x8000) & 0xFFFF;
  (void)route_steer(object, object.cruise_speed);
}

void set_pitch_offset(DynamicObject* vehicle, std::int32_t offset) {
  if (vehicle != nullptr) vehicle->state.vehicle.pitch_offset = offset;
}

// Only an exact zero counts as ready, so a negative reload would hold fire.
[[nodiscard]] bool reloaded(const WorldObject& o) { return o.reload == 0; }

// Stops at zero. A negative count stays as it is and so never meets the ammo == 0 tests that end
// an attack.
void use_ammo(WorldObject& o) {
  if (o.ammo > 0) --o.ammo;
}

// Kinds 0, 2, 3: close to the weapon's range, back away inside its minimum.
bool ground_vehicle_step(WorldObject& object, WorldObject& target) {
  const WeaponRange r = weapon_range(object_weapon_class(object));
  const std::int32_t d = steering().distance;
  const std::int16_t cruise = object.cruise_speed;
  bool aligned = false;
  // With class 4 (3280 to 13123) the unit drives at cruise speed beyond 4099, creeps at a quarter
  // of it from 3403 to 4099, and backs off at half speed from 3402 down. The slow band keeps it
  // from swinging between forward and reverse.
  if (d <= r.maximum) {
    if (d > r.minimum + 819) {
      aligned = route_steer(object, cruise);
    } else if (d <= r.minimum + 122) {
      aligned = route_steer(object, static_cast<std::int16_t>(-cruise / 2));
      // Between the minimum and 122 beyond it the unit may fire while backing; inside the minimum
      // the shot is held even when the aim is right.
      if (d < r.minimum) aligned = false;
    } else {
      aligned = route_steer(object, static_cast<std::int16_t>(cruise / 4));
    }
  } else {
    (void)route_steer(object, cruise);
  }
  // Beyond the maximum range aligned is still false, so no shot is taken there.
  if (!aligned || !reloaded(object)) return false;
  bool hit = false;
  // Only kind 3 spends ammunition here; kinds 0 and 2 fire directly and leave the count alone.
  if (object.kindClass() == 3) {
    hit = npc_shoot_weapon(object, target, 0);
    use_ammo(object);
  } else {
    hit = npc_shoot_direct(object, target);
  }
  // The reload starts after a miss too; a miss with ammunition left keeps the attack going.
  object.reload = static_cast<std::int16_t>(attack_reload(object_weapon_class(object)));
  return hit || object.ammo == 0;
}

void choose_helicopter_mode(WorldObject& object, const WorldObject& target, std::int32_t d) {
  const std::int32_t target_kind = target.kindClass();
  // Against kinds 1 and 4 the helicopter gets mode 4 or 5, in which helicopter_step neither moves
  // nor fires.
  if (target_kind == 1 || target_kind == 4) {
    object.attack_mode = d < 1640 ? 4 : 5;
  } else if (height_above_ground(object) <= 0) {
    // On the ground it has to lift off (mode 3) before it can do anything else.
    object.attack_mode = 3;
  } else if (d < 163) {
    object.attack_mode = 1;
  } else if (height_above_ground(object) >= HELI_LOW) {
    object.attack_mode = 2;
    // Phase 8 says that the close run has not begun; mode 2 uses it to clear the reload once.
    object.attack_phase = 8;
  } else {
    object.attack_mode = 1;
  }
}

// True when a shot was fired.
bool helicopter_step(WorldObject& object, DynamicObject* vehicle, WorldObject& target) {
  const std::int32_t d = steering().distance;
  const std::int16_t cruise = object.cruise_speed;
  // Mode 0 means undecided. attack_check sets it at the start of an attack, and the lift-off
  // returns to it so that the choice is made again in the air.
  if (object.attack_mode == 0) choose_helicopter_mode(object, target, d);
  // Cleared each step, so the nose-down attitude lasts only while the close run sets it again.
  set_pitch_offset(vehicle, 0);
  switch (object.attack_mode) {
    case 1:
      // Mode 1 gains height first, then flies level until at least 164 away, and only then turns
      // back in for mode 2.
      if (height_above_ground(object) < HELI_LOW) {
        object.orientation.pitch = 256;
        route_move(object, cruise);
      } else if (d < 164) {
        object.orientation.pitch = 0;
        route_move(object, cruise);
      } else {
        (void)route_steer(object, cruise);
        object.attack_mode = 2;
      }
      return false;
    case 2:
      // Mode 2 splits by distance: class 5 weapon from 164 out, direct fire from 82 to 163, and at
      // 81 or less a break-off into mode 1.
      if (d >= 164) {
        if (route_steer(object, cruise) && reloaded(object)) {
          (void)npc_shoot_weapon(object, target, 5);
          use_ammo(object);
          object.reload = static_cast<std::int16_t>(attack_reload(ATTACK_RELOAD_AFTER_PASS));
          // True makes attack_ground end this attack, after which attack_end looks for the next
          // one at once.
          return true;
        }
      } else if (d > 81) {
        set_pitch_offset(vehicle, STRAFE_PITCH);
        // The first step of the close run drops the remaining reload so the burst can start
        // immediately. Phase 9 keeps this from happening on each later step, which would cancel
        // the wait between bursts.
        if (object.attack_phase == 8) {
          object.reload = 0;
          object.attack_phase = 9;
        }
        if (route_steer(object, cruise) && reloaded(object)) {
          use_ammo(object);
          (void)npc_shoot_direct(object, target);
          object.reload = static_cast<std::int16_t>(attack_reload(ATTACK_RELOAD_AFTER_BURST));
          return true;
        }
      } else {
        object.attack_mode = 1;
      }
      return false;
    case 3:
      (void)route_steer(object, 0);
      // Rises on the spot, as the steering speed is 0: a cruise speed of 400 lifts it 50 per step.
      object.position.z = wrap::add(object.position.z, cruise / 8);
      if (height_above_ground(object) > HELI_LOW) object.attack_mode = 0;
      return false;
    default: return false;  // 4 and 5 hold position
  }
}

// One pass of an aircraft: in toward the target, firing, then away.
struct PassRule {
  std::uint8_t in_mode;
  std::uint8_t away_mode;
  // Must be smaller than come_back_beyond. The gap between the two makes the aircraft complete
  // each leg instead of flipping direction at one distance.
  std::int32_t turn_away_inside;
  std::int32_t come_back_beyond;
  std::int32_t weapon_class;
  // Indexes the reload table separately from weapon_class, so a pass can wait longer or shorter
  // than its weapon class would.
  std::int32_t reload_index;
};

bool pass_step(WorldObject& object, WorldObject& target, const PassRule& rule) {
  const std::int32_t d = steering().distance;
  bool fired = false;
  // Any mode other than in_mode is flown as the away leg. With the side-1 rule the aircraft closes
  // in until under 4919, then flies away until beyond 13119.
  if (object.attack_mode == rule.in_mode) {
    if (route_steer(object, object.cruise_speed) && reloaded(object)) {
      use_ammo(object);
      (void)npc_shoot_weapon(object, target, rule.weapon_class);
      object.reload = static_cast<std::int16_t>(attack_reload(rule.reload_index));
      fired = true;
    }
    // Tested after firing, so the step that starts the turn can still get a shot off.
    if (d < rule.turn_away_inside) object.attack_mode = rule.away_mode;
  } else {
    turn_away_and_steer(object);
    if (d > rule.come_back_beyond) object.attack_mode = rule.in_mode;
  }
  return fired;
}

bool aircraft_step(WorldObject& object, WorldObject& target) {
  const std::int32_t d = steering().distance;
  if (object.side1()) {
    // An aircraft that starts too close flies out first: at 13119 or less a side-1 aircraft begins
    // with the away leg.
    if (object.attack_mode == 0) object.attack_mode = d > 13119 ? 8 : 9;
    return pass_step(object, target, {8, 9, 4919, 13119, 5, ATTACK_RELOAD_AFTER_PASS});
  }
  // The other side works closer in: it starts inbound from 1640 on, turns away under 327 and
  // returns beyond 1639.
  if (object.attack_mode == 0) object.attack_mode = d < 1640 ? 6 : 7;
  return pass_step(object, target, {7, 6, 327, 1639, 6, ATTACK_RELOAD_AFTER_GUNS});
}

WorldObject* nearest_candidate(const WorldObject& site, const IntPoint3& at, std::int32_t reach, std::int32_t& distance) {
  WorldObject* best = nullptr;
  // Stays at the largest value when nothing qualifies, so callers must test the returned pointer.
  distance = std::numeric_limits<std::int32_t>::max();
  for (const std::uint16_t index : opposing_side_list(site)) {
    if (index >= world_objects.size()) continue;
    WorldObject& o = world_objects[index];
    if (o.destroyed() || (o.flags & WO_ACTIVE) == 0 || (o.engagement & WO_NOT_TARGET) != 0) continue;
    const std::int32_t d = approx_dist(at, actor_position(o));
    // Equal distances keep the earlier list entry. The middle test bounds distance by the site's
    // own height; below 16384 the quotient is 0, so only a negative z fails it.
    if (d >= reach || d / 16384 > site.position.z || d >= distance) continue;
    best = &o;
    distance = d;
  }
  return best;
}

// Advances the site's lock on the player; false while its reload runs.
bool site_lock_step(DynamicObject& vehicle, std::int32_t c, std::int32_t reach, std::int32_t& player_distance) {
  player_distance = approx_dist(vehicle.position, player_position());
  const bool seen = (vehicle.flags & DO_TRACKED) != 0;
  if (seen) (void)standin::rwr_add_contact(vehicle, 0);
  if (!seen || player_distance >= reach) {
    // Losing track of the player or leaving the range restarts the lock from its full time.
    vehicle.lock = static_cast<std::int16_t>(site_lock_time(c));
  } else if (player_distance / 16 < player_position().z) {
    // With store 10 aboard the lock runs down from a step of 1 instead of 12, so it takes far
    // longer.
    const std::int16_t step = frame_scale(standin::store_count(10) > 0 ? 1 : 12);
    // Clamped because a launch needs a lock of exactly zero.
    vehicle.lock = static_cast<std::int16_t>(std::max(0, vehicle.lock - step));
  } else {
    // The player is too low for his distance: at 8000 he must be above 500. Setting bit 0 keeps
    // the lock from being zero, so no launch follows, yet the progress made is kept.
    vehicle.lock = static_cast<std::int16_t>(vehicle.lock | 1);
  }
  // Comes after the lock update, so the lock keeps running while the launcher reloads.
  if (vehicle.reload > 0) {
    (void)frame_countdown(vehicle.reload);
    return false;
  }
  return true;
}

}  // namespace

// Must run before any attack.
void attack_init() {
  for (std::size_t i = 0; i < g_reload.size(); ++i) g_reload[i] = kReloadFrames[i] * 256;
}

std::int32_t attack_reload(std::int32_t index) {
  // An unknown index gives 0, meaning no wait.
  return index >= 0 && index < 21 ? g_reload[static_cast<std::size_t>(index)] : 0;
}

std::int32_t attack_range(std::int32_t kind) {
  const std::int32_t k = kind & WO_KIND_MASK;
  return k < 12 ? kAttackRange[static_cast<std::size_t>(k)] : 0;
}

WeaponRange weapon_range(std::int32_t weapon_class) {
  return weapon_class >= 0 && weapon_class < 10 ? kWeaponRange[static_cast<std::size_t>(weapon_class)]
                                                : WeaponRange{0, 0};
}

// Sites subtract 4 from the class to find the lock time and 3 to pick the weapon, so these bounds
// guard both.
bool is_site_class(std::int32_t weapon_class) { return weapon_class >= 4 && weapon_class <= 8; }

std::int32_t site_lock_time(std::int32_t weapon_class) {
  constexpr std::array<std::int32_t, 5> kLock{24, 18, 2, 2, 0};
  return is_site_class(weapon_class) ? kLock[static_cast<std::size_t>(weapon_class - 4)] : 0;
}

// Returns 0 for no target, 1 for the one already held, 2 for a new one. A live target is kept even
// when others would be closer.
std::int32_t attack_acquire(WorldObject& object) {
  const WorldObject* held = target_of(object);
  if (held != nullptr && live(*held)) return 1;
  if (object.route >= scenario.routes.size()) return 0;
  const RouteRecord& route = scenario.routes[object.route];
  const std::int16_t previous = object.target;
  // After a kill the search goes on from the dead target's slot, so earlier entries are not looked
  // at again; without a held target it starts at the first.
  std::int32_t slot = (held == nullptr || object.target_slot < 0) ? 0 : object.target_slot;
  for (; slot < route.target_count; ++slot) {
    const std::size_t at = std::size_t{route.first_target} + static_cast<std::size_t>(slot);
    if (at >= scenario.route_target_list.size()) break;
    const std::uint16_t index = scenario.route_target_list[at];
    // Target 0 means none: the reserved entry is never taken.
    if (index == 0 || index >= world_objects.size() || !live(world_objects[index])) continue;
    object.target = static_cast<std::int16_t>(index);
    object.target_slot = static_cast<std::int16_t>(slot);
    return object.target != previous ? 2 : 1;
  }
  // Clearing the slot as well makes the next search start from the top of the list.
  object.target = 0;
  object.target_slot = -1;
  return 0;
}

bool attack_in_range(const WorldObject& object) {
  const WorldObject* target = target_of(object);
  if (object.ammo == 0 || target == nullptr) return false;
  return approx_dist(object.position, actor_position(*target)) < attack_range(object.kind);
}

// Returns 0 for no attack, 1 for one already running, 2 for one begun now. attack_end depends on
// telling 2 from the rest.
std::int32_t attack_check(WorldObject& object, DynamicObject* vehicle, bool immediate) {
  if ((object.state & (WO_STATE_ATTACK_GROUND | WO_STATE_ATTACK_AIR)) != 0) return 1;
  if ((object.flags & WO_WEAPONS_FREE) == 0) return 0;
  if (attack_acquire(object) == 0) return 0;
  // Cannot be null here, because a nonzero result from attack_acquire leaves a valid index in
  // target.
  WorldObject& target = *target_of(object);
  // Fills the shared steering values; the distance test against the player below reads them.
  route_aim(object, actor_position(target));
  std::uint8_t state = 0;
  switch (object.kindClass()) {
    case 0:
    case 2:
    case 3:
      if (attack_in_range(object)) state = WO_STATE_ATTACK_GROUND;
      break;
    case 1:
    case 4:
      // Only a unit with a tracked vehicle and ammunition, closer than 16404, takes on the player;
      // other targets use the range table.
      if (!is_player_object(target)) {
        if (attack_in_range(object)) state = WO_STATE_ATTACK_GROUND;
      } else if (vehicle != nullptr && (vehicle->flags & DO_TRACKED) != 0 && object.ammo > 0 &&
                 steering().distance < 16404) {
        state = WO_STATE_ATTACK_AIR;
      }
      break;
    default: break;
  }
  if (state == 0) return 0;
  // Keeps bit 0 and replaces all other state bits.
  object.state = static_cast<std::uint8_t>((object.state & 0x01) | state);
  // An immediate attack may fire on its first aligned step; otherwise a full reload runs first.
  object.reload = immediate ? 0 : static_cast<std::int16_t>(attack_reload(object_weapon_class(object)));
  object.attack_mode = 0;
  standin::combat_record("attack", object_index(object), object.target);
  return 2;
}

// True only if the reload was zero on entry; the step that brings it to zero still returns false.
bool attack_reload_ready(WorldObject& object) {
  if (object.reload == 0) return true;
  (void)frame_countdown(object.reload);
  return false;
}

void attack_end(WorldObject& object, DynamicObject* vehicle) {
  // The bits must go before attack_check, which would otherwise report the old attack as still
  // running.
  object.state = static_cast<std::uint8_t>(object.state & ~(WO_STATE_ATTACK_GROUND | WO_STATE_ATTACK_AIR));
  set_pitch_offset(vehicle, 0);
  // When a new attack begins at once the unit stays off its route; otherwise it picks the route up
  // again.
  if (attack_check(object, vehicle, false) != 2) route_resume(object);
}

void attack_ground(WorldObject& object, DynamicObject* vehicle) {
  WorldObject* target = target_of(object);
  if (target == nullptr) {
    attack_end(object, vehicle);
    return;
  }
  // Must come before the step functions, which read the distance and heading it leaves in
  // steering().
  route_aim(object, actor_position(*target));
  bool end = false;
  switch (object.kindClass()) {
    case 0:
    case 2:
    case 3: end = ground_vehicle_step(object, *target); break;
    case 1: end = helicopter_step(object, vehicle, *target) || object.ammo == 0; break;
    case 4: end = aircraft_step(object, *target) || object.ammo == 0; break;
    default: end = true; break;
  }
  (void)attack_reload_ready(object);
  if (end) attack_end(object, vehicle);
}

void attack_air(WorldObject& object, DynamicObject* vehicle) {
  const bool helicopter = object.kindClass() == 1;
  // Inside near the unit turns away and beyond far it comes back: 327 and 1639 for a helicopter,
  // 6559 and 22959 for an aircraft.
  const std::int32_t near = helicopter ? 327 : 6559;
  const std::int32_t far = helicopter ? 1639 : 22959;
  route_aim(object, player_position());
  const std::int32_t d = steering().distance;
  if (object.attack_mode == 0) object.attack_mode = d > near ? 8 : 9;
  if (object.attack_mode == 8) {
    // A launch needs aim, a finished reload and no terrain between the unit and the player.
    if (route_steer(object, object.cruise_speed) && reloaded(object) &&
        terrain_line_clear(player_position(), object.position)) {
      (void)missile_launch(object, 5);
      object.reload = static_cast<std::int16_t>(attack_reload(ATTACK_RELOAD_AFTER_PASS));
    }
    if (d < near) object.attack_mode = 9;
  } else {
    turn_away_and_steer(object);
    if (d > far) object.attack_mode = 8;
  }
  (void)attack_reload_ready(object);
  if (object.ammo == 0) attack_end(object, vehicle);
}

void missile_site_update(WorldObject& site, DynamicObject* vehicle) {
  // A site without weapons free still acts if its state is anything but idle.
  if ((site.flags & WO_WEAPONS_FREE) == 0 && site.state != WO_STATE_IDLE) return;
  const std::int32_t c = object_weapon_class(site);
  // Only the site classes have ranges, lock times and reloads to index.
  if (!is_site_class(c)) return;
  const std::int32_t reach = weapon_range(c).maximum;
  std::int32_t player_distance = 0;
  if (vehicle != nullptr) {
    if (!site_lock_step(*vehicle, c, reach, player_distance)) return;
  } else {
    // With no vehicle there is no lock or reload to count, so chance paces the fire: one step in k
    // on average. Dividing by 256 turns the reload back into whole frames.
    const std::int32_t k = frame_scale(static_cast<std::int16_t>(attack_reload(c) / 256));
    // The k <= 0 test comes first to avoid a remainder by zero.
    if (k <= 0 || random12() % k != 0) return;
  }
  std::int32_t candidate_distance = 0;
  WorldObject* const candidate = nearest_candidate(site, actor_position(site), reach, candidate_distance);
  // The player is fired on only by side-1 sites with a finished lock, and only when strictly
  // nearer than the best other target.
  if (vehicle != nullptr && vehicle->lock == 0 && site.side1() &&
      (candidate == nullptr || player_distance < candidate_distance)) {
    (void)missile_launch(site, c - 3);
    // The reload goes on the vehicle, where site_lock_step counts it down.
    vehicle->reload = static_cast<std::int16_t>(attack_reload(c - 3));
    return;
  }
  if (candidate != nullptr) (void)npc_shoot_weapon(site, *candidate, c - 3);
}

std::array<AttackShot, ATTACK_SHOT_COUNT>& attack_shots() { return g_shots; }

void attack_shots_reset() {
  g_shots.fill(AttackShot{});
  g_blink = 0;
}

void attack_shot_fire(WorldObject& object) {
  if (attack_acquire(object) == 0) return;
  WorldObject& target = *target_of(object);
  if ((target.flags & WO_ACTIVE) == 0) return;
  AttackShot* shot = nullptr;
  for (AttackShot& s : g_shots)
    if ((s.flags & 0x80) == 0) {
      shot = &s;
      break;
    }
  // With all slots busy nothing happens, and the target is left unmarked.
  if (shot == nullptr) return;
  const std::uint8_t kind = (object.type == 28 || object.type == 40) ? 0 : 1;
  const IntPoint3 from = actor_position(object);
  *shot = AttackShot{};
  shot->flags = 0x80;
  shot->kind = kind;
  shot->shape = player_shape + 79 + kind;
  shot->position = from;
  shot->target = &target;
  shot->blink = &g_blink;
  shot->state = 1;
  // A quarter of the distance, capped by kind: 40000 gives an arc of 10000, while 200000 gives
  // 50000, cut to 30000 for kind 0.
  shot->arc_height = std::min(approx_dist(from, actor_position(target)) / 4, kShotKinds[kind].arc_height);
  // The target is marked at the moment of firing, not at impact, so other units stop choosing it
  // while the shot is in the air. The flight itself changes nothing on the target.
  target.flags = static_cast<std::uint8_t>(target.flags | WO_DESTROYED);
  target.engagement = static_cast<std::uint8_t>(target.engagement | WO_HIT_BY_UNIT);
  standin::combat_record("tracer", object_index(object), object_index(target));
}

void attack_shots_update() {
  for (AttackShot& shot : g_shots) {
    if ((shot.flags & 0x80) == 0) continue;
    const ShotKind& k = kShotKinds[shot.kind];
    // Read anew each step, so the shot follows a moving target.
    const IntPoint3 aim = actor_position(*shot.target);
    IntEulerAngles toward = shot.angles;
    point_at(toward, shot.position, aim);
    if (shot.state == 1) {
      // The climb flattens out continuously as the shot nears its arc height.
      const std::int32_t z = shot.position.z;
      // The share of the climb done, from 0 at z = 0 to 0x4000 at the arc height and above.
      std::int32_t h = 0x4000;
      if (z < 0)
        h = 0;
      else if (shot.arc_height > 0 && z <= shot.arc_height)
        h = static_cast<std::int32_t>(std::int64_t{z} * 0x4000 / shot.arc_height);
      // The arcsine argument grows from 0x8000 at the start to 0x10000 at the top, so the pitch
      // falls as the shot rises.
      shot.angles.pitch = (16384 - fixed_asin(((h >> 1) + 0x2000) << 2)) & 0xFFFF;
      shot.angles.roll = 0;
      shot.angles.heading = toward.heading;
      // Nearly level: state 2 takes over and steers the pitch toward the target.
      if (shot.angles.pitch < 256) shot.state = 2;
    } else {
      // Closer than one step at top speed counts as arrival, so the shot cannot fly past and
      // circle. Clearing flags frees the slot.
      if (approx_dist(shot.position, aim) < frame_scale(k.max_speed)) {
        shot.flags = 0;
        shot.state = 0;
        continue;
      }
      // Signed 16 bits let the pitch pass through zero the short way: 0xFF00 becomes -256. The
      // mask below restores the unsigned form.
      std::int16_t pitch = wrap::low16(shot.angles.pitch);
      (void)seek_value_scaled(pitch, wrap::low16(toward.pitch), 256);
      shot.angles.pitch = pitch & 0xFFFF;
      shot.angles.roll = 0;
      shot.angles.heading = toward.heading;
    }
    (void)seek_value_scaled(shot.speed, k.max_speed, static_cast<std::uint16_t>(k.acceleration));
    move_along_angles_scaled(shot.position, shot.angles, shot.speed);
  }
  // Flipped once per update, after the loop, however many shots are in flight.
  g_blink = static_cast<std::uint8_t>(g_blink ^ 1);
}
