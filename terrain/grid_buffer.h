#pragma once
// The terrain vertices of one frame. Squares of every level share their
// corner points through one grid of cells at the finest level's resolution,
// so each point is transformed, hazed and projected once, and a finer
// square's extra points lie on its coarser neighbours' edges. New points of
// a subdivided square start on the coarser surface and reach their own
// height with nearness (morphing). Objects are attached to the terrain square
// that must be drawn before them. Points and objects are referred to by
// index, so their storage may grow during a frame.

#include <cstdint>
#include <vector>

#include "grid_camera.h"
#include "kr_gfx.h"
#include "m_base.h"

class KrCamera;
class KrRenderItem;

class GridBuffer {
 public:
  static constexpr std::int32_t kLevels = 15;
  static constexpr std::int32_t kNone = -1;
  // Outcode bits.
  static constexpr std::int32_t kBehind = 1;
  static constexpr std::int32_t kLeft = 16, kRight = 32, kAbove = 64, kBelow = 128;

  struct Point {
    std::int32_t outcode = 0;
    std::int32_t height = 0;
    std::int32_t distance = 0;
    std::int32_t haze = 0;       // 0 clear .. 65535 full
    IntPoint3 base{0, 0, 0};     // camera space at height 0
    IntPoint3 position{0, 0, 0};  // camera space
    KrProjectedPoint projected{};
    std::int32_t objects = kNone;  // first object of the square whose (x0, y0) corner this is
  };

  struct Object {
    std::int32_t next = kNone;
    KrRenderItem* item = nullptr;
    std::uint8_t drawn = 0;
  };

  struct Level {
    IntPoint3 stepX{0, 0, 0}, stepY{0, 0, 0};
    IntPoint3 origin{0, 0, 0};
    IntPoint2 cameraSquare{0, 0};
    std::int32_t columnOrigin = 0, rowOrigin = 0;
    std::int32_t cell = 1;  // cells per square side
    std::int32_t k = 0;     // level - finestLevel
    std::int32_t morphStart = 0, morphEnd = 0, morphRange = 0;
  };

  // Corners in the order (x0, y0), (x0, y1), (x1, y1), (x1, y0).
  enum Corner { C00, C01, C11, C10 };
  // The square's points: its corners, then the midpoints of the x0, y1, x1
  // and y0 edges.
  using SquarePoints = Point* [8];

  GridBuffer(std::int32_t maximumPoints, std::int32_t maximumObjects);

  // Starts a frame for the camera's region, with the current (locked)
  // KrCamera: every point, object and cell of the previous frame goes.
  void setCamera(GridCamera* camera);
  // The square's missing corner points; x, y relative to the level's camera
  // square, heights in corner order.
  void addSquareCorners(std::int32_t x, std::int32_t y, std::int32_t level, const std::int32_t heights[4]);
  // The missing edge midpoints and centre of a subdivided square whose
  // corners exist; x, y of its first child at childLevel; heights: corners,
  // x0-, y1-, x1-, y0-edge middles, centre.
  void addQuadPoints(std::int32_t x, std::int32_t y, std::int32_t childLevel, const std::int32_t heights[9]);
  // Null entries where a point is missing; valid until the next point is added.
  void cornerPoints(std::int32_t x, std::int32_t y, std::int32_t level, Point* out[4]);
  void squarePoints(std::int32_t x, std::int32_t y, std::int32_t level, SquarePoints& out);
  // Attaches the item to the overlapped square nearest the camera; false when
  // the box's centre lies on no square (the item is drawn after the terrain).
  bool addObject(const IntRect& box, KrRenderItem* item);

  [[nodiscard]] const Level& level(std::int32_t l) const { return levels[static_cast<std::size_t>(l)]; }
  [[nodiscard]] std::int32_t pointCount() const { return static_cast<std::int32_t>(points.size()); }
  [[nodiscard]] const Point& point(std::int32_t i) const { return points[static_cast<std::size_t>(i)]; }
  [[nodiscard]] std::int32_t objectCount() const { return static_cast<std::int32_t>(objects.size()); }
  [[nodiscard]] Object& object(std::int32_t i) { return objects[static_cast<std::size_t>(i)]; }
  [[nodiscard]] std::int32_t gridWidth() const { return width; }
  [[nodiscard]] std::int32_t gridHeight() const { return height; }
  [[nodiscard]] GridCamera* gridCamera() const { return camera; }
  [[nodiscard]] bool ready() const { return krCamera != nullptr; }

 private:
  struct Found {
    std::int32_t cell = kNone;
    std::int32_t level = 0;
    IntPoint2 square{0, 0};  // relative to the level's camera square
  };

  [[nodiscard]] bool levelInFrame(std::int32_t l) const;
  // The cell of a point at relative (column, row) in cells from the square's
  // (x0, y0) corner; kNone outside the grid.
  [[nodiscard]] std::int32_t cellIndex(std::int32_t l, std::int32_t x, std::int32_t y, std::int32_t dx,
                                       std::int32_t dy) const;
  [[nodiscard]] Point* pointAt(std::int32_t cell);
  std::int32_t newPoint(std::int32_t cell, const IntPoint3& base, std::int32_t height);
  [[nodiscard]] IntPoint3 baseOf(const Level& l, std::int32_t x, std::int32_t y) const;
  [[nodiscard]] IntPoint3 raised(const IntPoint3& base, std::int32_t height) const;
  [[nodiscard]] std::int32_t morphed(const Level& l, const IntPoint3& base, std::int32_t height,
                                     std::int64_t coarse) const;
  void finish(Point& p) const;
  void addMidpoint(std::int32_t l, std::int32_t cell, std::int32_t from, const IntPoint3& step, std::int32_t height,
                   std::int64_t coarse);
  [[nodiscard]] bool findCell(const IntPoint2& at, Found& out) const;

  GridCamera* camera = nullptr;
  KrCamera* krCamera = nullptr;
  std::int32_t finestLevel = 0, coarsestLevel = 0;
  Level levels[kLevels];
  IntPoint3 up{0, 0, 0};
  std::int32_t shift = 0;
  std::int32_t width = 0, height = 0;
  std::int32_t viewport[4] = {0, 0, 0, 0};
  std::vector<Point> points;
  std::vector<Object> objects;
  std::vector<std::int32_t> cells;  // point index + 1; 0 empty
  std::vector<std::int32_t> usedCells;
};

// (value - from) / (to - from) in 16.16, clamped to 0..65535: haze and morph
// fractions. An empty band (to <= from) is a step at its start.
[[nodiscard]] std::int32_t grid_band_fraction(std::int32_t value, std::int32_t from, std::int32_t to);
