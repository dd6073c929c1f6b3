// Weapons in flight: records, quotas, dispatch, and unit-versus-unit shots.

#include "NPC_NPC.h"

#include "ACTOR.h"
#include "AMATH.h"
#include "PLAYERW.h"
#include "PWEAPONS.h"
#include "PYRO.h"
#include "TRACE.h"
#include "DOBJ.h"
#include "NPC_PLYR.h"
#include "SEEK.h"
#include "SIM.h"
#include "TIME.h"
#include "platform/clock.h"

#include <algorithm>

namespace {

// Runs the shots in flight from fixed tables and settles the shots of units at other units.
// weapon_update_all walks the active records and hands them to a step function chosen by owner,
// while g_current names the record that weapon_free and weapon_speed_step work on. A unit's shot
// at another unit is rolled when it is fired; the visible flight or a countdown in the pending
// list then just delays the kill. In between, WO_KILL_PENDING marks the victim so that later shots
// do not roll for it again.
std::array<ActiveWeapon, WEAPON_RECORDS> g_records;
std::array<DynamicObject, WEAPON_OBJECTS> g_objects;
std::array<PendingKill, PENDING_KILLS> g_pending;
// Three quotas of 8 add up to the 24 records, so one owner kind cannot use up the slots of
// another.
std::array<std::int32_t, 3> g_quota{WEAPON_QUOTA, WEAPON_QUOTA, WEAPON_QUOTA};
std::int32_t g_current = -1;

// Rows are weapon classes in the field order of WeaponClassData: row 5 gains 162 a step up to
// 2436, homes for 120 and has a decoy chance of 50.
constexpr std::array<WeaponClassData, 11> kClassData{{
    {937, 62, 180, 0, 0},
    {2249, 149, 180, 60, 74},
    {2999, 199, 180, 60, 88},
    {1874, 124, 180, 60, 88},
    {1874, 124, 180, 50, 78},
    {2436, 162, 120, 50, 78},
    {1687, 112, 180, 0, 78},
    {1687, 1687, 180, 0, 78},
    {1687, 1687, 180, 0, 74},
    {1687, 1687, 180, 0, 88},
    {1687, 1687, 180, 0, 88},
}};

// Rows are weapon classes and columns target classes: weapon class 1 has 50 percent against target
// class 0 and 100 against target class 2.
constexpr std::uint8_t kHitPercent[WEAPON_CLASSES][6] = {
    {100, 100, 100, 100, 100, 100}, {50, 80, 100, 100, 100, 50},  {20, 40, 100, 100, 100, 25},
    {75, 80, 100, 100, 100, 50},    {100, 100, 40, 100, 100, 100}, {100, 100, 80, 100, 100, 100},
    {100, 100, 40, 100, 100, 100},  {100, 100, 80, 100, 100, 100}, {60, 80, 90, 100, 100, 20},
    {20, 40, 10, 100, 100, 100},    {50, 80, 70, 100, 100, 100},   {100, 100, 100, 100, 100, 100},
    {80, 90, 100, 100, 100, 100},   {50, 80, 100, 100, 75, 90},    {100, 70, 90, 100, 100, 100},
    {100, 90, 100, 100, 100, 100},  {90, 100, 100, 100, 90, 100},  {100, 50, 90, 100, 100, 50},
    {100, 90, 80, 100, 100, 100},   {100, 100, 100, 100, 100, 100}, {100, 100, 100, 100, 100, 100},
};

// Player weapons arrive here as their type plus 11, so class 18 is player type 7.
bool puffs(std::int32_t weapon_class, bool at_player) {
  switch (weapon_class) {
    case 4: case 5: case 7: case 11: case 18: case 20: return true;
    case 8: return at_player;
    default: return false;
  }
}

// The slot is not claimed here: until the caller puts an object in use there, another call returns
// the same one.
DynamicObject* free_weapon_object() {
  for (DynamicObject& o : g_objects)
    if (!o.inUse()) return &o;
  return nullptr;
}

void release_weapon_object(DynamicObject& object) {
  dobj_free(object);
  // A slot still flagged as in use would be passed over by free_weapon_object.
  object.flags = static_cast<std::uint8_t>(object.flags & ~DO_IN_USE);
}

void carry_out(PendingKill& entry) {
  WorldObject* const victim = entry.victim;
  // The entry is emptied before actor_kill runs, so the slot is already free if that call leads to
  // another pending kill.
  entry = PendingKill{};
  if (victim == nullptr) return;
  combat_record("kill", object_index(*victim), 1);
  (void)actor_kill(*victim);
}

void mark_hit(WorldObject& victim) {
  victim.engagement = static_cast<std::uint8_t>(victim.engagement | WO_HIT_BY_UNIT);
  victim.flags = static_cast<std::uint8_t>(victim.flags | WO_KILL_PENDING);
}

[[nodiscard]] bool dead_or_pending(const WorldObject& o) {
  return (o.flags & (WO_DESTROYED | WO_KILL_PENDING)) != 0;
}

}  // namespace

std::array<ActiveWeapon, WEAPON_RECORDS>& weapon_records() { return g_records; }
std::array<DynamicObject, WEAPON_OBJECTS>& weapon_objects() { return g_objects; }
std::array<PendingKill, PENDING_KILLS>& pending_kills() { return g_pending; }
std::int32_t weapon_quota(std::uint8_t owner) { return owner < 3 ? g_quota[owner] : 0; }
std::int32_t weapon_current() { return g_current; }

void weapon_init() {
  g_records.fill(ActiveWeapon{});
  g_pending.fill(PendingKill{});
  for (DynamicObject& o : g_objects) {
    // Objects in use are freed while their contents still exist; the overwrite below would lose
    // them.
    if (o.inUse()) dobj_free(o);
    o = DynamicObject{};
  }
  g_quota = {WEAPON_QUOTA, WEAPON_QUOTA, WEAPON_QUOTA};
  g_current = -1;
}

std::int32_t weapon_alloc(std::uint8_t owner) {
  // The owner test comes first because it also guards the quota index.
  if (owner > OWNER_PLAYER || g_quota[owner] <= 0) return -1;
  for (std::int32_t i = 0; i < WEAPON_RECORDS; ++i) {
    ActiveWeapon& r = g_records[static_cast<std::size_t>(i)];
    if ((r.flags & AW_ACTIVE) != 0) continue;
    // The full reset drops what the slot's last flight left behind, such as AW_KILLS and the
    // pointers, which weapon_free does not clear.
    r = ActiveWeapon{};
    r.owner = owner;
    r.flags = AW_ACTIVE;
    --g_quota[owner];
    g_current = i;
    return i;
  }
  return -1;
}

void weapon_free() {
  if (g_current < 0) return;
  ActiveWeapon& r = g_records[static_cast<std::size_t>(g_current)];
  // This check keeps a second call from raising the quota twice. Apart from the active flag the
  // record stays readable after the free.
  if ((r.flags & AW_ACTIVE) == 0) return;
  r.flags = static_cast<std::uint8_t>(r.flags & ~AW_ACTIVE);
  if (r.owner <= OWNER_PLAYER) ++g_quota[r.owner];
}

const WeaponClassData& weapon_class_data(std::int32_t weapon_class) {
  // A class outside the table takes the nearest row, so 15 reads row 10.
  return kClassData[static_cast<std::size_t>(std::clamp(weapon_class, 0, 10))];
}

void weapon_speed_step(std::int32_t weapon_class) {
  if (g_current < 0) return;
  const WeaponClassData& c = weapon_class_data(weapon_class);
  (void)seek_value_scaled(g_records[static_cast<std::size_t>(g_current)].speed, c.max_speed,
                          static_cast<std::uint16_t>(c.acceleration));
}

std::int32_t object_weapon_class(const WorldObject& object) { return object_type(object.type).weapon_class; }
std::int32_t object_target_class(const WorldObject& object) { return object_type(object.type).object_class; }

std::int32_t hit_percentage(std::int32_t weapon_class, std::int32_t target_class) {
  if (weapon_class < 0 || weapon_class >= WEAPON_CLASSES || target_class < 0 || target_class > 5) return 0;
  return kHitPercent[weapon_class][target_class];
}

// 50 percent gives 2050 of 4096 values. 100 percent gives 4100, above the largest roll of 4095, so
// it cannot miss, and 0 cannot hit.
bool hit_roll(std::int32_t percentage) { return random12() < percentage * 41; }

void weapon_puff_check(ActiveWeapon& record, std::int32_t weapon_class) {
  if (!puffs(weapon_class, record.owner == OWNER_UNIT_AT_PLAYER) || record.object == nullptr) return;
  const std::uint32_t now = platform::tick_count_ms();
  // The unsigned difference stays right when the millisecond counter wraps. Puffs are spaced by
  // clock time, not by simulation steps.
  if (now - record.lastPuff <= 150) return;
  record.lastPuff = now;
  pyro_small(record.object->position, 2);
}

void weapon_update_all() {
  playerw_blast_clear();
  for (std::int32_t i = 0; i < WEAPON_RECORDS; ++i) {
    ActiveWeapon& r = g_records[static_cast<std::size_t>(i)];
    if ((r.flags & AW_ACTIVE) == 0) continue;
    g_current = i;
    switch (r.owner) {
      case OWNER_UNIT_AT_UNIT:
        // The smoke comes before the step in all three cases, because the step may release the
        // object whose position it uses.
        weapon_puff_check(r, r.type);
        npc_weapon_step(r);
        break;
      case OWNER_UNIT_AT_PLAYER:
        // In a shot at the player, target is the unit that fired, so the smoke follows that unit's
        // own weapon class.
        weapon_puff_check(r, r.target != nullptr ? object_weapon_class(*r.target) : r.type);
        missile_at_player_step(r);
        break;
      default:
        weapon_puff_check(r, r.type + 11);
        playerw_weapon_update(r);
        break;
    }
  }
}

void npc_weapon_step(ActiveWeapon& record) {
  // Object and target must be set, as npc_shoot_weapon does; the vehicle in aux is the part that
  // may have gone.
  DynamicObject& object = *record.object;
  WorldObject& victim = *record.target;
  // The victim may have died another way and its vehicle gone to a new owner.
  if (record.aux == nullptr || !record.aux->inUse() || vehicle_index(record.aux) != victim.vehicle) {
    // DO_INBOUND is left alone here, since the vehicle may now belong to another unit.
    weapon_free();
    release_weapon_object(object);
    return;
  }
  point_at(object.angles, object.position, record.aux->position);
  const std::int32_t distance = approx_dist(object.position, record.aux->position);
  const WeaponClassData& c = weapon_class_data(record.type);
  // The weapon arrives once it is closer than one step at the class's top speed, so it does not
  // fly past the victim.
  if (distance >= frame_scale(c.max_speed)) {
    weapon_speed_step(record.type);
    // Class 0 flies with its pitch offset by 1024 until aim is used up. Vehicles 6000 apart give
    // an aim of 3000, which lasts six steps at speed 500. point_at resets the angles each step, so
    // the offset does not add up.
    if (record.type == 0 && record.aim > 0) {
      record.aim -= record.speed;
      object.angles.pitch = (object.angles.pitch + 1024) & 0xFFFF;
    }
    move_along_angles_scaled(object.position, object.angles, record.speed);
    return;
  }
  weapon_free();
  // The flag is still readable after weapon_free. The destroyed test avoids a second kill when the
  // victim died during the flight.
  if ((record.flags & AW_KILLS) != 0 && !victim.destroyed()) {
    combat_record("kill", object_index(victim), 2);
    (void)actor_kill(victim);
  }
  // The vehicle can now be the target of another visible shot.
  record.aux->flags = static_cast<std::uint8_t>(record.aux->flags & ~DO_INBOUND);
  release_weapon_object(object);
}

void pending_kill_add(WorldObject& victim, std::int32_t countdown, std::int32_t weapon_class) {
  PendingKill* slot = nullptr;
  for (PendingKill& p : g_pending)
    if (p.victim == nullptr) {
      slot = &p;
      break;
    }
  // With all five entries taken, the one closest to its end is carried out early, so no kill is
  // lost.
  if (slot == nullptr) {
    slot = &*std::min_element(g_pending.begin(), g_pending.end(),
                              [](const PendingKill& a, const PendingKill& b) { return a.countdown < b.countdown; });
    carry_out(*slot);
  }
  slot->victim = &victim;
  slot->countdown = static_cast<std::uint8_t>(std::clamp(countdown, 0, 255));
  slot->weapon_class = static_cast<std::uint8_t>(weapon_class);
}

void npc_kills_update() {
  for (PendingKill& p : g_pending) {
    if (p.victim == nullptr) continue;
    // Testing before the decrement keeps 0 from wrapping to 255; countdowns of 0 and 1 both kill
    // on the next update.
    if (p.countdown > 0) --p.countdown;
    if (p.countdown == 0) carry_out(p);
  }
}

bool npc_shoot_direct(WorldObject& attacker, WorldObject& victim) {
  if (dead_or_pending(victim)) return true;
  const std::int32_t weapon_class = object_weapon_class(attacker);
  if (!hit_roll(hit_percentage(weapon_class, object_target_class(victim)))) return false;
  mark_hit(victim);
  const std::int32_t d = approx_dist(actor_position(attacker), actor_position(victim));
  // The delay grows with distance: 1000 gives 7 + 1 = 8 updates, and from 2560 on it stays at 21.
  pending_kill_add(victim, std::min(d >> 7, 20) + 1, weapon_class);
  combat_record("unit_hit", object_index(attacker), object_index(victim));
  return true;
}

bool npc_shoot_weapon(WorldObject& attacker, WorldObject& victim, std::int32_t weapon_class) {
  const bool already = dead_or_pending(victim);
  bool hit = false;
  // A victim already dead or pending gets no new roll, yet the shot may still fly, without
  // AW_KILLS.
  if (!already) {
    hit = hit_roll(hit_percentage(weapon_class, object_target_class(victim)));
    if (hit) mark_hit(victim);
  }
  DynamicObject* const from = actor_vehicle(attacker);
  DynamicObject* const to = actor_vehicle(victim);
  bool launched = false;
  // One visible weapon at a time flies at a vehicle, and DO_INBOUND holds that place until
  // arrival.
  if (from != nullptr && to != nullptr && (to->flags & DO_INBOUND) == 0) {
    DynamicObject* const object = free_weapon_object();
    // The object is looked for first, so that no record or quota is taken when the pool is full.
    const std::int32_t record = object != nullptr ? weapon_alloc(OWNER_UNIT_AT_UNIT) : -1;
    if (record >= 0) {
      *object = DynamicObject{};
      object->angles = from->angles;
      dobj_place(*object, static_cast<std::uint16_t>(player_shape + 65 + weapon_class), &from->position);
      to->flags = static_cast<std::uint8_t>(to->flags | DO_INBOUND);
      ActiveWeapon& r = g_records[static_cast<std::size_t>(record)];
      r.object = object;
      // The weapon starts at the attacker's speed and gains from there in its steps.
      r.speed = attacker.speed;
      r.aux = to;
      r.target = &victim;
      r.type = static_cast<std::uint8_t>(weapon_class);
      // Without this flag the weapon still flies to the victim but ends there without a kill.
      if (hit) r.flags = static_cast<std::uint8_t>(r.flags | AW_KILLS);
      r.aim = approx_dist(from->position, to->position) / 2;
      launched = true;
      combat_record("unit_shot", object_index(attacker), object_index(victim));
    }
  }
  // Without a visible flight (no vehicles, one already inbound, or no record
  // or object free) a hit still has to kill.
  if (!launched && hit) pending_kill_add(victim, 10, weapon_class);
  if (hit) combat_record("unit_hit", object_index(attacker), object_index(victim));
  return already || hit;
}
