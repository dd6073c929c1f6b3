#pragma once
// The scene: the terrain of the mission's terrain volume (database, material
// list, camera, buffer, renderer), the three detail preferences, the frame's
// render queue drawn with the terrain through the object clipper, and the
// ground questions the simulation asks of the database and the line walker.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "m_base.h"

class GridCamera;
class GridFile;
class GridRender;
class KrCamera;
class KrMaterialList;
class KrRenderItem;
class KrShapeInstance;

// The two names of a scene file.
struct SceneFileNames {
  std::string database;
  std::string materials;
};
// Both names, each ended by its NUL within 19 characters; false otherwise.
[[nodiscard]] bool scene_file_decode(std::span<const std::uint8_t> bytes, SceneFileNames& out);

// Reads the mission's scene file ("S<mission>.dat": terrain database name,
// terrain material list name), opens the terrain volume ("lowted.vol" at a
// render width of 320, else "ted.vol"), loads the material list and the
// database (origin (-1, -1)) and gives the database to the line walker. A
// missing or damaged scene file, a missing volume, material list or database
// ends the program through "System Assert" (module SCENE).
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

// ---- detail preferences ----
// 1: the sky is drawn behind the terrain; 0: the horizon backdrop.
extern std::uint8_t sky_layer_on;
// Haze 0..4 picks the visibility band (values outside are clamped).
void scene_set_haze(std::int32_t level);
// The first level whose near visibility is the current one; 4 when none is.
[[nodiscard]] std::int32_t scene_haze_level();
// Texture 0..5 (clamped): the material sets reach further as it rises.
void scene_set_texture_level(std::int32_t value);
[[nodiscard]] std::int32_t scene_texture_level();
// Shape detail 0..4 (clamped): the shape library's detail scale; object
// shadows above 2.
void scene_set_shape_detail(std::int32_t value);
[[nodiscard]] std::int32_t scene_shape_detail();
[[nodiscard]] bool scene_high_detail();
[[nodiscard]] std::int32_t scene_near_visibility();
[[nodiscard]] std::int32_t scene_view_distance();
// near + ((far - near) / texture divisor) * 2.
[[nodiscard]] std::int32_t material_set_distance();
// The terrain camera and renderer once the scene is set up, else null.
[[nodiscard]] GridCamera* scene_grid_camera();
[[nodiscard]] GridRender* scene_grid_render();

// ---- the frame's render queue ----
inline constexpr std::int32_t SCENE_QUEUE_LIMIT = 200;
inline constexpr std::int32_t STORES_BEFORE = 0;
inline constexpr std::int32_t STORES_AFTER = 1;
inline constexpr std::int32_t STORES_NONE = 2;

// A scenery record's two box shadows and the reach of the first.
struct SceneShadows {
  KrRenderItem* first = nullptr;
  KrRenderItem* second = nullptr;
  std::int32_t reach = 0;
};

// One object to draw: placed at position and angles; null materials draw
// only the player's stores (by stores order).
struct SceneObject {
  KrShapeInstance* instance = nullptr;
  KrMaterialList* materials = nullptr;
  IntPoint3 position{0, 0, 0};
  IntEulerAngles angles{0, 0, 0};
  bool collision_test = false;
  SceneShadows shadows;
  std::int32_t stores_order = STORES_NONE;
  std::int32_t radius = 0;
  std::int32_t terrain_radius = 0;
  std::int32_t translucency = 0;
  const std::vector<std::uint8_t>* cells = nullptr;  // wanted cell per sequence
};

// The player's stores, drawn beside the aircraft by the world render.
using SceneStoresDrawer = void (*)(std::int32_t flags);
void scene_set_stores_drawer(SceneStoresDrawer drawer);
// The player's aircraft instance for the collision test (null: no test).
void scene_set_player_instance(KrShapeInstance* instance);

// Empties the queue; the player transform := (angles, position).
void scene_begin(const IntPoint3& position, const IntEulerAngles& angles);
// Queues the object; beyond 200 in a frame it is dropped.
void scene_queue_object(const SceneObject& object);
[[nodiscard]] std::int32_t scene_queue_count();
// Draws terrain, sky and the queue from the eye, with the render interface,
// the scene camera (current camera) and the scene lighting locked.
void scene_render(const IntPoint3& eye, const IntEulerAngles& angles);
// A collision-tested object touched the player's aircraft in the last render.
[[nodiscard]] bool scene_player_hit();
// The strategic map's terrain, top down through the map camera (locked).
void scene_render_map(const IntPoint3& position, KrCamera& map_camera);
