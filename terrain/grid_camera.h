#pragma once
// The terrain's view parameters, and once per frame what the terrain buffer
// and renderer need of the view: the camera's square at every detail level
// and the visible region as rows of column spans per level.

#include <cstdint>
#include <vector>

#include "m_base.h"
#include "m_plane.h"

class KrCamera;
class KrPerspectiveCamera;

template <class T>
struct GridRange {
  T min;
  T max;
};

// The view pyramid relative to the camera, for cutting the ground octagon.
class GridFrustum {
 public:
  enum Plane { Near, Far, Top, Bottom, Left, Right, PlaneCount };
  // Most vertices the clip buffers hold.
  static constexpr std::int32_t kMaxVertices = 20;

  // Planes of the camera's view, widened by margin, reaching distance ahead.
  GridFrustum(const KrPerspectiveCamera& camera, std::int32_t margin, std::int32_t distance);

  // Cuts polygon (count vertices in points, room for kMaxVertices) by every
  // plane whose bit i + 1 is set in planeMask, each widened for the terrain's
  // height range; returns the vertices left (0: nothing visible).
  std::int32_t clip(IntPoint3* points, std::int32_t count, std::int32_t heightMin, std::int32_t heightMax) const;
  [[nodiscard]] const IntPlane& plane(Plane p) const { return planes[p]; }

  std::int32_t margin;
  std::int32_t distance;
  std::uint32_t planeMask = 0xFFFFFFFFu;
  IntPoint3 origin{0, 0, 0};

 private:
  IntPlane planes[PlaneCount]{};
};

class GridCamera {
 public:
  static constexpr std::int32_t kLevels = 10;
  static constexpr std::int32_t kUnset = 0x1fffffff;
  static constexpr std::int32_t kNoTable = 0x7fffffff;

  struct DetailData {
    std::int32_t bandStart = 0;
    std::int32_t bandEnd = 0;
    std::int32_t altitude = kNoTable;
    IntPoint2 cameraSquare{0, 0};
    std::int32_t parity[2] = {0, 0};
    std::int32_t firstRow = 0;  // relative to cameraSquare.y
    std::vector<GridRange<std::int32_t>> spans;  // columns relative to cameraSquare.x

    [[nodiscard]] std::int32_t rows() const { return static_cast<std::int32_t>(spans.size()); }
    // The span of a row relative to the camera square, or null outside the region.
    [[nodiscard]] const GridRange<std::int32_t>* span(std::int32_t row) const;
  };

  GridCamera() = default;

  // The database's shift, level range and height range; levels beyond the
  // ten records are clamped so no level indexes past them.
  void setTerrain(std::int32_t worldShift, std::int32_t minLevel, std::int32_t maxLevel, std::int32_t minHeight,
                  std::int32_t maxHeight);
  // Band ends of levels 0 .. count - 1 (world units); count 0 clears the bands.
  void setLevelDistances(std::int32_t count, const std::int32_t* table);
  void setLevelAltitudes(std::int32_t count, const std::int32_t* table);
  // Also picks the coarsest level: the first whose band reaches the distance.
  void setViewDistance(std::int32_t d);
  void setPerspectiveTextureDistance(std::int32_t d) { perspectiveTextureDistance = d; }
  void setHazeRange(std::int32_t nearDistance, std::int32_t farDistance);
  void setMaterialSetRange(std::int32_t count, std::int32_t nearDistance, std::int32_t farDistance);
  // (finest, coarsest), each clamped to the ten levels.
  void setLevelRange(const GridRange<std::int32_t>& range);
  [[nodiscard]] GridRange<std::int32_t> levelRange() const { return {finestRequested, coarsestLevel}; }

  // Perspective view of the camera at position: levels, squares and region.
  // A frustum that misses the ground keeps the previous region.
  void update(const KrCamera& camera, const IntPoint3& where, const IntPoint3& towards);
  // Top-down view: the region of the camera's world viewport.
  void updateOrtho(const KrCamera& camera, const IntPoint3& where);

  [[nodiscard]] const DetailData& detail(std::int32_t level) const { return details[clampLevel(level)]; }
  [[nodiscard]] static std::int32_t clampLevel(std::int32_t level);

  std::int32_t finestLevel = 0;
  std::int32_t topLevel = 0;
  std::int32_t finestRequested = 0;
  std::int32_t coarsestLevel = 0;
  DetailData details[kLevels];
  IntPoint3 position{0, 0, 0};
  IntPoint3 direction{0, 0, 0};
  std::int32_t viewport[4] = {0, 0, 0, 0};
  std::uint8_t perspective = 0;
  std::int32_t shift = -1;
  std::int32_t heightMin = 0, heightMax = 0;
  std::int32_t levelMin = 0, levelMax = 0;
  std::int32_t viewDistance = 0;
  std::int32_t perspectiveTextureDistance = 0;
  std::int32_t hazeNear = 0, hazeFar = 0;
  std::int32_t materialSetNear = 0, materialSetFar = 0;
  std::int32_t materialSetCount = 0;

 private:
  void applyFinestRule();
  void computeSquares();
  void copyViewport(const KrCamera& camera);
  void perspectiveRegion(const KrCamera& camera);
  void orthoRegion(const KrCamera& camera);
  void scanFinest(const IntPoint2* points, std::int32_t count);
  void deriveCoarser();
};

// Spans of a convex polygon's rows, edges stepped in 16.16 (exposed for tests).
void grid_scan_polygon(const IntPoint2* points, std::int32_t count, std::int32_t& firstRow,
                       std::vector<GridRange<std::int32_t>>& spans);
