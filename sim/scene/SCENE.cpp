/*
 * Loads a mission's terrain and draws it with the sky and the queued objects, and answers height,
 * slope and line-of-sight questions about the ground. scene_setup builds the terrain objects from
 * the scene file and scene_teardown removes them. For a frame, scene_begin empties the queue,
 * scene_queue_object fills it and scene_render draws it. When the target surface has an edge list,
 * ObjectClipper holds the objects back until terrain and sky are done. Detail preferences live in
 * settings(), so they can change before a scene exists and scene_setup picks them up.
 */
#include "SCENE.h"

#include "VIEW.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "COLOR.h"
#include "MAIN.h"
#include "SCREEN.h"
#include "SHADOW.h"
#include "SKY.h"
#include "STUBS.h"
#include "VOLUME.h"
#include "WORLD.h"
#include "g_edge.h"
#include "g_surfac.h"
#include "grid_render.h"
#include "grid_square.h"
#include "grid_walker.h"
#include "kr_base.h"
#include "kr_bsp.h"
#include "kr_cam.h"
#include "kr_cell.h"
#include "kr_gfx.h"
#include "kr_mat.h"
#include "kr_shape.h"
#include "kr_sinst.h"
#include "m_matrix.h"
#include "m_trig.h"
#include "persist.h"
#include "platform/files.h"

namespace {

// Counts characters without the NUL: a name of 19 characters passes, and a twentieth that is not
// NUL makes take_name fail.
constexpr std::size_t kSceneNameLimit = 19;

// Read together with kFarTable at the same index: haze level 0 gives 7500 and 60000, level 4 gives
// 30000 and 100000. The near values must stay distinct, because scene_haze_level finds the level
// by the near value alone.
constexpr std::int32_t kNearTable[5] = {7500, 10000, 15000, 20000, 30000};
constexpr std::int32_t kFarTable[5] = {60000, 65000, 70000, 85000, 100000};
constexpr std::int32_t kLevelDistances[3] = {38000, 57000, 78000};
constexpr std::int32_t kLevelAltitudes[5] = {2500, 4000, 8000, 15000, 20000};

struct SceneSettings {
  // This starting value is not in kNearTable, so until scene_set_haze is called scene_haze_level
  // falls through to its default of 4.
  std::int32_t near_visibility = 25000;
  std::int32_t far_visibility = 100000;
  std::int32_t texture_divisor = 4;
  std::int32_t shape_detail = 4;
  bool high_detail = true;
  // Gates scene_grid_camera and scene_grid_render. It is set as the last step of scene_setup and
  // cleared as the first of scene_teardown, so neither hands out part of a half-built scene.
  bool exists = false;
  // Describes the last scene_render: cleared at its start, set by RenderObject::draw_shape.
  bool player_hit = false;
};

SceneSettings& settings() {
  static SceneSettings s;
  return s;
}

// The members refer to each other by plain pointer: the file to the material list, the renderer to
// the buffer. The owner has to go after its user, an order that scene_teardown keeps.
struct SceneTerrain {
  std::unique_ptr<GridFile> file;
  std::unique_ptr<KrMaterialList> materials;
  std::unique_ptr<GridCamera> camera;
  std::unique_ptr<GridBuffer> buffer;
  std::unique_ptr<GridRender> render;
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

// These numbers go to assertvm_fail with the module name and tell which load step failed.
constexpr std::int32_t kLineSceneFile = 212;
constexpr std::int32_t kLineVolume = 226;
constexpr std::int32_t kLineMaterials = 240;
constexpr std::int32_t kLineDatabase = 251;

// One NUL-terminated name at at; false when no NUL ends it within the limit.
bool take_name(std::span<const std::uint8_t> bytes, std::size_t& at, std::string& name) {
  name.clear();
  for (; at < bytes.size(); ++at) {
    if (bytes[at] == 0) {
      ++at;
      return true;
    }
    // Tested before the append, so name never grows past the limit; at is left on the offending
    // byte.
    if (name.size() == kSceneNameLimit) return false;
    name.push_back(static_cast<char>(bytes[at]));
  }
  return false;
}

// The terrain's material list: from the first open volume that holds it, else
// from the terrain volume; prepared with the terrain volume as the shape
// library's resource volume, where its textures are.
std::unique_ptr<KrMaterialList> load_materials(const std::string& volumePath, const std::string& name) {
  // Loading an object by class needs the shape library's classes registered; looking up one of
  // them keeps this from being done twice.
  if (class_find(KR_MATERIAL_LIST_ID) == nullptr) kr_register_classes();
  VolumeRStream terrainVolume;
  // Opened even when another volume holds the list, because prepare below reads from it.
  if (!terrainVolume.openVolume(volumePath)) assertvm_fail("SCENE", kLineVolume, volumePath.c_str());
  std::unique_ptr<ClassItem> object;
  if (VolumeRStream* holder = find_volume_entry(name.c_str())) {
    object.reset(class_load(*holder, nullptr));
    holder->close();
  } else if (terrainVolume.openByName(name)) {
    object.reset(class_load(terrainVolume, nullptr));
    terrainVolume.close();
  }
  // For a moment object and list hold the same pointer. The release after the check leaves list as
  // the sole owner; without it the list would be deleted twice. An object of another class, or
  // none at all, gives null here and ends in the failure call.
  std::unique_ptr<KrMaterialList> list(dynamic_cast<KrMaterialList*>(object.get()));
  if (list == nullptr) assertvm_fail("SCENE", kLineMaterials, name.c_str());
  (void)object.release();
  // terrainVolume is a local, so the library's pointer to it is set just around prepare and
  // cleared before the function returns; otherwise it would dangle.
  kr_set_resource_volume(&terrainVolume);
  list->prepare(&screen_palette_object());
  kr_set_resource_volume(nullptr);
  return list;
}

}  // namespace

bool scene_file_decode(std::span<const std::uint8_t> bytes, SceneFileNames& out) {
  std::size_t at = 0;
  // The two names lie one after the other. take_name moves at past the first NUL, so the second
  // call starts on the next name, and && keeps the order. On failure out may already hold the
  // database name.
  return take_name(bytes, at, out.database) && take_name(bytes, at, out.materials);
}

// Replaces whatever scene is loaded. The material list is loaded before the terrain file, which is
// then given a pointer to it, and the visibility values come from settings(), so preferences
// chosen earlier apply to the new scene.
void scene_setup(std::int32_t mission) {
  scene_teardown();
  const std::string path = campaign_file_path(numbered_file_name("S", mission, "dat"), 0);
  std::vector<std::uint8_t> bytes;
  SceneFileNames names;
  if (platform::read_whole_file(path, bytes) != 0 || !scene_file_decode(bytes, names))
    assertvm_fail("SCENE", kLineSceneFile, path.c_str());
  // A render width of 320 takes its textures from the low-resolution volume; other widths use the
  // full one.
  const std::string volume = campaign_file_path(render_width == 320 ? "lowted.vol" : "ted.vol", 0);
  SceneTerrain& t = terrain();
  t.materials = load_materials(volume, names.materials);
  t.file = std::make_unique<GridFile>();
  const std::string database = campaign_file_path(names.database.c_str(), 0);
  if (!t.file->load(database)) assertvm_fail("SCENE", kLineDatabase, database.c_str());
  t.file->setMaterialList(t.materials.get());
  t.file->setOrigin({-1, -1});
  const SceneSettings& s = settings();
  t.camera = std::make_unique<GridCamera>();
  const IntPoint2 levels = t.file->levelRange();
  const IntPoint2 heights = t.file->heightRange();
  t.camera->setTerrain(t.file->getShift(), levels.x, levels.y, heights.x, heights.y);
  t.camera->setLevelDistances(3, kLevelDistances);
  t.camera->setLevelAltitudes(5, kLevelAltitudes);
  t.camera->setViewDistance(s.far_visibility);
  t.camera->setPerspectiveTextureDistance(20000);
  t.camera->setMaterialSetRange(3, 0, material_set_distance());
  t.camera->setHazeRange(s.near_visibility, s.far_visibility);
  t.buffer = std::make_unique<GridBuffer>(1000, 500);
  t.render = std::make_unique<GridRender>();
  t.render->setBuffer(t.buffer.get());
  walker().setFile(t.file.get());
  t.camera->setLevelRange({0, 3});
  settings().exists = true;
}

// Works on an empty scene too, as scene_setup relies on. Users go before what they point to: the
// renderer before its buffer, the walker's link before the file, the file before the material
// list.
void scene_teardown() {
  settings().exists = false;
  terrain().render.reset();
  terrain().buffer.reset();
  terrain().camera.reset();
  walker().setFile(nullptr);
  terrain().file.reset();
  terrain().materials.reset();
}

// Unlike the camera and renderer getters this does not look at exists; it is null just when no
// file is held.
GridFile* scene_terrain() { return terrain().file.get(); }
KrMaterialList* scene_terrain_materials() { return terrain().materials.get(); }

// Height 0 stands for the ground while no terrain is loaded.
std::int32_t ground_height(const IntPoint3& point) {
  GridFile* file = scene_terrain();
  return file != nullptr ? file->getHeight(point).height : 0;
}

bool ground_is_level(const IntPoint3& point) {
  GridFile* file = scene_terrain();
  if (file == nullptr) return true;
  const IntPoint3 n = file->getHeight(point).normal;
  // The normal has a length of about 0x10000, as in the flat fallback of ground_slope, so a
  // sideways part below 100 allows a tilt of roughly 0.09 degrees. Without terrain the ground
  // counts as level.
  return n.x > -100 && n.x < 100 && n.y > -100 && n.y < 100;
}

// Reads the heading from angles and overwrites pitch and roll. The ground normal is turned back by
// the heading first, so that its y and x parts lie along and across the direction faced; each is
// then measured against the upward part. Without terrain a straight-up normal is used.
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
  // Written whether or not the line is blocked, so hit means something to the caller just when the
  // result is true.
  hit = walker().lastHit();
  return blocked;
}

bool terrain_line_clear(const IntPoint3& from, const IntPoint3& to) {
  return !walker().intersect(IntSegment3(from, to), 0);
}

// ---- detail preferences ----------------------------------------------------------------

std::uint8_t sky_layer_on = 1;

namespace {

// The camera follows the preferences only once the scene exists.
void apply_visibility() {
  GridCamera* camera = scene_grid_camera();
  if (camera == nullptr) return;
  const SceneSettings& s = settings();
  // A far distance of 100000 gives 20000, the figure scene_setup uses; 60000 gives 16000.
  camera->setPerspectiveTextureDistance(s.far_visibility / 10 + 10000);
  camera->setViewDistance(s.far_visibility);
  camera->setMaterialSetRange(3, 0, material_set_distance());
  camera->setHazeRange(s.near_visibility, s.far_visibility);
  camera->setLevelRange({0, 3});
}

}  // namespace

// Levels outside 0 to 4 are clamped. The pair is stored even without a scene, and apply_visibility
// then does nothing.
void scene_set_haze(std::int32_t level) {
  const std::size_t i = static_cast<std::size_t>(std::clamp(level, 0, 4));
  settings().near_visibility = kNearTable[i];
  settings().far_visibility = kFarTable[i];
  apply_visibility();
}

std::int32_t scene_haze_level() {
  for (std::int32_t i = 0; i < 5; ++i)
    if (kNearTable[i] == settings().near_visibility) return i;
  return 4;
}

void scene_set_texture_level(std::int32_t value) {
  // Runs backwards: value 0 gives divisor 6 and value 5 gives divisor 1. The clamp keeps it from
  // reaching zero, as material_set_distance divides by it.
  settings().texture_divisor = 6 - std::clamp(value, 0, 5);
  if (GridCamera* camera = scene_grid_camera()) camera->setMaterialSetRange(3, 0, material_set_distance());
}

std::int32_t scene_texture_level() { return 6 - settings().texture_divisor; }

void scene_set_shape_detail(std::int32_t value) {
  const std::int32_t v = std::clamp(value, 0, 4);
  settings().shape_detail = v;
  // Each step down halves the scale: 4 gives 65536, 3 gives 32768 and 0 gives 4096. Object shadows
  // are drawn at 3 and 4 only, through high_detail.
  kr_set_detail_scale(65536 >> (4 - v));
  settings().high_detail = v > 2;
}

std::int32_t scene_shape_detail() { return settings().shape_detail; }
bool scene_high_detail() { return settings().high_detail; }
std::int32_t scene_near_visibility() { return settings().near_visibility; }
std::int32_t scene_view_distance() { return settings().far_visibility; }

std::int32_t material_set_distance() {
  const SceneSettings& s = settings();
  // With the starting values this is 25000 + (75000 / 4) * 2 = 62500. A divisor of 2 lands on the
  // far distance and a divisor of 1 goes beyond it.
  return s.near_visibility + ((s.far_visibility - s.near_visibility) / s.texture_divisor) * 2;
}

GridCamera* scene_grid_camera() { return settings().exists ? terrain().camera.get() : nullptr; }
GridRender* scene_grid_render() { return settings().exists ? terrain().render.get() : nullptr; }

// ---- the render queue --------------------------------------------------------------------

namespace {

// The instance pointer is borrowed, so its owner must keep it alive or set it to null. The
// transform is renewed by scene_begin and is what queued objects are tested against.
struct SceneFrame {
  SceneStoresDrawer stores = nullptr;
  KrShapeInstance* player_instance = nullptr;
  FixedTransform player_transform;
};

SceneFrame& frame() {
  static SceneFrame f;
  return f;
}

// One queued object; the terrain renderer or the clipper renders it.
class RenderObject : public KrRenderItem {
 public:
  // Copies the description, but the instance, materials, cells and shadows remain the caller's and
  // must live until scene_render is done. With shadows, the clip radius grows to their reach so
  // that the mask rectangle covers them: radius 300 and reach 500 give 500. A second shadow
  // without a first is ignored.
  void set(const SceneObject& o) {
    instance = o.instance;
    materials = o.materials;
    cells = o.cells;
    transform.set(o.angles, o.position);
    terrain_radius = o.terrain_radius;
    stores_order = o.stores_order;
    translucency = o.translucency;
    collision_test = o.collision_test;
    if (o.shadows.first != nullptr) {
      shadows[0] = o.shadows.first;
      shadows[1] = o.shadows.second;
      clip_radius = std::max(o.radius, o.shadows.reach);
    } else {
      shadows[0] = shadows[1] = nullptr;
      clip_radius = o.radius;
    }
  }

  void render(std::int32_t flags) override {
    if (stores_order == STORES_BEFORE) draw_stores(flags);
    if (materials != nullptr && instance != nullptr) draw_shape(flags);
    if (stores_order == STORES_AFTER) draw_stores(flags);
  }

  KrShapeInstance* instance = nullptr;
  KrMaterialList* materials = nullptr;
  std::array<KrRenderItem*, 2> shadows{};
  FixedTransform transform;
  const std::vector<std::uint8_t>* cells = nullptr;
  std::int32_t terrain_radius = 0;
  std::int32_t clip_radius = 0;
  std::int32_t stores_order = STORES_NONE;
  std::int32_t translucency = 0;
  bool collision_test = false;

 private:
  static void draw_stores(std::int32_t flags) {
    if (frame().stores != nullptr) frame().stores(flags);
  }

  // Applies the caller's cell choices, as many as both the shape and the list have. The bytes are
  // read as signed, so 255 becomes -1; a negative cell, or one not below the sequence's length,
  // becomes cell 0. The caller has checked instance.
  void set_cells() const {
    KrCellState* state = instance->getCellState();
    if (cells == nullptr || state == nullptr) return;
    const std::int32_t n = std::min<std::int32_t>(state->getSequenceCount(), static_cast<std::int32_t>(cells->size()));
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int32_t wanted = static_cast<std::int8_t>((*cells)[static_cast<std::size_t>(i)]);
      const bool fits = wanted >= 0 && static_cast<std::uint32_t>(wanted) < state->getLengths()[i];
      state->setCell(i, fits ? wanted : 0);
    }
  }

  // Palette, camera and render interface are shared, so this object's translucency, transform and
  // materials are set before drawing, and translucency goes back to 0 at the end so that it does
  // not reach the next item. Shadows come before the shape, which therefore paints over them.
  void draw_shape(std::int32_t flags) {
    GFXPalette& palette = screen_palette_object();
    (void)palette.setTranslucencyLevel(translucency);
    set_cells();
    if (KrCamera* camera = kr_current_camera()) camera->setObjectTransform(transform);
    if (KrRenderInterface* ri = kr_current_render_interface()) ri->setMaterialList(materials);
    KrShapeInstance* player = frame().player_instance;
    // The test is part of drawing: an object that is culled or never queued cannot register a hit.
    // One hit is enough, and later objects do not clear it.
    if (collision_test && player != nullptr &&
        KrShapeInstance::collide(*instance, transform, *player, frame().player_transform))
      settings().player_hit = true;
    if (settings().high_detail)
      for (KrRenderItem* shadow : shadows)
        if (shadow != nullptr) shadow->render(0);
    instance->render(flags);
    (void)palette.setTranslucencyLevel(0);
  }
};

// The storage is fixed and reused from frame to frame, so item addresses given to the terrain
// renderer stay valid while the queue fills.
struct RenderQueue {
  std::array<RenderObject, SCENE_QUEUE_LIMIT> objects;
  std::int32_t count = 0;
};

RenderQueue& queue() {
  static RenderQueue q;
  return q;
}

// The object clipper: each object in view is drawn through the part of the
// screen mask that was still free when the terrain square carrying it was
// drawn (the terrain goes front to back and consumes the mask).
class ObjectClipper {
 public:
  // Stands in for the real item in the terrain renderer and keeps what the delayed drawing needs:
  // the clip code, the haze level and the free part of the mask. An empty sub_mask on an ordered
  // object means it is drawn in the second pass of flush, with the full mask.
  struct Object : KrRenderItem {
    KrRenderItem* item = nullptr;
    std::int32_t code = 0;
    IntPoint3 relative{0, 0, 0};
    std::int32_t radius = 0;
    std::int32_t haze = 0;
    GFXEdgeList sub_mask;
    void render(std::int32_t flags) override { item->render(flags); }
  };

  // The order of calls is begin, add for the objects, the terrain render, flush, end. The surface
  // must have an edge list, which scene_render checks beforehand.
  void begin(const IntPoint3& at, GridRender* r, GFXSurface* s) {
    count = 0;
    order.clear();
    eye = at;
    surface = s;
    mask = s->getEdgeList();
    renderer = r;
    renderer->setDrawCallback(
        [this](KrRenderItem** items, std::int32_t n, bool final) { drawCallback(items, n, final); });
  }

  void add(const IntPoint3& position, std::int32_t terrain_radius, KrRenderItem* item, std::int32_t clip_radius) {
    // Entries are allocated one by one because the renderer keeps their addresses, which must not
    // move when the vector grows. They are reused in later frames; count tells how many are in
    // use.
    if (count >= objects.size()) objects.push_back(std::make_unique<Object>());
    Object& o = *objects[count++];
    o.item = item;
    o.radius = clip_radius;
    o.relative = IntPoint3(position.x - eye.x, position.y - eye.y, position.z - eye.z);
    o.sub_mask.reset();
    (void)renderer->addObject(IntPoint2(position.x, position.y), terrain_radius, &o);
  }

  // Both passes run through order backwards: the callback collected objects front to back, so the
  // far ones are painted first. The first pass draws through the saved masks; the second draws the
  // objects from the final callback over the result.
  void flush() {
    GFXPalette* palette = surface->getPalette();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      Object& o = *objects[*it];
      if (o.sub_mask.rowCount() == 0) continue;
      if (palette != nullptr) (void)palette->setHazeIndex(o.haze);
      surface->setEdgeList(&o.sub_mask);
      o.render(o.code);
    }
    // The surface may still point at an object's sub_mask, and the terrain has used up the main
    // mask. Both must be put right before the second pass can draw on the whole view.
    surface->setEdgeList(mask);
    mask->restore();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      Object& o = *objects[*it];
      if (o.sub_mask.rowCount() != 0) continue;
      if (palette != nullptr) (void)palette->setHazeIndex(o.haze);
      o.render(o.code);
    }
  }

  // Takes the callback off so that a later unclipped frame or map render does not come back into
  // this clipper.
  void end() { renderer->setDrawCallback(nullptr); }

 private:
  // Runs during the terrain render and draws nothing: it notes the current haze and free mask for
  // each visible object, since both will have changed by the time flush runs. Outside the final
  // call, an object whose rectangle has no free mask left is not ordered.
  void drawCallback(KrRenderItem** items, std::int32_t n, bool final) {
    KrCamera* camera = kr_current_camera();
    if (camera == nullptr) return;
    // The positions are relative to the eye: the camera places them from there,
    // and the terrain that follows is drawn in world coordinates again.
    FixedTransform placement;
    placement.identity();
    placement.translation = eye;
    camera->setObjectTransform(placement);
    GFXPalette* palette = surface->getPalette();
    std::int32_t haze = 0;
    if (palette != nullptr) {
      haze = palette->setHazeIndex(0);  // read back: the setter returns the level it replaces
      (void)palette->setHazeIndex(haze);
    }
    for (std::int32_t i = 0; i < n; ++i) {
      // The cast holds because scene_render, while clipping, hands the renderer objects through
      // add alone.
      auto* o = static_cast<Object*>(items[i]);
      if (o == nullptr) continue;
      o->code = camera->testSphere(o->relative, o->radius);
      if (o->code == KR_CLIP_CULL) continue;
      o->haze = haze;
      const std::size_t index = index_of(o);
      if (final) {
        o->sub_mask.reset();
        order.push_back(index);
        continue;
      }
      if (mask->intersectRect(o->sub_mask, screenRect(*camera, *o)) && o->sub_mask.rowCount() != 0)
        order.push_back(index);
    }
    placement.translation = IntPoint3(0, 0, 0);
    camera->setObjectTransform(placement);
  }

  [[nodiscard]] std::size_t index_of(const Object* o) const {
    for (std::size_t i = 0; i < count; ++i)
      if (objects[i].get() == o) return i;
    return 0;
  }

  // The object's screen footprint; the whole viewport inside the near distance.
  static IntRect screenRect(const KrCamera& camera, const Object& o) {
    const IntRect& view = camera.getScreenViewport();
    IntPoint3 p;
    // Depends on the placement set in drawCallback: its translation adds the eye back to the
    // relative position before the camera transform.
    transform_apply(o.relative, camera.getObjectToCamera(), p);
    if (p.y < camera.getNearDistance()) return view;
    KrProjectedPoint c{};
    camera.project(p, c);
    const std::int32_t r = camera.projectRadius(o.radius, std::max(p.y, 1));
    // The square around the projected centre is cut to the viewport. With the centre at x 10,
    // radius 30 and a left edge of 0, it spans 0 to 40.
    return IntRect(std::max(c.x - r, view.upperL.x), std::max(c.y - r, view.upperL.y),
                   std::min(c.x + r, view.lowerR.x), std::min(c.y + r, view.lowerR.y));
  }

  std::vector<std::unique_ptr<Object>> objects;
  std::size_t count = 0;
  std::vector<std::size_t> order;
  IntPoint3 eye{0, 0, 0};
  GFXSurface* surface = nullptr;
  GFXEdgeList* mask = nullptr;
  GridRender* renderer = nullptr;
};

ObjectClipper& clipper() {
  static ObjectClipper c;
  return c;
}

// Turns the shape's own centre into world coordinates, which may differ from the object's
// position. Without an instance or shape the result is that position.
IntPoint3 sphere_centre(const RenderObject& o) {
  IntPoint3 centre(0, 0, 0);
  if (KrShape* shape = o.instance != nullptr ? o.instance->GetShape() : nullptr) centre = shape->getCenter();
  transform_apply(centre, o.transform, centre);
  return centre;
}

}  // namespace

void scene_set_stores_drawer(SceneStoresDrawer drawer) { frame().stores = drawer; }
void scene_set_player_instance(KrShapeInstance* instance) { frame().player_instance = instance; }

// Call before queueing the frame's objects, since it empties the queue; the position and angles
// are the player's, for the collision test.
void scene_begin(const IntPoint3& position, const IntEulerAngles& angles) {
  queue().count = 0;
  frame().player_transform.set(angles, position);
}

void scene_queue_object(const SceneObject& object) {
  RenderQueue& q = queue();
  // Objects beyond the limit are dropped without notice, so the ones queued first win.
  if (q.count >= SCENE_QUEUE_LIMIT) return;
  q.objects[static_cast<std::size_t>(q.count++)].set(object);
}

std::int32_t scene_queue_count() { return queue().count; }
bool scene_player_hit() { return settings().player_hit; }

void scene_render(const IntPoint3& eye, const IntEulerAngles& angles) {
  settings().player_hit = false;
  GridRender* render = scene_grid_render();
  KrCamera* camera = kr_current_camera();
  RenderQueue& q = queue();
  const bool clipped = view_ready != 0 && screen_target != nullptr && screen_target->getEdgeList() != nullptr;
  // Without terrain the queue is drawn last to first over the sky, so the object queued first ends
  // up on top.
  if (render == nullptr || camera == nullptr) {
    sky_draw(eye);
    for (std::int32_t i = q.count - 1; i >= 0; --i) q.objects[static_cast<std::size_t>(i)].render(KR_CLIP_UNTESTED);
    return;
  }
  // The shaded fills read the target palette's shade map: without one only the sky is drawn.
  KrRenderInterface* ri = kr_current_render_interface();
  const GFXPalette* palette = ri != nullptr && ri->getSurface() != nullptr ? ri->getSurface()->getPalette() : nullptr;
  if (palette == nullptr || palette->getShadeMap() == nullptr) {
    sky_draw(eye);
    return;
  }
  // The terrain camera takes its view from the current shape camera, so that one must already be
  // set for this frame.
  terrain().camera->update(*camera, eye, IntPoint3(angles.pitch, angles.roll, angles.heading));
  render->setCamera(terrain().camera.get());
  render->walk(terrain().file.get());
  if (clipped) clipper().begin(eye, render, screen_target);
  // These two switches are globals that the map render also changes, so they are set anew here for
  // each frame.
  gridClipMask = clipped ? 1 : 0;
  gridForwardOrder = clipped ? 0 : 1;
  // The player's shadow is not in the queue; it joins the terrain renderer as an item of its own,
  // placed at its ground point.
  if (ObjShadow* shadow = player_shadow(); shadow != nullptr && shadow->visible() &&
                                            (player_object.flags2 & DO2_HIDDEN) == 0) {
    const IntPoint3& at = shadow->groundPoint();
    if (clipped) clipper().add(at, shadow->radius(), shadow, shadow->radius());
    else (void)render->addObject(IntPoint2(at.x, at.y), shadow->radius(), shadow);
  }
  for (std::int32_t i = 0; i < q.count; ++i) {
    RenderObject& o = q.objects[static_cast<std::size_t>(i)];
    if (clipped) clipper().add(sphere_centre(o), o.terrain_radius, &o, o.clip_radius);
    else (void)render->addObject(IntPoint2(o.transform.translation.x, o.transform.translation.y), o.terrain_radius, &o);
  }
  // With no mask to keep pixels free, later drawing covers earlier, so the sky has to come first.
  if (!clipped) {
    sky_draw(eye);
    render->render();
    return;
  }
  render->render();
  // Drawn after the terrain, the sky fills what the mask still leaves free. It must come before
  // flush, which restores the mask and paints the objects over the sky.
  sky_draw(eye);
  clipper().flush();
  clipper().end();
}

// Borrows the main view's terrain camera with map settings, then puts the distances, haze and
// level range back from settings(). A setting added to the first half needs its counterpart at the
// end, or the next 3-D frame would be drawn with the map's value.
void scene_render_map(const IntPoint3& position, KrCamera& map_camera) {
  GridCamera* camera = scene_grid_camera();
  GridRender* render = scene_grid_render();
  if (camera == nullptr || render == nullptr) return;
  const SceneSettings& s = settings();
  camera->setLevelDistances(0, kLevelDistances);
  camera->setViewDistance(200000);
  camera->setMaterialSetRange(0, 25000, 200000);
  camera->setHazeRange(190000, 200000);
  camera->updateOrtho(map_camera, position);
  camera->setLevelRange({2, 3});
  render->setCamera(camera);
  render->walk(terrain().file.get());
  gridClipMask = 0;
  gridForwardOrder = 1;
  render->render();
  camera->setLevelDistances(3, kLevelDistances);
  camera->setViewDistance(s.far_visibility);
  camera->setMaterialSetRange(3, 0, material_set_distance());
  camera->setHazeRange(s.near_visibility, s.far_visibility);
  camera->setLevelRange({0, 3});
}
