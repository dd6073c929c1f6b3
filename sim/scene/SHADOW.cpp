/*
 * Lays shadows on the terrain as textured quads. For the player, an update follows the sun ray to
 * the ground and stores the placement, fade level and winding, which the render then projects and
 * draws. A box shadow is worked out in object space by its placing step and drawn under whatever
 * object transform the camera holds. Both renders share the helpers for the masked surface and the
 * polygon record, and draw nothing without a current camera and surface. Setup comes first,
 * because it prepares the texture and maps the coordinates the renders use.
 */
#include "SHADOW.h"

#include <cmath>

#include "KRNEW.h"
#include "SCENE.h"
#include "g_surfac.h"
#include "g_table.h"
#include "grid_walker.h"
#include "kr_cam.h"
#include "kr_gfx.h"
#include "m_fixed.h"
#include "m_trig.h"

namespace {

// A square of half width 1; the placement matrix multiplies it by the radius, so the shadow spans
// twice the radius before bank and pitch narrow it.
constexpr IntPoint3 kShadowCorners[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
constexpr KrTexCoord kShadowCoords[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
constexpr std::int32_t kShadowOrder[4] = {0, 1, 2, 3};
// Mirroring the square along one axis reverses its winding, so the corners are then walked
// backwards.
constexpr std::int32_t kFlippedOrder[4] = {3, 2, 1, 0};

// Points 0 to 2 lie along the footprint (v 1), points 3 to 5 are their copies moved by the sun
// offset (v 0). The ends have u 0 and the middle u 1, so the texture is mirrored about the edge
// both quads share.
constexpr KrTexCoord kBoxCoords[6] = {{0, 1}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {0, 0}};
// Footprint corners by the quadrant of the shadow's offset (c0 min/min, c1
// min x max y, c2 max/max, c3 max x min y).
constexpr std::int32_t kFootprints[4][3] = {{1, 2, 3}, {0, 1, 2}, {3, 0, 1}, {2, 3, 0}};
constexpr std::int32_t kBoxQuads[2][4] = {{0, 3, 4, 1}, {1, 4, 5, 2}};

// v scaled to the length; the squares need more than 32 bits.
IntPoint3 scaled_to(const IntPoint3& v, std::int32_t length) {
  const double current = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                                   static_cast<double>(v.z) * v.z);
  // The components are whole numbers, so a length below 1 means the zero vector, which has no
  // direction and would divide by zero.
  if (current < 1.0) return {0, 0, 0};
  const double k = length / current;
  // Truncation toward zero: (3, 4, 0) scaled to 10 gives k = 2 and (6, 8, 0).
  const auto at = [k](std::int32_t c) { return static_cast<std::int32_t>(std::trunc(c * k)); };
  return {at(v.x), at(v.y), at(v.z)};
}

IntPoint3 added(const IntPoint3& a, const IntPoint3& b) {
  return {wrap::add(a.x, b.x), wrap::add(a.y, b.y), wrap::add(a.z, b.z)};
}

// The polygon record over caller arrays, with the translucency of a level.
struct TexturedPolygon {
  // The polygon record points into these two arrays, so a copied object would still refer to the
  // arrays of the first one.
  std::array<GFXPolyVertex*, KrPointArray::kMaxPolygonPoints + 1> vertices{};
  std::array<GFXTexCoord*, KrPointArray::kMaxPolygonPoints + 1> coords{};
  GFXPolygon polygon{};

  std::uint32_t flags = 0;

  TexturedPolygon(const GFXBitmap* texture, std::int32_t level)
      : flags(level != 0 ? kPolyTranslucent | kPolyTransparent : 0) {
    polygon.vertices = vertices.data();
    polygon.texCoords = coords.data();
    polygon.texture = texture;
    polygon.translucency = level;
  }
  // Made from the point array's indices; false when nothing is left to draw.
  bool make(KrPointArray& points, const std::int32_t* order) {
    polygon.flags = flags;  // the drawing entries merge their bits into it
    points.makePolygon(4, order, polygon);
    return polygon.count != 0;
  }
};

// The current surface, switched to masked drawing; null outside a frame.
GFXSurface* masked_surface() {
  KrRenderInterface* ri = kr_current_render_interface();
  GFXSurface* surface = ri != nullptr ? ri->getSurface() : nullptr;
  if (surface == nullptr || kr_current_camera() == nullptr) return nullptr;
  surface->setFlag(kSurfMask);
  return surface;
}

}  // namespace

// ---- the player's shadow -------------------------------------------------------------------

void ObjShadow::setup(std::int32_t radius, std::string_view bitmap, std::int32_t base_level) {
  radius_ = radius;
  base_level_ = base_level;
  material_.prepareTexture(bitmap);
  for (std::size_t i = 0; i < coords_.size(); ++i) material_.mapUV(kShadowCoords[i], coords_[i]);
}

void ObjShadow::update(GridFile* terrain, const IntPoint3& position, const IntPoint3& sun_aim,
                       const IntEulerAngles& angles) {
  // Hidden until everything below has succeeded: visible_ is set last, so both early returns leave
  // nothing for render to draw.
  visible_ = 0;
  if (terrain == nullptr) return;
  GridLineWalker walker(terrain);
  if (!walker.intersect(IntSegment3(position, added(position, scaled_to(sun_aim, max_height_))), -1)) return;
  const IntPoint3 hit = walker.lastHit();
  const std::int32_t d =
      IntPoint3(wrap::sub(hit.x, position.x), wrap::sub(hit.y, position.y), wrap::sub(hit.z, position.z)).approxLength();
  near_ = d <= near_distance_ ? 1 : 0;
  // A fade level of 0 turns fading off. Otherwise the level runs linearly from base to fade level;
  // with base 2, fade 4 and distance 5000, a hit 2500 away gives 2 * 2500 / 5000 + 2 = 3. The test
  // for a distance of 0 or less also keeps mul_div from dividing by zero.
  if (fade_level_ == 0) level_ = base_level_;
  else if (d > fade_distance_ || fade_distance_ <= 0) level_ = fade_level_;
  else level_ = mul_div(fade_level_ - base_level_, d, fade_distance_) + base_level_;

  FixedRotation scale;
  scale.identity();
  // The cosines narrow the square as the aircraft banks or pitches and turn negative past a
  // quarter turn. The shift by 16 needs a radius below 32768 to keep its sign.
  scale.m00 = fixed_mul(wrap::shl(radius_, 16), fixed_cos(angles.roll));
  scale.m11 = fixed_mul(wrap::shl(radius_, 16), fixed_cos(angles.pitch));
  scale.kind = ROTATION_GENERAL;
  // One negative axis mirrors the square; two amount to a half turn and keep the winding.
  flipped_ = (scale.m00 < 0) != (scale.m11 < 0) ? 1 : 0;
  FixedRotation heading, slope, turned;
  heading.setAngles(IntEulerAngles(0, 0, angles.heading));
  const IntPoint3& n = walker.lastNormal();
  slope.setAngles(IntEulerAngles(fixed_atan2(n.z, -n.y), fixed_atan2(n.z, n.x), 0));
  // Scale comes first so that it acts along the aircraft's own axes; heading and then the slope of
  // the ground turn the finished shape.
  rotation_multiply(scale, heading, turned);
  rotation_multiply(turned, slope, placement_.rotation);
  placement_.translation = hit;
  visible_ = 1;
}

void ObjShadow::render(std::int32_t) {
  if (visible_ == 0) return;
  GFXSurface* surface = masked_surface();
  if (surface == nullptr) return;
  points_.sourceCount = 4;
  points_.sourcePoints = kShadowCorners;
  points_.textureCoords = coords_.data();
  points_.intensities = nullptr;
  points_.perspective = near_ != 0;
  kr_current_camera()->setObjectTransform(placement_);
  if (!points_.project()) return;
  TexturedPolygon p(material_.getTextureBitmap(), level_);
  if (!p.make(points_, flipped_ != 0 ? kFlippedOrder : kShadowOrder)) return;
  // The entry must match the perspective flag given to the point array before projecting.
  const GFXFunctionTable* table = surface->getFunctionTable();
  (near_ != 0 ? table->polyPerspective : table->polyTextured)(surface, &p.polygon);
}

// ---- box shadows ---------------------------------------------------------------------------

void BoxShadow::setup(std::string_view bitmap, std::int32_t level) {
  level_ = level;
  material_.prepareTexture(bitmap);
  for (std::size_t i = 0; i < coords_.size(); ++i) material_.mapUV(kBoxCoords[i], coords_[i]);
}

// Drops the box's top edge along the sun ray to the level of its base. The sun is first turned
// back by the heading, because the box and the resulting points are in object space.
void BoxShadow::place(const IntBox3& box, std::int32_t heading, const IntPoint3& sun_aim) {
  FixedRotation turn;
  turn.setAngles(IntEulerAngles(0, 0, wrap::neg(heading)));
  IntPoint3 s;
  rotation_apply(sun_aim, turn, s);
  if (s.z != 0) {
    // The ray must be long enough to fall by the box height. For height 300 and a unit sun
    // direction of (0.8, 0, -0.6) at heading 0 the length is 300 / 0.6 = 500, giving an offset of
    // about (400, 0) once z is cleared.
    s = scaled_to(s, fixed_div(wrap::sub(box.max.z, box.min.z), wrap::neg(sun_aim.z)));
    s.z = 0;
  }
  // Picks the three corners around the one pointing the way the shadow falls: an offset of (400,
  // 0) gives quadrant 0 and corners 1, 2, 3.
  const std::int32_t q = s.x >= 0 ? (s.y >= 0 ? 0 : 3) : (s.y >= 0 ? 1 : 2);
  const IntPoint3 corners[4] = {{box.min.x, box.min.y, box.min.z},
                                {box.min.x, box.max.y, box.min.z},
                                {box.max.x, box.max.y, box.min.z},
                                {box.max.x, box.min.y, box.min.z}};
  for (std::size_t i = 0; i < 3; ++i) {
    points_[i] = corners[kFootprints[q][i]];
    points_[i + 3] = added(points_[i], s);
  }
  reach_ = points_[4].approxLength();
}

void BoxShadow::render(std::int32_t) {
  GFXSurface* surface = masked_surface();
  if (surface == nullptr) return;
  array_.sourceCount = 6;
  array_.sourcePoints = points_.data();
  array_.textureCoords = coords_.data();
  array_.intensities = nullptr;
  array_.perspective = false;
  if (!array_.project()) return;
  // One projection and one record serve both quads; make resets the flags between them.
  TexturedPolygon p(material_.getTextureBitmap(), level_);
  for (const auto& quad : kBoxQuads) {
    if (p.make(array_, quad)) surface->getFunctionTable()->polyTextured(surface, &p.polygon);
  }
}

// ---- the player's shadow in the mission ------------------------------------------------------

namespace {

struct PlayerShadow {
  ObjShadow shadow;
  bool made = false;
};

// Kept until the process ends, as the textures it holds.
PlayerShadow& player() {
  static PlayerShadow& p = *new PlayerShadow;
  return p;
}

}  // namespace

void player_shadow_create(std::int32_t radius) {
  ObjShadow& s = player().shadow;
  // Fading ends at 5000 but near reaches 8000, so between the two the shadow is at level 4 and
  // still drawn in perspective.
  s.setup(radius, "q17shb.bmp", 2);
  s.setFadeLevel(4);
  s.setFadeDistance(5000);
  s.setNearDistance(8000);
  s.setMaxHeight(50000);
  player().made = true;
}

void player_shadow_update(const IntPoint3& position, const IntEulerAngles& angles) {
  if (player().made) player().shadow.update(scene_terrain(), position, krnew_sun_aim(), angles);
}

ObjShadow* player_shadow() { return player().made ? &player().shadow : nullptr; }
