#pragma once
// Writes "AA.DAT", the numbers of anti-aircraft fire, and holds the demo's.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The stored record: elevations in degrees, as the file keeps them.
struct AaFileValues {
  std::int32_t maxRange = 0;
  std::array<std::int32_t, 3> nearValue{};
  std::array<std::int32_t, 3> farValue{};
  std::array<std::int32_t, 3> rangeLimit{};
  std::array<std::int16_t, 3> elevationDegrees{};
  std::int16_t killHits = 0;
};

// Sites that reach 10000 units at low elevation and hit within a few seconds.
[[nodiscard]] AaFileValues demo_aa_values();
// The 48 little-endian bytes of the record.
[[nodiscard]] std::vector<std::uint8_t> aa_encode(const AaFileValues& values);
// Writes the record to path. False with why filled on failure.
bool write_aa_file(const std::filesystem::path& path, const AaFileValues& values, std::string& why);
