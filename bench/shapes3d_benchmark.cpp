// Demo models through the whole 3-D frame (transform, light, cull, draw) at
// three distances, in shapes per second, beside the rasterizer's fill rate
// for a full-screen flat quad and memset of the same pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "demo_models.h"
#include "g_pal.h"
#include "g_poly.h"
#include "g_span.h"
#include "g_surfac.h"
#include "g_table.h"
#include "kr_gfx.h"
#include "kr_persp.h"
#include "kr_shape.h"
#include "kr_sun.h"
#include "shape_view.h"

namespace {

constexpr std::int32_t kWidth = 640;
constexpr std::int32_t kHeight = 480;
// Clearing uses this index and drawnPixels() counts whatever differs from it, so a shape pixel
// that itself comes out as 0 is not counted.
constexpr std::uint8_t kBackground = 0;
const char* const kModels[] = {"tank", "q17", "hangar"};

// The demo volume, written once into a scratch folder.
shapeview::Library& library() {
  // Both statics are set up on the first call only. The library is allocated and never deleted, so
  // the palette and shapes taken from it stay usable until the process ends.
  static const std::filesystem::path dir = std::filesystem::temp_directory_path() / "shapes3d_benchmark";
  static shapeview::Library* lib = [] {
    std::filesystem::create_directories(dir);
    std::string why;
    (void)demomodels::write_shapes_volume(dir / "shapes.vol", why);
    return new shapeview::Library((dir / "shapes.vol").string());
  }();
  return *lib;
}

// Member order matters: the render interface is built from the surface's pointer, so the surface
// must be declared before it. The initializer of previous installs gfx_plain_table and keeps the
// table to put back.
struct Frame {
  std::unique_ptr<GFXMemSurface> surface{GFXMemSurface::create(kWidth, kHeight)};
  KrRenderInterface ri{surface.get()};
  KrPerspectiveCamera camera{IntRect(0, 0, kWidth - 1, kHeight - 1), IntRect(-148, 111, 148, -111), 10, 256.0f, false};
  KrSceneLighting lighting;
  KrSunLight sun;
  const GFXFunctionTable* previous = GFXMemSurface::setFunctionTable(&gfx_plain_table);

  Frame() {
    (void)span_buffer_alloc(3072);
    surface->setPalette(library().palette(), 0, 256);
    lighting.setAmbient(4096);
    sun.SetIntensity(0xB000);
    sun.SetAim(IntPoint3(-26000, -20000, -56000));
    // The lighting is given the sun's address, so the sun is a member too and lives as long as the
    // frame that renders with it.
    lighting.addLight(&sun);
  }
  // Undoes the two changes that reach beyond this object, the span buffer and the function table,
  // so the next Frame starts from the same state.
  ~Frame() {
    span_buffer_free();
    GFXMemSurface::setFunctionTable(previous);
  }
  void clear() const { std::memset(surface->getAddress(), kBackground, std::size_t{kWidth} * kHeight); }
  [[nodiscard]] std::int64_t drawnPixels() const {
    // Visits all 307200 pixels one by one, so it is called only outside the timed loops, and while
    // the surface is still locked.
    std::int64_t n = 0;
    for (std::int32_t y = 0; y < kHeight; ++y)
      for (std::int32_t x = 0; x < kWidth; ++x) n += *surface->getAddress(x, y) != kBackground;
    return n;
  }
};

// range(0): the model, range(1): the camera's distance in bounding radii.
void BM_ShapeFrame(benchmark::State& state) {
  const std::unique_ptr<KrShape> shape = library().load(kModels[state.range(0)]);
  if (shape == nullptr) {
    state.SkipWithError("no demo model");
    return;
  }
  Frame f;
  IntPoint3 eye;
  (void)shapeview::camera_eye("three-quarter", shape->getCenter(), shape->getRadius(),
                              static_cast<std::int32_t>(state.range(1)), eye);
  f.camera.setWorldTransform(shapeview::look_at(eye, shape->getCenter()));
  // The identity transform leaves the shape in its own coordinates, which is why the camera can
  // aim straight at the shape's centre.
  FixedTransform object;
  object.identity();
  f.ri.lock();
  f.clear();
  // Camera and lighting are locked afresh for each frame and released in reverse order, so that
  // cost is timed. The surface lock and the clear stay outside: each pass draws the same picture
  // over the last one.
  for (auto _ : state) {
    f.camera.lock();
    f.lighting.lock();
    f.camera.setObjectTransform(object);
    shape->render(KR_CLIP_UNTESTED);
    f.lighting.unlock();
    f.camera.Unlock();
  }
  // Nothing moves between passes, so the pixels standing after the loop are the coverage of one
  // frame.
  const std::int64_t pixels = f.drawnPixels();
  f.ri.unlock();
  if (pixels == 0) state.SkipWithError("nothing was drawn");
  state.SetItemsProcessed(state.iterations());
  state.counters["pixels"] = static_cast<double>(pixels);
  state.SetLabel(std::string(kModels[state.range(0)]) + " at " + std::to_string(state.range(1)) + " radii");
}
BENCHMARK(BM_ShapeFrame)->ArgsProduct({{0, 1, 2}, {3, 12, 48}});

// The rasterizer's fill rate: one full-screen flat quad per iteration.
void BM_RasterFullScreenQuad(benchmark::State& state) {
  Frame f;
  // The far edges lie at 640 and 480, one past the last pixel. The check after the loop holds the
  // rasterizer to covering exactly 640 * 480 pixels with them.
  GFXPolyVertex v[4] = {{0, 0, 100, 1}, {kWidth, 0, 100, 1}, {kWidth, kHeight, 100, 1}, {0, kHeight, 100, 1}};
  GFXPolyVertex* corners[4] = {&v[0], &v[1], &v[2], &v[3]};
  f.ri.lock();
  f.clear();
  for (auto _ : state) {
    GFXPolygon p;
    p.vertices = corners;
    p.count = 4;
    // Colour 77 differs from the background, so every filled pixel is counted afterwards.
    gfx_poly_flat(f.surface.get(), &p, 77);
    benchmark::DoNotOptimize(*f.surface->getAddress(kWidth / 2, kHeight / 2));
  }
  const std::int64_t pixels = f.drawnPixels();
  f.ri.unlock();
  if (pixels != std::int64_t{kWidth} * kHeight) state.SkipWithError("the quad did not cover the screen");
  // A pixel is one byte, so the count serves as bytes and the rate compares directly with
  // BM_MemsetScreen.
  state.SetBytesProcessed(state.iterations() * pixels);
}
BENCHMARK(BM_RasterFullScreenQuad);

void BM_MemsetScreen(benchmark::State& state) {
  Frame f;
  f.ri.lock();
  std::uint8_t colour = 1;
  for (auto _ : state) {
    // The colour changes on each pass and wraps from 255 to 0. ClobberMemory makes the compiler
    // treat the pixels as read, so the memset is not dropped.
    std::memset(f.surface->getAddress(), colour++, std::size_t{kWidth} * kHeight);
    benchmark::ClobberMemory();
  }
  f.ri.unlock();
  state.SetBytesProcessed(state.iterations() * std::int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_MemsetScreen);

}  // namespace
