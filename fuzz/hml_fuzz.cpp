// Material lists (".hml"): loaded and prepared from a file and from a volume
// entry, every material drawn by its render mode through the draw layer, and
// stored again: the stored list reloads to the same bytes.

#include "fuzz.h"

#include "g_bitmap.h"
#include "g_pal.h"
#include "g_span.h"
#include "g_surfac.h"
#include "gfx_make.h"
#include "kr_base.h"
#include "kr_gfx.h"
#include "kr_tex.h"
#include "shape_data_writer.h"

#include <memory>

namespace {

// Members are destroyed in reverse order, so the surface goes before the palette it was given. The
// palette is made with 5 shade bits, that is 32 shades, and asks for translucency for all 256
// colours, so materials of any colour index find their maps.
struct Scene {
  std::unique_ptr<GFXPalette> palette;
  std::unique_ptr<GFXMemSurface> surface;
  Scene() {
    FUZZ_CHECK(span_buffer_alloc(3000));
    gfxmake::PaletteSpec spec = gfxmake::demo_palette_spec();
    spec.shadeBits = 5;
    spec.translucentFirst = 0;
    spec.translucentCount = 256;
    palette = gfxmake::make_palette(spec);
    surface.reset(GFXMemSurface::create(32, 24));
    surface->setPalette(palette.get(), 0, 256);
  }
};

// Built on the first call and shared by every later input. The loads and the drawing use the same
// palette, and pixels drawn for one input stay on the surface for the next.
Scene& scene() {
  static Scene instance;
  return instance;
}

// The corners reach past the 32 by 24 surface on purpose: x starts at -5, and y runs from -3 to
// 30, so the drawing has to clip. One texture corner lies outside 0..1 for the same reason, at
// (-0.5, 2).
void draw(KrRenderInterface& ri, const KrMaterial& m) {
  KrProjectedPoint p[4];
  const std::int32_t xs[4] = {-5, 30, 28, 1};
  const std::int32_t ys[4] = {2, -3, 30, 20};
  for (std::int32_t i = 0; i < 4; ++i) {
    p[i].x = xs[i];
    p[i].y = ys[i];
    p[i].z = 50;
    p[i].w = 0.5f;
  }
  const KrTexCoord t[4] = {{0, 0}, {1, 0}, {1, 1}, {-0.5f, 2}};
  // Each mode has one fixed call, some with three corners and some with four. Mode 0 draws
  // nothing, and a mode outside 0..9 aborts, so a new render mode needs its own case here.
  switch (m.getRenderMode()) {
    case 1: kr_quad_colour(&ri, &m, &p[0], &p[1], &p[2], &p[3]); break;
    case 2: kr_triangle_colour_flat(&ri, &m, &p[0], &p[1], &p[2], 40000); break;
    case 3: kr_quad_colour_smooth(&ri, &m, &p[0], &p[1], &p[2], &p[3], 0, 65535, 30000, 9); break;
    case 4: kr_quad_texture(&ri, &m, &p[0], &p[1], &p[2], &p[3], &t[0], &t[1], &t[2], &t[3]); break;
    case 5: kr_triangle_texture_flat(&ri, &m, &p[0], &p[1], &p[2], 20000, &t[0], &t[1], &t[2]); break;
    case 6: kr_quad_texture_smooth(&ri, &m, &p[0], &p[1], &p[2], &p[3], 1, 2, 65535, 4, &t[0], &t[1], &t[2], &t[3]); break;
    case 7: kr_triangle_perspective(&ri, &m, &p[0], &p[1], &p[2], &t[0], &t[1], &t[2]); break;
    case 8: kr_quad_perspective_flat(&ri, &m, &p[0], &p[1], &p[2], &p[3], 100, &t[0], &t[1], &t[2], &t[3]); break;
    case 9: kr_triangle_perspective_smooth(&ri, &m, &p[0], &p[1], &p[2], 5, 6, 7, &t[0], &t[1], &t[2]); break;
    default: FUZZ_CHECK(m.getRenderMode() == 0); break;
  }
}

// The stored bytes serve as the equality test between lists, so no field by field comparison is
// needed.
fuzz::Bytes stored(const KrMaterialList& list) { return material_list_bytes(list); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kr_register_classes();
  // The texture manager is global: textures left by the previous input would otherwise be found by
  // name and make the result depend on the order of inputs.
  KrTextureManager::destroyAll();
  kr_set_resource_volume(nullptr);
  kr_set_search_path(".");
  GFXBitmap* const texture = GFXBitmap::create(16, 16);
  for (std::int32_t i = 0; i < texture->dataSize; ++i) texture->pixels[i] = static_cast<std::uint8_t>(i);
  // Registered before the loads, so a material that names "t0" can find it without a file. It is
  // held until both lists have been released.
  KrTextureManager::MapDef* const held = KrTextureManager::getTexture("t0", texture);

  const fuzz::Placed placed = fuzz::place("input.hml", {data, size});
  const std::unique_ptr<KrMaterialList> fromFile(kr_load_material_list(placed.file, scene().palette.get()));
  VolumeRStream volume;
  FUZZ_CHECK(volume.openVolume(placed.volume));
  kr_set_resource_volume(&volume);
  const std::unique_ptr<KrMaterialList> fromVolume(kr_load_material_list(placed.entry, scene().palette.get()));
  // The volume is a local object, so the global setting is cleared before it goes out of scope.
  kr_set_resource_volume(nullptr);
  // Both loads must accept or both refuse. This also lets the block below use fromVolume after
  // testing only fromFile.
  FUZZ_CHECK((fromFile == nullptr) == (fromVolume == nullptr));
  if (fromFile != nullptr) {
    const fuzz::Bytes bytes = stored(*fromFile);
    FUZZ_CHECK(!bytes.empty() && bytes == stored(*fromVolume));
    KrRenderInterface ri(scene().surface.get());
    ri.lock();
    // The caps of 4 sets and 64 materials bound the time that one input with large counts can
    // take.
    for (std::int32_t set = 0; set < fromFile->getSetCount() && set < 4; ++set) {
      fromFile->setCurrentSet(set);
      for (std::int32_t i = 0; i < fromFile->getCount() && i < 64; ++i) draw(ri, *fromFile->getMaterial(i));
    }
    ri.unlock();
    MemRWStream in(static_cast<std::uint32_t>(bytes.size()), static_cast<const void*>(bytes.data()));
    const std::unique_ptr<ClassItem> again(class_load(in, nullptr));
    // The cast gives null both when the load fails and when the bytes load as another class; the
    // check below covers both.
    const auto* const list = dynamic_cast<const KrMaterialList*>(again.get());
    FUZZ_CHECK(list != nullptr && stored(*list) == bytes);
    fromFile->release();
    fromVolume->release();
  }
  KrTextureManager::releaseTexture(held);
  KrTextureManager::destroyAll();
  return 0;
}

// Three materials in each of two sets make six slots, indexed 0 to 5 straight through. "missing"
// names a texture that the target never registers, so the lookup that finds nothing is reached as
// well.
IRONVALE_FUZZ_SEEDS(seeds) {
  KrMaterialList list(3, 2);
  *list.getMaterialAt(0) = make_material(KrMaterial::Texture, KrMaterial::Flat, 0x22, 0, "t0");
  *list.getMaterialAt(1) = make_material(KrMaterial::Palette, KrMaterial::Smooth, 0, 44);
  *list.getMaterialAt(2) = make_material(KrMaterial::RGB, KrMaterial::Flat, 0, 0);
  list.getMaterialAt(2)->rgb = 0x204080;
  *list.getMaterialAt(3) = make_material(KrMaterial::Texture, KrMaterial::Smooth, 4, 0, "t0");
  *list.getMaterialAt(4) = make_material(KrMaterial::Texture, KrMaterial::Unlit, 1, 0, "missing");
  *list.getMaterialAt(5) = make_material(KrMaterial::Null, KrMaterial::Unlit, 0, 0);
  seeds.push_back({"two_sets", material_list_bytes(list)});
  seeds.push_back({"empty", material_list_bytes(KrMaterialList())});
}
