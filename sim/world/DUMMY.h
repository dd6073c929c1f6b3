#pragma once
// The modules' access to the loaded shape set (set 0) and to camera records.
// The set keeps per shape the loaded shape, an instance of it, its radius and
// sequence frame counts, filled by the shape-set loader.

#include "m_base.h"

#include <cstdint>
#include <memory>
#include <vector>

class KrShape;
class KrShapeInstance;

// The eye a camera looks from.
struct EyeRecord {
  std::uint16_t word = 0;
  IntPoint3 position{0, 0, 0};
  IntEulerAngles angles{0, 0, 0};
};

// A 3-D view: the scale is 1 << (scale_exponent - 1); a null eye renders nothing.
struct Kr_CAM {
  std::int16_t scale_exponent = 9;
  EyeRecord* eye = nullptr;
  IntEulerAngles view_angles{0, 0, 0};
  std::int16_t x = 0, y = 0, width = 0, height = 0;

  // scale_exponent := n.
  void setScale(std::int16_t n) { scale_exponent = n; }
};

// What the simulation needs of one loaded shape.
struct ShapeInfo {
  std::int32_t radius = 0;                 // of the root part
  std::vector<std::uint8_t> sequence_frames;  // frames per animation sequence
  std::int16_t kind = 0;                   // from the shape list file
  std::shared_ptr<KrShape> shape;             // null until loaded
  std::shared_ptr<KrShapeInstance> instance;  // placed by the caller's object transform
};

// Loads one shape (its ".hk2", else ".hks", and ".hml") through the shape
// library's resource lookup into info; false when no shape can be made of it.
bool shape_entry_load(const char* name, ShapeInfo& info);

// The loaded shape set 0; replaced by the shape-set loader.
extern std::vector<ShapeInfo>& shape_set;

// The radius of the shape's root part; 0 for a shape outside the set.
[[nodiscard]] std::int32_t shape_radius(std::int32_t shape);
// Animation sequences of the shape (0 when the set has no such shape).
[[nodiscard]] std::int32_t shape_sequence_count(std::int32_t shape);
// Frames of one sequence (0 when missing).
[[nodiscard]] std::int32_t shape_sequence_frames(std::int32_t shape, std::int32_t sequence);

// A new camera with that eye (scale exponent 9, no rectangle); delete it with delete_kr_cam.
[[nodiscard]] Kr_CAM* create_kr_cam(EyeRecord* eye);
void delete_kr_cam(Kr_CAM* camera);
