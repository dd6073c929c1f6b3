#pragma once
// Anti-aircraft fire: the numbers of "AA.DAT", the threat-scaled fire value
// of a site against a target, the hit roll, and one step of a site's fire
// shared between the enemy objects in reach and the player.

#include "WORLD.h"
#include "m_base.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::size_t AA_FILE_BYTES = 48;
inline constexpr const char* AA_FILE_NAME = "AA.DAT";
inline constexpr std::int32_t AA_MAX_CANDIDATES = 10;

// The record of "AA.DAT" with its elevations in 16-bit angles.
struct AaTable {
  std::int32_t maxRange = 0;
  std::array<std::int32_t, 3> nearValue{};
  std::array<std::int32_t, 3> farValue{};
  std::array<std::int32_t, 3> rangeLimit{};
  std::array<std::int32_t, 3> elevation{};  // lowest, middle, highest
  std::int16_t killHits = 0;
};

// Decodes the 48 stored bytes (elevations in degrees) into out, turning the
// elevations into 16-bit angles. False, out left empty, when fewer bytes come.
bool aa_decode(std::span<const std::uint8_t> bytes, AaTable& out);
// Degrees to a 16-bit angle (truncating, negative degrees allowed).
[[nodiscard]] std::int32_t aa_degrees_to_angle(std::int32_t degrees);

// Reads "AA.DAT" from the working directory (module start-up); a missing or
// short file ends the program through "System Assert".
void aa_load();
// The table in use; tests and the loader set it.
[[nodiscard]] AaTable& aa_table();
[[nodiscard]] std::int32_t aa_max_range();

// The fire value (smaller: likelier hits) of a site at a target at the
// mission's threat level, or -1 when the site cannot fire at it.
[[nodiscard]] std::int32_t aa_fire_value(const IntPoint3& site, const IntPoint3& target);
// One hit roll: hit when random_below(value + shares x (value / 4 when
// favoured, else value)) is below the frame factor.
[[nodiscard]] bool aa_hit_test(std::int32_t value, std::int32_t shares, bool favoured);
// One step of the site's fire at the objects of the opposing side's list
// and at the player. vehicle is the site's vehicle object or null.
void aa_engage(WorldObject& site, DynamicObject* vehicle);
// True for entry 1 of the world object table.
[[nodiscard]] bool is_player_object(const WorldObject& object);
