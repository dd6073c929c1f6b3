/*
 * Keeps one shared record of the player's stores: a count for each type, the type and quantity on
 * each station, and a cached weight. stores_init or loadout_preset_apply fills it, store_consume
 * lowers the counts and stores_lose_by_wing empties stations. The weight follows the counts only
 * when stores_weight_refresh runs, and store_consume does not call it. The lookups read constant
 * tables and give 0 or false for a type outside them.
 */
#include "WLOADE.h"

#include "DAMAGE.h"
#include "MAIN.h"
#include "TIME.h"

#include <algorithm>
#include <span>

namespace {

struct StoreType {
  std::uint16_t weight;
  std::int32_t lock_time;
  std::int32_t release_sound;
  std::int32_t shape;
  std::int32_t range_min;
  std::int32_t range_max;
  std::int32_t blast_radius;
};

// The row number is the store type, so rows must keep the order of the STORE_ constants: row 9 is
// STORE_SIDEWINDER, row 11 STORE_CANNON.
constexpr std::array<StoreType, STORE_TYPES> kStores{{
    {464, 5120, 8, 66, 20, 25000, 1000},
    {2000, 3072, 11, 67, 0, 12000, 8000},
    {500, 3072, 11, 68, 0, 12000, 4000},
    {800, 3072, 11, 69, 0, 12000, 1000},
    {700, 3072, 11, 70, 0, 12000, 1000},
    {550, 3072, 11, 72, 0, 12000, 12000},
    {1400, 3072, 11, 73, 0, 12000, 2000},
    {100, 3072, 10, 74, 0, 12000, 1000},
    {488, 3072, 11, 75, 0, 12000, 1000},
    {160, 5120, 9, 76, 20, 25000, 1000},
    {580, 0, 0, 71, 0, 0, 0},
    {2, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0},
}};

// Delivery lists: low four bits a kind; 0x40 only moving, 0x80 only standing.
constexpr std::uint8_t STANDING = 0x80, MOVING = 0x40;
constexpr std::uint8_t kMaverick[] = {0, 2, 3, 5, 6, 8, 4 | STANDING, 1 | STANDING, 11, 9, 10};
constexpr std::uint8_t kBigBombs[] = {7, 9, 4 | STANDING, 1 | STANDING};
constexpr std::uint8_t kCbu52[] = {3, 5, 6, 8, 4 | STANDING, 1 | STANDING, 9};
constexpr std::uint8_t kCbu58[] = {2, 3, 5, 6, 8, 4 | STANDING, 1 | STANDING, 9, 10};
constexpr std::uint8_t kFae[] = {7, 9, 10, 4 | STANDING, 1 | STANDING};
constexpr std::uint8_t kRockets[] = {3, 8, 4 | STANDING, 1 | STANDING};
constexpr std::uint8_t kSidewinder[] = {4 | MOVING, 1 | MOVING};

// Types outside the switch, such as STORE_CANNON, get an empty span, which makes store_admits
// refuse every target.
[[nodiscard]] std::span<const std::uint8_t> delivery_list(std::int32_t type) {
  switch (type) {
    case 0: case 8: return kMaverick;
    case 1: case 2: return kBigBombs;
    case 3: return kCbu52;
    case 4: case 6: return kCbu58;
    case 5: return kFae;
    case 7: return kRockets;
    case 9: return kSidewinder;
    default: return {};
  }
}

// Stations 0 to 4 have positive x and 5 to 9 negative x, the outermost at both ends;
// playerw_station_offset and stores_lose_by_wing rely on this order.
constexpr std::array<IntPoint3, STATIONS> kStationOffsets{{
    {450, -50, -30}, {350, -30, -35}, {250, -20, -40}, {115, 0, -50}, {50, 0, -50},
    {-50, 0, -50}, {-115, 0, -50}, {-250, -20, -40}, {-350, -30, -35}, {-450, -50, -30},
}};

// The numbers are case labels of the switch in loadout_preset_apply, not store types: 6 there adds
// two of type 9.
constexpr std::int8_t kPresetRows[4][9] = {
    {6, 4, 0, 2, 3, 2, 0, 4, 5},
    {6, 2, 0, 1, 3, 1, 0, 2, 5},
    {6, 7, 0, 8, 3, 8, 0, 7, 5},
    {6, 4, 0, 2, 2, 2, 0, 4, 5},
};

struct Stores {
  StoreCounts counts{};
  Stations stations;
  std::uint16_t weight = 0;
  std::array<std::int32_t, 9> preset_stations{};
};

Stores& stores() {
  static Stores s;
  return s;
}

[[nodiscard]] const StoreType* store_type(std::int32_t type) {
  return type >= 0 && type < STORE_TYPES ? &kStores[static_cast<std::size_t>(type)] : nullptr;
}

void add(std::int32_t type, std::int32_t n) {
  std::uint16_t& c = stores().counts[static_cast<std::size_t>(type)];
  c = static_cast<std::uint16_t>(c + n);
}

// Takes the station's stores off the total for their type, stopping at 0. The quantity is then
// zero, so a second call takes nothing more.
void lose_station(std::int32_t station) {
  Stores& s = stores();
  const std::size_t i = static_cast<std::size_t>(station);
  const std::uint32_t type = s.stations.types[i];
  if (type < STORE_TYPES) {
    std::uint16_t& c = s.counts[type];
    c = static_cast<std::uint16_t>(std::max(0, c - std::max(0, s.stations.quantities[i])));
  }
  s.stations.quantities[i] = 0;
}

}  // namespace

StoreCounts& store_counts() { return stores().counts; }
Stations& stations() { return stores().stations; }
std::uint16_t gross_weight() { return stores().weight; }

void stores_init(const std::array<std::uint16_t, STORE_TYPES>& counts, const std::int32_t (&types)[STATIONS],
                 const std::int32_t (&quantities)[STATIONS]) {
  Stores& s = stores();
  s.counts = counts;
  for (std::size_t i = 0; i < STATIONS; ++i) {
    s.stations.types[i] = static_cast<std::uint32_t>(types[i]);
    s.stations.quantities[i] = quantities[i];
  }
  stores_weight_refresh();
}

// Preset row 0 applied to zero counts weighs 12948: 9668 for the weapons, 580 for type 10 and 2 x
// 1350 for the cannon; chaff and flares weigh 0.
std::uint16_t stores_weight(const StoreCounts& counts) {
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) sum = static_cast<std::uint16_t>(sum + kStores[i].weight * counts[i]);
  return sum;
}

void stores_weight_refresh() { stores().weight = stores_weight(stores().counts); }

std::int32_t store_count(std::int32_t type) {
  return type >= 0 && type < STORE_TYPES ? stores().counts[static_cast<std::size_t>(type)] : 0;
}

bool unlimited_ammunition() { return sim_mission.Ammo == 1; }

std::int32_t store_consume(std::int32_t type) {
  // This test comes before the type check, so with unlimited ammunition even an unknown type
  // returns 1 and no count changes.
  if (unlimited_ammunition()) return 1;
  if (type < 0 || type >= STORE_TYPES) return 0;
  std::uint16_t& c = stores().counts[static_cast<std::size_t>(type)];
  const std::int32_t used = type == STORE_CANNON ? frame_scale(5) : 1;
  // Fewer rounds may be left than one frame uses: 3 left and 5 used gives 0 instead of wrapping to
  // 65534.
  c = static_cast<std::uint16_t>(std::max(0, c - used));
  return c;
}

// A right wing at 50 loses station 0 only; at 20 it loses station 1 as well. The weight is
// recomputed once, after all counts have changed.
void stores_lose_by_wing() {
  const auto& health = damage_health();
  const std::int16_t right = health[PART_RIGHT_WING], left = health[PART_LEFT_WING];
  if (right < 66) lose_station(0);
  if (right < 33) lose_station(1);
  if (left < 66) lose_station(9);
  if (left < 33) lose_station(8);
  stores_weight_refresh();
}

IntPoint3 playerw_station_offset(std::int32_t quantity, std::int32_t station) {
  if (station < 0 || station >= STATIONS) return {0, 0, 0};
  IntPoint3 p = kStationOffsets[static_cast<std::size_t>(station)];
  // Outward is +x for stations 0 to 4 and -x for the others. Station 3 holding 3 gives {130, 0,
  // -65}; station 8 holding 2 gives {-380, -30, -35}.
  const std::int32_t outward = station < 5 ? 1 : -1;
  if (quantity == 2) p.x += 30 * outward;
  if (quantity == 3) {
    p.x += 15 * outward;
    p.z -= 15;
  }
  return p;
}

// Weapons are added to the counts already present, while cannon, chaff and flares are set to fixed
// numbers; start from cleared counts to get exactly the preset.
void loadout_preset_apply(std::int32_t row) {
  if (row < 0 || row > 3) return;
  Stores& s = stores();
  for (std::size_t i = 0; i < 9; ++i) {
    std::int32_t& station = s.preset_stations[i];
    switch (kPresetRows[row][i]) {
      case 0: add(0, 3); station = 3; break;
      case 1: add(0, 1); station = 1; break;
      case 2: add(1, 1); break;
      case 3: add(8, 3); station = 3; break;
      case 4: add(5, 1); break;
      case 5:
        if (s.counts[STORE_ECM] == 0) s.counts[STORE_ECM] = 1;
        station = 1;
        break;
      case 6: add(9, 2); station = 2; break;
      case 7: add(8, 1); break;
      case 8: add(8, 2); station = 2; break;
      default: break;
    }
  }
  s.counts[STORE_CANNON] = 1350;
  s.counts[STORE_CHAFF] = 30;
  s.counts[STORE_FLARES] = 30;
  stores_weight_refresh();
}

const std::array<std::int32_t, 9>& loadout_preset_stations() { return stores().preset_stations; }

std::int32_t store_lock_time(std::int32_t type) { return store_type(type) ? store_type(type)->lock_time : 0; }
std::int32_t store_release_sound(std::int32_t type) { return store_type(type) ? store_type(type)->release_sound : 0; }
std::int32_t store_shape(std::int32_t type) { return store_type(type) ? store_type(type)->shape : 0; }
std::int32_t store_range_min(std::int32_t type) { return store_type(type) ? store_type(type)->range_min : 0; }
std::int32_t store_range_max(std::int32_t type) { return store_type(type) ? store_type(type)->range_max : 0; }
std::int32_t store_blast_radius(std::int32_t type) {
  return type >= 0 && type <= STORE_ECM ? kStores[static_cast<std::size_t>(type)].blast_radius : 0;
}

bool store_admits(std::int32_t type, std::uint8_t kind, bool moving) {
  // Bit 0x10 of the kind is dropped before the match, so 0x14 counts as 4. For type 9 that kind
  // passes only while moving, for type 0 only while standing.
  const std::uint8_t k = static_cast<std::uint8_t>(kind & ~0x10);
  for (const std::uint8_t entry : delivery_list(type)) {
    if ((entry & 0x0F) != k) continue;
    if ((entry & MOVING) != 0 && !moving) continue;
    if ((entry & STANDING) != 0 && moving) continue;
    return true;
  }
  return false;
}
