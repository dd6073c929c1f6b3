#pragma once
// The terrain-volume writer: the header (entry 100), the block index (200),
// each block's header (its id) and details (id | 0x40000, stored uncoded so
// that the reader uses them in place), plus any named entries (material
// list, textures).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "grid_file.h"

struct GridVolumeEntry {
  std::uint32_t id = 0;
  std::string name;  // empty: a numbered entry
  std::vector<std::uint8_t> bytes;
};

// The numbered entries of the database and its loaded blocks.
[[nodiscard]] std::vector<GridVolumeEntry> grid_volume_entries(const GridFile& file);
[[nodiscard]] std::vector<std::uint8_t> encode_grid_header(const GridFile& file);
[[nodiscard]] std::vector<std::uint8_t> encode_grid_index(const GridBlockList& blocks);
[[nodiscard]] std::vector<std::uint8_t> encode_grid_block(const GridBlock& block);
[[nodiscard]] std::vector<std::uint8_t> encode_grid_details(const GridBlock& block);

// Writes the entries as a new volume; false with why on failure.
bool write_grid_volume(std::string_view path, const std::vector<GridVolumeEntry>& entries, std::string& why);
// The database's entries and the named extras in one volume.
bool write_terrain_volume(const GridFile& file, std::string_view path, const std::vector<GridVolumeEntry>& named,
                          std::string& why);
