#pragma once
// A plain mission for whole runs of q17sim: the player alone on a ground or
// airborne start at the origin, one objective that never decides (so the
// mission runs until its keys or the frame limit end it), no scenery, and
// the shape list and shapes volume the mission start loads.

#include <cstdint>
#include <filesystem>
#include <string>

// Writes "CMP<campaign>/s<m>.sss", "s<m>.wld", "S<m>.dat" and "shape<m>.dat"
// under dir (no number for a mission below 0), and "shapes.vol", terrain volumes of flat
// ground at height 0 ("ted.vol", "lowted.vol") and the sky's "cloud.bmp" when they are
// missing. start_height 0 is a ground start. False with why on a failed write.
bool write_plain_mission(const std::filesystem::path& dir, std::int32_t campaign, std::int32_t mission,
                         std::int32_t start_height, std::string& why);

// A terrain volume of flat ground at height 0 around the missions' objects,
// its material list "ted.hml"; an existing file is kept.
bool write_flat_terrain(const std::filesystem::path& path, std::string& why);
