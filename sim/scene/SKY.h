#pragma once
// The sky layer drawn where the terrain leaves the view free: a far ground
// plane, a hazed horizon band and a textured cloud ceiling.

#include <array>
#include <cstdint>
#include <string>

#include "g_poly.h"
#include "kr_gfx.h"
#include "kr_mat.h"
#include "m_base.h"
#include "m_plane.h"

class GFXBitmap;
class GFXSurface;
class KrCamera;

inline constexpr std::uint8_t SKY_COLOUR = 112;
inline constexpr std::uint8_t GROUND_COLOUR = 127;

struct BackgroundSettings {
  std::int32_t far_distance = 2818048;
  std::int32_t cloud_height = 60000;
  std::string picture;  // the cloud texture's name
  float texture_scale = 0.00064f;
  std::int32_t sky_colour = SKY_COLOUR;
  std::int32_t ground_colour = GROUND_COLOUR;
  float near_ring = 0.25f;
  float haze_offset = 0.7f;
  std::int32_t ground_level = 0;
};

class BackgroundRenderer {
 public:
  static constexpr std::int32_t kMaxVertices = 12;
  static constexpr std::int32_t kShade = 32768;

  BackgroundRenderer() = default;
  BackgroundRenderer(const BackgroundRenderer&) = delete;
  BackgroundRenderer& operator=(const BackgroundRenderer&) = delete;

  // Stores the values and prepares the cloud material from the picture.
  void set(const BackgroundSettings& settings);
  // The camera (given an identity object transform), the target, the far
  // visibility and the eye of the next render.
  void setView(KrCamera& camera, GFXSurface* surface, std::int32_t view_distance, const IntPoint3& eye);
  // haze: the horizon band and the cloud layer fade; clouds: the far clouds.
  void render(bool haze, bool clouds);

  [[nodiscard]] const FloatPoint2& direction() const { return dir_; }
  [[nodiscard]] float horizontalLength() const { return horizontal_; }
  [[nodiscard]] bool cloudPrepared() const { return cloud_.type != KrMaterial::Null; }

 private:
  // The quad (relative to the eye) cut at the near plane and projected; false when nothing is left.
  bool project(const std::array<DoublePoint3, 4>& quad);
  void projectAbsolute(const std::array<DoublePoint3, 4>& quad);
  [[nodiscard]] std::int32_t maxHaze() const;
  [[nodiscard]] std::uint32_t hazeFlags() const;
  // The polygon over the projected points, without drawing it.
  void preparePolygon(const GFXBitmap* texture, GFXTexCoord** coords, std::uint32_t flags);
  void drawFlat(std::int32_t colour, std::uint32_t flags);
  void drawHorizon(bool haze);
  void drawClouds(bool haze, bool clouds);
  void cloudCoordinates();
  void drawTextured(std::uint32_t flags);
  [[nodiscard]] std::array<DoublePoint3, 4> groundQuad(double scale_near, double z) const;

  std::array<DoublePoint3, kMaxVertices> split_{};
  std::int32_t split_count_ = 0;
  GFXPolygon polygon_{};
  std::array<KrProjectedPoint, kMaxVertices> projected_{};
  std::array<GFXPolyVertex*, kMaxVertices + 1> vertex_pointers_{};
  std::array<GFXTexCoord, kMaxVertices> coords_{};
  std::array<GFXTexCoord*, kMaxVertices + 1> coord_pointers_{};
  std::array<std::int32_t, kMaxVertices> hazes_{};
  std::int32_t shade_ = kShade;
  DoublePlane near_plane_{0.0, 1.0, 0.0, 0.0};
  IntPoint3 eye_{0, 0, 0};
  DoublePoint3 forward_{0.0, 1.0, 0.0};
  float horizontal_ = 0.0f;
  FloatPoint2 dir_{1.0f, 0.0f};
  FloatPoint2 side_{0.0f, 1.0f};
  KrCamera* camera_ = nullptr;
  GFXSurface* surface_ = nullptr;
  const GFXBitmap* cloud_bitmap_ = nullptr;
  BackgroundSettings settings_;
  std::int32_t view_distance_ = 0;
  KrMaterial cloud_;
};

// The mission's sky (its texture scale by mission); the ground level is the
// terrain's lowest height.
void sky_setup(std::int32_t mission);
// The sky from the eye through the scene camera on the 3-D view's target.
void sky_draw(const IntPoint3& eye);
// The mission's sky object, or null before the set-up.
[[nodiscard]] BackgroundRenderer* sky_renderer();
