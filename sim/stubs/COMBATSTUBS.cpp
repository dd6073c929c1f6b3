// Stand-ins for the areas the combat modules call before those areas exist.
// They record each call in one log; nothing else happens.

#include "COMBATSTUBS.h"

#include "ACTOR.h"
#include "AMATH.h"
#include "ATTACK.h"
#include "NPC_NPC.h"
#include "SCENE.h"
#include "SIM.h"

#include <array>
#include <utility>

namespace standin {
namespace {

struct Inputs {
  bool blast_active = false;
  bool blast_hits = false;
  std::int32_t blast_class = 0;
  std::array<std::int32_t, 14> stores{};
  std::vector<const DrawRecord*> shells_air;
  std::vector<const DrawRecord*> shells_ground;
  std::vector<DrawRecord*> flares;
  std::vector<DrawRecord*> chaff;
  std::int32_t next_part = 0;
  SoundHandle next_sound = 1;
};

Inputs& inputs() {
  static Inputs in;
  return in;
}

DrawRecord* take_first(std::vector<DrawRecord*>& pool) {
  if (pool.empty()) return nullptr;
  DrawRecord* const d = pool.front();
  pool.erase(pool.begin());
  return d;
}

}  // namespace

std::vector<CombatEvent>& combat_log() {
  static std::vector<CombatEvent> log;
  return log;
}

void combat_record(const char* what, std::int32_t a, std::int32_t b, const IntPoint3& at) {
  combat_log().push_back({what, a, b, at});
}

void combat_reset() {
  combat_log().clear();
  inputs() = Inputs{};
}

// Waits for the effects module.
void pyro_explosion(const IntPoint3& position, std::int32_t kind, std::uint16_t shape) {
  combat_record("explosion", kind, shape, position);
}
void pyro_small(const IntPoint3& position, std::int32_t kind) { combat_record("puff", kind, 0, position); }

// Waits for the damage module.
std::int32_t damage_pick_part() {
  const std::int32_t part = inputs().next_part;
  inputs().next_part = (part + 1) % 7;
  return part;
}
void damage_apply(std::int32_t type, std::int32_t part) { combat_record("damage", type, part); }
void damage_hit_message(std::int32_t part) { combat_record("hit_message", part); }

// Waits for the message layer.
void message_post_string(std::int32_t string_id) { combat_record("message", string_id); }
void context_message(std::int32_t first, std::int32_t count) {
  combat_record("message", first + (random12() % count), count);
}

// Waits for the radar-warning display.
bool rwr_add_contact(const DrawRecord& object, std::int32_t kind) {
  combat_record("rwr", kind, 0, object.position);
  return true;
}

// Wait for the player's weapons, the cannon and the decoys.
bool playerw_blast_active() { return inputs().blast_active; }
bool playerw_blast_hits(const WorldObject&) { return inputs().blast_active && inputs().blast_hits; }
void playerw_blast_clear() { inputs().blast_active = false; }
std::int32_t playerw_blast_class() { return inputs().blast_class; }
void set_blast(bool active, std::int32_t blast_class, bool hits) {
  inputs().blast_active = active;
  inputs().blast_class = blast_class;
  inputs().blast_hits = hits;
}
std::int32_t store_count(std::int32_t type) {
  return type >= 0 && type < 14 ? inputs().stores[static_cast<std::size_t>(type)] : 0;
}
void set_store_count(std::int32_t type, std::int32_t count) {
  if (type >= 0 && type < 14) inputs().stores[static_cast<std::size_t>(type)] = count;
}
std::vector<const DrawRecord*>& gun_shells_air() { return inputs().shells_air; }
std::vector<const DrawRecord*>& gun_shells_ground() { return inputs().shells_ground; }
DrawRecord* flare_find() { return take_first(inputs().flares); }
DrawRecord* chaff_find() { return take_first(inputs().chaff); }
void decoy_release(DrawRecord* decoy) {
  if (decoy != nullptr) combat_record("decoy_release", 0, 0, decoy->position);
}
std::vector<DrawRecord*>& decoys_offered(bool chaff) { return chaff ? inputs().chaff : inputs().flares; }
// Waits for the player weapons in flight.
void playerw_weapon_update(std::int32_t record) { combat_record("player_weapon_step", record); }

// Waits for the target display's line-of-sight routine.
void tad_los_routine(DrawRecord&) {}
void line_of_sight_pass() {
  for (DynamicObject& v : vehicle_pool) {
    if (!v.inUse()) continue;
    const bool seen = terrain_line_clear(player_object.position, v.position);
    v.flags = static_cast<std::uint8_t>(seen ? (v.flags | DO_TRACKED) : (v.flags & ~DO_TRACKED));
  }
}

// Stands in for SIM's world step where no mission runs (tests, headless runs).
void combat_world_step() {
  actor_update_all();
  weapon_update_all();
  attack_shots_update();
  line_of_sight_pass();
  ++player_frame_count;
}

// Waits for the simulator's sound effects: handles only count up, and a
// sound is never done, so looping effects start once.
SoundHandle sfx_play(std::int32_t id) {
  combat_record("sound", id);
  return inputs().next_sound++;
}
bool sfx_is_done(SoundHandle handle) { return handle == SOUND_NONE; }
void sfx_set_position(SoundHandle, const IntPoint3&) {}

}  // namespace standin
