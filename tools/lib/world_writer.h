#pragma once
// Writes world-object files ("s<n>.wld"): the scenery of a mission, 20 bytes
// a record, positions as stored (before the world offset).

#include "WORLD.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

[[nodiscard]] std::vector<std::uint8_t> world_file_encode(const std::vector<SceneryFileRecord>& records);
bool write_world_file(const std::filesystem::path& path, const std::vector<SceneryFileRecord>& records,
                      std::string& why);
