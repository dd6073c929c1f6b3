#pragma once
// The scene's terrain: the database of the mission's terrain volume, its
// material list and the program's line walker, and the ground questions the
// simulation asks of them. Drawing the scene waits for the terrain renderer.

#include <cstdint>

#include "m_base.h"

class GridFile;
class KrMaterialList;

// Reads the mission's scene file ("S<mission>.dat": terrain database name,
// terrain material list name), opens the terrain volume ("lowted.vol" at a
// render width of 320, else "ted.vol"), loads the material list and the
// database (origin (-1, -1)) and gives the database to the line walker. A
// missing file leaves flat ground at height 0 everywhere.
void scene_setup(std::int32_t mission);
// Drops the database and the material list (the next set-up starts afresh).
void scene_teardown();
// The loaded database and material list, or null.
[[nodiscard]] GridFile* scene_terrain();
[[nodiscard]] KrMaterialList* scene_terrain_materials();

// Height of the ground under the point.
[[nodiscard]] std::int32_t ground_height(const IntPoint3& point);
// Both horizontal components of the ground's normal lie strictly within -100..100.
[[nodiscard]] bool ground_is_level(const IntPoint3& point);
// Pitch and roll of the ground under the point for the heading of angles;
// the heading stays.
void ground_slope(IntEulerAngles& angles, const IntPoint3& point);
// True when the ground blocks the line; hit := the walker's hit point.
bool terrain_line_blocked(const IntPoint3& from, const IntPoint3& to, IntPoint3& hit);
// True when the ground leaves the line free (edges at the finest level).
[[nodiscard]] bool terrain_line_clear(const IntPoint3& from, const IntPoint3& to);
