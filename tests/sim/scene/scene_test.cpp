// The scene's ground queries over the demo world that mkdemo writes.

#include "SCENE.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <tuple>

#include "DUMMY.h"
#include "KRNEW.h"
#include "SCREEN.h"
#include "SIM.h"
#include "VIEW.h"
#include "SKY.h"
#include "WORLD.h"
#include "demo_world.h"
#include "kr_base.h"
#include "kr_shape.h"
#include "volstrm.h"
#include "STUBS.h"
#include "g_edge.h"
#include "g_span.h"
#include "g_surfac.h"
#include "g_table.h"
#include "grid_file.h"
#include "kr_gfx.h"
#include "kr_light.h"
#include "kr_mat.h"
#include "kr_persp.h"
#include "kr_sinst.h"

#include <memory>

namespace {

namespace fs = std::filesystem;

// Scenario positions lie around zero and may be negative; world(0, -5000) becomes 131072, 126072.
constexpr std::int32_t kOffset = 131072;  // scenario to world coordinates

IntPoint3 world(std::int32_t x, std::int32_t y, std::int32_t z = 0) { return {x + kOffset, y + kOffset, z}; }

// The demo is written once for the suite, but the scene is set up and torn down around each test,
// so a test may tear it down and set it up again without affecting the next one.
class DemoScene : public scene_test::DemoWorld {
 protected:
  static void SetUpTestSuite() { write_demo("scene_demo"); }
  void SetUp() override {
    // The base class enters the demo folder first, because the scene's files are found there by
    // bare names. TearDown goes the other way round.
    DemoWorld::SetUp();
    scene_setup(0);
  }
  void TearDown() override {
    scene_teardown();
    DemoWorld::TearDown();
  }
};

TEST_F(DemoScene, TheAirfieldIsFlatAndLevelAndTheWorldAroundItIsNot) {
  ASSERT_NE(scene_terrain(), nullptr);
  for (const IntPoint3& p : {world(0, 0), world(1000, -800), world(-3000, 15000), world(3000, -4000)}) {
    EXPECT_EQ(ground_height(p), 0) << p.x - kOffset << "," << p.y - kOffset;
    EXPECT_TRUE(ground_is_level(p));
  }
  EXPECT_LT(ground_height(world(0, -14000)), -100);  // the river
  EXPECT_GT(ground_height(world(0, 60000)), 1500);   // the northern hills
  EXPECT_GT(ground_height(world(-60000, 0)), 1500);  // the western hills
  EXPECT_GT(ground_height(world(30500, 8000)), ground_height(world(26000, 8000)) + 200);  // the patrol's ridge
  EXPECT_FALSE(ground_is_level(world(0, 40000)));
  // This point is given without the offset, so its x stays negative; a query there returns 0
  // instead of failing.
  EXPECT_EQ(ground_height({-200000, 0, 0}), 0);  // outside the terrain
}

TEST_F(DemoScene, LinesOverTheGroundAndIntoTheHills) {
  const IntPoint3 runway = world(0, 0, 154);
  EXPECT_TRUE(terrain_line_clear(runway, world(0, 15000, 154)));
  // The line runs level at 500, while the hills near its far end rise above 1500.
  EXPECT_FALSE(terrain_line_clear(world(0, 10000, 500), world(0, 64000, 500)));
  IntPoint3 hit;
  ASSERT_TRUE(terrain_line_blocked(world(0, 10000, 500), world(0, 64000, 500), hit));
  // The line runs due north, so the hit keeps its x. Its z must agree within 4 with the ground at
  // that spot, which ties the hit to the terrain surface and not merely to the line.
  EXPECT_EQ(hit.x, runway.x);
  EXPECT_GT(hit.y, world(0, 20000).y);
  EXPECT_NEAR(hit.z, ground_height(hit), 4);
  EXPECT_TRUE(terrain_line_clear(world(0, 10000, 6000), world(0, 64000, 6000)));
}

TEST_F(DemoScene, SlopesFollowTheGroundAndTheHeading) {
  // Pitch and roll start at nonzero values to show that they are overwritten, while the heading is
  // an input and must come back unchanged.
  IntEulerAngles flat(7, 9, 0x1234);
  ground_slope(flat, world(0, 0));
  EXPECT_EQ(flat, IntEulerAngles(0, 0, 0x1234));
  // Ground rising to the north: a vehicle heading north pitches up, one
  // heading east rolls, one heading south pitches down.
  const IntPoint3 hillside = world(0, 36000);
  // The expected signs hold only where the ground rises to the north, so the test stops here if
  // the demo's terrain no longer does so.
  ASSERT_GT(ground_height(world(0, 37000)), ground_height(world(0, 35000)));
  IntEulerAngles north(0, 0, 0), east(0, 0, 0x4000), south(0, 0, 0x8000);
  ground_slope(north, hillside);
  ground_slope(east, hillside);
  ground_slope(south, hillside);
  EXPECT_NE(north.pitch, 0);
  // A half turn looks down the same slope, so the pitch changes its sign and keeps its size
  // exactly.
  EXPECT_EQ(south.pitch, -north.pitch);
  EXPECT_NE(east.roll, 0);
}

TEST_F(DemoScene, TheMaterialListHasThreeTexturedSetsAndSquaresUseIt) {
  const KrMaterialList* list = scene_terrain_materials();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->getSetCount(), 3);
  EXPECT_EQ(list->getCount(), 4);
  EXPECT_EQ(list->getMaterial(2)->type, KrMaterial::Texture);
  for (std::int32_t m = 0; m < 4; ++m) EXPECT_NE(list->getMaterial(m)->getTextureBitmap(), nullptr) << m;  // found in ted.vol
  // The pointers are compared, not the contents: a terrain square refers to an entry of this list
  // and has no material of its own.
  EXPECT_EQ(scene_terrain()->getHeight(world(0, 0)).material, list->getMaterial(2));  // concrete
}

// A memory surface as the display's output, with the span buffer the
// rasterizer needs, for one world render.
class OutputSurface {
 public:
  // masked: the surface draws through a whole-window mask, as the cockpit view does.
  OutputSurface(std::int32_t w, std::int32_t h, bool masked = false)
      : previous_table_(GFXMemSurface::setFunctionTable(masked ? &gfx_masked_table : &gfx_plain_table)),
        spans_(span_buffer_alloc(3072)),
        surface_(GFXMemSurface::create(w, h)),
        previous_output_(screen_output) {
    // The output is switched before the rebind below, which takes its surface from this global.
    screen_output = surface_.get();
    palette_.reset(GFXPalette::load("reserved.pal"));
    // The palette is loaded by a bare name, so the object must be made inside the demo folder. If
    // the load fails the surface keeps the palette it had.
    if (palette_ != nullptr) surface_->setPalette(palette_.get(), 0, 256);
    krnew_rebind_render_interface();
    surface_->clear(0);
    if (!masked) return;
    surface_->lock();
    // The mask is built from the surface's own pixels, so they are all set to 0 first for it to
    // cover the whole window. The address of a row is taken while the surface is locked.
    for (std::int32_t y = 0; y < h; ++y) std::memset(surface_->getAddress(0, y), 0, static_cast<std::size_t>(w));
    (void)mask_.buildFromBitmap(*surface_, 0);
    surface_->unlock();
    (void)mask_.snapshot();
    surface_->setEdgeList(&mask_);
    surface_->setFlag(kSurfMask);
    // A masked surface alone is not enough for the object clipper: it must also be the screen's
    // target, with view_ready standing for a first frame already done.
    screen_target = surface_.get();
    view_ready = 1;
  }
  // The render interface goes while its surface still exists, since the members are destroyed
  // after this body. The globals then get back what they held, so objects of this class must end
  // in the reverse order of their making.
  ~OutputSurface() {
    view_ready = 0;
    if (screen_target == surface_.get()) screen_target = nullptr;
    krnew_release_render_interface();
    screen_output = previous_output_;
    if (spans_) span_buffer_free();
    GFXMemSurface::setFunctionTable(previous_table_);
  }
  OutputSurface(const OutputSurface&) = delete;
  OutputSurface& operator=(const OutputSurface&) = delete;
  [[nodiscard]] std::uint8_t pixel(std::int32_t x, std::int32_t y) const {
    surface_->lock();
    const std::uint8_t p = *surface_->getAddress(x, y);
    surface_->unlock();
    return p;
  }

 private:
  const GFXFunctionTable* previous_table_;
  // Remembers whether this object got the span buffer, so that the destructor frees only what was
  // allocated here.
  bool spans_;
  std::unique_ptr<GFXMemSurface> surface_;
  std::unique_ptr<GFXPalette> palette_;
  GFXEdgeList mask_{20000, 20000};  // as the screen's
  GFXSurface* previous_output_;
};

TEST_F(DemoScene, TheWorldRenderDrawsSkyAboveTheHorizonAndTerrainBelowIt) {
  for (const bool masked : {false, true}) {
  OutputSurface output(160, 120, masked);
  // A full turn is 65536, so a pitch of -2000 looks about 11 degrees down and keeps the horizon
  // between the two rows that are read.
  EyeRecord eye{0, world(0, -5000, 1500), IntEulerAngles(-2000, 0, 0)};
  scene_test::render_world_from(eye, 160, 120);
  std::int32_t sky = 0, ground = 0;
  for (std::int32_t x = 0; x < 160; ++x) {
    sky += output.pixel(x, 2) == SKY_COLOUR ? 1 : 0;
    const std::uint8_t low = output.pixel(x, 115);
    // 0 is the value the surface was cleared to, so a pixel that nothing drew does not pass for
    // ground.
    ground += low != SKY_COLOUR && low != 0 ? 1 : 0;
  }
  EXPECT_EQ(sky, 160) << masked;
  EXPECT_EQ(ground, 160) << masked;
  }
}

// A bunker queued by the world render on the airfield, 1500 ahead of an eye
// that looks along the ground: its pixels replace the terrain's.
TEST_F(DemoScene, AQueuedShapeIsDrawnOverTheTerrain) {
  VolumeRStream shapes;
  ASSERT_TRUE(shapes.openVolume("shapes.vol"));
  kr_set_resource_volume(&shapes);
  ShapeInfo bunker;
  const bool loaded = shape_entry_load("bunker", bunker);
  // Reset before the assertion, which may leave the test at once, while the global would still
  // point at the local volume.
  kr_set_resource_volume(nullptr);
  ASSERT_TRUE(loaded);
  ASSERT_NE(bunker.shape->materialList(), nullptr);
  const std::size_t saved_size = shape_set.size();
  const std::uint16_t saved_player = player_shape;
  // The bunker lands at index saved_size, the number the record uses as its shape. player_shape is
  // moved out of the way so that the record is not taken for the player's aircraft.
  shape_set.push_back(bunker);
  player_shape = 0xFFFF;
  DrawRecord record;
  record.shape = static_cast<std::uint16_t>(saved_size);
  record.position = world(0, -3500, 0);
  DrawRecord* list[1] = {&record};
  EyeRecord eye{0, world(0, -5000, 150), IntEulerAngles(-800, 0, 0)};
  Kr_CAM camera;
  camera.eye = &eye;
  camera.width = 160;
  camera.height = 120;
  std::vector<std::uint8_t> pictures[2];
  // The same list is passed both times and only the count differs, so any changed pixel comes from
  // the bunker. The count also picks the picture to fill.
  for (const std::int32_t count : {0, 1}) {
    OutputSurface output(160, 120);
    IntEulerAngles angles;
    krnew_set_view_camera(camera, angles, 0);
    krnew_render_world(camera, list, count);
    for (std::int32_t y = 0; y < 120; ++y)
      for (std::int32_t x = 0; x < 160; ++x) pictures[count].push_back(output.pixel(x, y));
  }
  // Both globals are put back before the comparisons, so a failing one leaves the shape table as
  // it was.
  shape_set.resize(saved_size);
  player_shape = saved_player;
  std::int32_t changed = 0, outside = 0;
  for (std::size_t i = 0; i < pictures[0].size(); ++i) {
    if (pictures[0][i] == pictures[1][i]) continue;
    ++changed;
    const std::int32_t x = static_cast<std::int32_t>(i % 160);
    // Only the 80 columns from 40 to 119 may change; a shape drawn at the wrong place or scale
    // would spill over them.
    outside += x < 40 || x >= 120 ? 1 : 0;  // the bunker stands in the middle
  }
  EXPECT_GT(changed, 100);
  EXPECT_EQ(outside, 0);
}

// ---- occlusion through the object clipper, on a masked memory surface ----

constexpr std::int32_t kClipW = 320, kClipH = 240;
using Picture = std::vector<std::uint8_t>;

// On failure the result has a null shape, which callers must check. The volume lives only in this
// function, so the global pointer to it is cleared before returning.
ShapeInfo demo_shape(const char* name) {
  VolumeRStream shapes;
  ShapeInfo info;
  if (!shapes.openVolume("shapes.vol")) return info;
  kr_set_resource_volume(&shapes);
  (void)shape_entry_load(name, info);
  kr_set_resource_volume(nullptr);
  return info;
}

// The object holds plain pointers into the shape, so the ShapeInfo must outlive each drawing that
// uses the object.
SceneObject placed(const ShapeInfo& shape, const IntPoint3& at) {
  SceneObject o;
  o.instance = shape.instance.get();
  o.materials = shape.shape->materialList();
  o.position = at;
  o.radius = o.terrain_radius = shape.radius;
  return o;
}

// The scene from the eye with the objects queued, drawn through the clipper
// (masked surface, first frame done) and locked as the world render locks it.
Picture draw_scene(const IntPoint3& at, const IntEulerAngles& look, const std::vector<SceneObject>& objects) {
  OutputSurface output(kClipW, kClipH, true);
  EyeRecord eye{0, at, look};
  Kr_CAM record;
  record.eye = &eye;
  record.width = kClipW;
  record.height = kClipH;
  record.setScale(8);
  IntEulerAngles angles;
  krnew_set_view_camera(record, angles, 0);
  krnew_lighting_setup();
  KrRenderInterface* ri = krnew_render_interface();
  // The interface, the camera and the lighting are locked in this order around the whole scene and
  // released in reverse.
  ri->lock();
  krnew_scene_camera().lock();
  krnew_scene_lighting().lock();
  // Objects are queued between the begin, which takes the eye, and the render, which draws the
  // queue.
  scene_begin(at, look);
  for (const SceneObject& o : objects) scene_queue_object(o);
  scene_render(at, angles);
  krnew_scene_lighting().unlock();
  krnew_scene_camera().Unlock();
  ri->unlock();
  // Read before output leaves the scope and takes the surface with it. Rows follow one another, so
  // index i stands for x = i % kClipW and y = i / kClipW.
  Picture picture;
  for (std::int32_t y = 0; y < kClipH; ++y)
    for (std::int32_t x = 0; x < kClipW; ++x) picture.push_back(output.pixel(x, y));
  return picture;
}

// Without a terrain the scene draws the sky and every object whole.
Picture draw_without_terrain(const IntPoint3& at, const IntEulerAngles& look, const std::vector<SceneObject>& objects) {
  scene_teardown();
  Picture picture = draw_scene(at, look, objects);
  // Setting the scene up again gives the caller its terrain back, so pictures with and without it
  // can be drawn in any order.
  scene_setup(0);
  return picture;
}

// A hangar floating behind the patrol's ridge, its middle on the ridge's
// skyline seen from an eye in front: the part of its outline that falls
// on the ridge keeps the ridge's pixels, the part above shows the hangar.
TEST_F(DemoScene, ATerrainRidgeHidesTheObjectBehindIt) {
  const ShapeInfo hangar = demo_shape("hangar");
  ASSERT_NE(hangar.shape, nullptr);
  const std::int32_t eye_x = 27000, crest_x = 30500, behind = 2000, y = 8000;
  const IntPoint3 eye = world(eye_x, y, ground_height(world(eye_x, y)) + 40);
  // The rise per unit of distance is sampled every 100 units from 500 past the eye to 200 past the
  // crest; the largest value is the line of sight that just grazes the ridge.
  double skyline = -1;  // the steepest rise from the eye towards the crest
  for (std::int32_t x = eye_x + 500; x <= crest_x + 200; x += 100)
    skyline = std::max(skyline, static_cast<double>(ground_height(world(x, y)) - eye.z) / (x - eye_x));
  const std::int32_t distance = crest_x + behind - eye_x;
  // The hangar is 30500 + 2000 - 27000 = 5500 from the eye. With a skyline of 0.05, say, the
  // grazing line is 275 above the eye there, and the origin goes 135 lower, at 140, so that the
  // ridge cuts through the hangar's outline.
  const IntPoint3 at = world(crest_x + behind, y, eye.z + static_cast<std::int32_t>(skyline * distance) - 135);
  // Three quarters of a turn points the eye towards greater x, where the crest lies.
  const IntEulerAngles east(0, 0, 0xC000);
  // Four pictures sort each pixel: outline against sky tells where the hangar would be, terrain
  // against sky where the ridge is. A pixel of 7 in terrain, 1 in sky and 5 in outline lies on
  // both, so the full scene must show 7.
  const Picture terrain = draw_scene(eye, east, {});
  const Picture with_hangar = draw_scene(eye, east, {placed(hangar, at)});
  const Picture sky = draw_without_terrain(eye, east, {});
  const Picture outline = draw_without_terrain(eye, east, {placed(hangar, at)});
  std::int32_t on_ridge = 0, shown = 0, outside = 0;
  for (std::size_t i = 0; i < terrain.size(); ++i) {
    const bool hangar_here = outline[i] != sky[i];
    const bool ridge_here = terrain[i] != sky[i];
    if (!hangar_here) {
      outside += with_hangar[i] != terrain[i] ? 1 : 0;
    } else if (ridge_here) {
      ++on_ridge;
      EXPECT_EQ(with_hangar[i], terrain[i]) << "a hangar pixel inside the ridge at " << i % kClipW << "," << i / kClipW;
    } else {
      shown += with_hangar[i] != terrain[i] ? 1 : 0;
    }
  }
  // Without these minimums the test would also pass if the hangar were wholly hidden, wholly
  // visible or not drawn at all.
  EXPECT_GT(on_ridge, 30) << "the ridge covers part of the hangar's outline";
  EXPECT_GT(shown, 30) << "the hangar shows above the ridge";
  EXPECT_EQ(outside, 0);
}

// A box in front of a bunker on the flat airfield, overlapping it on the
// screen: drawn farthest first, the box stays whole where they overlap.
TEST_F(DemoScene, OverlappingObjectsWithoutTerrainBetweenAreDrawnFarthestFirst) {
  const ShapeInfo box = demo_shape("box"), bunker = demo_shape("bunker");
  ASSERT_NE(box.shape, nullptr);
  ASSERT_NE(bunker.shape, nullptr);
  const IntPoint3 eye = world(0, -5000, 150);
  const IntEulerAngles north(-800, 0, 0);
  // The box is 1200 ahead of the eye and the bunker 2500.
  const SceneObject near = placed(box, world(0, -3800, 0)), far = placed(bunker, world(0, -2500, 0));
  const Picture ground = draw_scene(eye, north, {});
  const Picture near_only = draw_scene(eye, north, {near});
  const Picture far_only = draw_scene(eye, north, {far});
  // Both queue orders must give the same result, so the drawing order has to come from the
  // distance and not from the queue.
  for (const auto& order : {std::vector<SceneObject>{near, far}, std::vector<SceneObject>{far, near}}) {
    const Picture both = draw_scene(eye, north, order);
    std::int32_t overlap = 0;
    for (std::size_t i = 0; i < ground.size(); ++i) {
      // Only pixels that both objects change, and to different colours, can tell which of them was
      // drawn last.
      if (near_only[i] == ground[i] || far_only[i] == ground[i] || near_only[i] == far_only[i]) continue;
      ++overlap;
      EXPECT_EQ(both[i], near_only[i]) << "at " << i % kClipW << "," << i / kClipW;
    }
    EXPECT_GT(overlap, 30);
  }
}

std::int32_t stores_calls = 0;

// Objects without materials draw only the stores: each call is a render.
SceneObject stores_probe(const IntPoint3& at) {
  // The object has no instance or materials, so it leaves no picture, but its stores order calls
  // the stores drawer once when it is rendered.
  SceneObject o;
  o.position = at;
  o.radius = o.terrain_radius = 50;
  o.stores_order = STORES_BEFORE;
  return o;
}

TEST_F(DemoScene, TheClipperRendersNoObjectOutsideTheViewNorMoreThanTwoHundred) {
  scene_set_stores_drawer([](std::int32_t) { ++stores_calls; });
  const IntPoint3 eye = world(0, -5000, 150);
  const IntEulerAngles north(-800, 0, 0);
  struct Case {
    std::int32_t ahead, behind, calls;
  };
  // The third case queues 201 objects in view, of which 200 are drawn. The last one follows it to
  // show that nothing of the full queue carries over.
  for (const Case c : {Case{1, 1, 1}, Case{0, 3, 0}, Case{SCENE_QUEUE_LIMIT + 1, 0, SCENE_QUEUE_LIMIT},
                       Case{0, 1, 0}}) {
    std::vector<SceneObject> objects(static_cast<std::size_t>(c.behind), stores_probe(world(0, -7000, 300)));
    // The objects stand 2000 ahead in 20 columns, from -300 to 270 in steps of 30; the 21st starts
    // again at -300. Those behind are 2000 to the south of the eye.
    for (std::int32_t i = 0; i < c.ahead; ++i) objects.push_back(stores_probe(world(i % 20 * 30 - 300, -3000, 300)));
    stores_calls = 0;
    (void)draw_scene(eye, north, objects);
    EXPECT_EQ(stores_calls, c.calls) << c.ahead << " ahead, " << c.behind << " behind";
  }
  // The drawer is global and would still count for later tests.
  scene_set_stores_drawer(nullptr);
}

TEST(SceneFile, EachNameEndsWithinNineteenCharactersOrTheFileIsRefused) {
  const std::string nineteen(19, 'n');
  struct Case {
    std::string bytes;
    bool read;
    const char* database;
    const char* materials;
  };
  // A file holds two names, each ended by a zero byte that must come within the data. Bytes after
  // the second name are ignored and empty names are allowed. Literals with inner zeros need their
  // length given, here 7 + 1 + 7 + 1 = 16, or the string would stop at the first zero.
  const Case cases[] = {
      {std::string("ted.vol\0ted.hml\0", 16), true, "ted.vol", "ted.hml"},
      {nineteen + '\0' + "m" + '\0' + "extra", true, nineteen.c_str(), "m"},
      {std::string("\0\0", 2), true, "", ""},
      {nineteen + "n" + '\0' + "m" + '\0', false, "", ""},  // 20 characters
      {"ted.vol" + std::string(1, '\0') + nineteen + "n", false, "", ""},
      {"ted.vol" + std::string(1, '\0') + "ted.hml", false, "", ""},  // the file ends inside the name
      {"ted.vol" + std::string(1, '\0'), false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    SceneFileNames names;
    const auto* data = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    EXPECT_EQ(scene_file_decode({data, c.bytes.size()}, names), c.read) << c.bytes.size();
    // A refused file makes no promise about the names, so they are not compared.
    if (!c.read) continue;
    EXPECT_EQ(names.database, c.database);
    EXPECT_EQ(names.materials, c.materials);
  }
}

TEST(Scene, WithoutATerrainTheGroundIsFlatAndNothingBlocks) {
  scene_teardown();
  EXPECT_EQ(scene_terrain(), nullptr);
  EXPECT_EQ(ground_height(world(0, 0)), 0);
  EXPECT_TRUE(ground_is_level(world(0, 0)));
  // Both ends lie 50 below the height of 0 that the query reports, yet the line is clear: with no
  // terrain there is nothing to test it against.
  EXPECT_TRUE(terrain_line_clear(world(0, 0, -50), world(9000, 9000, -50)));
  IntPoint3 hit;
  EXPECT_FALSE(terrain_line_blocked(world(0, 0, -50), world(9000, 9000, -50), hit));
}

TEST(SceneDetail, PreferencesSetTheVisibilityTextureAndShapeDetailWithinTheirTables) {
  // The material distances fit near + 2 x (far - near) / (6 - texture), with the divisor kept at 1
  // or more. For haze 4 and texture 2 that is 30000 + 140000 / 4 = 65000; for haze 0 and texture 9
  // it is 7500 + 105000 = 112500, beyond the far distance.
  const struct {
    std::int32_t haze, texture, near, far, material_distance, haze_level;
  } cases[] = {
      {4, 2, 30000, 100000, 65000, 4},   {4, 4, 30000, 100000, 100000, 4}, {0, 2, 7500, 60000, 33750, 0},
      {9, 2, 30000, 100000, 65000, 4},   // clamped to the last entry
      {-3, 9, 7500, 60000, 112500, 0},  // clamped: first entry, divisor 1
  };
  for (const auto& c : cases) {
    scene_set_haze(c.haze);
    scene_set_texture_level(c.texture);
    EXPECT_EQ(scene_near_visibility(), c.near) << c.haze;
    EXPECT_EQ(scene_view_distance(), c.far) << c.haze;
    EXPECT_EQ(material_set_distance(), c.material_distance) << c.haze << "/" << c.texture;
    EXPECT_EQ(scene_haze_level(), c.haze_level) << c.haze;
  }
  // Values above 4 are stored as 4, and high detail begins at 3.
  for (const auto& [value, stored, shadows] :
       {std::tuple{0, 0, false}, std::tuple{2, 2, false}, std::tuple{3, 3, true}, std::tuple{7, 4, true}}) {
    scene_set_shape_detail(value);
    EXPECT_EQ(scene_shape_detail(), stored);
    EXPECT_EQ(scene_high_detail(), shadows);
  }
  // These settings outlive the test, so it ends on 4 and 2.
  scene_set_haze(4);
  scene_set_texture_level(2);
}

TEST(SceneQueue, TheQueueHoldsTwoHundredAndObjectsWithoutMaterialsStillDrawTheStores) {
  static std::int32_t stores_drawn = 0;
  // The static keeps its value if the test is run again in the same process.
  stores_drawn = 0;
  scene_teardown();
  scene_set_stores_drawer([](std::int32_t) { ++stores_drawn; });
  scene_begin({0, 0, 0}, {0, 0, 0});
  for (std::int32_t i = 0; i < SCENE_QUEUE_LIMIT + 1; ++i) {
    SceneObject o;
    o.stores_order = i % 3;  // before, after, none
    scene_queue_object(o);
  }
  // The 201st object has order 200 % 3 = 2 and would draw no stores anyway, so this count, not the
  // number of calls, proves that it was dropped.
  EXPECT_EQ(scene_queue_count(), SCENE_QUEUE_LIMIT);
  scene_render({0, 0, 0}, {0, 0, 0});
  // Among the indices 0 to 199 there are 67 with remainder 0 and 67 with remainder 1.
  EXPECT_EQ(stores_drawn, 134);  // orders 0 and 1 among the first 200
  EXPECT_FALSE(scene_player_hit());
  scene_set_stores_drawer(nullptr);
}

}  // namespace
