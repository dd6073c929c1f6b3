#pragma once
// Planes n . p + d = 0 and the cuts made with them: the side of a point, the
// crossing point of a segment, and the split of a convex polygon into the
// parts in front of (n . p > -d) and behind the plane.

#include <cstdint>

#include "m_base.h"

// A polygon over caller-owned vertex storage. `capacity` is the number of
// vertices the storage holds; 0 means "input count + 2", the least a split
// output must offer. A split never writes past it.
struct IntPolygon {
  std::int32_t count = 0;
  IntPoint3* vertices = nullptr;
  std::int32_t capacity = 0;
};

struct DoublePolygon {
  std::int32_t count = 0;
  DoublePoint3* vertices = nullptr;
  std::int32_t capacity = 0;
};

// Integer plane; normals built here have length 2048. Dot products wrap in 32 bits.
struct IntPlane {
  std::int32_t nx, ny, nz, d;

  IntPlane() = default;
  constexpr IntPlane(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t dist)
      : nx(x), ny(y), nz(z), d(dist) {}
  constexpr IntPlane(const IntPoint3& normal, std::int32_t dist)
      : nx(normal.x), ny(normal.y), nz(normal.z), d(dist) {}
  // Through three points, normal (a - b) x (c - b) scaled to 2048. Collinear
  // points give the zero normal (every point then lies on the plane).
  IntPlane(const IntPoint3& a, const IntPoint3& b, const IntPoint3& c);

  // n . p, wrapping.
  [[nodiscard]] std::int32_t dot(const IntPoint3& p) const {
    return wrap::add(wrap::add(wrap::mul(nx, p.x), wrap::mul(ny, p.y)), wrap::mul(nz, p.z));
  }
  // +1 in front, 0 on the plane, -1 behind.
  [[nodiscard]] int side(const IntPoint3& p) const {
    const std::int32_t s = dot(p);
    const std::int32_t limit = wrap::neg(d);
    return s > limit ? 1 : (s < limit ? -1 : 0);
  }
  // The point where the segment crosses the plane; false when it is parallel
  // or the crossing lies outside the segment.
  [[nodiscard]] bool intersectSegment(const IntSegment3& segment, IntPoint3& out) const;
  // Splits a convex polygon into front and back parts (each output needs room
  // for input count + 2 vertices). True when both parts are non-empty. An
  // output without room is refused: both counts 0, false.
  bool splitPolygon(const IntPolygon& input, IntPolygon& front, IntPolygon& back) const;
};
static_assert(sizeof(IntPlane) == 16);

// Float plane with a unit normal.
struct FloatPlane {
  float nx, ny, nz, d;

  FloatPlane() = default;
  constexpr FloatPlane(float x, float y, float z, float dist) : nx(x), ny(y), nz(z), d(dist) {}
  constexpr FloatPlane(const FloatPoint3& normal, float dist)
      : nx(normal.x), ny(normal.y), nz(normal.z), d(dist) {}
  // Through three points, normal (a - b) x (c - b) made unit length; collinear
  // points give the zero normal.
  FloatPlane(const FloatPoint3& a, const FloatPoint3& b, const FloatPoint3& c);

  [[nodiscard]] double dot(const FloatPoint3& p) const {
    return static_cast<double>(nx) * p.x + static_cast<double>(ny) * p.y +
           static_cast<double>(nz) * p.z;
  }
  // +1 in front, 0 on the plane, -1 behind; exact, no tolerance.
  [[nodiscard]] int side(const FloatPoint3& p) const {
    const double s = dot(p);
    const double limit = -static_cast<double>(d);
    return s > limit ? 1 : (s < limit ? -1 : 0);
  }
  // The planes x = v, y = v, z = v.
  void setX(float v) { *this = FloatPlane(1.0f, 0.0f, 0.0f, -v); }
  void setY(float v) { *this = FloatPlane(0.0f, 1.0f, 0.0f, -v); }
  void setZ(float v) { *this = FloatPlane(0.0f, 0.0f, 1.0f, -v); }
  // Moves the plane by v along one axis.
  void moveX(float v) { d -= v * nx; }
  void moveY(float v) { d -= v * ny; }
  void moveZ(float v) { d -= v * nz; }
};
static_assert(sizeof(FloatPlane) == 16);

// Double plane with a unit normal.
struct DoublePlane {
  DoublePoint3 normal;
  double d;

  DoublePlane() = default;
  constexpr DoublePlane(double x, double y, double z, double dist) : normal(x, y, z), d(dist) {}
  constexpr DoublePlane(const DoublePoint3& n, double dist) : normal(n), d(dist) {}
  // Through three points, as FloatPlane.
  DoublePlane(const DoublePoint3& a, const DoublePoint3& b, const DoublePoint3& c);

  // The plane through point with the given normal, made unit length (a zero
  // normal stays zero).
  void set(const DoublePoint3& point, const DoublePoint3& n);
  [[nodiscard]] double dot(const DoublePoint3& p) const {
    return normal.x * p.x + normal.y * p.y + normal.z * p.z;
  }
  [[nodiscard]] int side(const DoublePoint3& p) const {
    const double s = dot(p);
    return s > -d ? 1 : (s < -d ? -1 : 0);
  }
  void setX(double v) { *this = DoublePlane(1.0, 0.0, 0.0, -v); }
  void setY(double v) { *this = DoublePlane(0.0, 1.0, 0.0, -v); }
  void setZ(double v) { *this = DoublePlane(0.0, 0.0, 1.0, -v); }
  void moveX(double v) { d -= v * normal.x; }
  void moveY(double v) { d -= v * normal.y; }
  void moveZ(double v) { d -= v * normal.z; }
  // As IntPlane.
  [[nodiscard]] bool intersectSegment(const DoubleSegment3& segment, DoublePoint3& out) const;
  bool splitPolygon(const DoublePolygon& input, DoublePolygon& front, DoublePolygon& back) const;
};
static_assert(sizeof(DoublePlane) == 32);
