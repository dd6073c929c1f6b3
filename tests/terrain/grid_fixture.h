#pragma once
// Small terrains for the terrain tests: corner-index bitmaps, height tables,
// and a database written with the terrain-volume writer and loaded back.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "g_bitmap.h"
#include "grid_writer.h"

namespace terrain_test {

// across x down corner indices, index(x, y) with y counted upward.
inline std::unique_ptr<GFXBitmap> corner_bitmap(int across, int down, const std::function<std::uint8_t(int, int)>& index) {
  std::unique_ptr<GFXBitmap> bitmap(GFXBitmap::create(across, down));
  for (int y = 0; y < down; ++y) {
    for (int x = 0; x < across; ++x) *bitmap->pixelAt(x, down - 1 - y) = index(x, y);
  }
  return bitmap;
}

// table[i] = base + i * step.
struct HeightTable {
  std::int32_t h[256];
  HeightTable(std::int32_t base, std::int32_t step) {
    for (int i = 0; i < 256; ++i) h[i] = base + i * step;
  }
};

inline std::string scratch(const std::string& name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

// An authored database: shift 9, origin (0, 0), all levels when levels < 0.
inline bool author(GridFile& file, int levels, const GFXBitmap& bitmap, const HeightTable& table) {
  if (!file.create(levels, bitmap)) return false;
  file.setHeightTable(table.h);
  return true;
}

inline bool save(const std::vector<GridVolumeEntry>& entries, const std::string& path) {
  std::string why;
  return write_grid_volume(path, entries, why);
}

// Writes the authored database and loads it into loaded.
inline bool save_and_load(const GridFile& authored, GridFile& loaded, const std::string& name) {
  const std::string path = scratch(name);
  return save(grid_volume_entries(authored), path) && loaded.load(path);
}

}  // namespace terrain_test
