/*
 * Fills the view behind the terrain with a far ground plane, a horizon band and a cloud ceiling.
 * Setup stores the mission's settings; each draw then hands camera, target and eye to the renderer
 * before rendering. The layers are painted in that order, later ones over earlier ones. Each layer
 * builds a quad, projects it into shared vertex arrays and draws from them at once, so a
 * projection must be followed by its own drawing before the next one overwrites it.
 */
#include "SKY.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "KRNEW.h"
#include "SCENE.h"
#include "SCREEN.h"
#include "VOLUME.h"
#include "g_pal.h"
#include "g_surfac.h"
#include "g_table.h"
#include "grid_file.h"
#include "kr_cam.h"
#include "kr_persp.h"

namespace {

// The polygon gets a haze per vertex but a pointer to a single shade, so the one-shade flag has to
// stay in this set.
constexpr std::uint32_t kHazed = kPolyPixelHaze | kPolyHaze | kPolyOneShade;
constexpr double kFarCloudReach = 1.3;

// Truncation toward zero that cannot leave the int range (a double out of
// range converts with undefined behaviour); NaN gives 0.
std::int32_t to_int(double v) {
  // Stopping at 2^30 leaves room to add an eye coordinate of smaller size without leaving the
  // 32-bit range.
  constexpr double kLimit = 1 << 30;
  if (std::isnan(v)) return 0;
  return static_cast<std::int32_t>(std::clamp(v, -kLimit, kLimit));
}

DoublePoint3 corner(double ax, double ay, double bx, double by, double z) { return {ax + bx, ay + by, z}; }

// The rasterizer fills clockwise polygons only: a ceiling seen from below
// takes its corners the other way round from the ground seen from above.
std::array<DoublePoint3, 4> from_below(const std::array<DoublePoint3, 4>& quad) {
  return {quad[3], quad[2], quad[1], quad[0]};
}

}  // namespace

void BackgroundRenderer::set(const BackgroundSettings& settings) {
  settings_ = settings;
  shade_ = kShade;
  cloud_.prepareTexture(settings.picture);
}

void BackgroundRenderer::setView(KrCamera& camera, GFXSurface* surface, std::int32_t view_distance,
                                 const IntPoint3& eye) {
  surface_ = surface;
  eye_ = eye;
  camera_ = &camera;
  FixedTransform identity;
  identity.identity();
  // With an identity object transform, object-to-camera is world-to-camera, and its second column
  // is the viewing direction in world space.
  camera.setObjectTransform(identity);
  const FixedRotation& m = camera.getObjectToCamera().rotation;
  forward_ = DoublePoint3(m.m01, m.m11, m.m21);
  dir_ = FloatPoint2(static_cast<float>(forward_.x), static_cast<float>(forward_.y));
  horizontal_ = dir_.approxLength();
  // Looking straight up or down leaves no horizontal direction, so an arbitrary one is taken to
  // give normalize a length. horizontal_ keeps the 0, and render skips the horizon band by it.
  if (horizontal_ == 0.0f) dir_.x = 1.0f;
  dir_.normalize(static_cast<float>(settings_.far_distance));
  // The direction turned a quarter to the left at the same length, so the quads are twice the far
  // distance wide.
  side_ = FloatPoint2(-dir_.y, dir_.x);
  DoublePoint3 point = forward_;
  point.normalize(camera.getNearDistance());
  // The plane is relative to the eye, like the quads that project cuts with it.
  near_plane_.set(point, forward_);
  view_distance_ = view_distance;
}

std::int32_t BackgroundRenderer::maxHaze() const {
  const GFXPalette* palette = surface_ != nullptr ? surface_->getPalette() : nullptr;
  return palette != nullptr ? palette->getMaxHaze() << 16 : 0;
}

// The hazed fills read the palette's shade map: a palette without one gets them plain.
std::uint32_t BackgroundRenderer::hazeFlags() const {
  const GFXPalette* palette = surface_ != nullptr ? surface_->getPalette() : nullptr;
  return palette != nullptr && palette->getShadeMap() != nullptr ? kHazed : 0;
}

// Cuts first, in eye-relative doubles, and adds the eye only afterwards for the camera. split_
// keeps the relative points, which cloudCoordinates relies on; the part behind the plane is
// discarded.
bool BackgroundRenderer::project(const std::array<DoublePoint3, 4>& quad) {
  std::array<DoublePoint3, 4> input = quad;
  std::array<DoublePoint3, kMaxVertices> behind{};
  const DoublePolygon whole{4, input.data(), 4};
  DoublePolygon front{0, split_.data(), kMaxVertices};
  DoublePolygon back{0, behind.data(), kMaxVertices};
  (void)near_plane_.splitPolygon(whole, front, back);
  split_count_ = front.count;
  polygon_.count = split_count_;
  for (std::int32_t i = 0; i < split_count_; ++i) {
    const DoublePoint3& v = split_[static_cast<std::size_t>(i)];
    const IntPoint3 p(wrap::add(to_int(v.x), eye_.x), wrap::add(to_int(v.y), eye_.y), wrap::add(to_int(v.z), eye_.z));
    camera_->transformProject(p, projected_[static_cast<std::size_t>(i)]);
  }
  return split_count_ > 0;
}

// Takes world coordinates and does no cutting, so split_ holds absolute heights here, as
// drawHorizon expects.
void BackgroundRenderer::projectAbsolute(const std::array<DoublePoint3, 4>& quad) {
  split_count_ = 4;
  polygon_.count = 4;
  for (std::size_t i = 0; i < quad.size(); ++i) {
    split_[i] = quad[i];
    const IntPoint3 p(to_int(quad[i].x), to_int(quad[i].y), to_int(quad[i].z));
    camera_->transformProject(p, projected_[i]);
  }
}

void BackgroundRenderer::preparePolygon(const GFXBitmap* texture, GFXTexCoord** coords, std::uint32_t flags) {
  for (std::size_t i = 0; i < projected_.size(); ++i) vertex_pointers_[i] = &projected_[i];
  polygon_.vertices = vertex_pointers_.data();
  polygon_.texCoords = coords;
  polygon_.texture = texture;
  polygon_.shades = &shade_;
  polygon_.hazes = hazes_.data();
  polygon_.flags = flags;
}

void BackgroundRenderer::drawFlat(std::int32_t colour, std::uint32_t flags) {
  preparePolygon(nullptr, nullptr, flags);
  surface_->getFunctionTable()->polyFlat(surface_, &polygon_, static_cast<std::uint32_t>(colour));
}

// Corners run far left, far right, near right, near left: clockwise seen from above. A near scale
// of -1 puts the near edge as far behind the eye as the far edge is ahead.
std::array<DoublePoint3, 4> BackgroundRenderer::groundQuad(double scale_near, double z) const {
  const double dx = dir_.x, dy = dir_.y, sx = side_.x, sy = side_.y;
  const double nx = dx * scale_near, ny = dy * scale_near;
  return {corner(dx, dy, sx, sy, z), corner(dx, dy, -sx, -sy, z), corner(nx, ny, -sx, -sy, z),
          corner(nx, ny, sx, sy, z)};
}

void BackgroundRenderer::render(bool haze, bool clouds) {
  if (camera_ == nullptr || surface_ == nullptr) return;
  // Above the clouds no ceiling is drawn, so the whole clip rectangle gets the sky colour first.
  if (eye_.z >= settings_.cloud_height)
    surface_->getFunctionTable()->fillRect(surface_, surface_->getClipRect(),
                                            static_cast<std::uint32_t>(settings_.sky_colour));
  // The ground plane starts where the view distance ends: 704512 of 2818048 gives 0.25. A view
  // distance of 0 takes the plane back behind the eye instead.
  const double near_scale = view_distance_ != 0 ? static_cast<double>(view_distance_) / settings_.far_distance : -1.0;
  if (project(groundQuad(near_scale, static_cast<double>(settings_.ground_level) - eye_.z)))
    drawFlat(settings_.ground_colour, 0);
  if (horizontal_ != 0.0f) drawHorizon(haze && clouds);
  if (eye_.z < settings_.cloud_height) drawClouds(haze, clouds);
}

void BackgroundRenderer::drawHorizon(bool haze) {
  const double ex = eye_.x + static_cast<double>(dir_.x), ey = eye_.y + static_cast<double>(dir_.y);
  const double sx = side_.x, sy = side_.y;
  const double low = settings_.ground_level, high = settings_.cloud_height;
  projectAbsolute({corner(ex, ey, sx, sy, low), corner(ex, ey, sx, sy, high), corner(ex, ey, -sx, -sy, high),
                   corner(ex, ey, -sx, -sy, low)});
  const std::int32_t top = maxHaze();
  const double offset = haze ? static_cast<double>(settings_.haze_offset) : 0.0;
  for (std::int32_t i = 0; i < 4; ++i) {
    const double z = split_[static_cast<std::size_t>(i)].z;
    // The haze falls with height. With offset 0.7 and cloud height 60000, a corner at height 0
    // would get 1.7 times the maximum and is capped, while the top edge gets 0.7 of it. Without
    // the offset the top edge gets none.
    hazes_[static_cast<std::size_t>(i)] = std::min(to_int(((1.0 + offset) - z / settings_.cloud_height) * top), top);
  }
  drawFlat(settings_.sky_colour, hazeFlags());
}

void BackgroundRenderer::cloudCoordinates() {
  const double scale = settings_.texture_scale;
  std::int32_t umin = std::numeric_limits<std::int32_t>::max(), vmin = umin;
  for (std::int32_t i = 0; i < split_count_; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Coordinates come from world positions, so the clouds stay in place as the eye moves.
    coords_[k].u = static_cast<float>((eye_.x + split_[k].x) * scale);
    coords_[k].v = static_cast<float>((eye_.y + split_[k].y) * scale);
    umin = std::min(umin, to_int(coords_[k].u));
    vmin = std::min(vmin, to_int(coords_[k].v));
  }
  // A multiple of 256 shared by all vertices is taken off to keep the values small; for a minimum
  // of 1000 it is 768, leaving 232. It must go before the multiplication by w, which differs per
  // vertex.
  const auto whole_u = static_cast<float>(umin & ~255), whole_v = static_cast<float>(vmin & ~255);
  for (std::int32_t i = 0; i < split_count_; ++i) {
    const auto k = static_cast<std::size_t>(i);
    coords_[k].u = (coords_[k].u - whole_u) * projected_[k].w;
    coords_[k].v = (coords_[k].v - whole_v) * projected_[k].w;
    coord_pointers_[k] = &coords_[k];
  }
}

// Draws the ceiling plain, then a second, hazed layer from the near ring outward. Without a
// prepared texture both options are dropped and the ceiling is one flat polygon in the sky colour.
void BackgroundRenderer::drawClouds(bool haze, bool clouds) {
  cloud_bitmap_ = cloudPrepared() ? cloud_.getTextureBitmap() : nullptr;
  if (cloud_bitmap_ == nullptr) haze = clouds = false;
  const double z = static_cast<double>(settings_.cloud_height) - eye_.z;
  const double ring = settings_.near_ring;
  std::array<DoublePoint3, 4> quad = groundQuad(-1.0, z);
  if (haze && clouds) {
    const double dx = dir_.x * ring, dy = dir_.y * ring;
    // Pulls the far edge in to the ring, at 0.25 of the far distance by default, because the hazed
    // layer covers the rest.
    quad[0] = corner(dx, dy, side_.x, side_.y, z);
    quad[1] = corner(dx, dy, -side_.x, -side_.y, z);
  }
  if (!project(from_below(quad))) return;
  if (cloud_bitmap_ == nullptr) {
    drawFlat(settings_.sky_colour, 0);
    return;
  }
  // The previous setting is kept and put back at the end, since other drawing shares it.
  const bool subdivision = set_perspective_subdivision(false);
  drawTextured(0);
  if (clouds && project(from_below(groundQuad(ring, z)))) {
    std::int32_t dmin = std::numeric_limits<std::int32_t>::max();
    for (std::int32_t i = 0; i < split_count_; ++i) dmin = std::min(dmin, projected_[static_cast<std::size_t>(i)].z);
    // Guarded: a far distance below the nearest depth would divide by zero or turn the fade round.
    const double reach = std::max(kFarCloudReach * settings_.far_distance - dmin, 1.0);
    // Haze grows from 0 at the nearest vertex to the maximum at 1.3 times the far distance. In a
    // level view with the default settings the nearest depth is about 704512 and the farthest
    // 2818048, which gives about 0.71 of the maximum, close to the 0.7 at the top of the horizon
    // band.
    const double k = maxHaze() / reach;
    for (std::int32_t i = 0; i < split_count_; ++i)
      hazes_[static_cast<std::size_t>(i)] = to_int((static_cast<double>(projected_[static_cast<std::size_t>(i)].z) - dmin) * k);
    drawTextured(hazeFlags());
  }
  (void)set_perspective_subdivision(subdivision);
}

void BackgroundRenderer::drawTextured(std::uint32_t flags) {
  cloudCoordinates();
  preparePolygon(cloud_bitmap_, coord_pointers_.data(), flags);
  surface_->getFunctionTable()->polyPerspective(surface_, &polygon_);
}

namespace {

// Kept until the process ends: its material must not outlive the texture
// manager in the static destruction.
BackgroundRenderer& sky() {
  static BackgroundRenderer& renderer = *new BackgroundRenderer;
  return renderer;
}

bool sky_made = false;

}  // namespace

// Run it after the scene's terrain is loaded, otherwise the ground level falls back to 0.
void sky_setup(std::int32_t mission) {
  BackgroundSettings s;
  s.picture = campaign_file_path("cloud.bmp", 0);
  // The smaller scale stretches the clouds fourfold: 100000 world units cover 16 texture units
  // instead of 64.
  s.texture_scale = mission == 3 ? 0.00016f : 0.00064f;
  const GridFile* terrain = scene_terrain();
  s.ground_level = terrain != nullptr ? terrain->heightRange().x : 0;
  sky().set(s);
  sky_made = true;
}

BackgroundRenderer* sky_renderer() { return sky_made ? &sky() : nullptr; }

void sky_draw(const IntPoint3& eye) {
  KrRenderInterface* ri = kr_current_render_interface();
  // The screen target goes first; the render interface's surface is used only when there is none.
  GFXSurface* target = screen_target != nullptr ? screen_target : (ri != nullptr ? ri->getSurface() : nullptr);
  if (target == nullptr || kr_current_camera() == nullptr) return;
  BackgroundRenderer& renderer = sky();
  // Repeated for each draw, because the renderer only keeps pointers to the camera and target, and
  // the view direction is read here.
  renderer.setView(krnew_scene_camera(), target, scene_view_distance(), eye);
  renderer.render(true, true);
}
