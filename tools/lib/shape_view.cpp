/*
 * Draws one shape to an 8-bit picture and encodes it as a BMP. camera_eye places an eye round the
 * shape, look_at turns eye and target into a camera transform, and render sets up the surface,
 * camera and lights for a single frame. The surface function table and the resource volume are
 * shared by the whole process, so render puts the former back when done and Library sets the
 * latter just for the length of a load.
 */
#include "shape_view.h"

#include <algorithm>
#include <cmath>

#include "g_bitmap.h"
#include "g_pal.h"
#include "g_span.h"
#include "g_surfac.h"
#include "g_table.h"
#include "gfx_make.h"
#include "kr_base.h"
#include "kr_gfx.h"
#include "kr_persp.h"
#include "kr_shape.h"
#include "kr_sun.h"
#include "memstrm.h"
#include "volstrm.h"

namespace shapeview {

namespace {

struct Vec {
  double x, y, z;
};
// A zero vector becomes +y, so look_at still gets a direction when eye and target coincide.
Vec normalised(Vec v) {
  const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return len == 0 ? Vec{0, 1, 0} : Vec{v.x / len, v.y / len, v.z / len};
}
Vec cross(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
std::int32_t fixed(double v) { return static_cast<std::int32_t>(std::lround(v * 65536.0)); }

constexpr std::uint8_t kBackground = 10 + 20;  // a light grey of the demo palette

}  // namespace

const std::vector<std::string>& camera_names() {
  static const std::vector<std::string> names = {"front", "rear", "left", "right", "top", "three-quarter"};
  return names;
}

bool camera_eye(const std::string& name, const IntPoint3& centre, std::int32_t radius, std::int32_t distance,
                IntPoint3& eye) {
  // Radius 100 at distance 4 gives d = 400, so the front eye sits at (0, 400, 100) from the
  // centre.
  const std::int32_t d = radius * distance;
  const std::int32_t up = d / 4;
  IntPoint3 offset;
  // The front of a model is its +y side. The top view is moved slightly towards -y so that, unless
  // d is under 16, the line of sight is not quite vertical. The three-quarter factors give a
  // length close to d, since 0.36 + 0.49 + 0.16 is 1.01.
  if (name == "front") offset.set(0, d, up);
  else if (name == "rear") offset.set(0, -d, up);
  else if (name == "left") offset.set(-d, 0, up);
  else if (name == "right") offset.set(d, 0, up);
  else if (name == "top") offset.set(0, -d / 16, d);
  else if (name == "three-quarter") offset.set(d * 6 / 10, d * 7 / 10, d * 4 / 10);
  else return false;
  // An unknown name has returned by now and leaves eye unchanged.
  eye = centre;
  eye.add(offset);
  return true;
}

FixedTransform look_at(const IntPoint3& eye, const IntPoint3& target) {
  const Vec ahead = normalised({double(target.x) - eye.x, double(target.y) - eye.y, double(target.z) - eye.z});
  Vec right = cross(ahead, {0, 0, 1});
  // Looking straight up or down makes the cross product with z vanish, so +x is taken as the
  // right-hand side.
  if (right.x == 0 && right.y == 0 && right.z == 0) right = {1, 0, 0};
  right = normalised(right);
  // Two perpendicular unit vectors give a unit vector, so up needs no normalising.
  const Vec up = cross(right, ahead);
  FixedTransform t;
  // Columns are the camera's axes in world space: p_camera = (p - eye) * M.
  t.rotation.m00 = fixed(right.x), t.rotation.m01 = fixed(ahead.x), t.rotation.m02 = fixed(up.x);
  t.rotation.m10 = fixed(right.y), t.rotation.m11 = fixed(ahead.y), t.rotation.m12 = fixed(up.y);
  t.rotation.m20 = fixed(right.z), t.rotation.m21 = fixed(ahead.z), t.rotation.m22 = fixed(up.z);
  t.rotation.kind = ROTATION_GENERAL;
  // (p - eye) * M equals p * M + (-eye) * M, so the translation is the negated eye turned by the
  // rotation, which must be filled in first.
  IntPoint3 back = eye;
  back.negate();
  rotation_apply(back, t.rotation, t.translation);
  return t;
}

Library::Library(const std::string& volumePath)
    : volume_(std::make_unique<VolumeRStream>()),
      palette_(gfxmake::make_palette(gfxmake::demo_palette_spec())) {
  kr_register_classes();
  // Dropping the volume is how a failed open is recorded; ok() and load() test the pointer.
  if (!volume_->openVolume(volumePath)) volume_.reset();
}

Library::~Library() {
  // Takes back the shared pointer if it still names this volume, which is about to be destroyed.
  if (volume_ != nullptr && kr_get_resource_volume() == volume_.get()) kr_set_resource_volume(nullptr);
}

bool Library::ok() const { return volume_ != nullptr && palette_ != nullptr; }

std::unique_ptr<KrShape> Library::load(const std::string& name) {
  if (!ok()) return nullptr;
  // The volume is current only during the call below. Afterwards the pointer is cleared, not set
  // back to an earlier value.
  kr_set_resource_volume(volume_.get());
  std::unique_ptr<KrShape> shape(kr_load_shape(name.c_str(), palette_.get()));
  kr_set_resource_volume(nullptr);
  return shape;
}

// Returns an empty 0 x 0 picture when the surface or the span buffer cannot be had; the clean-up
// at the end runs either way.
Picture render(KrShape& shape, GFXPalette& palette, const IntPoint3& eye, std::int32_t w, std::int32_t h) {
  Picture picture;
  const GFXFunctionTable* previous = GFXMemSurface::setFunctionTable(&gfx_plain_table);
  const bool spans = span_buffer_alloc(3072);
  std::unique_ptr<GFXMemSurface> surface(GFXMemSurface::create(w, h));
  if (surface != nullptr && spans) {
    surface->setPalette(&palette, 0, 256);
    KrRenderInterface ri(surface.get());
    // A 60-degree view: the world viewport's half width at the focal length.
    const float focal = 256.0f;
    const std::int32_t half = 148;
    // The height follows the picture's proportions to avoid stretching: 640 x 480 gives 148 * 480
    // / 640 = 111.
    KrPerspectiveCamera camera(IntRect(0, 0, w - 1, h - 1), IntRect(-half, half * h / w, half, -half * h / w), 10,
                               focal, false);
    camera.setWorldTransform(look_at(eye, shape.getCenter()));
    KrSceneLighting lighting;
    lighting.setAmbient(4096);
    KrSunLight sun;
    sun.SetIntensity(0xB000);
    sun.SetAim(IntPoint3(-26000, -20000, -56000));
    lighting.addLight(&sun);
    // Locks are taken as interface, camera, lighting and released in reverse. The interface stays
    // locked until the pixels have been copied out.
    ri.lock();
    surface->clear(kBackground);
    camera.lock();
    lighting.lock();
    FixedTransform object;
    object.identity();
    camera.setObjectTransform(object);
    shape.render(KR_CLIP_UNTESTED);
    lighting.unlock();
    camera.Unlock();
    picture.width = w;
    picture.height = h;
    for (std::int32_t y = 0; y < h; ++y) {
      // The address is asked for on each row, so the surface's rows may be longer than w.
      const std::uint8_t* row = surface->getAddress(0, y);
      picture.pixels.insert(picture.pixels.end(), row, row + w);
    }
    ri.unlock();
  }
  if (spans) span_buffer_free();
  GFXMemSurface::setFunctionTable(previous);
  return picture;
}

std::vector<std::uint8_t> encode_bmp(const Picture& picture, const GFXPalette& palette) {
  std::unique_ptr<GFXBitmap> b(GFXBitmap::create(picture.width, picture.height));
  if (b == nullptr) return {};
  for (std::int32_t y = 0; y < picture.height; ++y)
    std::copy_n(picture.pixels.begin() + std::ptrdiff_t{y} * picture.width, picture.width, b->pixelAt(0, y));
  b->palette = GFXPalette::create(palette.entries);
  // An upper bound: room for the headers, 256 colours of 4 bytes, and rows padded to a multiple of
  // 4, so a width of 5 takes 8 bytes. The block is cut to the written length afterwards.
  std::vector<std::uint8_t> block(64 + 1024 + static_cast<std::size_t>((picture.width + 3) & ~3) * picture.height);
  MemRWStream stream(static_cast<std::uint32_t>(block.size()), block.data());
  if (!b->writeBMP(stream)) return {};
  block.resize(stream.getPosition());
  return block;
}

}  // namespace shapeview
