#pragma once
// Point arrays: code outside the part tree (object shadows) projects its own
// object-space points once with the current camera and builds polygon
// records from point indices, cut at the near distance when needed.

#include <cstdint>
#include <vector>

#include "g_poly.h"
#include "kr_cam.h"

class KrPointArray {
 public:
  // Most points of one polygon (the default index list), and with the
  // perspective flag (its scratch coordinates; a cut adds one point).
  static constexpr std::int32_t kMaxPolygonPoints = 11;

  struct Record {
    IntPoint3 camera;
    KrProjectedPoint projected;
    GFXTexCoord texture;   // of a cut point
    std::int32_t behind;   // 1 when nearer than the near distance
  };

  explicit KrPointArray(std::int32_t capacity);

  // Each source point into camera space and, when at or beyond the near
  // distance, onto the screen. True when at least one point is not behind;
  // false without a current camera or source points.
  bool project();
  // Fills the polygon's vertex pointers, texture coordinates (when it has the
  // array) and shades (when it has them) from count point indices (null: 0,
  // 1, 2, ...), cutting at the near distance; the caller's arrays hold count
  // + 1 entries. Refuses (count 0) more than kMaxPolygonPoints points, an
  // index outside the source points, or a cut that does not fit the capacity.
  void makePolygon(std::int32_t count, const std::int32_t* indices, GFXPolygon& polygon);

  [[nodiscard]] std::int32_t capacity() const { return static_cast<std::int32_t>(records_.size()); }
  [[nodiscard]] std::int32_t used() const { return used_; }
  [[nodiscard]] bool anyBehind() const { return anyBehind_ != 0; }
  [[nodiscard]] const Record& record(std::int32_t i) const { return records_[static_cast<std::size_t>(i)]; }

  // Set by the owner before project().
  std::int32_t sourceCount = 0;
  const IntPoint3* sourcePoints = nullptr;
  const GFXTexCoord* textureCoords = nullptr;
  const std::int32_t* intensities = nullptr;
  bool perspective = false;

 private:
  void outputPoint(GFXPolygon& polygon, std::int32_t slot, std::int32_t index);
  [[nodiscard]] bool outputCut(GFXPolygon& polygon, std::int32_t slot, std::int32_t behind, std::int32_t front);

  std::vector<Record> records_;
  std::int32_t used_ = 0;
  std::uint8_t anyBehind_ = 0;
};
