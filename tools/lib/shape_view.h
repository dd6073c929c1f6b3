#pragma once
// Renders a shape from a named camera into an 8-bit picture with the demo
// palette, through the whole 3-D frame (render interface, camera, lighting)
// and the software rasterizer: for shapeview, the golden-image test and the
// benchmark.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "m_matrix.h"

class GFXPalette;
class KrShape;
class VolumeRStream;

namespace shapeview {

// The named cameras: "front", "rear", "left", "right", "top", "three-quarter".
[[nodiscard]] const std::vector<std::string>& camera_names();
// The eye of a named camera around a sphere, `distance` radii away; false
// for an unknown name.
bool camera_eye(const std::string& name, const IntPoint3& centre, std::int32_t radius, std::int32_t distance,
                IntPoint3& eye);
// World to camera of an eye looking at target, z up (camera x right, y ahead, z up).
[[nodiscard]] FixedTransform look_at(const IntPoint3& eye, const IntPoint3& target);

// A loaded demo volume with its shapes opened through the shape library.
class Library {
 public:
  // Opens the volume and makes the palette; ok() tells whether it worked.
  explicit Library(const std::string& volumePath);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  [[nodiscard]] bool ok() const;
  // The named shape (".hk2"/".hml" of the volume), or null.
  [[nodiscard]] std::unique_ptr<KrShape> load(const std::string& name);
  [[nodiscard]] GFXPalette* palette() const { return palette_.get(); }

 private:
  std::unique_ptr<VolumeRStream> volume_;
  std::unique_ptr<GFXPalette> palette_;
};

struct Picture {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // row by row
};

// Draws the shape at the origin from the camera eye into a w x h picture on
// a grey background; lit by ambient 4096 and one sun.
[[nodiscard]] Picture render(KrShape& shape, GFXPalette& palette, const IntPoint3& eye, std::int32_t w,
                             std::int32_t h);
// The picture as an 8-bit BMP with the palette's colours.
[[nodiscard]] std::vector<std::uint8_t> encode_bmp(const Picture& picture, const GFXPalette& palette);

}  // namespace shapeview
