/*
 * Builds planes from three points or from a point and a normal, and cuts segments and polygons
 * with them in integer, float and double arithmetic. Points on a plane satisfy dot(p) + d = 0, so
 * each constructor settles the normal first and then derives d from a point on the plane. The
 * integer and double splitPolygon methods share one template, which sorts vertices by side and
 * calls back into the plane's intersectSegment wherever an edge changes sides. Results go into
 * caller-supplied polygons.
 */
#include "m_plane.h"

#include <cmath>

namespace {

// Negates in unsigned arithmetic, so even INT32_MIN has a magnitude, 2147483648, without signed
// overflow.
std::uint32_t magnitude(std::int32_t v) {
  return v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
}

// Three squares of at most 15000 sum to 675000000, which fits a signed 32-bit integer; the
// IntPlane constructor relies on that.
bool within_component_limit(const IntPoint3& v) {
  constexpr std::int32_t limit = 15000;
  return v.x >= -limit && v.x <= limit && v.y >= -limit && v.y <= limit && v.z >= -limit &&
         v.z <= limit;
}

IntPoint3 cross(const IntPoint3& u, const IntPoint3& v) {
  return IntPoint3(wrap::sub(wrap::mul(u.y, v.z), wrap::mul(u.z, v.y)),
                   wrap::sub(wrap::mul(u.z, v.x), wrap::mul(u.x, v.z)),
                   wrap::sub(wrap::mul(u.x, v.y), wrap::mul(u.y, v.x)));
}

DoublePoint3 cross(const DoublePoint3& u, const DoublePoint3& v) {
  return DoublePoint3(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
}

// Unit normal of (a - b) x (c - b); the zero vector for collinear points.
DoublePoint3 unit_normal(const DoublePoint3& a, const DoublePoint3& b, const DoublePoint3& c) {
  DoublePoint3 u = a;
  u.subtract(b);
  DoublePoint3 v = c;
  v.subtract(b);
  DoublePoint3 n = cross(u, v);
  const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (length != 0.0) n.divide(length);
  return n;
}

// An output polygon being filled; refuses to grow past its storage.
template <class Polygon>
struct Output {
  Polygon& polygon;
  std::int32_t limit;
  // Kept apart from polygon.count, which is written once the split is settled; strict records that
  // a vertex off the plane was added.
  std::int32_t count = 0;
  bool strict = false;
  bool overflow = false;

  template <class Point>
  void append(const Point& p) {
    if (count >= limit) {
      overflow = true;
      return;
    }
    polygon.vertices[count++] = p;
  }
};

// Without a stated capacity, the caller's storage must hold two vertices more than the input.
template <class Polygon>
std::int32_t storage_limit(const Polygon& output, const Polygon& input) {
  return output.capacity > 0 ? output.capacity : input.count + 2;
}

// Walks the edges starting with the closing one, last vertex to first. A quad with two corners on
// each side yields two quads, as both crossings go to both outputs. Neither output may share
// storage with input, whose vertices are still being read while the outputs fill.
template <class Plane, class Polygon, class Point, class Segment>
bool split_polygon(const Plane& plane, const Polygon& input, Polygon& front_polygon,
                   Polygon& back_polygon) {
  Output<Polygon> front{front_polygon, storage_limit(front_polygon, input)};
  Output<Polygon> back{back_polygon, storage_limit(back_polygon, input)};
  if (input.count < 3) {
    front_polygon.count = 0;
    back_polygon.count = 0;
    return false;
  }
  const Point* previous = &input.vertices[input.count - 1];
  int previous_side = plane.side(*previous);
  for (std::int32_t i = 0; i < input.count; ++i) {
    const Point& vertex = input.vertices[i];
    const int side = plane.side(vertex);
    // Sides of -1, 0 and 1 give each pair its own key: behind to front is -3 + 1 = -2, front to
    // behind is 3 - 1 = 2.
    switch (previous_side * 3 + side) {
      case -4:
      case -1:
        back.append(vertex);
        back.strict = true;
        break;
      case -3:
      case 0:
      case 3:
        back.append(vertex);
        front.append(vertex);
        break;
      case 1:
      case 4:
        front.append(vertex);
        front.strict = true;
        break;
      case -2:
      case 2: {
        Point crossing;
        if (plane.intersectSegment(Segment(*previous, vertex), crossing)) {
          back.append(crossing);
          front.append(crossing);
          Output<Polygon>& owner = side > 0 ? front : back;
          owner.append(vertex);
          owner.strict = true;
        }
        break;
      }
    }
    previous = &vertex;
    previous_side = side;
  }
  // A side that was merely touched at a corner or along an edge has one or two vertices, which is
  // no polygon.
  for (Output<Polygon>* out : {&front, &back}) {
    if (out->count < 3) {
      out->count = 0;
      out->strict = false;
    }
  }
  // With no strict side left, front takes the whole input, counting from zero again because the
  // loop may have part-filled it.
  if (!front.strict && !back.strict) {
    front.count = 0;
    for (std::int32_t i = 0; i < input.count; ++i) front.append(input.vertices[i]);
  }
  // Overflow empties both outputs, which tells it apart from the false returned when everything
  // lies on one side.
  if (front.overflow || back.overflow) {
    front_polygon.count = 0;
    back_polygon.count = 0;
    return false;
  }
  front_polygon.count = front.count;
  back_polygon.count = back.count;
  return front.count > 0 && back.count > 0;
}

}  // namespace

IntPlane::IntPlane(const IntPoint3& a, const IntPoint3& b, const IntPoint3& c) {
  IntPoint3 u = a;
  u.subtract(b);
  IntPoint3 v = c;
  v.subtract(b);
  IntPoint3 n = cross(u, v);
  // The exact root is taken only while the sum of squares cannot overflow; larger normals use the
  // approximation.
  const std::int32_t length =
      within_component_limit(n)
          ? static_cast<std::int32_t>(
                int_sqrt(static_cast<std::uint32_t>(n.x * n.x + n.y * n.y + n.z * n.z)))
          : m_approx_length3(n.x, n.y, n.z);
  // Collinear points give a zero normal, which must not reach the scaling as a zero length.
  if (length == 0) {
    n.set(0, 0, 0);
  } else {
    n.scaleLength(2048, length);
  }
  nx = n.x;
  ny = n.y;
  nz = n.z;
  d = wrap::neg(dot(b));
}

// Solves start + t * dir for t = num / denom and accepts t from 0 to 1, ends included. With num =
// -3 and denom = -4 the signs agree and 3 <= 4, so the hit lies three quarters along. A parallel
// segment fails, even one within the plane, and out is untouched on failure.
bool IntPlane::intersectSegment(const IntSegment3& segment, IntPoint3& out) const {
  IntPoint3 dir;
  segment.direction(dir);
  const std::int32_t denom = dot(dir);
  if (denom == 0) return false;
  const std::int32_t num = wrap::neg(wrap::add(dot(segment.start), d));
  if (num != 0 && (num > 0) != (denom > 0)) return false;
  if (magnitude(num) > magnitude(denom)) return false;
  out.set(wrap::add(segment.start.x, mul_div(dir.x, num, denom)),
          wrap::add(segment.start.y, mul_div(dir.y, num, denom)),
          wrap::add(segment.start.z, mul_div(dir.z, num, denom)));
  return true;
}

bool IntPlane::splitPolygon(const IntPolygon& input, IntPolygon& front, IntPolygon& back) const {
  return split_polygon<IntPlane, IntPolygon, IntPoint3, IntSegment3>(*this, input, front, back);
}

// The normal is worked out in double and narrowed last; d follows from the stored normal.
FloatPlane::FloatPlane(const FloatPoint3& a, const FloatPoint3& b, const FloatPoint3& c) {
  const DoublePoint3 n = unit_normal(DoublePoint3(a), DoublePoint3(b), DoublePoint3(c));
  nx = static_cast<float>(n.x);
  ny = static_cast<float>(n.y);
  nz = static_cast<float>(n.z);
  d = static_cast<float>(-dot(b));
}

DoublePlane::DoublePlane(const DoublePoint3& a, const DoublePoint3& b, const DoublePoint3& c)
    : normal(unit_normal(a, b, c)) {
  d = -dot(b);
}

// The normal n may have any length; a zero n is kept as zero rather than divided.
void DoublePlane::set(const DoublePoint3& point, const DoublePoint3& n) {
  normal = n;
  const double length = normal.length();
  if (length != 0.0) normal.divide(length);
  d = -dot(point);
}

bool DoublePlane::intersectSegment(const DoubleSegment3& segment, DoublePoint3& out) const {
  DoublePoint3 dir;
  segment.direction(dir);
  const double denom = dot(dir);
  if (denom == 0.0) return false;
  const double num = -(dot(segment.start) + d);
  if (num != 0.0 && (num > 0.0) != (denom > 0.0)) return false;
  if (std::fabs(num) > std::fabs(denom)) return false;
  out.set(segment.start.x + dir.x * num / denom, segment.start.y + dir.y * num / denom,
          segment.start.z + dir.z * num / denom);
  return true;
}

bool DoublePlane::splitPolygon(const DoublePolygon& input, DoublePolygon& front,
                               DoublePolygon& back) const {
  return split_polygon<DoublePlane, DoublePolygon, DoublePoint3, DoubleSegment3>(*this, input,
                                                                                 front, back);
}
