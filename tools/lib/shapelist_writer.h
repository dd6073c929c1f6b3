#pragma once
// Writes shape list files ("shape<n>.dat"): the kinds and names of a
// mission's shape set and the player aircraft's index.

#include "SIM.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

[[nodiscard]] std::vector<std::uint8_t> shape_list_encode(const ShapeList& list);
bool write_shape_list(const std::filesystem::path& path, const ShapeList& list, std::string& why);
