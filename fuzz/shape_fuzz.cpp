// Shapes (".hk2"/".hks"): loaded from a file and from a volume entry, drawn
// from a few cameras through a whole frame with a material list of every
// kind, collided with itself, and stored again: the stored shape reloads to
// the same bytes. Bounding boxes are drawn too: their corners project
// anywhere, near the 32-bit limits included.

#include "fuzz.h"

#include "demo_models.h"
#include "g_pal.h"
#include "g_span.h"
#include "g_surfac.h"
#include "gfx_make.h"
#include "kr_base.h"
#include "kr_cell.h"
#include "kr_gfx.h"
#include "kr_persp.h"
#include "kr_shape.h"
#include "kr_sinst.h"
#include "kr_sun.h"
#include "kr_tex.h"
#include "shape_data_writer.h"
#include "shape_models.h"
#include "shape_view.h"

#include <algorithm>
#include <memory>

namespace {

struct Scene {
  std::unique_ptr<GFXPalette> palette;
  std::unique_ptr<GFXMemSurface> surface;
  Scene() {
    FUZZ_CHECK(span_buffer_alloc(3000));
    palette = gfxmake::make_palette(gfxmake::demo_palette_spec());
    surface.reset(GFXMemSurface::create(64, 48));
    surface->setPalette(palette.get(), 0, 256);
  }
};

Scene& scene() {
  static Scene instance;
  return instance;
}

// Faces name materials 0..3 of the current list: every lighting, a texture.
std::unique_ptr<KrMaterialList> materials() {
  auto list = std::make_unique<KrMaterialList>(4, 1);
  *list->getMaterialAt(0) = make_material(KrMaterial::Palette, KrMaterial::Flat, 0, 60);
  *list->getMaterialAt(1) = make_material(KrMaterial::Palette, KrMaterial::Smooth, 0, 90);
  *list->getMaterialAt(2) = make_material(KrMaterial::Texture, KrMaterial::Smooth, 0, 0, "t0");
  *list->getMaterialAt(3) = make_material(KrMaterial::Texture, KrMaterial::Flat, KrMaterial::kPerspective, 0, "t0");
  list->prepare(scene().palette.get());
  return list;
}

void draw(KrShape& shape, KrMaterialList& list) {
  KrRenderInterface ri(scene().surface.get());
  ri.setMaterialList(&list);
  KrSceneLighting lighting;
  lighting.setAmbient(4096);
  KrSunLight sun;
  sun.SetIntensity(0x8000);
  sun.SetAim(IntPoint3(0, 0, -65536));
  lighting.addLight(&sun);
  KrShapeInstance instance(&shape, false);
  if (KrCellState* cells = instance.getCellState())
    for (std::int32_t s = 0; s < cells->getSequenceCount(); ++s) cells->setCell(s, s);
  const std::int32_t r = std::clamp(shape.getRadius(), 1, 1 << 20);
  for (const IntPoint3& eye : {IntPoint3(0, -3 * r, r), IntPoint3(r / 2, 0, 0), IntPoint3(2 * r, 2 * r, -r)}) {
    KrPerspectiveCamera camera(IntRect(0, 0, 63, 47), IntRect(-64, 48, 64, -48), 10, 128.0f, false);
    camera.setWorldTransform(shapeview::look_at(eye, shape.getCenter()));
    ri.lock();
    camera.lock();
    lighting.lock();
    FixedTransform object;
    object.identity();
    camera.setObjectTransform(object);
    instance.render(KR_CLIP_UNTESTED);
    instance.renderBounds(KR_CLIP_UNTESTED);
    lighting.unlock();
    camera.Unlock();
    ri.unlock();
  }
  FixedTransform here;
  here.identity();
  (void)KrShapeInstance::collide(instance, here, instance, here);
  kr_set_current_cell_state(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kr_register_classes();
  KrTextureManager::destroyAll();
  kr_set_resource_volume(nullptr);
  kr_set_search_path(".");
  GFXBitmap* const texture = GFXBitmap::create(16, 16);
  for (std::int32_t i = 0; i < texture->dataSize; ++i) texture->pixels[i] = static_cast<std::uint8_t>(i);
  KrTextureManager::MapDef* const held = KrTextureManager::getTexture("t0", texture);

  // A volume keeps a stored entry in a block padded to 4 bytes, and a read
  // past the entry's end may take that pad; the file gets the same pad so
  // both loads see the same bytes.
  fuzz::Bytes input(data, data + size);
  input.resize((size + 3) & ~std::size_t{3}, 0);
  const fuzz::Placed placed = fuzz::place("input.hk2", input);
  const std::unique_ptr<KrShape> fromFile(kr_load_shape(placed.file.c_str(), nullptr));
  VolumeRStream volume;
  FUZZ_CHECK(volume.openVolume(placed.volume));
  kr_set_resource_volume(&volume);
  const std::unique_ptr<KrShape> fromVolume(kr_load_shape(placed.entry.c_str(), nullptr));
  kr_set_resource_volume(nullptr);
  // A chunk that claims more bytes than the input holds meets the end of
  // the stream, where file and volume streams differ; complete ones agree.
  const std::uint64_t claimed = size >= 8 ? 8 + std::uint64_t{data[4]} + (std::uint64_t{data[5]} << 8) +
                                                (std::uint64_t{data[6]} << 16) + (std::uint64_t{data[7]} << 24)
                                          : UINT64_MAX;
  if (claimed <= size) FUZZ_CHECK((fromFile == nullptr) == (fromVolume == nullptr));
  if (fromFile != nullptr) {
    const fuzz::Bytes bytes = fuzz::written([&](StreamIO& out) { return class_store(*fromFile, out, nullptr); });
    FUZZ_CHECK(!bytes.empty());
    if (claimed <= size && fromVolume != nullptr)
      FUZZ_CHECK(bytes == fuzz::written([&](StreamIO& out) { return class_store(*fromVolume, out, nullptr); }));
    const std::unique_ptr<KrMaterialList> list = materials();
    draw(*fromFile, *list);
    MemRWStream in(static_cast<std::uint32_t>(bytes.size()), static_cast<const void*>(bytes.data()));
    const std::unique_ptr<ClassItem> again(class_load(in, nullptr));
    const auto* const shape = dynamic_cast<const KrShape*>(again.get());
    FUZZ_CHECK(shape != nullptr);
    FUZZ_CHECK(bytes == fuzz::written([&](StreamIO& out) { return class_store(*shape, out, nullptr); }));
    list->release();
  }
  KrTextureManager::releaseTexture(held);
  KrTextureManager::destroyAll();
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  const std::int16_t m[6] = {0, 1, 2, 3, 0, 1};
  shapefile::Part anim;
  anim.classId = 0x00140051;
  anim.children = {shapefile::null_part({}), shapefile::box_mesh(2, {0, 0, 0}, {40, 40, 40}, m)};
  anim.cells = {1, 0};
  shapefile::Part bsp;
  bsp.classId = 0x00140046;
  bsp.children = {shapefile::box_mesh(3, {-30, -30, 0}, {0, 30, 30}, m), shapefile::box_mesh(4, {0, -30, 0}, {30, 30, 30}, m)};
  bsp.nodes = {{IntPoint3(1024, 0, 0), 0, 0x40000001u, 0x40000000u}};
  seeds.push_back({"parts", shapefile::encode_shape(shapefile::shape_of({anim, bsp}, {2}))});
  for (const demomodels::Model& model : demomodels::demo_models())
    if (model.name == "tank" || model.name == "smoke") seeds.push_back({model.name, shapefile::encode_shape(model.shape)});
}
