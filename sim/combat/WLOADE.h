#pragma once
// The player's stores: counts by store type, what hangs on the ten stations,
// the total weight, the stations' release points and the preset loadouts.

#include "m_base.h"

#include <array>
#include <cstdint>

inline constexpr std::int32_t STORE_TYPES = 14;
inline constexpr std::int32_t STATIONS = 10;
inline constexpr std::int32_t STORE_MAVERICK = 0;
inline constexpr std::int32_t STORE_MK84 = 1;
inline constexpr std::int32_t STORE_CBU52 = 3;
inline constexpr std::int32_t STORE_NAPALM = 6;
inline constexpr std::int32_t STORE_ROCKETS = 7;
inline constexpr std::int32_t STORE_SIDEWINDER = 9;
inline constexpr std::int32_t STORE_ECM = 10;
inline constexpr std::int32_t STORE_CANNON = 11;
inline constexpr std::int32_t STORE_CHAFF = 12;
inline constexpr std::int32_t STORE_FLARES = 13;

using StoreCounts = std::array<std::uint16_t, STORE_TYPES>;

struct Stations {
  std::array<std::uint32_t, STATIONS> types{};
  std::array<std::int32_t, STATIONS> quantities{};
};

[[nodiscard]] StoreCounts& store_counts();
[[nodiscard]] Stations& stations();
[[nodiscard]] std::uint16_t gross_weight();
// Counts and stations from the launch block's loadout; weight recomputed.
void stores_init(const std::array<std::uint16_t, STORE_TYPES>& counts, const std::int32_t (&types)[STATIONS],
                 const std::int32_t (&quantities)[STATIONS]);

// Sum of unit weight x count in 16-bit arithmetic (it wraps, as stored).
[[nodiscard]] std::uint16_t stores_weight(const StoreCounts& counts);
void stores_weight_refresh();
// Count of a store type; 0 outside the table.
[[nodiscard]] std::int32_t store_count(std::int32_t type);
// Uses one store (the cannon: one frame's rounds); returns the count left,
// 1 with unlimited ammunition.
std::int32_t store_consume(std::int32_t type);
// After wing damage: the outer stations of a hurt wing lose their stores.
void stores_lose_by_wing();
// A station's release point in aircraft axes for the stores left on it.
[[nodiscard]] IntPoint3 playerw_station_offset(std::int32_t quantity, std::int32_t station);
// The scenario's preset loadout row 0..3; another row changes nothing.
void loadout_preset_apply(std::int32_t row);
// The preset station counts of the last preset applied.
[[nodiscard]] const std::array<std::int32_t, 9>& loadout_preset_stations();

// The store tables.
[[nodiscard]] std::int32_t store_lock_time(std::int32_t type);
[[nodiscard]] std::int32_t store_release_sound(std::int32_t type);
[[nodiscard]] std::int32_t store_shape(std::int32_t type);  // relative to the shape-set base
[[nodiscard]] std::int32_t store_range_min(std::int32_t type);
[[nodiscard]] std::int32_t store_range_max(std::int32_t type);
[[nodiscard]] std::int32_t store_blast_radius(std::int32_t type);
// True when a store type may lock on a target of that kind byte.
[[nodiscard]] bool store_admits(std::int32_t type, std::uint8_t kind, bool moving);
[[nodiscard]] bool unlimited_ammunition();
