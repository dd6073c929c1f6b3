/*
 * Draws frames of the demo terrain. World loads the palette, materials and height data, and
 * Renderer borrows it, sets up surface, lights and grid once, then draws any number of frames.
 * draw leaves its frame in the surface, and picture copies it out afterwards. A Renderer holds the
 * shared function table and span buffer for its whole life, so Renderers that overlap must be
 * destroyed in reverse order.
 */
#include "terrain_view.h"

#include <cmath>

#include "g_pal.h"
#include "g_span.h"
#include "g_surfac.h"
#include "g_table.h"
#include "gfx_make.h"
#include "kr_base.h"
#include "kr_gfx.h"
#include "kr_mat.h"
#include "volstrm.h"

namespace terrainview {

namespace {

// The scene's terrain configuration.
constexpr std::int32_t kBands[3] = {38000, 57000, 78000};
constexpr std::int32_t kAltitudes[5] = {2500, 4000, 8000, 15000, 20000};
constexpr std::int32_t kVisibilityNear = 25000;
constexpr std::int32_t kVisibilityFar = 100000;
constexpr std::int32_t kMaterialSets = 3;
constexpr std::int32_t kTextureSteps = 4;
constexpr std::int32_t kPerspectiveDistance = 20000;
constexpr std::int32_t kNearDistance = 16;
// The sun stands low in the north-east.
const IntPoint3 kSunAim(-30000, -24000, -20000);
constexpr std::uint32_t kSkyColour = 0xE0B080;  // blue, green, red from the low byte up: a pale blue

// Scenario (400, -4000) becomes world (131472, 127072); the height is not shifted.
IntPoint3 world(std::int32_t x, std::int32_t y, std::int32_t z) { return {x + kWorldOffset, y + kWorldOffset, z}; }

// A point 10000 units along the line of sight. Heading 0 looks along +y and 90 along +x; heading 0
// with 3 degrees down moves by (0, 9986, -523).
IntPoint3 ahead_of(const Eye& eye) {
  const double h = eye.heading * M_PI / 180, p = eye.down * M_PI / 180;
  const double reach = 10000;
  return {eye.position.x + static_cast<std::int32_t>(std::lround(reach * std::sin(h) * std::cos(p))),
          eye.position.y + static_cast<std::int32_t>(std::lround(reach * std::cos(h) * std::cos(p))),
          eye.position.z - static_cast<std::int32_t>(std::lround(reach * std::sin(p)))};
}

}  // namespace

const std::vector<std::string>& eye_names() {
  static const std::vector<std::string> names = {"airfield", "hills", "sun"};
  return names;
}

// An unknown name leaves out unchanged.
bool named_eye(const std::string& name, Eye& out) {
  if (name == "airfield") out = {world(400, -4000, 150), 0, 3};
  else if (name == "hills") out = {world(-6000, 12000, 9000), 10, 18};
  else if (name == "sun") out = {world(12000, -22000, 1400), 51, 3};
  else return false;
  return true;
}

// Each step that fails sets error_ and returns, and the later steps are skipped. Check ok() before
// giving the world to a Renderer.
World::World(const std::string& directory)
    : palette_(gfxmake::make_palette(gfxmake::demo_palette_spec())) {
  kr_register_classes();
  const std::string path = directory + "/cmp1/ted.vol";
  VolumeRStream volume;
  if (!volume.openVolume(path)) {
    error_ = "cannot open " + path;
    return;
  }
  kr_set_resource_volume(&volume);
  materials_.reset(kr_load_material_list("ted.hml", palette_.get()));
  // The volume is a local variable, so the shared pointer to it must be cleared before the
  // constructor ends, on failure too.
  kr_set_resource_volume(nullptr);
  if (materials_ == nullptr) {
    error_ = "no material list ted.hml in " + path;
    return;
  }
  if (!file_.load(path)) {
    error_ = "cannot load the terrain of " + path;
    return;
  }
  file_.setMaterialList(materials_.get());
  file_.setOrigin({-1, -1});
}

// Closes the file while the material list it was given still exists.
World::~World() { file_.close(); }

// Members are set up in the order of their declaration, which puts the function table in place
// before the surface is created. The world is kept by reference and must outlive the renderer.
Renderer::Renderer(World& world, std::int32_t w, std::int32_t h)
    : world_(world),
      width_(w),
      height_(h),
      previous_(GFXMemSurface::setFunctionTable(&gfx_plain_table)),
      spans_(span_buffer_alloc(3072)),
      surface_(GFXMemSurface::create(w, h)),
      ri_(std::make_unique<KrRenderInterface>(surface_.get())),
      camera_(IntRect(0, 0, w - 1, h - 1), IntRect(-148, 148 * h / w, 148, -148 * h / w), kNearDistance, 256.0f,
              false) {
  if (surface_ != nullptr) surface_->setPalette(&world.palette(), 0, 256);
  sky_ = static_cast<std::uint8_t>(world.palette().nearestColor(kSkyColour));
  lighting_.setAmbient(0x3000);
  sun_.SetIntensity(0xB000);
  sun_.SetAim(kSunAim);
  lighting_.addLight(&sun_);
  const GridFile& file = world.file();
  grid_.setTerrain(file.getShift(), file.levelRange().x, file.levelRange().y, file.heightRange().x,
                   file.heightRange().y);
  grid_.setLevelDistances(3, kBands);
  grid_.setLevelAltitudes(5, kAltitudes);
  grid_.setPerspectiveTextureDistance(kPerspectiveDistance);
  grid_.setHazeRange(kVisibilityNear, kVisibilityFar);
  // The far limit is 25000 + (75000 / 4) * 2 = 62500, halfway through the haze range.
  grid_.setMaterialSetRange(kMaterialSets, 0,
                            kVisibilityNear + ((kVisibilityFar - kVisibilityNear) / kTextureSteps) * 2);
  grid_.setLevelRange({0, 3});
  grid_.setViewDistance(kVisibilityFar);
  render_.setBuffer(&buffer_);
}

Renderer::~Renderer() {
  // The interface was given the surface's plain pointer, so it goes first. The surface follows
  // while its function table is still installed.
  ri_.reset();
  surface_.reset();
  if (spans_) span_buffer_free();
  GFXMemSurface::setFunctionTable(previous_);
}

// Without a surface or span buffer nothing is drawn and both counts are 0.
FrameStats Renderer::draw(const Eye& eye) {
  if (!ok()) return {};
  camera_.setWorldTransform(shapeview::look_at(eye.position, ahead_of(eye)));
  ri_->lock();
  surface_->clear(sky_);
  camera_.lock();
  lighting_.lock();
  // The grid must be moved to this eye before the walk, because render_ uses it as its camera. It
  // gets the same target as the camera, so both face the same way.
  grid_.update(camera_, eye.position, ahead_of(eye));
  render_.setCamera(&grid_);
  render_.walk(&world_.file());
  render_.render();
  lighting_.unlock();
  camera_.Unlock();
  ri_->unlock();
  return {static_cast<std::int32_t>(render_.nodeList().size()), render_.polygonCount()};
}

shapeview::Picture Renderer::picture() const {
  shapeview::Picture p;
  if (!ok()) return p;
  p.width = width_;
  p.height = height_;
  // draw has released its lock by now, so the surface is locked again for the copy.
  surface_->lock();
  for (std::int32_t y = 0; y < height_; ++y) {
    const std::uint8_t* row = surface_->getAddress(0, y);
    p.pixels.insert(p.pixels.end(), row, row + width_);
  }
  surface_->unlock();
  return p;
}

}  // namespace terrainview
