#pragma once
// Whether the ground blocks a straight line, and where the line meets it. The
// walk follows the line cell by cell at one detail level and tests it only
// where it crosses square edges: the diagonal of a square always joins its
// lower corners, so between two edges the surface cannot rise above the line.

#include <cstdint>

#include "grid_file.h"

class GridLineWalker {
 public:
  explicit GridLineWalker(GridFile* database = nullptr) : file(database) {}

  void setFile(GridFile* database) { file = database; }
  [[nodiscard]] GridFile* getFile() const { return file; }

  // True when the ground blocks the segment. A level of 0 or more walks that
  // level and tests edges only; a negative level walks level 0, also counts an
  // end point under the ground, and computes the hit point and normal.
  bool intersect(const IntSegment3& segment, std::int32_t level);
  // The hit point and the normal of the triangle hit (not unit length) of
  // the last blocked walk at a negative level.
  [[nodiscard]] const IntPoint3& lastHit() const { return hit; }
  [[nodiscard]] const IntPoint3& lastNormal() const { return normal; }

  // The square under the point at the walk's level becomes current; false
  // (no current square) when there is none.
  bool loadSquare(const IntPoint2& point);
  // The edge test of the current square: 0 x0 side, 1 x1 side, 2 y1 side, 3 y0 side.
  [[nodiscard]] bool edgeBlocks(const IntPoint3& point, int edge) const;
  // The crossing of the segment with the current square's surface, clamped
  // into the square.
  bool hitPoint();

 private:
  // One stepper for all eight octants: major is the axis walked cell by cell.
  bool step(int major);
  [[nodiscard]] std::int32_t along(int axis, std::int32_t at, int by) const;
  [[nodiscard]] IntPoint3 pointAt(int axis, std::int32_t at) const;
  bool crossingBlocks(int axis, int sign, std::int32_t boundary);
  bool loadCell(const std::int32_t cellPos[2]);
  [[nodiscard]] IntPoint2 localOf(const IntPoint2& p) const;

  GridFile* file = nullptr;
  std::int32_t minLevel = 0;
  std::int32_t shift = 0;
  IntPoint3 start{0, 0, 0};
  IntPoint3 end{0, 0, 0};
  std::int64_t delta[3] = {0, 0, 0};
  std::int32_t cell[2] = {0, 0};
  std::int32_t endCell[2] = {0, 0};
  GridSquareRef ref;  // ref.square is null when no square is current
  GridSquareGeometry geometry;
  IntPoint3 contact{0, 0, 0};  // where the walk found the line under the ground
  bool walkBlocked = false;
  IntPoint3 hit{0, 0, 0};
  IntPoint3 normal{0, 0, 0};
};
