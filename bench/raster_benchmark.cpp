// Rasterizer throughput: fill rate of every span filler family on
// full-screen spans (beside its plain one-pixel-at-a-time form and memset
// of the same bytes, timed in the same run), polygon set-up cost for small
// triangles in polygons and pixels per second, and the masked and consuming
// paths. Each filler's result is checked against its plain form and its
// generic or fast twin before it is timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_timing.h"
#include "g_bitmap.h"
#include "g_edge.h"
#include "g_poly.h"
#include "g_surfac.h"

namespace {

// Owns the pixels, tables and spans that a benchmark draws with. The target t, the sheet and the
// global gfx_span_list hold raw pointers into these vectors, so a Screen must not be copied, moved
// or have a vector resized, and a second one would take the global list over from the first.
struct Screen {
  std::int32_t w, h;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> shades = std::vector<std::uint8_t>((64 + 256) * 256);
  std::vector<std::uint8_t> trans = std::vector<std::uint8_t>(3 * 64 * 256);
  std::vector<std::uint8_t> texels = std::vector<std::uint8_t>(256 * 256);
  std::vector<GFXSpan> spans = std::vector<GFXSpan>(3000);
  GFXBitmap sheet;
  raster::Target t;

  Screen(std::int32_t width, std::int32_t height) : w(width), h(height), pixels(width * height) {
    for (std::size_t i = 0; i < shades.size(); ++i) shades[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    for (std::size_t i = 0; i < trans.size(); ++i) trans[i] = static_cast<std::uint8_t>(i * 3 + (i >> 8));
    // A multiplicative hash: bits 13 to 20 of the product give the texel, so neighbours look
    // unrelated. Texel 1 becomes 324027 mod 256 = 187.
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    sheet.width = sheet.height = sheet.stride = 256;
    sheet.depth = 8;
    sheet.pixels = texels.data();
    t.pixels = pixels.data();
    t.stride = w, t.width = w, t.height = h;
    t.surface_flags = 1;
    t.clip_x0 = 0, t.clip_y0 = 0, t.clip_x1 = w - 1, t.clip_y1 = h - 1;
    t.shade_map = shades.data();
    t.shade_bits = 4, t.haze_bits = 2;
    t.translucency_table = trans.data();
    t.translucent_first = 32, t.translucent_count = 64, t.translucency_levels = 5;
    // Emptied first, so that nothing set for an earlier Screen or span layout carries over; then
    // the 3000 spans are all free.
    gfx_span_list = GFXSpanList{};
    gfx_span_list.base = spans.data();
    gfx_span_list.capacity = static_cast<std::int32_t>(spans.size());
    gfx_span_list.free_count = gfx_span_list.capacity;
    gfx_span_list.split = spans.data();
  }

  // One span per row across the whole screen, with starts and steps for
  // every family.
  void full_screen_spans(unsigned index) {
    GFXSpanList& l = gfx_span_list;
    // Bit 2 of the index picks the perspective layout with float starts and steps, as for 6, 7 or
    // 14; the fast form's +64 leaves it alone.
    const bool persp = (index & 4) != 0;
    for (std::int32_t y = 0; y < h; ++y) {
      GFXSpan& s = spans[y];
      s = GFXSpan{};
      s.flags = y == 0 ? 0 : kSpanNewRow;
      s.x = 0;
      s.count_m1 = w - 1;
      s.next = y + 1 < h ? &spans[y + 1] : nullptr;
      // The shade has 16 fraction bits, so a step of 0x80 reaches a new shade row every 512
      // pixels: once per line at 640, not at all at 320.
      s.interp.shade = 0x20000, s.interp.d_shade = 0x80;
      s.interp.depth = 0x18000, s.interp.d_depth = 0x100;
      if (persp) {
        // u and v are stored multiplied by w: 1000 * 0.5 over w = 0.5 is texel 1000, beyond the
        // 256-texel width, so wrapping is exercised as well. w grows by only about 0.0064 over 640
        // pixels.
        s.interp.w.f = 0.5f, s.interp.u.f = 1000.0f * 0.5f * 65536.0f, s.interp.v.f = y * 0.5f * 65536.0f;
        s.interp.du.f = 0.7f * 65536.0f, s.interp.dv.f = 0.2f * 65536.0f, s.interp.dw.f = 1.0e-5f;
      } else {
        s.interp.u.i = y << 14, s.interp.v.i = y << 16;
        s.interp.du.i = 0xB000, s.interp.dv.i = 0x3000;
      }
    }
    l.first = spans.data();
    l.first_row = 0;
    l.row_count = h;
    l.colour = 40;
    l.texture = texels.data();
    l.shade_map = shades.data();
    l.shade_offset = 16 * 256;
    l.haze_shift = (index & 0x10) ? 12 : 0;
    l.pixel_haze = (index & 0x3F) == 17 || (index & 0x3F) == 23;
    l.translucency_table = trans.data();
    // Rows of 256 bytes are counted from colour 32, the first translucent one: colour 40 gives 40
    // * 256 - 32 * 256 = 2048, the start of row 8.
    l.translucency_offset = -32 * 256;
    l.translucent_first = 32, l.translucent_count = 64;
    l.du_dx = 0.7f * 65536.0f, l.dv_dx = 0.2f * 65536.0f, l.dw_dx = 1.0e-5f;
    l.du_dx_fixed = 0xB000, l.dv_dx_fixed = 0x3000, l.dshade_dx = 0x80;
  }

  [[nodiscard]] std::uint32_t checksum() const {
    std::uint32_t sum = 0;
    for (const std::uint8_t p : pixels) sum = sum * 31 + p;
    return sum;
  }

  void reset_pixels() {
    // A varied background rather than a flat one, so that fillers that blend with what is there
    // give results that depend on the position, and skipped pixels show up in the checksum.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
  }

  // One draw of a filler over the fixed starting screen.
  std::uint32_t drawn_checksum(const GFXSpanFiller* table, unsigned index) {
    reset_pixels();
    full_screen_spans(index);
    table[index](pixels.data(), w, gfx_span_list);
    return checksum();
  }

};

void BM_memset_screen(benchmark::State& state) {
  Screen sc(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
  std::uint8_t c = 0;
  for (auto _ : state) {
    std::memset(sc.pixels.data(), ++c, sc.pixels.size());
    benchmark::DoNotOptimize(sc.pixels.back());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * sc.w * sc.h);
  state.SetBytesProcessed(state.iterations() * sc.w * sc.h);
}

void BM_fill_family(benchmark::State& state) {
  const unsigned index = static_cast<unsigned>(state.range(2));
  Screen sc(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
  // Perspective subdivision is a global setting, so the former value is put back on both ways out.
  const bool previous = set_perspective_subdivision(true);
  const std::uint32_t sum = sc.drawn_checksum(span_fill_table, index);
  // Per-pixel haze (17, 23) has no fast form.
  const bool has_twin = (index & 0x3F) != 17 && (index & 0x3F) != 23;
  // XOR 64 leads from either form to its twin: 2 gives 66 and 66 gives 2.
  const bool twin_ok = !has_twin || sc.drawn_checksum(span_fill_table, index ^ 64) == sum;
  if (sc.drawn_checksum(span_fill_reference_table, index) != sum || !twin_ok) {
    set_perspective_subdivision(previous);
    state.SkipWithError("the filler's pixels differ from its plain form or its generic/fast twin");
    return;
  }
  // Laid out once for all the timed draws below. The screen is not reset between them, so a
  // blending filler works on its own earlier output.
  sc.full_screen_spans(index);
  const double plain = bench::cpu_seconds_per_call([&] {
    span_fill_reference_table[index](sc.pixels.data(), sc.w, gfx_span_list);
    benchmark::ClobberMemory();
  });
  std::uint8_t c = 0;
  const double memset_time = bench::cpu_seconds_per_call([&] {
    std::memset(sc.pixels.data(), ++c, sc.pixels.size());
    benchmark::ClobberMemory();
  });
  const double start = bench::cpu_seconds();
  for (auto _ : state) {
    span_fill_table[index](sc.pixels.data(), sc.w, gfx_span_list);
    benchmark::DoNotOptimize(sc.pixels.back());
    benchmark::ClobberMemory();
  }
  const double own = (bench::cpu_seconds() - start) / static_cast<double>(state.iterations());
  set_perspective_subdivision(previous);
  state.SetItemsProcessed(state.iterations() * sc.w * sc.h);
  state.SetBytesProcessed(state.iterations() * sc.w * sc.h);
  state.counters["checksum"] = sum;
  // Above 1 means faster than the comparison: a plain form at 2 ms beside 0.5 ms here gives 4.
  state.counters["x_plain"] = plain / own;
  state.counters["x_memset"] = memset_time / own;
}

// Shaded flat with a steeper shade step (a new row every 32 pixels down to
// every pixel): the per-pixel path, beside the plain form.
void BM_shaded_flat_steep(benchmark::State& state) {
  Screen sc(640, 480);
  const auto step = static_cast<std::int32_t>(state.range(0));
  // Has to follow full_screen_spans, which sets every step back to 0x80. The step is held both in
  // each span and in the list, so both are changed.
  auto steepen = [&] {
    for (std::int32_t y = 0; y < sc.h; ++y) sc.spans[y].interp.d_shade = step;
    gfx_span_list.dshade_dx = step;
  };
  sc.reset_pixels();
  sc.full_screen_spans(1);
  steepen();
  span_fill_reference_table[1](sc.pixels.data(), sc.w, gfx_span_list);
  const std::uint32_t plain_sum = sc.checksum();
  sc.reset_pixels();
  span_fill_table[1](sc.pixels.data(), sc.w, gfx_span_list);
  if (sc.checksum() != plain_sum) {
    state.SkipWithError("the filler's pixels differ from its plain form");
    return;
  }
  const double plain = bench::cpu_seconds_per_call([&] { span_fill_reference_table[1](sc.pixels.data(), sc.w, gfx_span_list); });
  const double start = bench::cpu_seconds();
  for (auto _ : state) {
    span_fill_table[1](sc.pixels.data(), sc.w, gfx_span_list);
    benchmark::DoNotOptimize(sc.pixels.back());
    benchmark::ClobberMemory();
  }
  const double own = (bench::cpu_seconds() - start) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * sc.w * sc.h);
  state.counters["x_plain"] = plain / own;
}

// Families: generic index and its fast form (+64 where one exists).
void fill_args(benchmark::internal::Benchmark* b) {
  const unsigned families[] = {0,  16, 17, 32, 1,  2,  3,  10, 18, 26, 34, 42, 6,  7,  14, 15, 22, 23, 30, 38, 46};
  for (const auto& size : {std::pair{640, 480}, std::pair{320, 240}})
    for (const unsigned f : families) {
      b->Args({size.first, size.second, f});
      if (f != 23 && f != 17) b->Args({size.first, size.second, f + 64});
    }
}

// A set of 512 triangles whose polygons point into the vectors beside them: polys to vp, tp,
// shades and hazes, and vp and tp in turn to v and tc. A copy would still point into the original.
struct Triangles {
  std::vector<GFXPolyVertex> v;
  std::vector<GFXTexCoord> tc;
  std::vector<std::int32_t> shades, hazes;
  std::vector<GFXPolyVertex*> vp;
  std::vector<GFXTexCoord*> tp;
  std::vector<GFXPolygon> polys;

  Triangles(std::int32_t w, std::int32_t h, std::int32_t size, std::uint32_t flags, const GFXBitmap* sheet) {
    const std::int32_t n = 512;
    // Sized in full before an address is taken, as later growth would leave the stored pointers
    // dangling.
    v.resize(3 * n), tc.resize(3 * n), shades.resize(3 * n), hazes.resize(3 * n), vp.resize(3 * n), tp.resize(3 * n);
    for (std::int32_t i = 0; i < n; ++i) {
      // The modulus keeps each triangle inside the screen: at size 8 on 640x480, x is at most 630
      // and x + size at most 638. Triangle 20 lands at 740 mod 631 = 109, 1060 mod 471 = 118.
      const std::int32_t x = (i * 37) % (w - size - 1), y = (i * 53) % (h - size - 1);
      const GFXPolyVertex c[3] = {{x, y, 10, 0.5f}, {x + size, y + size / 3, 10, 0.4f}, {x + size / 4, y + size, 10, 0.6f}};
      for (std::int32_t k = 0; k < 3; ++k) {
        const std::int32_t j = 3 * i + k;
        v[j] = c[k];
        // Coordinates are premultiplied by w for perspective: vertex 1 stores 40 * 0.4 = 16 and 25
        // * 0.4 = 10.
        tc[j] = {static_cast<float>(k * 40) * c[k].w, static_cast<float>(k * 25) * c[k].w};
        shades[j] = 0x4000 * (k + 1);
        hazes[j] = 0x10000;
        vp[j] = &v[j];
        tp[j] = &tc[j];
      }
      polys.push_back(GFXPolygon{&vp[3 * i], &tp[3 * i], &shades[3 * i], 3, flags, sheet, 40, &hazes[3 * i], 1});
    }
  }
};

// Pixels a pass over the triangles writes: each drawn alone, flat, on a
// cleared screen.
std::int64_t triangle_pixels(Screen& sc, Triangles& tris) {
  std::int64_t n = 0;
  // p is a copy, so the flags and colour set for counting do not reach the polygons that are
  // timed.
  for (GFXPolygon p : tris.polys) {
    std::fill(sc.pixels.begin(), sc.pixels.end(), 0);
    p.flags = 0;
    p.colour = 255;
    draw_polygon(sc.t, p);
    for (const std::uint8_t b : sc.pixels) n += b == 255;
  }
  return n;
}

void BM_small_triangles(benchmark::State& state) {
  Screen sc(640, 480);
  const auto flags = static_cast<std::uint32_t>(state.range(1));
  Triangles tris(sc.w, sc.h, static_cast<std::int32_t>(state.range(0)), flags, &sc.sheet);
  // Counted before the reset, since counting leaves the screen cleared but for the last triangle.
  // The flat count stands for every flag combination.
  const std::int64_t pixels = triangle_pixels(sc, tris);
  sc.reset_pixels();
  for (auto _ : state) {
    for (GFXPolygon& p : tris.polys) draw_polygon(sc.t, p);
    benchmark::DoNotOptimize(sc.pixels[1000]);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tris.polys.size()));
  state.counters["pixels_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * pixels), benchmark::Counter::kIsRate);
  state.counters["pixels_per_polygon"] = static_cast<double>(pixels) / static_cast<double>(tris.polys.size());
}

// A mask with a hole pattern: pixels of colour 0 are the region.
std::unique_ptr<GFXEdgeList> make_mask(std::int32_t w, std::int32_t h) {
  std::unique_ptr<GFXMemSurface> s(GFXMemSurface::create(w, h));
  if (!s) return nullptr;
  s->lock();
  // One 40x30 block in three is left out of the region, in diagonal bands: block (0, 0) gives 1,
  // (1, 0) gives 0 and (1, 2) gives 1.
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) s->pixels[y * s->stride + x] = ((x / 40 + y / 30) % 3 == 0) ? 1 : 0;
  auto mask = std::make_unique<GFXEdgeList>(h * 4, w * h / 8);
  // The bitmap is read while the surface is locked, and the unlock comes before the result is
  // tested so that failure releases it too.
  const bool built = mask->buildFromBitmap(*s, 0);
  s->unlock();
  if (!built || !mask->snapshot()) return nullptr;
  return mask;
}

void BM_masked_polygons(benchmark::State& state) {
  const bool consume = state.range(0) != 0;
  Screen sc(640, 480);
  std::unique_ptr<GFXEdgeList> mask = make_mask(sc.w, sc.h);
  if (!mask) {
    state.SkipWithError("mask could not be built");
    return;
  }
  sc.t.surface_flags |= 2;
  // The target holds the mask as a plain pointer, which the two hooks receive as void* and cast
  // back, so mask has to stay alive while polygons are drawn.
  sc.t.mask = mask.get();
  sc.t.mask_first_row = mask->firstRow();
  sc.t.mask_row_count = mask->rowCount();
  sc.t.mask_clip = [](GFXSpanList& l, void* m) { gfx_mask_clip_spans(l, *static_cast<GFXEdgeList*>(m)); };
  sc.t.mask_consume = [](GFXSpanList& l, void* m) { gfx_mask_consume_spans(l, *static_cast<GFXEdgeList*>(m)); };
  Triangles tris(sc.w, sc.h, 48, 0x02 | (consume ? kPolyConsumeMask : 0u), &sc.sheet);
  for (auto _ : state) {
    for (GFXPolygon& p : tris.polys) draw_polygon(sc.t, p);
    // A consuming pass uses the mask up, so it is put back to its snapshot before the next one;
    // otherwise later passes would draw less. The restore is part of the measured time.
    if (consume) mask->restore();
    benchmark::DoNotOptimize(sc.pixels[1000]);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tris.polys.size()));
  state.counters["checksum"] = sc.checksum();
}

}  // namespace

BENCHMARK(BM_memset_screen)->Args({640, 480})->Args({320, 240});
BENCHMARK(BM_fill_family)->Apply(fill_args);
BENCHMARK(BM_shaded_flat_steep)->Arg(0x800)->Arg(0x3000)->Arg(0x10000);
BENCHMARK(BM_small_triangles)
    ->Args({8, 0x000})
    ->Args({8, 0x001})
    ->Args({8, 0x002})
    ->Args({8, 0x007})
    ->Args({32, 0x001})
    ->Args({32, 0x002})
    ->Args({32, 0x006});
BENCHMARK(BM_masked_polygons)->Arg(0)->Arg(1);
