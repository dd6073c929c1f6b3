/*
 * Draws a textured rectangle in camera space at the object's origin, and loads, saves and dumps
 * its settings. Rendering sizes the rectangle from the texture and the fixed-point scale,
 * optionally shortens and rotates it by the view angles, then projects four corners for a single
 * quad. Two factories create this part and the null part from a stream.
 */
#include "kr_null.h"

#include <cstdio>
#include <cstdlib>

#include "kr_base.h"
#include "kr_face_draw.h"
#include "kr_part_util.h"
#include "m_fixed.h"

// Field order is the stored format and has to match write().
bool KrBitmapFramePart::read(StreamIO& stream, void* argument) {
  return KrPartBase::read(stream, argument) && stream.readI32(mat) && stream.readI32(xOffset) &&
         stream.readI32(yOffset) && stream.readI32(scale) && stream.readI32(squish);
}

bool KrBitmapFramePart::write(StreamIO& stream, void* argument) const {
  return KrPartBase::write(stream, argument) && stream.writeI32(mat) && stream.writeI32(xOffset) &&
         stream.writeI32(yOffset) && stream.writeI32(scale) && stream.writeI32(squish);
}

void KrBitmapFramePart::dump(std::int32_t detail, std::int32_t indent) const {
  KrPartBase::dump(detail, indent);
  if (detail == 0) return;
  kr_print_indent(indent + 1), std::printf("mat: %4d\n", mat);
  kr_print_indent(indent + 1), std::printf("x-offset: %d, y-offset: %4d, scale: %4.2f\n", xOffset, yOffset,
                                        static_cast<double>(scale) / 65536.0);
  kr_print_indent(indent + 1), std::printf("squish & rotate? %c\n", squish != 0 ? 'y' : 'c');
}

// A cube around the sphere, independent of texture size and offsets.
void KrBitmapFramePart::computeBounds() {
  IntPoint3 lo = fCenter, hi = fCenter;
  lo.subtractScalar(fRadius);
  hi.addScalar(fRadius);
  bounds = IntBox3(lo, hi);
}

// Ignores the clip flags. Without a textured material of known size nothing is drawn.
void KrBitmapFramePart::render(std::int32_t) {
  const KrMaterial* material = kr_face_material(mat);
  float w = 0, h = 0;
  if (material == nullptr || !kr_face_textured(*material) || !kr_face_texture_size(*material, w, h)) return;
  selectTransform();
  const KrCamera* camera = kr_current_camera();
  const FixedTransform& toCamera = camera->getObjectToCamera();
  IntPoint3 c;
  transform_apply(fCenter, toCamera, c);
  // The part is dropped whole by the depth of its centre; the quad is never cut at the near
  // distance.
  if (c.y <= camera->getNearDistance()) return;
  const IntPoint3& o = toCamera.translation;
  // The offsets name the texture point that lands on the origin. With w = 64, xOffset = 32 and
  // scale 131072 (2.0), the sides are at -64 and 64.
  const std::int32_t left = fixed_mul(scale, wrap::neg(xOffset));
  const std::int32_t right = fixed_mul(scale, wrap::truncate_to_int(w - static_cast<float>(xOffset)));
  std::int32_t vertical = scale;
  FixedRotation upright;
  upright.identity();
  if (squish != 0) {
    FixedRotation back = toCamera.rotation;
    // For a pure rotation the transpose is the inverse, so the angles describe the camera as seen
    // from the object.
    back.transpose();
    IntEulerAngles angles;
    matrix_to_euler(back, angles);
    const float f = static_cast<float>(std::abs(std::int32_t{wrap::low16(angles.pitch)})) / 16384.0f;
    // Height shrinks with pitch down to half: pitch 4096 gives f = 0.25 and q = 0.75, and from
    // 8192 on q stays 0.5.
    const float q = f <= 0.5f ? 1.0f - f : 0.5f;
    vertical = wrap::truncate_to_int(static_cast<float>(scale) * q);
    euler_to_matrix(IntEulerAngles(0, angles.roll, 0), upright);
    upright.transpose();
  }
  const std::int32_t top = fixed_mul(vertical, yOffset);
  const std::int32_t bottom = fixed_mul(vertical, wrap::truncate_to_int(static_cast<float>(yOffset) - h));
  IntPoint3 corners[4] = {{left, 0, bottom}, {left, 0, top}, {right, 0, top}, {right, 0, bottom}};
  // Rotation must precede the translation, so that the corners turn about the origin point.
  for (IntPoint3& corner : corners) {
    if (squish != 0) rotation_apply(corner, upright, corner);
    corner.add(o);
  }
  KrProjectedPoint projected[4];
  camera->projectPoints(4, corners, projected);
  // Same order as corners: bottom left, top left, top right, bottom right, with t growing
  // downwards.
  static const KrTexCoord kCorners[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  KrProjectedPoint* points[4] = {&projected[0], &projected[1], &projected[2], &projected[3]};
  const KrTexCoord* textures[4] = {&kCorners[0], &kCorners[1], &kCorners[2], &kCorners[3]};
  kr_draw_texture_quad(*material, points, textures);
}

ClassItem* kr_factory_null_part(StreamIO& stream, void* argument) {
  return kr_make_part<KrNullPart>(stream, argument);
}
ClassItem* kr_factory_bitmap_frame_part(StreamIO& stream, void* argument) {
  return kr_make_part<KrBitmapFramePart>(stream, argument);
}
