#pragma once
// Writes scene files ("S<n>.dat"): the terrain database and the terrain
// material list a mission's scene uses.

#include <filesystem>
#include <string>

// Each name at most 19 characters. False with why on a longer name or a failed write.
bool write_scene_file(const std::filesystem::path& path, const std::string& database, const std::string& materials,
                      std::string& why);
