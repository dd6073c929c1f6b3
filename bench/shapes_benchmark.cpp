// The material draw layer's cost: full-screen textured, shaded and
// translucent quads at 640x480 through the render interface, beside the same
// polygons handed straight to the rasterizer's entries (the layer's overhead
// is the ratio of the pairs) and memset of the same pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "g_bitmap.h"
#include "g_pal.h"
#include "g_poly.h"
#include "g_span.h"
#include "g_surfac.h"
#include "gfx_make.h"
#include "kr_gfx.h"
#include "kr_tex.h"

namespace {

constexpr std::int32_t kWidth = 640;
constexpr std::int32_t kHeight = 480;

// The values double as the benchmark argument and are cast back from state.range(0), so the Arg()
// lists must stay within them.
enum Kind { textured = 0, shaded = 1, translucent = 2 };

// The scene shared by the layer and rasterizer benchmarks: both draw the same corners with the
// same material, so their times differ only by the path taken.
struct Bench {
  std::unique_ptr<GFXPalette> palette;
  std::unique_ptr<GFXMemSurface> surface;
  KrMaterial material;
  KrProjectedPoint corners[4];
  KrTexCoord uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

  explicit Bench(Kind kind) {
    (void)span_buffer_alloc(3000);
    gfxmake::PaletteSpec spec = gfxmake::demo_palette_spec();
    spec.shadeBits = 5;
    // The translucent range starts at 0 and spans 256 entries, so every colour the texture can
    // hold falls inside it. The palette is the same for all three kinds.
    spec.translucentFirst = 0;
    spec.translucentCount = 256;
    palette = gfxmake::make_palette(spec);
    surface.reset(GFXMemSurface::create(kWidth, kHeight));
    surface->setPalette(palette.get(), 0, 256);
    // The texture manager is shared by the whole process. Emptying it first makes the name "bench"
    // refer to the bitmap built below, not to one from an earlier run.
    KrTextureManager::destroyAll();
    GFXBitmap* texture = GFXBitmap::create(256, 256);
    for (std::int32_t y = 0; y < 256; ++y)
      for (std::int32_t x = 0; x < 256; ++x) *texture->pixelAt(x, y) = static_cast<std::uint8_t>(10 + (x ^ y) % 200);
    (void)KrTextureManager::getTexture("bench", texture);
    material.type = KrMaterial::Texture;
    material.lighting = kind == shaded ? KrMaterial::Flat : KrMaterial::Unlit;
    material.flags = kind == translucent ? KrMaterial::kTranslucent : 0;
    // The name ties the material to the bitmap registered above, so the registration and the name
    // both come before prepare().
    material.setName("bench");
    material.prepare(nullptr);
    // Corners go round from the top left in the same order as uv, so the texture is stretched once
    // over the screen. Equal z and w at all four leave no perspective change across the quad.
    const std::int32_t xs[4] = {0, kWidth, kWidth, 0};
    const std::int32_t ys[4] = {0, 0, kHeight, kHeight};
    for (std::int32_t i = 0; i < 4; ++i) {
      corners[i].x = xs[i];
      corners[i].y = ys[i];
      corners[i].z = 100;
      corners[i].w = 1.0f;
    }
  }
  // Order matters: the material lets go of its texture before the manager destroys it, and the
  // surface drops its palette pointer while both objects still exist.
  ~Bench() {
    material.release();
    KrTextureManager::destroyAll();
    surface->setPalette(nullptr, 0, 256);
    span_buffer_free();
  }
  [[nodiscard]] std::uint8_t probe() const { return *surface->getAddress(kWidth / 2, kHeight / 2); }
  // Background 0 before the run; a run that left it never filled anything.
  void clear() const { std::memset(surface->getAddress(), 0, static_cast<std::size_t>(kWidth) * kHeight); }
  // Looks at the centre pixel alone. It must be read before the surface is unlocked.
  static void check(benchmark::State& state, std::uint8_t centre) {
    if (centre == 0) state.SkipWithError("nothing was drawn");
  }
};

void BM_LayerQuad(benchmark::State& state) {
  const auto kind = static_cast<Kind>(state.range(0));
  Bench b(kind);
  KrRenderInterface ri(b.surface.get());
  ri.lock();
  b.clear();
  const auto* p = b.corners;
  const auto* t = b.uv;
  // The surface is not cleared between passes, so a translucent quad blends with what the passes
  // before it left there.
  for (auto _ : state) {
    if (kind == shaded) {
      // The single shade value, 40000, is the same one BM_RasterQuad uses; the pair must be
      // changed together.
      kr_quad_texture_flat(&ri, &b.material, &p[0], &p[1], &p[2], &p[3], 40000, &t[0], &t[1], &t[2], &t[3]);
    } else {
      kr_quad_texture(&ri, &b.material, &p[0], &p[1], &p[2], &p[3], &t[0], &t[1], &t[2], &t[3]);
    }
    benchmark::DoNotOptimize(b.probe());
  }
  Bench::check(state, b.probe());
  ri.unlock();
  // Items are pixels, 307200 per pass, so the rates here, in BM_RasterQuad and in the memset
  // baseline share one unit.
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_LayerQuad)->Arg(textured)->Arg(shaded)->Arg(translucent);

// The same polygon, built once, through the rasterizer's entries.
void BM_RasterQuad(benchmark::State& state) {
  const auto kind = static_cast<Kind>(state.range(0));
  Bench b(kind);
  b.surface->lock();
  b.clear();
  GFXPolyVertex* vertices[4] = {&b.corners[0], &b.corners[1], &b.corners[2], &b.corners[3]};
  GFXTexCoord coords[4];
  GFXTexCoord* coordPointers[4] = {&coords[0], &coords[1], &coords[2], &coords[3]};
  // The texture coordinates are converted once, before timing. The layer benchmark hands over the
  // unconverted uv on each call, so that work counts as part of the layer's overhead.
  for (std::int32_t i = 0; i < 4; ++i) b.material.mapUV(b.uv[i], coords[i]);
  std::int32_t shade = 40000;
  GFXPolygon poly;
  poly.vertices = vertices;
  poly.texCoords = coordPointers;
  poly.count = 4;
  poly.texture = b.material.getTextureBitmap();
  poly.translucency = 1;
  // The polygon keeps only a pointer to the shade, so the variable has to outlive the loop.
  poly.shades = kind == shaded ? &shade : nullptr;
  for (auto _ : state) {
    // Set again on each pass, so every call starts from the same flags.
    poly.flags = kind == translucent ? kPolyTranslucent : 0;
    if (kind == shaded) {
      gfx_poly_textured_one_shade(b.surface.get(), &poly);
    } else {
      gfx_poly_textured(b.surface.get(), &poly);
    }
    benchmark::DoNotOptimize(b.probe());
  }
  Bench::check(state, b.probe());
  b.surface->unlock();
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_RasterQuad)->Arg(textured)->Arg(shaded)->Arg(translucent);

void BM_MemsetScreen(benchmark::State& state) {
  std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[kWidth * kHeight]);
  std::uint8_t colour = 0;
  for (auto _ : state) {
    std::memset(pixels.get(), ++colour, kWidth * kHeight);
    benchmark::DoNotOptimize(pixels[kWidth * kHeight / 2]);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_MemsetScreen);

}  // namespace
