/*
 * Keeps the player's selected store, its lock and the current blast in one static record, and
 * turns a release into a weapon in flight. playerw_update tests the target with playerw_envelope,
 * which for free-fall stores also leaves the bombing solution in the shared ballistics.
 * playerw_fire calls playerw_launch, which takes a weapon record and a vehicle object, fills them
 * and passes them to the missile or bomb start routine. A bomb with a target reads the ballistics
 * there, so the envelope test has to come before the release. Impacts and fires set the blast,
 * which is then rolled against world objects one by one.
 */
#include "PLAYERW.h"

#include "ACTOR.h"
#include "AMATH.h"
#include "DOBJ.h"
#include "ENHANCE.h"
#include "LOS_TAD.h"
#include "MAIN.h"
#include "NPC_NPC.h"
#include "PWEAPONS.h"
#include "SIM.h"
#include "SCENE.h"
#include "SIMSTUBS.h"
#include "SX_NEW.h"
#include "TIME.h"
#include "TRACE.h"
#include "VIEW.h"
#include "m_wrap.h"

#include <algorithm>

namespace {

constexpr std::int32_t kReleaseEffect = 11;

// One blast is held at a time, so a second one set before the clear replaces the first. A weapon
// class of -1 means there is none.
struct Blast {
  IntPoint3 point{0, 0, 0};
  std::int16_t weapon_class = -1;
  std::int32_t radius = 0;
};

struct PlayerWeapons {
  std::int16_t selected = 0;
  // armed and locked are derived by refresh_flags from the store count and the countdown; code
  // that changes either of those has to call it afterwards.
  bool armed = false;
  bool locked = false;
  // Runs down by time_factor(), in which 256 stands for one whole step.
  std::uint16_t lock_countdown = 0;
  WorldObject* lock_target = nullptr;
  Ballistics ballistics;
  Blast blast;
  EyeRecord eye;
};

PlayerWeapons& pw() {
  static PlayerWeapons s;
  return s;
}

[[nodiscard]] bool free_fall(std::int32_t type) { return (type >= 1 && type <= 6) || type == 8; }
// The two sets cover types 0 to 9 without overlap. playerw_launch asks guided alone, so a type
// outside this set starts as a bomb.
[[nodiscard]] bool guided(std::int32_t type) { return type == 0 || type == 7 || type == 9; }

[[nodiscard]] IntPoint3 scaled_world_speed() {
  const FlightState& f = player_flight();
  return {f.worldSpeedScaled[0], f.worldSpeedScaled[1], f.worldSpeedScaled[2]};
}

void refresh_flags() {
  PlayerWeapons& s = pw();
  s.locked = s.lock_countdown != 0;
  s.armed = store_count(s.selected) != 0;
}

void drop_lock() {
  pw().lock_target = nullptr;
  pw().lock_countdown = 0;
}

[[nodiscard]] bool on_ground() {
  const IntPoint3& p = player_object.position;
  return p.z <= ground_height(p) + model_loaded().gearHeight;
}

// The bombing solution: the drop per step that takes a store released now
// to the target's height when it reaches the target's place.
[[nodiscard]] bool bombing_solution(const IntPoint3& target) {
  const IntPoint3& p = player_object.position;
  // The differences are cut to signed 16 bits, so the distance is right only while the target is
  // less than 32768 units away on each axis.
  const IntPoint3 apart{wrap::low16(wrap::sub(target.x, p.x)), wrap::low16(wrap::sub(target.y, p.y)), 0};
  const std::int32_t h = vec2_length(apart);
  const IntPoint3 v = scaled_world_speed();
  std::int32_t s = vec2_length({v.x, v.y, 0});
  if (s == 0) s = 1;
  // Steps until the store is over the target. The lower limit of 2 keeps the divisor (t - 1) * t
  // from becoming zero.
  const std::int64_t t = std::clamp<std::int64_t>(h / s, 2, 32767);
  // A store that moves first and then loses drop from its vertical speed sinks by drop * t * (t -
  // 1) / 2 in t steps, besides the t * v.z it had anyway; solved for drop this is n / d. In level
  // flight 1000 above the target with t = 10, n is 2000 and d is 90, which gives a drop of 22 and
  // a remainder of 20.
  const std::int64_t n = 2 * ((std::int64_t{p.z} - target.z) + t * v.z);
  const std::int64_t d = (t - 1) * t;
  const std::int64_t drop = n / d, remainder = n % d;
  // With no whole unit of drop, a remainder under a quarter of the divisor counts as too flat a
  // fall and the release is refused.
  if (drop == 0 && remainder < d / 4) return false;
  Ballistics& b = pw().ballistics;
  b.drop = static_cast<std::int32_t>(std::clamp<std::int64_t>(drop, INT32_MIN, INT32_MAX));
  b.remainder = static_cast<std::int32_t>(remainder);
  b.divisor = static_cast<std::int32_t>(d);
  return true;
}

// Takes the first station that still holds the type. With unlimited ammunition the last station
// stands in when none does, so -1 comes back only when ammunition is limited.
[[nodiscard]] std::int32_t station_for(std::int32_t type) {
  const Stations& st = stations();
  for (std::int32_t i = 0; i < STATIONS; ++i)
    if (st.types[static_cast<std::size_t>(i)] == static_cast<std::uint32_t>(type) &&
        st.quantities[static_cast<std::size_t>(i)] > 0)
      return i;
  return unlimited_ammunition() ? STATIONS - 1 : -1;
}

}  // namespace

void playerw_init() {
  pw() = PlayerWeapons{};
  std::array<std::uint16_t, STORE_TYPES> counts{};
  std::copy(std::begin(store_loadout.counts), std::end(store_loadout.counts), counts.begin());
  stores_init(counts, store_loadout.pylon_type, store_loadout.pylon_count);
  // Has to follow stores_init, because the armed flag depends on the store counts.
  refresh_flags();
}

bool playerw_select(std::int32_t type) {
  if (type < 0 || type >= STORE_TYPES || type == pw().selected) return false;
  pw().selected = static_cast<std::int16_t>(type);
  // The lock was judged by the old store's ranges and admitted targets, so it cannot carry over to
  // the new one.
  drop_lock();
  refresh_flags();
  return true;
}

std::int32_t playerw_selected() { return pw().selected; }
bool playerw_armed() { return pw().armed; }
bool playerw_locked() { return pw().locked; }
std::uint16_t playerw_lock_countdown() { return pw().lock_countdown; }
WorldObject* playerw_lock_target() { return pw().lock_target; }
const Ballistics& playerw_ballistics() { return pw().ballistics; }

void playerw_update() {
  PlayerWeapons& s = pw();
  if (!s.armed) {
    s.lock_countdown = 0;
  } else if (sim_view_is_cockpit()) {
    // In the cockpit the target is fetched anew and the countdown refilled for as long as the
    // envelope holds. In other views the old target stays and its countdown runs out.
    s.lock_target = tad_current_target();
    if (s.lock_target == nullptr) s.lock_countdown = 0;
    else if (playerw_envelope()) s.lock_countdown = static_cast<std::uint16_t>(store_lock_time(s.selected));
    else drop_lock();
  } else if (s.lock_countdown != 0) {
    // Held at zero before the cast, since a negative rest would wrap to a large unsigned count.
    s.lock_countdown = static_cast<std::uint16_t>(std::max(0, s.lock_countdown - time_factor()));
    if (s.lock_countdown == 0) s.lock_target = nullptr;
    else if (!playerw_envelope()) drop_lock();
  }
  refresh_flags();
}

bool playerw_envelope() {
  PlayerWeapons& s = pw();
  // If the body's downward vector points up in the world, the aircraft is inverted and cannot
  // deliver; the ballistics then keep their last values.
  if (player_body_to_world({0, 0, -100}).z > 0) return false;
  // Back to the defaults, so that a test failing below leaves no solution from an earlier target.
  s.ballistics = Ballistics{};
  if (s.lock_target == nullptr) return false;
  const WorldObject& target = *s.lock_target;
  if (!store_admits(s.selected, target.kind, target.speed != 0)) return false;
  const DrawRecord* record = tad_object_record(target);
  if (record == nullptr) return false;
  const std::int32_t distance = approx_dist(player_object.position, record->position);
  if (distance < store_range_min(s.selected) || distance > store_range_max(s.selected)) return false;
  if (free_fall(s.selected)) return bombing_solution(record->position);
  return true;
}

bool playerw_fire() {
  PlayerWeapons& s = pw();
  if (!s.armed || on_ground()) return false;
  // The sound and the store are spent only after a launch that succeeded. The flags are refreshed
  // last because the count may have reached zero.
  if (!playerw_launch(s.selected)) return false;
  (void)sound_effects().play(static_cast<std::uint32_t>(store_release_sound(s.selected)));
  (void)store_consume(s.selected);
  refresh_flags();
  return true;
}

// Takes a weapon record, a station and a vehicle object in that order and gives the record back if
// a later one fails. A false return therefore leaves the station's quantity unchanged.
bool playerw_launch(std::int32_t type) {
  const std::int32_t index = weapon_alloc(OWNER_PLAYER);
  if (index < 0) return false;
  const std::int32_t station = station_for(type);
  if (station < 0) {
    weapon_free();
    return false;
  }
  std::int32_t& quantity = stations().quantities[static_cast<std::size_t>(station)];
  // Computed before the quantity is reduced below, because the offset depends on it.
  IntPoint3 point = player_body_to_world(playerw_station_offset(quantity, station));
  vec3_add_a(point, player_object.position);
  const std::int32_t vehicle = vehicle_alloc(static_cast<std::uint16_t>(player_shape + store_shape(type)), point);
  if (vehicle < 0) {
    weapon_free();
    return false;
  }
  if (!unlimited_ammunition() && type != STORE_ROCKETS) --quantity;
  (void)sound_effect_at(kReleaseEffect, point);
  DynamicObject& object = vehicle_pool[static_cast<std::size_t>(vehicle)];
  object.flags2 = 0;
  object.angles = player_object.angles;
  object.velocity = scaled_world_speed();
  ActiveWeapon& record = weapon_records()[static_cast<std::size_t>(index)];
  record.object = &object;
  record.type = static_cast<std::uint8_t>(type);
  record.target = pw().lock_target;
  combat_record("player_launch", type, record.target != nullptr ? object_index(*record.target) : 0, point);
  // The start routines read the record's type and target and the object's velocity, so those have
  // to be filled in by now.
  if (guided(type)) playerw_missile_start(record);
  else playerw_bomb_start(record);
  return true;
}

void playerw_weapon_view() {
  WorldObject* target = tad_current_target();
  if (target == nullptr || sim_view_mode() == VIEW_VICTIM) return;
  ActiveWeapon* marked = nullptr;
  for (ActiveWeapon& r : weapon_records()) {
    // Clears the mark on all records even when no new weapon is found, so that at most one carries
    // it after this call.
    r.flags = static_cast<std::uint8_t>(r.flags & ~AW_CAMERA);
    if (marked == nullptr && (r.flags & AW_ACTIVE) != 0 && r.owner == OWNER_PLAYER && r.target == target &&
        r.object != nullptr)
      marked = &r;
  }
  if (marked == nullptr) return;
  marked->flags = static_cast<std::uint8_t>(marked->flags | AW_CAMERA);
  playerw_weapon_eye_follow(*marked->object);
  if (set_view_mode(VIEW_VICTIM, main_camera, marked->object, target) == 0)
    assertvm_fail("PLAYERW", 1448, "weapon view refused");
}

EyeRecord& playerw_weapon_eye() { return pw().eye; }

void playerw_weapon_eye_follow(const DrawRecord& weapon) {
  EyeRecord& eye = pw().eye;
  eye.position = weapon.position;
  eye.position.z = std::max(eye.position.z, 100);
  eye.angles = weapon.angles;
}

void playerw_blast_set_from_weapon(const DrawRecord& weapon, std::int32_t type) {
  playerw_blast_set(weapon.position, type);
}

void playerw_blast_set(const IntPoint3& point, std::int32_t type) {
  Blast& b = pw().blast;
  b.point = point;
  b.weapon_class = static_cast<std::int16_t>(type + 11);
  b.radius = store_blast_radius(type);
}

void playerw_blast_clear() {
  pw().blast.weapon_class = -1;
  pw().blast.radius = 0;
}

bool playerw_blast_active() { return pw().blast.weapon_class >= 0 && pw().blast.radius > 0; }

std::int32_t playerw_blast_class() { return pw().blast.weapon_class; }

bool playerw_blast_hits(const WorldObject& object) {
  const Blast& b = pw().blast;
  if (!playerw_blast_active()) return false;
  const std::int32_t d = approx_dist(actor_position(object), b.point);
  if (d >= b.radius) return false;
  // The percentage falls off linearly from the centre to nothing at the radius: 80 percent at
  // distance 100 in a radius of 400 gives 80 * 300 / 400 = 60.
  const std::int64_t chance =
      std::int64_t{hit_percentage(b.weapon_class, object_target_class(object))} * (b.radius - d) / b.radius;
  // 41 is about 4096 / 100 and brings the percentage to the scale of the 12-bit roll, so 60
  // percent becomes 2460.
  return random12() < chance * 41;
}
