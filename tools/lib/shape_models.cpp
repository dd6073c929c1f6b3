/*
 * Builds convex solids as meshes and bundles parts into shapes. A box is made as a wedge; wedges
 * and pyramids list corners and faces and pass them to solid_mesh, which finds the bounding
 * sphere, turns every face the same way round and hands the result to mesh_part. shape_of then
 * wraps finished parts in one sphere from enclosing_base. Nothing is kept between calls, and the
 * corner and part lists must not be empty.
 */
#include "shape_models.h"

#include <algorithm>
#include <cmath>

namespace shapefile {

namespace {

struct Vec {
  double x, y, z;
};

Vec to_vec(const IntPoint3& p) { return {double(p.x), double(p.y), double(p.z)}; }
Vec sub(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec cross(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(const Vec& a) { return std::sqrt(dot(a, a)); }

// Scales to length 1 in 16.16 fixed point: (3, 4, 0) has length 5 and gives (39322, 52429, 0). A
// zero vector has no direction, so it gives straight up instead of a division by zero.
IntPoint3 unit_normal(const Vec& v) {
  const double len = length(v);
  if (len == 0.0) return IntPoint3(0, 0, 65536);
  return IntPoint3(static_cast<std::int32_t>(std::lround(v.x / len * 65536.0)),
                   static_cast<std::int32_t>(std::lround(v.y / len * 65536.0)),
                   static_cast<std::int32_t>(std::lround(v.z / len * 65536.0)));
}

// The sphere round a set of points: centre of their box, radius rounded up.
Base sphere_of(std::int32_t id, const std::vector<IntPoint3>& points) {
  IntPoint3 lo = points.front(), hi = points.front();
  for (const IntPoint3& p : points) {
    lo.setMin(p);
    hi.setMax(p);
  }
  Base b;
  b.id = id;
  // Halving drops the fraction (0 and 5 give 2). The radius is measured from this rounded centre,
  // so no point is lost by it.
  b.centre.set((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
  double r = 0;
  for (const IntPoint3& p : points) r = std::max(r, length(sub(to_vec(p), to_vec(b.centre))));
  // For a cube from 0 to 10 the farthest corner is 8.66 from (5, 5, 5), which gives 9 + 1 = 10.
  b.radius = static_cast<std::int32_t>(std::ceil(r)) + 1;
  return b;
}

}  // namespace

// The corners keep their indices and the face centres follow them, so a box has corners 0 to 7 and
// centres 8 to 13. Indices are stored in 16 bits, which limits corners and faces together.
Part solid_mesh(std::int32_t id, const std::vector<IntPoint3>& corners, const std::vector<SolidFace>& faces) {
  const Base sphere = sphere_of(id, corners);
  const Vec middle = to_vec(sphere.centre);
  std::vector<Vertex> vertices;
  // A corner's normal points away from the middle of the solid, not along any one face.
  for (const IntPoint3& c : corners) vertices.push_back({c, unit_normal(sub(to_vec(c), middle))});
  std::vector<Face> out;
  for (const SolidFace& given : faces) {
    // The rasterizer fills faces whose corners run clockwise on the screen,
    // so seen from outside every face runs clockwise.
    SolidFace f = given;
    // A face needs at least three corners, because the normal below reads the first three.
    const std::size_t n = f.corners.size();
    Vec centre{0, 0, 0};
    for (const std::int32_t c : f.corners) {
      const Vec v = to_vec(corners[static_cast<std::size_t>(c)]);
      centre = {centre.x + v.x / double(n), centre.y + v.y / double(n), centre.z + v.z / double(n)};
    }
    Vec normal = cross(sub(to_vec(corners[static_cast<std::size_t>(f.corners[1])]), to_vec(corners[static_cast<std::size_t>(f.corners[0])])),
                       sub(to_vec(corners[static_cast<std::size_t>(f.corners[2])]), to_vec(corners[static_cast<std::size_t>(f.corners[0])])));
    // In a convex solid the line from the middle to a face's centre points outward. If the normal
    // agrees with it, the corners run counter-clockwise from outside and are reversed; otherwise
    // only the normal is flipped. A box's top 4, 5, 6, 7 becomes 7, 6, 5, 4, while its bottom
    // keeps its order and its normal turns to -z.
    if (dot(normal, sub(centre, middle)) > 0) {
      std::reverse(f.corners.begin(), f.corners.end());
    } else {
      normal = {-normal.x, -normal.y, -normal.z};
    }
    const IntPoint3 at(static_cast<std::int32_t>(std::lround(centre.x)), static_cast<std::int32_t>(std::lround(centre.y)),
                       static_cast<std::int32_t>(std::lround(centre.z)));
    vertices.push_back({at, unit_normal(normal)});
    Face face{};
    // With three corners, slot 3 repeats slot 2: corners 4, 1, 0 are stored as 4, 1, 0, 0 with
    // textures 0, 1, 2, 2.
    for (std::size_t i = 0; i < 4; ++i) {
      face.vertices[i] = static_cast<std::int16_t>(f.corners[std::min(i, n - 1)]);
      face.textures[i] = static_cast<std::int16_t>(std::min(i, n - 1));
    }
    face.centre = static_cast<std::int16_t>(vertices.size() - 1);
    face.material = f.material;
    out.push_back(face);
  }
  // All faces share these four texture pairs, so texture indices count slots within a face, not
  // mesh vertices.
  return mesh_part(sphere, std::move(vertices), {0, 0, 1, 0, 1, 1, 0, 1}, std::move(out));
}

Part box_mesh(std::int32_t id, const IntPoint3& min, const IntPoint3& max, const std::int16_t (&m)[6]) {
  return wedge_mesh(id, min, max, max.z, m);
}

// Corners 0 to 3 are the bottom and 4 to 7 lie above them in the same order. frontHeight is an
// absolute z, not a height over lo.z; if the two are equal, the front face has no area and gets
// the fallback normal. The winding of the lists does not matter here, as solid_mesh settles it.
Part wedge_mesh(std::int32_t id, const IntPoint3& lo, const IntPoint3& hi, std::int32_t frontHeight,
                const std::int16_t (&m)[6]) {
  const std::vector<IntPoint3> c = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                                    {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, frontHeight},
                                    {lo.x, hi.y, frontHeight}};
  return solid_mesh(id, c,
                    {{{0, 1, 2, 3}, m[0]}, {{4, 5, 6, 7}, m[1]}, {{3, 2, 6, 7}, m[2]},
                     {{0, 1, 5, 4}, m[3]}, {{0, 3, 7, 4}, m[4]}, {{1, 2, 6, 5}, m[5]}});
}

Part pyramid_mesh(std::int32_t id, const IntPoint3& lo, const IntPoint3& hi, const std::int16_t (&m)[5]) {
  const std::vector<IntPoint3> c = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                                    {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, hi.z}};
  return solid_mesh(id, c,
                    {{{0, 1, 2, 3}, m[0]}, {{0, 1, 4}, m[1]}, {{1, 2, 4}, m[2]}, {{2, 3, 4}, m[3]}, {{3, 0, 4}, m[4]}});
}

Base enclosing_base(std::int32_t id, const std::vector<Part>& parts) {
  std::vector<IntPoint3> extremes;
  for (const Part& p : parts) {
    // Two opposite corners of the box round a sphere are enough to find the box round them all.
    IntPoint3 lo = p.base.centre, hi = p.base.centre;
    lo.subtractScalar(p.base.radius);
    hi.addScalar(p.base.radius);
    extremes.push_back(lo);
    extremes.push_back(hi);
  }
  Base b;
  b.id = id;
  IntPoint3 lo = extremes.front(), hi = extremes.front();
  for (const IntPoint3& p : extremes) {
    lo.setMin(p);
    hi.setMax(p);
  }
  b.centre.set((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
  // The radius must reach the far side of each sphere. Radius 10 at x = 0 and x = 100 gives centre
  // 50, reach 60 and radius 61.
  double r = 0;
  for (const Part& p : parts)
    r = std::max(r, length(sub(to_vec(p.base.centre), to_vec(b.centre))) + double(p.base.radius));
  b.radius = static_cast<std::int32_t>(std::ceil(r)) + 1;
  return b;
}

Shape shape_of(std::vector<Part> parts, std::vector<std::uint32_t> sequences) {
  Shape s;
  // This has to come before the move below, which empties parts.
  s.base = enclosing_base(0, parts);
  s.children = std::move(parts);
  s.sequences = std::move(sequences);
  return s;
}

}  // namespace shapefile
