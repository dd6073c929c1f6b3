#pragma once
// Recording stand-ins for what the combat modules call in areas that are not
// built yet. Each group names what it waits for; when that area lands, its
// header replaces the group here and the calls move to it. Tests read the
// event log and set the few inputs (decoys, shells, blast).

#include "WORLD.h"
#include "m_base.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace standin {

// One recorded call: what happened, a number or two and a point.
struct CombatEvent {
  std::string what;
  std::int32_t a = 0;
  std::int32_t b = 0;
  IntPoint3 at{0, 0, 0};

  bool operator==(const CombatEvent&) const = default;
};

// Every stand-in call so far, and the combat modules' own notable events
// (kills, launches, hits) in the order they happened.
[[nodiscard]] std::vector<CombatEvent>& combat_log();
void combat_record(const char* what, std::int32_t a = 0, std::int32_t b = 0, const IntPoint3& at = {0, 0, 0});
// Clears the log and puts every input below back to its start value.
void combat_reset();

// ---- explosions (wait for the effects module) ----
void pyro_explosion(const IntPoint3& position, std::int32_t kind, std::uint16_t shape);
void pyro_small(const IntPoint3& position, std::int32_t kind);

// ---- damage to the player (waits for the damage module) ----
// The part a weapon aims at (0..6); cycles through the parts.
[[nodiscard]] std::int32_t damage_pick_part();
void damage_apply(std::int32_t type, std::int32_t part);
void damage_hit_message(std::int32_t part);

// ---- messages (wait for the message layer) ----
// Posts the string of that id, not important.
void message_post_string(std::int32_t string_id);
// One of count strings from first, picked with a 12-bit random value.
void context_message(std::int32_t first, std::int32_t count);

// ---- radar warning (waits for the radar-warning display) ----
bool rwr_add_contact(const DrawRecord& object, std::int32_t kind);

// ---- player weapons, cannon, decoys (wait for their modules) ----
[[nodiscard]] bool playerw_blast_active();
[[nodiscard]] bool playerw_blast_hits(const WorldObject& object);
void playerw_blast_clear();
// The blast class of the player's last weapon (store type + 11), 0 none.
[[nodiscard]] std::int32_t playerw_blast_class();
void set_blast(bool active, std::int32_t blast_class, bool hits);
// Count of a store type (10 = the ECM pod).
[[nodiscard]] std::int32_t store_count(std::int32_t type);
void set_store_count(std::int32_t type, std::int32_t count);
// The cannon shells in flight (airborne part) and at impact (ground part).
[[nodiscard]] std::vector<const DrawRecord*>& gun_shells_air();
[[nodiscard]] std::vector<const DrawRecord*>& gun_shells_ground();
// A free decoy for a missile (chaff for radar-guided ones), or null.
[[nodiscard]] DrawRecord* flare_find();
[[nodiscard]] DrawRecord* chaff_find();
void decoy_release(DrawRecord* decoy);
[[nodiscard]] std::vector<DrawRecord*>& decoys_offered(bool chaff);
// One step of a player store in flight (waits for the player weapons in flight).
void playerw_weapon_update(std::int32_t record);

// ---- line of sight (waits for the target display) ----
// The per-frame routine vehicles get; sets nothing here.
void tad_los_routine(DrawRecord& record);
// Sets or clears the seen flag of every vehicle by the terrain line to the player.
void line_of_sight_pass();

// ---- the world step (waits for SIM) ----
// The combat share of one world step in the world step's order, then the
// line of sight and the player step's frame count (tests, headless runs).
void combat_world_step();

// ---- sound (waits for the simulator's sound effects over the manager) ----
SoundHandle sfx_play(std::int32_t id);
[[nodiscard]] bool sfx_is_done(SoundHandle handle);
void sfx_set_position(SoundHandle handle, const IntPoint3& position);

}  // namespace standin
