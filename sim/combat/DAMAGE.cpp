/*
 * Turns hits on the player's aircraft into lost health by part, kept in one state object for the
 * mission. A hit's damage type and the part's armour decide the loss, which goes on at once to the
 * look counters of the aircraft's shape and to the stores. The part number indexes the part table,
 * the health array and the look counters alike, so all three must keep the same order.
 */
#include "DAMAGE.h"

#include "AMATH.h"
#include "ENHANCE.h"
#include "SIMSTUBS.h"
#include "PLAYERW.h"
#include "SIM.h"
#include "TRACE.h"
#include "WORLD.h"

#include <algorithm>
#include <span>

namespace {

struct DamagePart {
  // Armour divides the damage, so a larger value means a smaller loss. look_kind is the number of
  // looks that look_of can give the part, 2 or 3.
  std::int32_t first_message;
  std::int32_t message_count;
  std::int32_t armour;
  std::int32_t look_kind;
  IntPoint3 offset;
};

constexpr std::array<DamagePart, DAMAGE_PARTS> kParts{{
    {1266, 2, 5, 3, {-125, 0, 0}},
    {1268, 2, 5, 3, {125, 0, 0}},
    {1270, 3, 3, 3, {-25, -25, 25}},
    {1273, 3, 3, 3, {25, -25, 25}},
    {1276, 1, 3, 2, {-25, -125, 50}},
    {1277, 1, 3, 2, {25, -125, 50}},
    {1264, 2, 8, 2, {0, 0, 0}},
}};

constexpr std::array<std::int32_t, 6> kDamageByType{3, 4, 2, 3, 3, 1};
// The weights of the pick: of 20 entries each wing has 3, each engine and tail 2 and the fuselage
// 6.
constexpr std::array<std::int8_t, 20> kPickTable{0, 0, 0, 1, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 6, 6, 6, 6};
constexpr std::size_t LOOK_COUNTERS = 8;

struct DamageState {
  std::array<std::int16_t, DAMAGE_PARTS> health{100, 100, 100, 100, 100, 100, 100};
  std::int16_t last_part = -1;
  std::int16_t hit_counter = 0;
};

DamageState& state() {
  static DamageState s;
  return s;
}

[[nodiscard]] std::uint8_t look_of(const DamagePart& part, std::int16_t health) {
  if (part.look_kind == 2) return health < 50 ? 1 : 0;
  if (health < 33) return 2;
  return health < 66 ? 1 : 0;
}

}  // namespace

std::array<std::int16_t, DAMAGE_PARTS>& damage_health() { return state().health; }

void damage_reset() { state() = DamageState{}; }

void damage_apply(std::int32_t type, std::int32_t part) {
  DamageState& s = state();
  const bool first = s.hit_counter == 0;
  // Stops at the top of the range, since a counter that wrapped round to 0 would make a later hit
  // count as the first and be ignored.
  if (s.hit_counter < 32767) ++s.hit_counter;
  if (first || !sim_damage_on()) return;
  if (type < 0 || type >= static_cast<std::int32_t>(kDamageByType.size()) || part < 0 || part >= DAMAGE_PARTS) return;
  const DamagePart& p = kParts[static_cast<std::size_t>(part)];
  // Type 0 on a wing costs 3 * 100 / 5 = 60 points, so 100 falls to 40. Type 1 on an engine gives
  // 133, which is why the result is held at 0.
  const std::int32_t amount = kDamageByType[static_cast<std::size_t>(type)] * 100 / p.armour;
  std::int16_t& health = s.health[static_cast<std::size_t>(part)];
  health = static_cast<std::int16_t>(std::max(0, health - amount));
  combat_record("damage", type, part);
  damage_visual_states();
  stores_lose_by_wing();
}

std::int32_t damage_pick_part() {
  DamageState& s = state();
  std::int32_t part = kPickTable[random12() % kPickTable.size()];
  // A repeat moves on to the next part, and the fuselage, 6, wraps to 0.
  if (part == s.last_part) part = (part + 1) % DAMAGE_PARTS;
  s.last_part = static_cast<std::int16_t>(part);
  return part;
}

void damage_hit_message(std::int32_t part) {
  if (part < 0 || part >= DAMAGE_PARTS) return;
  const DamagePart& p = kParts[static_cast<std::size_t>(part)];
  context_message(p.first_message, p.message_count);
}

IntPoint3 damage_part_offset(std::int32_t part) {
  if (part < 0 || part >= DAMAGE_PARTS) return {0, 0, 0};
  return player_body_to_world(kParts[static_cast<std::size_t>(part)].offset);
}

void damage_visual_states() {
  std::vector<std::uint8_t>& counters = player_object.counters;
  if (counters.size() < LOOK_COUNTERS) counters.resize(LOOK_COUNTERS, 0);
  for (std::size_t i = 0; i < kParts.size(); ++i) counters[i] = look_of(kParts[i], state().health[i]);
}
