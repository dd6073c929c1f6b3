/*
 * Owns the table of loaded shapes and answers lookups by shape number, with 0 standing for
 * whatever the table lacks. shape_entry_load fills one entry through the shape library, and the
 * query functions share find_shape for their range check. Cameras are plain heap objects that
 * borrow their eye record.
 */
#include "DUMMY.h"

#include <algorithm>

#include "kr_shape.h"
#include "kr_sinst.h"

// Never destroyed: the loaded shapes live until the process ends, after the
// texture manager their materials would give textures back to.
std::vector<ShapeInfo>& shape_set = *new std::vector<ShapeInfo>;

namespace {
const ShapeInfo* find_shape(std::int32_t shape) {
  if (shape < 0 || static_cast<std::size_t>(shape) >= shape_set.size()) return nullptr;
  return &shape_set[static_cast<std::size_t>(shape)];
}
}  // namespace

bool shape_entry_load(const char* name, ShapeInfo& info) {
  std::shared_ptr<KrShape> shape(kr_load_shape(name, nullptr));
  // On this failure info is left untouched.
  if (shape == nullptr) return false;
  info.instance = std::make_shared<KrShapeInstance>(shape.get(), false);
  info.radius = shape->getRadius();
  info.sequence_frames.clear();
  // The low 16 bits are taken first, then capped to fit a byte: 300 becomes 255, while 65548
  // becomes 12.
  for (const std::uint32_t length : shape->sequenceLengths)
    info.sequence_frames.push_back(static_cast<std::uint8_t>(std::min<std::uint32_t>(length & 0xFFFF, 255)));
  // The entry keeps the shape its instance was built from, so the two are stored together.
  info.shape = std::move(shape);
  return true;
}

std::int32_t shape_radius(std::int32_t shape) {
  const ShapeInfo* s = find_shape(shape);
  return s != nullptr ? s->radius : 0;
}

std::int32_t shape_sequence_count(std::int32_t shape) {
  const ShapeInfo* s = find_shape(shape);
  return s != nullptr ? static_cast<std::int32_t>(s->sequence_frames.size()) : 0;
}

std::int32_t shape_sequence_frames(std::int32_t shape, std::int32_t sequence) {
  const ShapeInfo* s = find_shape(shape);
  if (s == nullptr || sequence < 0 || static_cast<std::size_t>(sequence) >= s->sequence_frames.size()) return 0;
  return s->sequence_frames[static_cast<std::size_t>(sequence)];
}

Kr_CAM* create_kr_cam(EyeRecord* eye) {
  auto* camera = new Kr_CAM;
  camera->eye = eye;
  return camera;
}

void delete_kr_cam(Kr_CAM* camera) { delete camera; }
