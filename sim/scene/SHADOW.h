#pragma once
// Shadows laid on the ground as textured quads: the player aircraft's, where
// the sun ray through it meets the terrain, and the box shadows of buildings
// beside their footprints, away from the sun.

#include <array>
#include <cstdint>
#include <string_view>

#include "g_poly.h"
#include "kr_mat.h"
#include "kr_parray.h"
#include "kr_part.h"
#include "m_base.h"
#include "m_matrix.h"

class GridFile;

class ObjShadow : public KrRenderItem {
 public:
  ObjShadow() = default;
  ObjShadow(const ObjShadow&) = delete;
  ObjShadow& operator=(const ObjShadow&) = delete;

  // Radius and base level; the material made from the bitmap and prepared.
  void setup(std::int32_t radius, std::string_view bitmap, std::int32_t base_level);
  void setFadeLevel(std::int32_t level) { fade_level_ = level; }
  void setFadeDistance(std::int32_t distance) { fade_distance_ = distance; }
  void setNearDistance(std::int32_t distance) { near_distance_ = distance; }
  void setMaxHeight(std::int32_t height) { max_height_ = height; }

  // Follows the sun ray from position down to the terrain; hidden when it
  // meets none within the maximum height.
  void update(GridFile* terrain, const IntPoint3& position, const IntPoint3& sun_aim, const IntEulerAngles& angles);
  void render(std::int32_t flags) override;

  [[nodiscard]] bool visible() const { return visible_ != 0; }
  [[nodiscard]] const IntPoint3& groundPoint() const { return placement_.translation; }
  [[nodiscard]] std::int32_t radius() const { return radius_; }
  [[nodiscard]] std::int32_t level() const { return level_; }
  [[nodiscard]] bool flipped() const { return flipped_ != 0; }
  [[nodiscard]] bool near() const { return near_ != 0; }
  [[nodiscard]] const FixedTransform& placement() const { return placement_; }
  [[nodiscard]] const KrMaterial& material() const { return material_; }

 private:
  std::array<GFXTexCoord, 4> coords_{};
  KrMaterial material_;
  std::int32_t fade_level_ = 0;
  std::int32_t max_height_ = 100000;
  std::int32_t fade_distance_ = 5000;
  std::int32_t near_distance_ = 8000;
  std::int32_t base_level_ = 0;
  std::int32_t radius_ = 0;
  FixedTransform placement_{};
  std::int32_t level_ = 0;
  std::uint8_t visible_ = 0;
  std::uint8_t flipped_ = 0;
  std::uint8_t near_ = 0;
  KrPointArray points_{20};
};

class BoxShadow : public KrRenderItem {
 public:
  BoxShadow() = default;
  BoxShadow(const BoxShadow&) = delete;
  BoxShadow& operator=(const BoxShadow&) = delete;

  void setup(std::string_view bitmap, std::int32_t level);
  // The shadow of the box (object space) for the object's heading and the sun.
  void place(const IntBox3& box, std::int32_t heading, const IntPoint3& sun_aim);
  // Draws in the object's space: the caller has set its transform.
  void render(std::int32_t flags) override;

  [[nodiscard]] std::int32_t reach() const { return reach_; }
  [[nodiscard]] const std::array<IntPoint3, 6>& points() const { return points_; }
  [[nodiscard]] std::int32_t level() const { return level_; }

 private:
  std::array<GFXTexCoord, 6> coords_{};
  std::array<IntPoint3, 6> points_{};
  KrMaterial material_;
  std::int32_t level_ = 0;
  std::int32_t reach_ = 0;
  KrPointArray array_{20};
};

// ---- the player's shadow ----
// Made on the aircraft's radius ("q17shb.bmp", base level 2; fade level 4 at
// 5000, near inside 8000, sun ray 50000 long).
void player_shadow_create(std::int32_t radius);
// The shadow under the aircraft for this frame (the scene's terrain, the sun).
void player_shadow_update(const IntPoint3& position, const IntEulerAngles& angles);
// The player's shadow, or null before it is made.
[[nodiscard]] ObjShadow* player_shadow();
