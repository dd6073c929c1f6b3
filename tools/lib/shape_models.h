#pragma once
// Small real models for the demo and the tests: convex solids (boxes,
// wedges, pyramids) as meshes with a centre vertex per face carrying its
// outward normal, texture coordinates over every face, and conservative
// bounding spheres; and shapes put together from them.

#include <cstdint>
#include <vector>

#include "shape_writer.h"

namespace shapefile {

// One face of a convex solid: 3 or 4 corner indices and its material.
struct SolidFace {
  std::vector<std::int32_t> corners;
  std::int16_t material;
};

// A mesh of the solid's corners and faces (centre vertices appended).
[[nodiscard]] Part solid_mesh(std::int32_t id, const std::vector<IntPoint3>& corners,
                              const std::vector<SolidFace>& faces);
// Faces in order: bottom, top, front (+y), back, left (-x), right (+x).
[[nodiscard]] Part box_mesh(std::int32_t id, const IntPoint3& min, const IntPoint3& max,
                            const std::int16_t (&materials)[6]);
// A box whose top slopes from full height at the back (-y) to `frontHeight`
// at the front. Faces: bottom, top, front, back, left, right.
[[nodiscard]] Part wedge_mesh(std::int32_t id, const IntPoint3& min, const IntPoint3& max, std::int32_t frontHeight,
                              const std::int16_t (&materials)[6]);
// A square base min..max (x, y at min.z) rising to an apex at max.z. Faces:
// base, then the four sides.
[[nodiscard]] Part pyramid_mesh(std::int32_t id, const IntPoint3& min, const IntPoint3& max,
                                const std::int16_t (&materials)[5]);

// A sphere holding every given sphere (centre of their boxes, radius grown
// to reach each one).
[[nodiscard]] Base enclosing_base(std::int32_t id, const std::vector<Part>& parts);
// A shape of the parts, its base enclosing them all.
[[nodiscard]] Shape shape_of(std::vector<Part> parts, std::vector<std::uint32_t> sequences = {});

}  // namespace shapefile
