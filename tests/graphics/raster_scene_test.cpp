// Seeded scenes through draw_polygon, checked polygon by polygon against a
// slow reference filler written from the fill rules, and as whole images
// against stored images (the same images at every optimisation level).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "g_bitmap.h"
#include "g_poly.h"
#include "raster_math.h"

namespace {

// The outer 8 pixels on each side lie beyond the clip rectangle and keep kGuardByte, so a write
// past the clip edges is noticed.
constexpr std::int32_t kW = 320, kH = 240, kGuard = 8;
constexpr std::uint8_t kGuardByte = 0xEE;
constexpr std::int32_t kShadeBits = 4, kHazeBits = 2;
constexpr std::int32_t kTransFirst = 32, kTransCount = 64, kTransLevels = 5;

// ---- the reference filler -------------------------------------------------

struct RefRules {
  const GFXSpanList& l;
  // The whole part of the haze picks the block. Haze 2.5 with a shift of 12 moves 2 * 4096 bytes,
  // or 32 rows; a shift of 0 means there is no haze.
  [[nodiscard]] const std::uint8_t* rows(std::int32_t haze) const {
    const std::uint8_t* b = l.shade_map + l.shade_offset;
    return l.haze_shift ? b + (static_cast<std::ptrdiff_t>(haze >> 16) << l.haze_shift) : b;
  }
  [[nodiscard]] std::uint8_t mix(std::uint8_t src, std::uint8_t below) const {
    const std::int32_t c = src;
    // The table only has rows for the translucent colours, so any other source colour is written
    // as it is. For the rest the source picks the row and the pixel below picks the column.
    if (c < l.translucent_first || c >= l.translucent_first + l.translucent_count) return src;
    return l.translucency_table[l.translucency_offset + c * 256 + below];
  }
  // One textured pixel under the fill bits f.
  void texel(unsigned f, std::uint8_t* dst, std::uint8_t t, const std::uint8_t* r, std::int32_t shade) const {
    // Both transparent and translucent fills leave the pixel untouched at texel 0; the opaque
    // kinds write it.
    if ((f & 0x20) || (f & 0x08)) {
      if (t == 0) return;
    }
    // The order is a priority: a translucent texel is neither hazed nor shaded, and a hazed one is
    // not shaded.
    if (f & 0x20) *dst = mix(t, *dst);
    else if (f & 0x10) *dst = r[t];
    else if (f & 0x01) *dst = r[raster::byte16(shade) * 256 + t];
    else *dst = t;
  }
};

// Haze sample index of pixel k: within aligned groups of four, odd pixels
// reuse the previous pixel's sample.
std::int32_t haze_sample(const std::uint8_t* first, std::int32_t count, std::int32_t k) {
  // The groups follow memory addresses and not span offsets, so the result depends on where the
  // pixel buffer starts.
  const auto a0 = reinterpret_cast<std::uintptr_t>(first);
  const auto last = a0 + count - 1;
  // Only groups that start at or before lim share samples. Twelve pixels from an aligned address
  // give lim = first + 4, so pixel 5 reuses pixel 4 while pixel 9 in the tail samples itself.
  // Spans too short for a full group sample every pixel.
  const auto lim = (last - 4) & ~std::uintptr_t{3};
  if (a0 > lim) return k;
  const auto a = a0 + k;
  const auto head_end = (a0 + 3) & ~std::uintptr_t{3};
  if (a < head_end) return k;
  const auto group = a & ~std::uintptr_t{3};
  if (group > lim) return k;
  return (a & 1) ? k - 1 : k;
}

// Replays a span list one pixel at a time. The low six bits of index choose the fill, and 64 or
// more means the steps come from the list instead of from each span.
void reference_fill(unsigned index, std::uint8_t* pixels, std::int32_t stride, const GFXSpanList& l) {
  const RefRules R{l};
  const bool fast = index >= 64;
  const unsigned f = index & 0x3F;
  std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(l.first_row) * stride;
  for (const GFXSpan* s = l.first; s; s = s->next) {
    // The row moves before the empty test, so an empty span still uses up its row.
    if (s->flags & 0x20) row += stride;
    if (s->flags & 0x04) continue;
    const std::int32_t n = s->count_m1 + 1;
    std::uint8_t* p = row + s->x;
    const GFXSpanInterp& v = s->interp;
    const std::int32_t dshade = fast ? l.dshade_dx : v.d_shade;
    // The shade is worked out from the span's start for each pixel, so no state has to be carried
    // between pixels.
    auto shade_at = [&](std::int32_t k) { return raster::add(v.shade, raster::mul(k, dshade)); };
    const std::uint8_t c = static_cast<std::uint8_t>(l.colour);
    if (f == 0 || f == 16 || f == 17) {
      for (std::int32_t k = 0; k < n; ++k) {
        if (!l.haze_shift) {
          // Only the generic form of fill 17 varies haze along the span; the fast form uses the
          // span's starting haze throughout.
          p[k] = c;
        } else if (f == 17 && !fast && l.pixel_haze) {
          const std::int32_t h = raster::add(v.depth, raster::mul(haze_sample(p, n, k), v.d_depth));
          p[k] = R.rows(0)[(static_cast<std::ptrdiff_t>(h >> 16) << l.haze_shift) + c];
        } else {
          p[k] = R.rows(v.depth)[c];
        }
      }
    } else if (f == 32) {
      for (std::int32_t k = 0; k < n; ++k) p[k] = R.mix(c, p[k]);
    } else if (f == 1) {
      for (std::int32_t k = 0; k < n; ++k) p[k] = (l.shade_map + l.shade_offset)[raster::byte16(shade_at(k)) * 256 + c];
    } else if (!(f & 4)) {
      const std::int32_t du = fast ? l.du_dx_fixed : v.du.i, dv = fast ? l.dv_dx_fixed : v.dv.i;
      for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t u = raster::add(v.u.i, raster::mul(k, du));
        const std::int32_t vv = raster::add(v.v.i, raster::mul(k, dv));
        R.texel(f, p + k, l.texture[raster::texel_offset(u, vv)], R.rows(v.depth), shade_at(k));
      }
    } else {
      // The segment length comes from the list's slope even for generic forms, so one polygon uses
      // a single length for all its spans.
      const std::int32_t N = perspective_subdivision_length(l.dw_dx);
      const double du = fast ? l.du_dx : v.du.f, dv = fast ? l.dv_dx : v.dv.f, dw = fast ? l.dw_dx : v.dw.f;
      float U = v.u.f, V = v.v.f, W = v.w.f;
      std::int32_t k = 0;
      while (k < n) {
        // A span of at most N pixels is one segment. Otherwise the first is shortened by (-x) & 3:
        // with N = 24 and x = 5, 30 pixels split into 21 and 9.
        std::int32_t seg = n <= N ? n : (k == 0 ? N - ((-s->x) & 3) : std::min(N, n - k));
        const double z = 1.0 / static_cast<double>(W);
        const double ua = U * z, va = V * z;
        // The exact division happens only at segment ends, with straight steps between them. The
        // ends are rounded to float before the divide, and keeping them in double could change the
        // last bits and so a pixel.
        const float U2 = static_cast<float>(U + seg * du), V2 = static_cast<float>(V + seg * dv);
        const float W2 = static_cast<float>(W + seg * dw);
        const double z2 = 1.0 / static_cast<double>(W2);
        const double ub = U2 * z2, vb = V2 * z2;
        const std::int32_t u0 = raster::round_i32(ua), v0 = raster::round_i32(va);
        // The reciprocal is taken in float and only then widened; a double reciprocal could round
        // the steps differently.
        const double rn = 1.0f / static_cast<float>(seg);
        const std::int32_t su = raster::round_i32((ub - ua) * rn), sv = raster::round_i32((vb - va) * rn);
        for (std::int32_t j = 0; j < seg; ++j, ++k) {
          const std::int32_t u = raster::add(u0, raster::mul(j, su));
          const std::int32_t vv = raster::add(v0, raster::mul(j, sv));
          const std::uint8_t* r = R.rows(v.depth);
          // Perspective haze is sampled at every pixel without pairing, and it counts k from the
          // start of the span, not of the segment.
          if (f == 23 && l.pixel_haze)
            r = R.rows(0) + (static_cast<std::ptrdiff_t>(raster::add(v.depth, raster::mul(k, v.d_depth)) >> 16)
                             << l.haze_shift);
          R.texel(f, p + k, l.texture[raster::texel_offset(u, vv)], r, shade_at(k));
        }
        U = U2, V = V2, W = W2;
      }
    }
  }
}

// ---- scene fixtures --------------------------------------------------------

struct World {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kW * kH, kGuardByte);
  std::vector<std::uint8_t> shade_map;
  std::vector<std::uint8_t> translucency;
  std::vector<std::uint8_t> texture = std::vector<std::uint8_t>(256 * 256);
  std::vector<GFXSpan> spans = std::vector<GFXSpan>(3000);
  GFXBitmap sheet;
  raster::Target t;

  // The target, the sheet and the global span list all point into this object's vectors. A World
  // must therefore not be copied, must outlive its drawing, and replaces the span list of any
  // World made before it.
  World() {
    sheet.width = sheet.height = sheet.stride = 256;
    sheet.depth = 8;
    sheet.pixels = texture.data();
    const std::int32_t rows = (1 << kHazeBits) << kShadeBits;
    shade_map.resize((rows + 256) * 256);  // padded: extrapolated shades stay inside
    for (std::size_t i = 0; i < shade_map.size(); ++i)
      shade_map[i] = static_cast<std::uint8_t>((i >> 8) * 37 + (i & 0xFF));
    translucency.resize((kTransLevels - 2) * kTransCount * 256);
    for (std::size_t i = 0; i < translucency.size(); ++i)
      translucency[i] = static_cast<std::uint8_t>((i >> 8) * 11 + (i & 0xFF) * 3 + 1);
    // Whole 16 by 16 blocks are zero wherever the block numbers add up to a multiple of 5, which
    // gives transparent fills large holes with clear edges.
    for (std::int32_t v = 0; v < 256; ++v)
      for (std::int32_t u = 0; u < 256; ++u)
        texture[v * 256 + u] = ((u / 16 + v / 16) % 5 == 0) ? 0 : static_cast<std::uint8_t>(u ^ (v * 3));
    for (std::int32_t y = kGuard; y < kH - kGuard; ++y)
      for (std::int32_t x = kGuard; x < kW - kGuard; ++x) pixels[y * kW + x] = 0;
    t.pixels = pixels.data();
    t.stride = kW;
    t.width = kW;
    t.height = kH;
    t.surface_flags = 1;
    // The clip limits are inclusive, so columns 8 to 311 and rows 8 to 231 can be drawn.
    t.clip_x0 = kGuard, t.clip_y0 = kGuard, t.clip_x1 = kW - kGuard - 1, t.clip_y1 = kH - kGuard - 1;
    t.shade_map = shade_map.data();
    t.shade_bits = kShadeBits;
    t.haze_bits = kHazeBits;
    t.translucency_table = translucency.data();
    t.translucent_first = kTransFirst;
    t.translucent_count = kTransCount;
    t.translucency_levels = kTransLevels;
    gfx_span_list = GFXSpanList{};
    gfx_span_list.base = spans.data();
    gfx_span_list.capacity = static_cast<std::int32_t>(spans.size());
    gfx_span_list.free_count = gfx_span_list.capacity;
    gfx_span_list.split = spans.data();
  }
};

struct Corner {
  GFXPolyVertex v;
  GFXTexCoord tc;
  std::int32_t shade, haze;
};

struct PolyStore {
  std::vector<Corner> c;
  std::vector<GFXPolyVertex*> vp;
  std::vector<GFXTexCoord*> tp;
  std::vector<std::int32_t> shades, hazes;
  GFXPolygon p;
  // The polygon stores pointers into c and into these arrays, so bind must come after the last
  // change to the corners. The arrays are cleared first so that a second bind starts afresh.
  void bind(std::uint32_t flags, const GFXBitmap* tex, std::uint32_t colour, std::int32_t level) {
    vp.clear(), tp.clear(), shades.clear(), hazes.clear();
    for (Corner& k : c) {
      vp.push_back(&k.v);
      tp.push_back(&k.tc);
      shades.push_back(k.shade);
      hazes.push_back(k.haze);
    }
    p = GFXPolygon{vp.data(), tp.data(), shades.data(), static_cast<std::int32_t>(c.size()), flags, tex,
                   colour, hazes.data(), level};
  }
};

// Fill kinds the scenes draw (each a valid flag combination).
constexpr std::uint32_t kKinds[] = {
    0x000, 0x001, 0x002, 0x003, 0x00A, 0x012, 0x01A, 0x020, 0x022, 0x02A,  // flat, affine
    0x006, 0x007, 0x00E, 0x00F, 0x016, 0x01E, 0x026, 0x02E,                // perspective
    0x040, 0x041, 0x042, 0x043, 0x052, 0x046, 0x047, 0x056,                // hazed
    0x250, 0x256,                                                          // per-pixel haze
};

std::uint32_t next(std::mt19937& rng, std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); }

// The order of the draws is part of the scene: adding, removing or moving one changes the polygons
// after it, and with them the stored images.
PolyStore random_polygon(std::mt19937& rng, std::uint32_t kind) {
  PolyStore s;
  const std::int32_t n = 3 + static_cast<std::int32_t>(next(rng, 4));
  // Centres may lie up to 30 pixels outside the canvas, so many polygons cross the clip edges.
  const double cx = -30.0 + next(rng, kW + 60), cy = -30.0 + next(rng, kH + 60);
  const double r = 6.0 + next(rng, 90);
  double a = next(rng, 628) / 100.0;
  for (std::int32_t i = 0; i < n; ++i) {
    // The angle only grows, so the corners follow one direction round the centre. For a triangle
    // each step is between 0.3 and about 2.3 radians.
    a += 0.3 + next(rng, 100) / 100.0 * (6.0 / n);
    Corner k{};
    k.v.x = static_cast<std::int32_t>(std::lround(cx + r * std::cos(a)));
    k.v.y = static_cast<std::int32_t>(std::lround(cy + r * std::sin(a)));
    k.v.z = static_cast<std::int32_t>(next(rng, 60000));
    const double depth = 1.0 + next(rng, 400) / 100.0;
    k.v.w = static_cast<float>(1.0 / depth);
    k.tc.u = static_cast<float>(next(rng, 512)) / 2.0f;
    k.tc.v = static_cast<float>(next(rng, 512)) / 2.0f;
    // Perspective kinds take u and v already multiplied by w, which the filler divides out again.
    if (kind & 4) k.tc.u *= k.v.w, k.tc.v *= k.v.w;
    k.shade = static_cast<std::int32_t>(next(rng, 0x10000));
    k.haze = static_cast<std::int32_t>(next(rng, 5 << 16));
    s.c.push_back(k);
  }
  return s;
}

// Predicts which table entry draw_polygon uses. Kind 0x250 gives 0x10 | 1 = 17 and kind 0x256
// gives 23, both without the added 64.
unsigned fill_index_of(const GFXPolygon& p, const raster::Target& t) {
  const std::uint32_t f = p.flags;
  const bool pixel_haze = (f & 0x200) != 0;
  unsigned fill = (f & 0x3F) | (pixel_haze ? 1u : 0u);
  const unsigned step = (f & 7) + (pixel_haze ? 8u : 0u);
  const bool prepass = (t.surface_flags & 0x10) && (f & 0x100);
  // Three corners define a plane, so one set of steps fits every span and the fast form applies. A
  // flat polygon with more corners has nothing to step and is fast too, unless the depth pre-pass
  // runs.
  if (!pixel_haze && (p.count == 3 || (step == 0 && !prepass))) fill += 64;
  return fill;
}

std::string fixture_path(const std::string& name) {
  return std::string(IRONVALE_SOURCE_DIR) + "/tests/fixtures/raster/" + name + ".bin";
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Compares with the stored image; IRONVALE_UPDATE_GOLDENS=1 rewrites it.
void expect_stored_image(const std::string& name, const std::vector<std::uint8_t>& image) {
  const std::string path = fixture_path(name);
  const char* update = std::getenv("IRONVALE_UPDATE_GOLDENS");
  // In update mode the image is written and not compared, so such a run says nothing about a
  // change in the picture.
  if (update != nullptr && std::string(update) == "1") {
    write_file(path, image);
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "missing stored image " << path << " (run with IRONVALE_UPDATE_GOLDENS=1)";
  const std::vector<std::uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (stored == image) return;
  write_file(path + ".actual", image);
  std::vector<std::uint8_t> diff(image.size(), 0);
  for (std::size_t i = 0; i < image.size() && i < stored.size(); ++i) diff[i] = stored[i] == image[i] ? 0 : 0xFF;
  write_file(path + ".diff", diff);
  FAIL() << name << " differs from its stored image; actual and difference written beside it";
}

struct SceneCase {
  // The name is also the file name of the stored image, and a new seed or polygon count needs a
  // new image.
  const char* name;
  std::uint32_t seed;
  std::int32_t polygons;
  bool subdivision;
  bool prepass;  // depth pre-pass on every polygon without haze
};

class RasterScene : public ::testing::TestWithParam<SceneCase> {};

TEST_P(RasterScene, MatchesReferenceAndStoredImage) {
  const SceneCase& sc = GetParam();
  World world;
  // The depth cells are set up once and carry over from one polygon to the next.
  std::vector<std::uint32_t> cells(kW * kH, 0xFFFFFFFFu), stamps(kH, 3);
  raster::PrePassBuffer depth{kW, 0, stamps.data(), cells.data()};
  if (sc.prepass) {
    world.t.surface_flags |= 0x10;
    world.t.prepass = &depth;
  }
  const bool previous = set_perspective_subdivision(sc.subdivision);
  std::mt19937 rng(sc.seed);
  for (std::int32_t i = 0; i < sc.polygons; ++i) {
    std::uint32_t kind = kKinds[next(rng, std::size(kKinds))];
    // Kinds with either haze bit, 0x40 or 0x200, stay out of the pre-pass.
    if (sc.prepass && !(kind & 0x240)) kind |= 0x100;
    PolyStore poly = random_polygon(rng, kind);
    // Colours run from 32 to 111, so some lie beyond the translucent range, and levels 1 to 3
    // match the three maps in the table.
    poly.bind(kind, &world.sheet, kTransFirst + next(rng, 80), 1 + static_cast<std::int32_t>(next(rng, 3)));
    // The copy must be made before drawing, since translucent fills read the pixels below. It also
    // needs the same alignment modulo four as the original, because haze_sample works on
    // addresses.
    std::vector<std::uint8_t> expected = world.pixels;
    // A polygon that leaves no spans keeps this null, and the image must then be unchanged.
    gfx_span_list.first = nullptr;
    draw_polygon(world.t, poly.p);
    // The reference replays the spans that draw_polygon left behind, so it checks the filling
    // alone; which spans were made is covered by the stored image.
    if (gfx_span_list.first != nullptr)
      reference_fill(fill_index_of(poly.p, world.t), expected.data(), kW, gfx_span_list);
    ASSERT_EQ(expected, world.pixels) << sc.name << " polygon " << i << " kind " << std::hex << kind;
  }
  set_perspective_subdivision(previous);
  for (std::int32_t y = 0; y < kH; ++y) {
    for (std::int32_t x = 0; x < kW; ++x) {
      if (x < kGuard || y < kGuard || x >= kW - kGuard || y >= kH - kGuard) {
        ASSERT_EQ(world.pixels[y * kW + x], kGuardByte) << "guard band written at " << x << "," << y;
      }
    }
  }
  // This is reached only when every polygon and the guard band have passed, so an update can't
  // store an image that failed those checks.
  expect_stored_image(sc.name, world.pixels);
}

INSTANTIATE_TEST_SUITE_P(Scenes, RasterScene,
                         ::testing::Values(SceneCase{"scene_mixed", 17, 120, false, false},
                                           SceneCase{"scene_subdivided", 2024, 120, true, false},
                                           SceneCase{"scene_dense", 99, 400, true, false},
                                           SceneCase{"scene_depth", 5, 200, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
