/*
 * Projects a list of source points once and builds polygons from them by index, cutting at the
 * near distance where needed. project() must run before makePolygon(), which relies on its records
 * and behind flags. Cut points go into spare records after the source points, so the capacity
 * needs room beyond sourceCount. Polygons receive pointers into the records and a shared scratch
 * array, so each one has to be used before the next is made.
 */
#include "kr_parray.h"

#include <algorithm>

namespace {

// Perspective coordinates handed out for kept points: one per polygon corner.
GFXTexCoord perspective_scratch[KrPointArray::kMaxPolygonPoints + 1];
constexpr std::int32_t kDefaultIndices[KrPointArray::kMaxPolygonPoints] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

}  // namespace

KrPointArray::KrPointArray(std::int32_t capacity) : records_(static_cast<std::size_t>(capacity > 0 ? capacity : 0)) {}

// Returns true if at least one point is at or beyond the near distance. Points beyond the capacity
// are ignored.
bool KrPointArray::project() {
  anyBehind_ = 0;
  used_ = 0;
  const KrCamera* camera = kr_current_camera();
  if (camera == nullptr || sourcePoints == nullptr) return false;
  const std::int32_t count = std::min(sourceCount, capacity());
  bool anyInFront = false;
  for (std::int32_t i = 0; i < count; ++i) {
    Record& r = records_[static_cast<std::size_t>(i)];
    transform_apply(sourcePoints[i], camera->getObjectToCamera(), r.camera);
    // A point behind gets no projection, so its projected field is stale and must not be output.
    if (r.camera.y < camera->getNearDistance()) {
      r.behind = 1;
      anyBehind_ = 1;
    } else {
      camera->project(r.camera, r.projected);
      r.behind = 0;
      anyInFront = true;
    }
  }
  used_ = count;
  return anyInFront;
}

// Null arrays on either side mean that texture or shade is not wanted. Without perspective the
// polygon points straight at the caller's coordinates, which must stay alive until it is drawn.
void KrPointArray::outputPoint(GFXPolygon& polygon, std::int32_t slot, std::int32_t index) {
  Record& r = records_[static_cast<std::size_t>(index)];
  polygon.vertices[slot] = &r.projected;
  if (polygon.texCoords != nullptr && textureCoords != nullptr) {
    if (perspective) {
      GFXTexCoord& t = perspective_scratch[slot];
      t.u = textureCoords[index].u * r.projected.w;
      t.v = textureCoords[index].v * r.projected.w;
      polygon.texCoords[slot] = &t;
    } else {
      polygon.texCoords[slot] = const_cast<GFXTexCoord*>(&textureCoords[index]);
    }
  }
  if (polygon.shades != nullptr && intensities != nullptr) polygon.shades[slot] = intensities[index];
}

bool KrPointArray::outputCut(GFXPolygon& polygon, std::int32_t slot, std::int32_t behind, std::int32_t front) {
  // Fails when the spare records are used up; the records are not grown, as polygons point into
  // them.
  if (used_ >= capacity()) return false;
  const KrCamera* camera = kr_current_camera();
  const std::int32_t nearDistance = camera->getNearDistance();
  const Record& a = records_[static_cast<std::size_t>(behind)];
  const Record& b = records_[static_cast<std::size_t>(front)];
  Record& cut = records_[static_cast<std::size_t>(used_++)];
  // With near 100 and depths 80 and 120, t is 20 / 40 = 0.5.
  const float t = static_cast<float>(wrap::sub(nearDistance, a.camera.y)) /
                  static_cast<float>(wrap::sub(b.camera.y, a.camera.y));
  cut.camera.set(wrap::add(a.camera.x, wrap::truncate_to_int(static_cast<float>(wrap::sub(b.camera.x, a.camera.x)) * t)),
                 nearDistance,
                 wrap::add(a.camera.z, wrap::truncate_to_int(static_cast<float>(wrap::sub(b.camera.z, a.camera.z)) * t)));
  cut.behind = 0;
  camera->project(cut.camera, cut.projected);
  polygon.vertices[slot] = &cut.projected;
  if (polygon.texCoords != nullptr && textureCoords != nullptr) {
    const GFXTexCoord& ta = textureCoords[behind];
    const GFXTexCoord& tb = textureCoords[front];
    cut.texture.u = ta.u + (tb.u - ta.u) * t;
    cut.texture.v = ta.v + (tb.v - ta.v) * t;
    // Scaling comes after blending and uses the cut's own w, because the point behind has no valid
    // w.
    if (perspective) {
      cut.texture.u *= cut.projected.w;
      cut.texture.v *= cut.projected.w;
    }
    polygon.texCoords[slot] = &cut.texture;
  }
  if (polygon.shades != nullptr && intensities != nullptr) {
    const std::int32_t ia = intensities[behind];
    polygon.shades[slot] = wrap::add(ia, wrap::truncate_to_int(static_cast<float>(wrap::sub(intensities[front], ia)) * t));
  }
  return true;
}

void KrPointArray::makePolygon(std::int32_t count, const std::int32_t* indices, GFXPolygon& polygon) {
  // Stays zero on every early failure, so a rejected or half-built polygon counts as empty.
  polygon.count = 0;
  if (count <= 0 || count > kMaxPolygonPoints) return;
  if (indices == nullptr) indices = kDefaultIndices;
  const std::int32_t sources = std::min(sourceCount, capacity());
  for (std::int32_t i = 0; i < count; ++i)
    if (indices[i] < 0 || indices[i] >= sources) return;
  if (anyBehind_ == 0) {
    for (std::int32_t i = 0; i < count; ++i) outputPoint(polygon, i, indices[i]);
    polygon.count = count;
    return;
  }
  // Frees the cut records of the previous polygon for reuse.
  used_ = sources;
  std::int32_t out = 0;
  std::int32_t previous = indices[count - 1];
  // Handles the edge from previous to current, starting with the closing edge. For a triangle 0,
  // 1, 2 with point 1 behind, the output is 2, 0, cut 0-1, cut 1-2. One run of points behind thus
  // yields at most count + 1 points.
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t current = indices[i];
    const bool previousBehind = records_[static_cast<std::size_t>(previous)].behind != 0;
    const bool currentBehind = records_[static_cast<std::size_t>(current)].behind != 0;
    if (!previousBehind) outputPoint(polygon, out++, previous);
    if (previousBehind != currentBehind) {
      const bool ok = previousBehind ? outputCut(polygon, out, previous, current) : outputCut(polygon, out, current, previous);
      if (!ok) return;
      ++out;
    }
    previous = current;
  }
  polygon.count = out;
}
