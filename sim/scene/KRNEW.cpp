/*
 * Turns camera records and lists of draw records into rendered views. For the main view, a frame
 * sets up the perspective camera, gathers the records in range, sorts them back to front, queues
 * them with the scene under locks and then renders the scene. The map goes through an orthogonal
 * camera in two halves, while a plain object list is drawn directly without the scene queue. The
 * cameras, lights and render interface are shared and created on first use, so a view's camera has
 * to be set before the call that draws with it.
 */
#include "KRNEW.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <span>

#include "AMATH.h"
#include "ASORT.h"
#include "DUMMY.h"
#include "LOS_TAD.h"
#include "MAIN.h"
#include "SCENE.h"
#include "SCREEN.h"
#include "SHADOW.h"
#include "SIM.h"
#include "SX_NEW.h"
#include "VIEW.h"
#include "WLOADE.h"
#include "WORLD.h"
#include "kr_gfx.h"
#include "kr_light.h"
#include "kr_ortho.h"
#include "kr_persp.h"
#include "kr_shape.h"
#include "kr_sinst.h"
#include "kr_sun.h"
#include "m_matrix.h"

namespace {

constexpr std::int32_t kNearDistance = 512;
// Indexed by a station's store type and added to player_shape. The order follows the types, not
// the shape numbers, so entries cannot be sorted.
constexpr std::int32_t kStoreShapeOffsets[11] = {66, 67, 68, 69, 70, 72, 73, 77, 75, 76, 71};
// With the player at or below this height, attached records get no screen mark.
constexpr std::int32_t kScreenMarkHeight = 450;

std::unique_ptr<KrRenderInterface>& render_interface() {
  static std::unique_ptr<KrRenderInterface> instance;
  return instance;
}

IntRect render_rect() { return IntRect(0, 0, render_width, render_height); }

struct Lights {
  std::unique_ptr<KrSunLight> sun;
  std::unique_ptr<KrSceneLighting> lighting;
  KrnewRenderHook before = nullptr;
  KrnewRenderHook after = nullptr;
};

// The object is never deleted, so no destructor runs for it at program exit and the reference
// stays valid until the end.
Lights& lights() {
  static Lights& l = *new Lights;
  return l;
}

// The rotation of the view angles, then the eye's; its angles and the
// camera's world transform (the inverse of the eye's placement).
void place_camera(KrCamera& camera, const Kr_CAM& record, IntEulerAngles& angles) {
  FixedRotation view, eye, combined;
  view.setAngles(record.view_angles);
  eye.setAngles(record.eye->angles);
  rotation_multiply(view, eye, combined);
  combined.getAngles(angles);
  FixedTransform world;
  world.set(angles, record.eye->position);
  world.invert();
  camera.setWorldTransform(world);
}

// Edges are inclusive: x 0 with width 320 gives a right edge of 319.
IntRect record_viewport(const Kr_CAM& r) { return IntRect(r.x, r.y, r.x + r.width - 1, r.y + r.height - 1); }

// Besides limiting drawing, this rectangle is what mark_on_screen tests against, so the camera has
// to be set before the world is rendered.
void clip_to_record(const Kr_CAM& r) {
  screen_clip_rect.left = r.x;
  screen_clip_rect.top = r.y;
  screen_clip_rect.right = static_cast<std::int16_t>(r.x + r.width - 1);
  screen_clip_rect.bottom = static_cast<std::int16_t>(r.y + r.height - 1);
  screen_clip(true);
}

// An exponent of 10 gives 1 << 9 = 512. The clamp turns exponents of 1 or less into a scale of 1
// and keeps the shift at 20 or below.
std::int32_t scale_of(const Kr_CAM& r) { return 1 << std::clamp<std::int32_t>(r.scale_exponent - 1, 0, 20); }

// Null covers both an index outside the set and an entry lacking its instance or shape, so callers
// can skip such records with one test.
const ShapeInfo* shape_info(std::int32_t shape) {
  if (shape < 0 || static_cast<std::size_t>(shape) >= shape_set.size()) return nullptr;
  const ShapeInfo& info = shape_set[static_cast<std::size_t>(shape)];
  return info.instance != nullptr && info.shape != nullptr ? &info : nullptr;
}

// The screen position of an attached record: stored in a dynamic record's
// state and given to the target display.
void mark_on_screen(DrawRecord& record, std::int32_t index) {
  // Cleared before any early return, so a record that leaves the screen does not keep last frame's
  // mark.
  record.flags2 &= static_cast<std::uint8_t>(~DO2_ON_SCREEN);
  if (player_object.position.z <= kScreenMarkHeight) return;
  KrCamera& camera = krnew_scene_camera();
  FixedTransform placed;
  placed.set(record.angles, record.position);
  camera.setObjectTransform(placed);
  const IntPoint3 p = camera.getObjectToCamera().translation;
  // y is depth in camera space; a point level with the eye or behind it has no usable projection.
  if (p.y <= 0) return;
  KrProjectedPoint s{};
  camera.project(p, s);
  if (s.x < screen_clip_rect.left || s.x > screen_clip_rect.right || s.y < screen_clip_rect.top ||
      s.y > screen_clip_rect.bottom)
    return;
  record.flags2 |= DO2_ON_SCREEN;
  const auto sx = static_cast<std::int16_t>(s.x), sy = static_cast<std::int16_t>(s.y);
  // The downcast is valid only for vehicles and the player, which carry a dynamic state. Other
  // attached records still reach the target display through their list index.
  if (vehicle_index(&record) >= 0 || &record == &player_object) {
    auto& state = static_cast<DynamicObject&>(record).state;
    state.screen_x = sx;
    state.screen_y = sy;
  }
  tad_object_drawn(index, sx, sy);
}

SceneShadows scenery_shadows(const DrawRecord& record) {
  SceneShadows s;
  // The flag and shape tests guard the downcast to a scenery record; anything else gets the
  // default shadows. The reach comes from the first shadow alone.
  if ((record.flags2 & DO2_SCENERY) == 0 || record.shape >= player_shape) return s;
  const auto& scenery = static_cast<const SceneryRecord&>(record);
  s.first = scenery.shadows[0];
  s.second = scenery.shadows[1];
  if (scenery.shadows[0] != nullptr) s.reach = scenery.shadows[0]->reach();
  return s;
}

void queue_player_aircraft(const IntPoint3& eye, const DrawRecord& record, const ShapeInfo& info) {
  SceneObject o;
  o.instance = info.instance.get();
  o.materials = info.shape->materialList();
  o.position = record.position;
  o.angles = record.angles;
  o.stores_order = krnew_player_stores_order(eye);
  o.radius = o.terrain_radius = info.radius;
  // The queued object carries a pointer to the record's own counters, not a copy of them.
  o.cells = &record.counters;
  scene_queue_object(o);
}

void queue_record(DrawRecord& record, const ShapeInfo& info) {
  const std::int16_t kind = shape_kind(record.shape);
  SceneObject o;
  o.instance = info.instance.get();
  o.materials = info.shape->materialList();
  o.position = record.position;
  o.angles = record.angles;
  o.collision_test = kind == 0 || kind == 1 || kind == 3 || kind == 5;
  o.translucency = kind == 6 ? 1 : 0;
  o.shadows = scenery_shadows(record);
  o.stores_order = STORES_NONE;
  o.radius = info.radius;
  // Kind 6, the translucent one, gets a terrain radius of 1 instead of its shape's radius.
  o.terrain_radius = kind == 6 ? 1 : info.radius;
  o.cells = &record.counters;
  scene_queue_object(o);
}

// Holds the render interface, camera and lighting locked for one scope and releases them in
// reverse order on every return path. Lighting is set up first so that there is something to lock.
// The render interface may be null, so users of ri must test it.
struct Locks {
  explicit Locks(KrCamera& c) : camera(c) {
    krnew_lighting_setup();
    ri = krnew_render_interface();
    if (ri != nullptr) ri->lock();
    camera.lock();
    krnew_scene_lighting().lock();
  }
  ~Locks() {
    krnew_scene_lighting().unlock();
    camera.Unlock();
    if (ri != nullptr) ri->unlock();
  }
  Locks(const Locks&) = delete;
  Locks& operator=(const Locks&) = delete;
  KrCamera& camera;
  KrRenderInterface* ri = nullptr;
};

void render_world_locked(Kr_CAM& record, DrawRecord* const* objects, std::int32_t count);

}  // namespace

// While there is no screen output this returns null, and a later call tries again.
KrRenderInterface* krnew_render_interface() {
  if (render_interface() == nullptr && screen_output != nullptr)
    render_interface() = std::make_unique<KrRenderInterface>(screen_output);
  return render_interface().get();
}

// Pointers handed out earlier become invalid here, so this must not run while a Locks object is
// alive.
void krnew_rebind_render_interface() {
  render_interface().reset();
  if (screen_output != nullptr) render_interface() = std::make_unique<KrRenderInterface>(screen_output);
}

void krnew_release_render_interface() { render_interface().reset(); }

// The render size is read only at first use; later size changes arrive through the viewports set
// for each view.
KrPerspectiveCamera& krnew_scene_camera() {
  static KrPerspectiveCamera& camera = *new KrPerspectiveCamera(render_rect(), render_rect(), kNearDistance, 512.0f, false);
  return camera;
}

KrOrthogonalCamera& krnew_map_camera() {
  static KrOrthogonalCamera& camera = *new KrOrthogonalCamera(render_rect(), render_rect(), kNearDistance, 1.0f, false);
  return camera;
}

void krnew_sun_setup() {
  Lights& l = lights();
  if (l.sun == nullptr) l.sun = std::make_unique<KrSunLight>();
  FixedRotation turn;
  turn.setAngles(IntEulerAngles(-9466, 0, 40049));
  // The aim is a vector 65536 long along y, turned by the fixed sun angles.
  IntPoint3 aim;
  rotation_apply(IntPoint3(0, 65536, 0), turn, aim);
  l.sun->SetAim(aim);
  l.sun->SetIntensity(32768);
}

// Before the sun exists the light points straight down.
IntPoint3 krnew_sun_aim() { return lights().sun != nullptr ? lights().sun->getAim() : IntPoint3(0, 0, -65536); }

void krnew_lighting_setup() {
  Lights& l = lights();
  // The sun is added only when the lighting is created, so repeated calls cannot add it twice; the
  // ambient level is set again each time.
  if (l.lighting == nullptr) {
    l.lighting = std::make_unique<KrSceneLighting>();
    if (l.sun == nullptr) krnew_sun_setup();
    (void)l.lighting->addLight(l.sun.get());
  }
  l.lighting->setAmbient(4096);
}

KrSceneLighting& krnew_scene_lighting() {
  if (lights().lighting == nullptr) krnew_lighting_setup();
  return *lights().lighting;
}

void krnew_set_view_camera(Kr_CAM& record, IntEulerAngles& angles, std::int32_t offset) {
  KrPerspectiveCamera& camera = krnew_scene_camera();
  const std::int32_t f = scale_of(record);
  // The window spans 32 degrees to either side at distance f, with its height following the
  // screen's proportions. For a 640 by 480 record and f = 512, w is 638 and h is -478, which halve
  // to 319 and -239. An offset of -50 then moves top and bottom from 239 and -239 to 214 and -264.
  std::int32_t w = 2 * static_cast<std::int32_t>(std::tan(32.0 * M_PI / 180.0) * f);
  // The minimum of 1 protects the division when the record is a single column at x 0.
  const std::int32_t right = std::max(record.x + record.width - 1, 1);
  std::int32_t h = -((record.y + record.height - 1) * w / right);
  w /= 2;
  h /= 2;
  camera.setScreenViewport(record_viewport(record));
  (void)camera.setWorldViewport(IntRect(-w, -h + (offset >> 1), w, h + (offset >> 1)));
  camera.setNearDistance(f);
  // Focal length equals the near distance, so the world window above is measured on that plane.
  camera.SetFocalLength(static_cast<float>(f));
  if (record.eye != nullptr) place_camera(camera, record, angles);
  clip_to_record(record);
  (void)krnew_render_interface();
}

void krnew_set_map_camera(Kr_CAM& record, IntEulerAngles& angles, float scale) {
  KrOrthogonalCamera& camera = krnew_map_camera();
  camera.setScreenViewport(record_viewport(record));
  (void)camera.setWorldViewport(IntRect(-125000, 125000, 125000, -125000));
  camera.setNearDistance(scale_of(record));
  camera.setScale(scale);
  // This overwrites the record's own view angles, leaving only the eye's angles to turn the map.
  record.view_angles = IntEulerAngles(0, 0, 0);
  if (record.eye != nullptr) place_camera(camera, record, angles);
  clip_to_record(record);
}

// The first hook runs under the render locks, before the scene begins; the second runs after the
// locks are released. Either may be null.
void krnew_set_render_hooks(KrnewRenderHook before, KrnewRenderHook after) {
  lights().before = before;
  lights().after = after;
}

std::int32_t krnew_player_stores_order(const IntPoint3& eye) {
  FixedRotation body;
  body.setAngles(player_object.angles);
  // For a rotation the transpose is the inverse, so it brings the eye's offset into the aircraft's
  // own axes. In level flight an eye 100 below gives d.z = -100 and the stores are drawn after the
  // body, where they appear in front of it; banking and rolling are covered by the same test.
  body.transpose();
  IntPoint3 d(eye.x - player_object.position.x, eye.y - player_object.position.y, eye.z - player_object.position.z);
  rotation_apply(d, body, d);
  return d.z < -30 ? STORES_AFTER : STORES_BEFORE;
}

void krnew_render_world(Kr_CAM& record, DrawRecord* const* objects, std::int32_t count) {
  if (record.eye == nullptr) return;
  render_world_locked(record, objects, count);
  if (lights().after != nullptr) lights().after(objects, count);
}

namespace {

void render_world_locked(Kr_CAM& record, DrawRecord* const* objects, std::int32_t count) {
  const EyeRecord& eye = *record.eye;
  Locks locks(krnew_scene_camera());
  FixedRotation view, eyeTurn, combined;
  view.setAngles(record.view_angles);
  eyeTurn.setAngles(eye.angles);
  rotation_multiply(view, eyeTurn, combined);
  IntEulerAngles listener;
  combined.getAngles(listener);
  // The ear sits 100 units from the eye along the player's angles, while its orientation follows
  // the combined view.
  IntPoint3 ear = eye.position;
  move_along_angles(ear, player_object.angles, 100);
  SFX& sfx = sound_effects();
  sfx.setListener(ear, listener);
  scene_set_stores_drawer(krnew_draw_player_stores);
  const ShapeInfo* player = shape_info(player_shape);
  scene_set_player_instance(player != nullptr ? player->instance.get() : nullptr);
  {
    // A temporary record animates the player's shape once per frame, even when the player is not
    // in the list. The loop below therefore skips that shape.
    DrawRecord gear;
    gear.shape = player_shape;
    animate_object_shape(gear);
  }
  if (lights().before != nullptr) lights().before(objects, count);
  scene_begin(player_object.position, player_object.angles);
  if ((player_object.flags2 & DO2_HIDDEN) == 0) player_shadow_update(player_object.position, player_object.angles);
  for (std::int32_t i = 0; i < count; ++i) {
    DrawRecord& o = *objects[i];
    // Done before the hidden test, so sounds of hidden objects keep following them.
    if (o.sound != SOUND_NONE) sfx.setPosition(o.sound, o.position);
    // Hidden records are dropped here unless attached; dropping one also skips its routine.
    if ((o.flags2 & DO2_HIDDEN) != 0 && (o.flags2 & DO2_ATTACHED) == 0) continue;
    if (o.shape != player_shape) animate_object_shape(o);
    if (const ShapeInfo* info = shape_info(o.shape)) {
      if (o.shape == player_shape) queue_player_aircraft(eye.position, o, *info);
      else queue_record(o, *info);
    }
    if ((o.flags2 & DO2_ATTACHED) != 0) mark_on_screen(o, i);
    if (o.routine != nullptr && (o.flags2 & DO2_NO_ROUTINE) == 0) o.routine(o);
  }
  // Rendering waits until the whole list is queued and the routines have run.
  scene_render(eye.position, listener);
}

}  // namespace

// Serves as the scene's stores callback, so it uses whichever camera and render interface are
// current and draws nothing without them.
void krnew_draw_player_stores(std::int32_t flags) {
  KrCamera* camera = kr_current_camera();
  KrRenderInterface* ri = kr_current_render_interface();
  if (camera == nullptr || ri == nullptr) return;
  FixedRotation body;
  body.setAngles(player_object.angles);
  const Stations& st = stations();
  for (std::int32_t s = 0; s < STATIONS; ++s) {
    const std::uint32_t type = st.types[static_cast<std::size_t>(s)];
    // The type is unsigned, so this one comparison rejects every value outside the table.
    if (type >= std::size(kStoreShapeOffsets)) continue;
    const ShapeInfo* store = shape_info(player_shape + kStoreShapeOffsets[type]);
    if (store == nullptr || store->shape->materialList() == nullptr) continue;
    // Positions count from 1 up to the remaining quantity, so a shrinking quantity empties the
    // highest-numbered position first.
    for (std::int32_t j = 1; j <= st.quantities[static_cast<std::size_t>(s)]; ++j) {
      IntPoint3 at;
      rotation_apply(playerw_station_offset(j, s), body, at);
      at = IntPoint3(at.x + player_object.position.x, at.y + player_object.position.y, at.z + player_object.position.z);
      FixedTransform placed;
      placed.set(player_object.angles, at);
      camera->setObjectTransform(placed);
      ri->setMaterialList(store->shape->materialList());
      store->instance->render(flags);
    }
  }
}

void krnew_render_map(Kr_CAM& record) {
  if (record.eye == nullptr) return;
  krnew_lighting_setup();
  KrRenderInterface* ri = krnew_render_interface();
  // This return comes before the first lock, so nothing needs releasing.
  if (ri == nullptr) return;
  ri->lock();
  krnew_scene_lighting().lock();
  scene_begin(player_object.position, player_object.angles);
  KrOrthogonalCamera& camera = krnew_map_camera();
  // At width 640 from x 0 the halves cover columns 0 to 320 and 319 to 639, overlapping at the
  // seam, while the world halves meet exactly at x 0.
  const std::int32_t half = record.width >> 1;
  const IntRect screens[2] = {IntRect(record.x, record.y, record.x + half, record.y + record.height - 1),
                              IntRect(record.x + half - 1, record.y, record.x + record.width - 1,
                                      record.y + record.height - 1)};
  const IntRect worlds[2] = {IntRect(-131072, 131072, 0, -131072), IntRect(0, 131072, 131072, -131072)};
  for (int i = 0; i < 2; ++i) {
    camera.setScreenViewport(screens[i]);
    (void)camera.setWorldViewport(worlds[i]);
    // The camera is locked separately for each half because its viewports change in between.
    camera.lock();
    scene_render_map(record.eye->position, camera);
    camera.Unlock();
  }
  krnew_scene_lighting().unlock();
  ri->unlock();
}

void krnew_render_objects(Kr_CAM& record, DrawRecord* const* objects, std::int32_t count) {
  if (record.eye == nullptr) return;
  Locks locks(krnew_scene_camera());
  // Returning here still releases the camera and lighting through the destructor.
  if (locks.ri == nullptr) return;
  for (std::int32_t i = 0; i < count; ++i) {
    const DrawRecord& o = *objects[i];
    const ShapeInfo* info = shape_info(o.shape);
    if (info == nullptr || info->shape->materialList() == nullptr) continue;
    FixedTransform placed;
    placed.set(o.angles, o.position);
    locks.camera.setObjectTransform(placed);
    locks.ri->setMaterialList(info->shape->materialList());
    info->instance->render(8);
  }
}

// ---- the main view ------------------------------------------------------------------------

namespace {

constexpr std::int16_t kCockpitRepaintFrames = 3;

// The list and its count persist between frames because the range search receives the previous
// count along with the list.
std::array<DrawRecord*, RANGE_LIST_LIMIT>& range_list() {
  static std::array<DrawRecord*, RANGE_LIST_LIMIT> list{};
  return list;
}

std::int32_t& range_count() {
  static std::int32_t count = 0;
  return count;
}

// The sort passes only an item number, so this reads the shared list, which must stay unchanged
// until sorting ends.
IntPoint3 listed_position(std::uint32_t item) { return range_list()[item]->position; }

// Back to front from the eye.
void sort_list(const IntPoint3& eye, std::int32_t count) {
  if (count < 2) return;
  std::array<std::uint32_t, RANGE_LIST_LIMIT> items{}, keys{};
  for (std::int32_t i = 0; i < count; ++i) items[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i);
  sort_by_distance(eye, items.data(), count, keys.data(), listed_position);
  // The reordered pointers go through a second array, since writing in place would overwrite
  // entries still to be read.
  std::array<DrawRecord*, RANGE_LIST_LIMIT> sorted{};
  for (std::int32_t i = 0; i < count; ++i) sorted[static_cast<std::size_t>(i)] = range_list()[items[static_cast<std::size_t>(i)]];
  std::copy_n(sorted.begin(), count, range_list().begin());
}

}  // namespace

void sim_draw_3d_view(std::int16_t repaint_count) {
  if (repaint_count != 0) view_set_heading(main_camera);
  // A count of 1 or 2 updates the heading without forcing a new range search; only exactly 3 does
  // both.
  sim_draw_world_view(repaint_count == kCockpitRepaintFrames);
}

void sim_draw_world_view(bool force) {
  Kr_CAM& record = main_camera;
  const std::int16_t mode = sim_view_mode();
  const bool interior = mode >= 0 && mode <= 2;
  const bool wide = render_width != 320;
  record.x = 0;
  record.y = 0;
  record.width = render_width;
  std::int32_t offset = 0;
  if (interior) {
    // Mode 0 uses the full height. The others use 462 rows, or 231 when the render width is 320.
    record.height = mode == 0 ? render_height : static_cast<std::int16_t>(wide ? 462 : 231);
    offset = -50;
  } else {
    record.height = static_cast<std::int16_t>(wide ? 390 : 195);
  }
  IntEulerAngles angles;
  krnew_set_view_camera(record, angles, offset);
  // Set before the search and the render, so that interior views omit the player's aircraft and
  // its shadow update, and outside views restore them.
  if (interior) player_object.flags2 |= DO2_HIDDEN;
  else player_object.flags2 &= static_cast<std::uint8_t>(~DO2_HIDDEN);
  if (record.eye == nullptr) return;
  range_count() = world_objects_in_range(record, std::span<DrawRecord*, RANGE_LIST_LIMIT>(range_list()),
                                         range_count(), force);
  // Sorting must follow the search and precede rendering, because the list index passed on with
  // each screen mark refers to this final order.
  sort_list(record.eye->position, range_count());
  krnew_render_world(record, range_list().data(), range_count());
}
