/*
 * Builds a minimal mission in memory and writes its files into one campaign folder, with the
 * shapes volume one level up in dir. write_plain_mission creates the folder first, then runs the
 * writers as one && chain, so the first failure ends the run with its reason in why and leaves the
 * earlier files on disk. The shapes volume, the two terrain volumes and the cloud picture are
 * skipped when their path exists, so delete them to have them rebuilt.
 */
#include "plain_mission.h"

#include "demo_models.h"

#include "g_bitmap.h"
#include "grid_writer.h"
#include "kr_mat.h"
#include "memstrm.h"
#include "persist.h"
#include "scenario_writer.h"
#include "scene_writer.h"
#include "shape_data_writer.h"
#include "shapelist_writer.h"
#include "world_writer.h"

#include <memory>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// As many shapes as the combat modules index past the player's (its shots,
// wrecks and debris).
constexpr std::uint16_t kShapeCount = 187;
constexpr std::uint16_t kPlayerShape = 65;

Scenario plain_scenario(std::int32_t start_height) {
  Scenario s;
  // A default object takes index 0, which puts the player at index 1, the number side0_list holds
  // below.
  s.objects.push_back(WorldObject{});
  WorldObject player;
  player.kind = object_types[0].kind;
  player.flags = WO_ACTIVE;
  player.route_point = -1;
  s.objects.push_back(player);
  // The start record is zeros throughout, so its start_point is 0, the index of this sole route
  // point; start_height gets into the mission only here.
  s.route_points = {IntPoint3(0, 0, start_height)};
  s.start = PlayerStart{0, 0, 0, 0};
  s.side0_list = {1};
  // A timer nobody arms: the objective stays open.
  s.timers = {TimerRecord{0, 0, 60000}};
  const std::uint16_t never = scenario_add_goal(s, goal::timer_expired(0));
  // Braced arguments are evaluated left to right: "Done." becomes message 0 at text offset 0, and
  // "Failed." message 1 at offset 6, after five letters and a NUL.
  s.objectives.push_back(ObjectiveRecord{never, never, scenario_add_message(s, "Done."),
                                         scenario_add_message(s, "Failed."), 100, 0, 0});
  s.final_goals = {never, GOAL_NONE, GOAL_NONE, GOAL_NONE, GOAL_NONE};
  return s;
}

ShapeList plain_shape_list() {
  ShapeList list;
  list.player = kPlayerShape;
  list.kinds.assign(kShapeCount, 0);
  list.names.assign(kShapeCount, "box");
  return list;
}

bool write_shapes_volume(const fs::path& path, std::string& why) {
  if (fs::exists(path)) return true;
  return demomodels::write_shapes_volume(path, why);
}

}  // namespace

// 16 x 16 squares of 16384 and one untextured material.
bool write_flat_terrain(const fs::path& path, std::string& why) {
  if (fs::exists(path)) return true;
  // Set ahead of the work so that the early returns below have a reason; why means something only
  // when the result is false.
  why = "cannot write " + path.string();
  const std::unique_ptr<GFXBitmap> heights(GFXBitmap::create(16, 16));  // index 0 everywhere
  GridFile file;
  if (heights == nullptr || !file.create(-1, *heights)) return false;
  // With a table of zeros the ground has height 0 whatever index a square holds. The shift of 14
  // gives the square size, 1 << 14 = 16384.
  const std::int32_t table[256] = {};
  file.setShift(14);
  file.setHeightTable(table);
  file.setOrigin({-1, -1});
  KrMaterialList list(1, 1);
  KrMaterial& ground = *list.getMaterialAt(0);
  ground.type = KrMaterial::Palette;
  ground.lighting = KrMaterial::Flat;
  ground.paletteIndex = 127;
  std::vector<std::uint8_t> block(4096);
  MemRWStream stream(static_cast<std::uint32_t>(block.size()), block.data());
  if (!class_store(list, stream, nullptr)) return false;
  // The stream writes straight into block, so cut the spare room off only after storing, down to
  // the bytes used.
  block.resize(stream.getPosition());
  return write_terrain_volume(file, path.string(), {GridVolumeEntry{0, "ted.hml", block}}, why);
}

namespace {

// The campaign's sky, found where the mission start looks for it.
bool write_cloud_picture(const fs::path& path, std::string& why) {
  if (fs::exists(path)) return true;
  return write_bmp_file(path, *cloud_picture(), why);
}

}  // namespace

bool write_plain_mission(const fs::path& dir, std::int32_t campaign, std::int32_t mission, std::int32_t start_height,
                         std::string& why) {
  const fs::path folder = dir / ("cmp" + std::to_string(campaign));
  // create_directories returns false for a folder that already exists, so the error code is what
  // tells a real failure.
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    why = "cannot create " + folder.string();
    return false;
  }
  // A start without a mission number reads the files without one.
  const std::string n = mission >= 0 ? std::to_string(mission) : "";
  return write_scenario_file(folder / ("s" + n + ".sss"), plain_scenario(start_height), why) &&
         write_world_file(folder / ("s" + n + ".wld"), {}, why) &&
         write_scene_file(folder / ("S" + n + ".dat"), "ted.vol", "ted.hml", why) &&
         write_shape_list(folder / ("shape" + n + ".dat"), plain_shape_list(), why) &&
         write_shapes_volume(dir / "shapes.vol", why) && write_flat_terrain(folder / "ted.vol", why) &&
         write_flat_terrain(folder / "lowted.vol", why) && write_cloud_picture(folder / "cloud.bmp", why);
}
