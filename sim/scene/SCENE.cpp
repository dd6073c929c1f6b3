#include "SCENE.h"

#include <memory>
#include <string>

#include "COLOR.h"
#include "MAIN.h"
#include "SCREEN.h"
#include "VOLUME.h"
#include "filstrm.h"
#include "grid_walker.h"
#include "kr_base.h"
#include "kr_mat.h"
#include "m_matrix.h"
#include "m_trig.h"
#include "persist.h"

namespace {

constexpr std::size_t kSceneNameLimit = 19;

struct SceneTerrain {
  std::unique_ptr<GridFile> file;
  std::unique_ptr<KrMaterialList> materials;
};

// Kept until the process ends: the material list must not outlive the
// texture manager in the static destruction.
SceneTerrain& terrain() {
  static SceneTerrain& t = *new SceneTerrain;
  return t;
}

// The program's one walker: made without a database, given one by the set-up.
GridLineWalker& walker() {
  static GridLineWalker w;
  return w;
}

// One NUL-terminated name of the scene file, at most 19 characters kept.
std::string read_name(StreamIO& stream) {
  std::string name;
  std::uint8_t c = 0;
  while (stream.readU8(c) && c != 0) {
    if (name.size() < kSceneNameLimit) name.push_back(static_cast<char>(c));
  }
  return name;
}

// The terrain's material list: from the first open volume that holds it, else
// from the terrain volume; prepared with the terrain volume as the shape
// library's resource volume, where its textures are.
std::unique_ptr<KrMaterialList> load_materials(const std::string& volumePath, const std::string& name) {
  if (class_find(KR_MATERIAL_LIST_ID) == nullptr) kr_register_classes();
  VolumeRStream terrainVolume;
  const bool open = terrainVolume.openVolume(volumePath);
  std::unique_ptr<ClassItem> object;
  if (VolumeRStream* holder = find_volume_entry(name.c_str())) {
    object.reset(class_load(*holder, nullptr));
    holder->close();
  } else if (open && terrainVolume.openByName(name)) {
    object.reset(class_load(terrainVolume, nullptr));
    terrainVolume.close();
  }
  std::unique_ptr<KrMaterialList> list(dynamic_cast<KrMaterialList*>(object.get()));
  if (list == nullptr) return nullptr;
  (void)object.release();
  if (open) kr_set_resource_volume(&terrainVolume);
  list->prepare(&screen_palette_object());
  kr_set_resource_volume(nullptr);
  return list;
}

}  // namespace

void scene_setup(std::int32_t mission) {
  scene_teardown();
  FileRStream scene;
  if (!scene.open(campaign_file_path(numbered_file_name("S", mission, "dat"), 0))) return;
  const std::string database = read_name(scene);
  const std::string materials = read_name(scene);
  scene.close();
  const std::string volume = campaign_file_path(render_width == 320 ? "lowted.vol" : "ted.vol", 0);
  SceneTerrain& t = terrain();
  t.materials = load_materials(volume, materials);
  t.file = std::make_unique<GridFile>();
  if (!t.file->load(campaign_file_path(database.c_str(), 0))) {
    t.file.reset();
    return;
  }
  t.file->setMaterialList(t.materials.get());
  t.file->setOrigin({-1, -1});
  walker().setFile(t.file.get());
}

void scene_teardown() {
  walker().setFile(nullptr);
  terrain().file.reset();
  terrain().materials.reset();
}

GridFile* scene_terrain() { return terrain().file.get(); }
KrMaterialList* scene_terrain_materials() { return terrain().materials.get(); }

std::int32_t ground_height(const IntPoint3& point) {
  GridFile* file = scene_terrain();
  return file != nullptr ? file->getHeight(point).height : 0;
}

bool ground_is_level(const IntPoint3& point) {
  GridFile* file = scene_terrain();
  if (file == nullptr) return true;
  const IntPoint3 n = file->getHeight(point).normal;
  return n.x > -100 && n.x < 100 && n.y > -100 && n.y < 100;
}

void ground_slope(IntEulerAngles& angles, const IntPoint3& point) {
  GridFile* file = scene_terrain();
  const IntPoint3 n = file != nullptr ? file->getHeight(point).normal : IntPoint3(0, 0, 0x10000);
  FixedRotation turn;
  turn.setAngles(IntEulerAngles(0, 0, wrap::neg(angles.heading)));
  IntPoint3 r;
  rotation_apply(n, turn, r);
  angles.pitch = fixed_atan2(r.y, r.z) - 0x4000;
  angles.roll = 0x4000 - fixed_atan2(r.x, r.z);
}

bool terrain_line_blocked(const IntPoint3& from, const IntPoint3& to, IntPoint3& hit) {
  const bool blocked = walker().intersect(IntSegment3(from, to), -1);
  hit = walker().lastHit();
  return blocked;
}

bool terrain_line_clear(const IntPoint3& from, const IntPoint3& to) {
  return !walker().intersect(IntSegment3(from, to), 0);
}
