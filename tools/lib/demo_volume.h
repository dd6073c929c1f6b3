#pragma once
// Writes a resource volume whose entries are stored uncoded, so the programs
// can read them in place.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct DemoVolumeEntry {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// Creates `file` with room for the entries plus `spare_slots`, adds each entry
// by name and closes it. On failure returns false and says why.
[[nodiscard]] bool write_stored_volume(const std::filesystem::path& file, const std::vector<DemoVolumeEntry>& entries,
                                       std::uint32_t spare_slots, std::string& why);
