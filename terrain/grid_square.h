#pragma once
// One terrain square: its stored record, and the working record of its
// geometry (two triangles split along the diagonal that joins the lower pair
// of corners, or one plane), with heights, normals and the segment test.

#include <bit>
#include <cstdint>

#include "m_base.h"

static_assert(std::endian::native == std::endian::little, "terrain squares are used in place");

inline constexpr std::int32_t kGridUndefinedHeight = 0x7fffffff;
inline constexpr std::uint8_t kGridUndefinedCorner = 255;
inline constexpr std::uint8_t kGridNoMaterial = 255;

enum GridNodeKind : std::uint16_t {
  GridLeaf = 0x0000,
  GridSubdivided = 0x4000,
  GridLink = 0x8000,
  GridHole = 0xC000,
};

// The stored square, 8 bytes, used in place from the mapped volume. Corners:
// 0 (x0, y0), 1 (x0, y1), 2 (x1, y1), 3 (x1, y0).
struct GridSquare {
  std::uint16_t node = GridLeaf;
  std::uint8_t corner[4] = {0, 0, 0, 0};
  std::uint8_t material = kGridNoMaterial;
  std::uint8_t largest = 0;

  [[nodiscard]] std::uint16_t kind() const { return static_cast<std::uint16_t>(node & 0xC000); }
  [[nodiscard]] std::uint16_t value() const { return static_cast<std::uint16_t>(node & 0x3FFF); }
};
static_assert(sizeof(GridSquare) == 8 && alignof(GridSquare) <= 4);

// Static render switches of the terrain.
extern std::int32_t gridMorph;
extern std::uint8_t gridForwardOrder;
extern std::uint8_t gridClipMask;

// n scaled to length 2048: its length is exact while every component lies
// within -15000..15000, else max + 11/32 mid + 1/4 min. False for length 0.
bool grid_scaled_normal(const IntPoint3& n, IntPoint3& out);

struct GridSquareGeometry {
  std::int32_t h0 = 0;  // (x0, y0)
  std::int32_t h1 = 0;  // (x0, y1)
  std::int32_t h2 = 0;  // (x1, y1)
  std::int32_t h3 = 0;  // (x1, y0)
  std::int32_t shift = 0;
  std::int32_t size = 1;

  // 0: diagonal (x0, y0)-(x1, y1); 1: diagonal (x0, y1)-(x1, y0); 2: one plane.
  [[nodiscard]] int splitKind() const;
  // Replaces undefined corners from the parent's heights; columnParity is the
  // square's column at its level, only its low bit counts.
  void fillUndefined(std::int32_t columnParity, const std::int32_t parent[4]);
  void setHeights(const GridSquare& square, const std::int32_t* table);

  void normalA(IntPoint3& out) const;
  void normalB(IntPoint3& out) const;
  void normalC(IntPoint3& out) const;
  void normalD(IntPoint3& out) const;
  void normalFlat(IntPoint3& out) const;
  // Normal of the triangle holding the local point (not unit length; z = size).
  void normalAt(const IntPoint2& local, IntPoint3& out) const;

  [[nodiscard]] std::int32_t heightA(const IntPoint2& local) const;
  [[nodiscard]] std::int32_t heightB(const IntPoint2& local) const;
  [[nodiscard]] std::int32_t heightC(const IntPoint2& local) const;
  [[nodiscard]] std::int32_t heightD(const IntPoint2& local) const;
  [[nodiscard]] std::int32_t heightFlat(const IntPoint2& local) const;
  [[nodiscard]] std::int32_t heightAt(const IntPoint2& local) const;

  // The segment (x, y local to the square, z world) against the surface;
  // out := the hit, or the last crossing computed when none is accepted.
  [[nodiscard]] bool intersectSegment(const IntSegment3& segment, IntPoint3& out) const;

 private:
  enum Triangle { A, B, C, D, F };
  [[nodiscard]] Triangle triangleAt(const IntPoint2& local) const;
  void normalOf(Triangle t, IntPoint3& out) const;
  [[nodiscard]] bool planeHit(Triangle t, const IntSegment3& segment, IntPoint3& out) const;
};
