/*
 * Draws through the layer's triangle, quad and line functions and compares what reaches the
 * rasterizer with what went in. A table of recording entries stands in for the real fillers, so a
 * draw ends as a copy of its polygon in a shared list, which is cleared before a draw whose calls
 * are counted. The fixture installs that table, a palette with a computable shade map and one
 * known texture, and afterwards puts the earlier table back. Tests that need pixels or the
 * fillers' side effects switch to the real table before drawing.
 */
#include "kr_gfx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../graphics/gfx_fixture.h"
#include "g_bitmap.h"
#include "g_pal.h"
#include "g_span.h"
#include "g_surfac.h"
#include "g_table.h"
#include "kr_tex.h"
#include "v_assert.h"

namespace {

// What a polygon entry received.
struct Call {
  // No slot is numbered -1, so a Call that record() has not filled cannot pass for a real entry.
  std::int32_t entry = -1;
  GFXSurface* surface = nullptr;
  std::uint32_t flags = 0;
  std::int32_t count = 0;
  // Kept as addresses: the mode test compares them with the corners it passed in, which shows the
  // layer forwards the caller's points.
  std::vector<const GFXPolyVertex*> vertices;
  bool hasShades = false;
  std::vector<std::int32_t> shades;
  const GFXBitmap* texture = nullptr;
  std::uint32_t colour = 0;
  std::vector<GFXTexCoord> coords;
  bool hasHazes = false;
  std::int32_t translucency = 0;
};
// Table entries are plain function pointers without any context, so what they receive has to go to
// a global.
std::vector<Call> calls;

// Copies shades and texture coordinates by value while the entry is still running, because the
// layer reuses one library polygon and the next draw would overwrite what a pointer led to.
void record(std::int32_t entry, GFXSurface* s, GFXPolygon* p, std::uint32_t colour) {
  Call c;
  c.entry = entry;
  c.surface = s;
  c.flags = p->flags;
  c.count = p->count;
  for (std::int32_t i = 0; i < p->count; ++i) c.vertices.push_back(p->vertices[i]);
  c.hasShades = p->shades != nullptr;
  if (c.hasShades) c.shades.assign(p->shades, p->shades + p->count);
  c.texture = p->texture;
  c.colour = colour;
  // A polygon without texture coordinates fails the condition on the first pass and leaves coords
  // empty.
  for (std::int32_t i = 0; i < p->count && p->texCoords != nullptr; ++i) c.coords.push_back(*p->texCoords[i]);
  c.hasHazes = p->hazes != nullptr;
  c.translucency = p->translucency;
  calls.push_back(c);
}

// Each N makes a distinct function, so the recorded number tells which slot of the table was
// called. This form serves the slots that get their colour as an argument; plain_entry takes it
// from the polygon.
template <int N>
void colour_entry(GFXSurface* s, GFXPolygon* p, std::uint32_t colour) { record(N, s, p, colour); }
template <int N>
void plain_entry(GFXSurface* s, GFXPolygon* p) { record(N, s, p, p->colour); }
// Set by line_entry alone and not cleared by SetUp, so they are meaningful only after a line was
// drawn.
IntPoint2 line_from, line_to;
std::uint32_t line_colour = 0;
void line_entry(GFXSurface*, const IntPoint2& a, const IntPoint2& b, std::uint32_t colour) {
  line_from = a;
  line_to = b;
  line_colour = colour;
}

// Only the line slot and the eight polygon slots expected by the tests are filled; the rest keep
// their value-initialised state. The numbers are labels that the cases repeat in their entry
// column.
GFXFunctionTable recording_table() {
  GFXFunctionTable t{};
  t.line = &line_entry;
  t.polyFlat = &colour_entry<12>;
  t.polyShaded = &colour_entry<13>;
  t.polyTextured = &plain_entry<14>;
  t.polyTexturedOneShade = &plain_entry<15>;
  t.polyTexturedShaded = &plain_entry<16>;
  t.polyPerspective = &plain_entry<23>;
  t.polyPerspectiveOneShade = &plain_entry<24>;
  t.polyPerspectiveShaded = &plain_entry<25>;
  return t;
}
// Lives as long as the program, since setFunctionTable() is handed its address rather than a
// table.
const GFXFunctionTable kRecording = recording_table();

// Shade map byte for (haze, shade, colour): every lookup names its own offset.
[[nodiscard]] std::uint8_t probe_shade(std::int32_t haze, std::int32_t shade, std::int32_t colour) {
  // The sum wraps at a byte. Haze 0, shade 9, colour 3 gives 9 + 21 = 30; haze 0, shade 31, colour
  // 200 gives 1431, stored as 151.
  return static_cast<std::uint8_t>(haze * 32 + shade + colour * 7);
}

[[nodiscard]] std::unique_ptr<GFXPalette> shading_palette() {
  auto p = gfxtest::probePalette(0, 16, 4);
  // Five bits of shade, two of haze and eight of colour make 32768 bytes. The index has colour in
  // the low 8 bits, shade from bit 8 and haze from bit 13, and the bit counts passed to
  // setShadeMap() must agree with that layout.
  std::vector<std::uint8_t> map(std::size_t{1} << (5 + 2 + 8));
  for (std::int32_t h = 0; h < 4; ++h)
    for (std::int32_t s = 0; s < 32; ++s)
      for (std::int32_t c = 0; c < 256; ++c) map[(h << 13) + (s << 8) + c] = probe_shade(h, s, c);
  EXPECT_TRUE(p->setShadeMap(5, 2, map.data()));
  return p;
}

[[nodiscard]] KrMaterial made(std::int32_t type, std::int32_t lighting, std::uint32_t flags, const char* name = "") {
  KrMaterial m;
  m.type = type;
  m.lighting = lighting;
  m.flags = flags;
  // The unlit and flat colour expectations of the mode test rely on this 3; a test that wants
  // another colour overwrites it before prepare().
  m.paletteIndex = 3;
  m.setName(name);
  return m;
}

// Depth is the same for all corners; only w varies, because the perspective modes multiply texture
// coordinates by it.
[[nodiscard]] KrProjectedPoint corner(std::int32_t x, std::int32_t y, float w) {
  KrProjectedPoint p;
  p.x = x;
  p.y = y;
  p.z = 100;
  p.w = w;
  return p;
}

// Gives each test an empty texture manager, the recording table and a 64 x 48 surface with the
// shading palette. The function table and the texture manager are static state, so TearDown has to
// undo both or later tests would inherit them.
class DrawLayerTest : public ::testing::Test {
 protected:
  // The span buffer is allocated once for the suite, not per test; the tests that run the real
  // fillers draw within that allocation.
  static void SetUpTestSuite() { ASSERT_TRUE(span_buffer_alloc(3000)); }
  static void TearDownTestSuite() { span_buffer_free(); }

  void SetUp() override {
    calls.clear();
    // Earlier textures must be gone before "tex" is added, or it would not land at the sheet's
    // origin and the expected coordinates would need an offset.
    KrTextureManager::destroyAll();
    // The call returns the table it replaces, which TearDown needs to restore.
    previous = GFXMemSurface::setFunctionTable(&kRecording);
    palette = shading_palette();
    surface.reset(GFXMemSurface::create(64, 48));
    surface->setPalette(palette.get(), 0, 256);
    // A 64 x 64 texture at (0, 0) of the first sheet, held by the test.
    GFXBitmap* texture = GFXBitmap::create(64, 64);
    // Columns 0 to 31 hold 7 and columns 32 to 63 hold 9, so a pixel shows which half of the
    // texture it was taken from.
    for (std::int32_t y = 0; y < 64; ++y)
      for (std::int32_t x = 0; x < 64; ++x) *texture->pixelAt(x, y) = x < 32 ? 7 : 9;
    held = KrTextureManager::getTexture("tex", texture);
  }
  void TearDown() override {
    GFXMemSurface::setFunctionTable(previous);
    KrTextureManager::destroyAll();
    surface->setPalette(nullptr, 0, 256);
  }

  const GFXFunctionTable* previous = nullptr;
  std::unique_ptr<GFXPalette> palette;
  std::unique_ptr<GFXMemSurface> surface;
  KrTextureManager::MapDef* held = nullptr;
};

TEST_F(DrawLayerTest, EachRenderModeReachesItsEntryWithItsPolygon) {
  KrRenderInterface ri(surface.get());
  ri.lock();
  // The w values are powers of two, so the products with them are exact and can be compared with
  // EXPECT_EQ.
  const KrProjectedPoint p[4] = {corner(1, 1, 0.5f), corner(30, 2, 0.25f), corner(31, 20, 1.0f), corner(2, 21, 0.5f)};
  // Times 64 these reach 100 across at the second corner and 50 down at the third, so coordinates
  // beyond the texture's 64 pixels are expected to pass through unclamped.
  const KrTexCoord uv[4] = {{0, 0}, {1.5625f, 0}, {1, 0.78125f}, {0, 1}};
  // All four differ, so a swapped or repeated corner intensity would show in the smooth modes.
  const std::int32_t I[4] = {1000, 20000, 40000, 65535};

  struct Case {
    const char* name;
    std::int32_t type, lighting;
    std::uint32_t flags;
    std::int32_t mode, entry, count;
    std::function<void(const KrMaterial*)> draw;
  };
  // Modes run in threes: 1 to 3 colour, 4 to 6 texture, 7 to 9 perspective, each ordered unlit,
  // flat, smooth. Flag 4 selects perspective for textured materials only; the quad colour row sets
  // it on type 1 and still expects mode 1.
  const Case cases[] = {
      {"triangle colour", 1, 0, 0, 1, 12, 3, [&](const KrMaterial* m) { kr_triangle_colour(&ri, m, &p[0], &p[1], &p[2]); }},
      {"quad colour", 1, 0, 4, 1, 12, 4, [&](const KrMaterial* m) { kr_quad_colour(&ri, m, &p[0], &p[1], &p[2], &p[3]); }},
      {"triangle colour flat", 1, 1, 0, 2, 12, 3,
       [&](const KrMaterial* m) { kr_triangle_colour_flat(&ri, m, &p[0], &p[1], &p[2], I[1]); }},
      {"quad colour flat", 1, 1, 0, 2, 12, 4,
       [&](const KrMaterial* m) { kr_quad_colour_flat(&ri, m, &p[0], &p[1], &p[2], &p[3], I[1]); }},
      {"triangle colour smooth", 1, 2, 0, 3, 13, 3,
       [&](const KrMaterial* m) { kr_triangle_colour_smooth(&ri, m, &p[0], &p[1], &p[2], I[0], I[1], I[2]); }},
      {"quad colour smooth", 1, 2, 0, 3, 13, 4,
       [&](const KrMaterial* m) { kr_quad_colour_smooth(&ri, m, &p[0], &p[1], &p[2], &p[3], I[0], I[1], I[2], I[3]); }},
      {"triangle texture", 3, 0, 0, 4, 14, 3,
       [&](const KrMaterial* m) { kr_triangle_texture(&ri, m, &p[0], &p[1], &p[2], &uv[0], &uv[1], &uv[2]); }},
      {"quad texture", 3, 0, 0, 4, 14, 4,
       [&](const KrMaterial* m) { kr_quad_texture(&ri, m, &p[0], &p[1], &p[2], &p[3], &uv[0], &uv[1], &uv[2], &uv[3]); }},
      {"triangle texture flat", 3, 1, 0, 5, 15, 3,
       [&](const KrMaterial* m) { kr_triangle_texture_flat(&ri, m, &p[0], &p[1], &p[2], I[1], &uv[0], &uv[1], &uv[2]); }},
      {"quad texture flat", 3, 1, 0, 5, 15, 4,
       [&](const KrMaterial* m) {
         kr_quad_texture_flat(&ri, m, &p[0], &p[1], &p[2], &p[3], I[1], &uv[0], &uv[1], &uv[2], &uv[3]);
       }},
      {"triangle texture smooth", 3, 2, 0, 6, 16, 3,
       [&](const KrMaterial* m) {
         kr_triangle_texture_smooth(&ri, m, &p[0], &p[1], &p[2], I[0], I[1], I[2], &uv[0], &uv[1], &uv[2]);
       }},
      {"quad texture smooth", 3, 2, 0, 6, 16, 4,
       [&](const KrMaterial* m) {
         kr_quad_texture_smooth(&ri, m, &p[0], &p[1], &p[2], &p[3], I[0], I[1], I[2], I[3], &uv[0], &uv[1], &uv[2],
                                &uv[3]);
       }},
      {"triangle perspective", 3, 0, 4, 7, 23, 3,
       [&](const KrMaterial* m) { kr_triangle_perspective(&ri, m, &p[0], &p[1], &p[2], &uv[0], &uv[1], &uv[2]); }},
      {"quad perspective", 3, 0, 4, 7, 23, 4,
       [&](const KrMaterial* m) {
         kr_quad_perspective(&ri, m, &p[0], &p[1], &p[2], &p[3], &uv[0], &uv[1], &uv[2], &uv[3]);
       }},
      {"triangle perspective flat", 3, 1, 4, 8, 24, 3,
       [&](const KrMaterial* m) {
         kr_triangle_perspective_flat(&ri, m, &p[0], &p[1], &p[2], I[1], &uv[0], &uv[1], &uv[2]);
       }},
      {"quad perspective flat", 3, 1, 4, 8, 24, 4,
       [&](const KrMaterial* m) {
         kr_quad_perspective_flat(&ri, m, &p[0], &p[1], &p[2], &p[3], I[1], &uv[0], &uv[1], &uv[2], &uv[3]);
       }},
      {"triangle perspective smooth", 3, 2, 4, 9, 25, 3,
       [&](const KrMaterial* m) {
         kr_triangle_perspective_smooth(&ri, m, &p[0], &p[1], &p[2], I[0], I[1], I[2], &uv[0], &uv[1], &uv[2]);
       }},
      {"quad perspective smooth", 3, 2, 4, 9, 25, 4,
       [&](const KrMaterial* m) {
         kr_quad_perspective_smooth(&ri, m, &p[0], &p[1], &p[2], &p[3], I[0], I[1], I[2], I[3], &uv[0], &uv[1],
                                    &uv[2], &uv[3]);
       }},
  };
  // Held together: the first release of a texture drops its name.
  std::vector<KrMaterial> materials(std::size(cases));
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    KrMaterial& m = materials[k];
    // Fields go in before prepare(), which looks up the texture by name and settles the render
    // mode.
    m = made(c.type, c.lighting, c.flags, "tex");
    m.prepare(nullptr);
    // Stops here on a wrong mode, because the draw below was chosen for the expected one.
    ASSERT_EQ(m.getRenderMode(), c.mode);
    calls.clear();
    c.draw(&m);
    ASSERT_EQ(calls.size(), 1u);
    const Call& got = calls[0];
    EXPECT_EQ(got.entry, c.entry);
    EXPECT_EQ(got.surface, surface.get());
    ASSERT_EQ(got.count, c.count);
    for (std::int32_t i = 0; i < c.count; ++i) EXPECT_EQ(got.vertices[i], &p[i]);
    EXPECT_FALSE(got.hasHazes);
    const bool texture = c.mode >= 4;
    // Mode 8 gives 7 % 3 = 1, flat; mode 6 gives 5 % 3 = 2, smooth.
    const std::int32_t lit = (c.mode - 1) % 3;  // 0 unlit, 1 flat, 2 smooth
    // A flat colour polygon carries no shades: its intensity is already resolved into the colour
    // argument. A flat texture still needs one, since the filler shades each texel.
    EXPECT_EQ(got.hasShades, lit != 0 && (texture || lit == 2));
    if (lit == 2) EXPECT_EQ(got.shades, std::vector<std::int32_t>(I, I + c.count));
    // Flat textures are checked on the first shade only, the one value such a fill takes.
    if (lit == 1 && texture) EXPECT_EQ(got.shades[0], I[1]);
    if (!texture) {
      EXPECT_EQ(got.texture, nullptr);
      // Intensity 20000 gives shade 640000 >> 16 = 9, and with colour 3 the map holds 30. Unlit
      // and smooth polygons keep the bare palette index 3.
      EXPECT_EQ(got.colour, lit == 1 ? probe_shade(0, (I[1] * 32) >> 16, 3) : 3u);
      EXPECT_EQ(got.flags, 0u);
      continue;
    }
    // Fills read from the shared sheet, not from the bitmap that was added, so coordinates are in
    // sheet pixels.
    EXPECT_EQ(got.texture, held->sheetBitmap);
    EXPECT_EQ(got.flags, 0u);
    const bool perspective = c.mode >= 7;
    for (std::int32_t i = 0; i < c.count; ++i) {
      // At the second corner u is 1.5625 * 64 = 100, sent as 100 in the plain modes and as 25 at w
      // 0.25 in the perspective ones.
      const float w = perspective ? p[i].w : 1.0f;
      EXPECT_EQ(got.coords[i].u, uv[i].s * 64 * w) << i;
      EXPECT_EQ(got.coords[i].v, uv[i].t * 64 * w) << i;
    }
    if (perspective) {  // the corner at w 0.5 mapped to (100, 50) goes as (50, 25)
      EXPECT_EQ(got.coords[1].u, 100 * 0.25f);
      EXPECT_EQ(got.coords[0].u, 0.0f);
    }
  }
  for (KrMaterial& m : materials) m.release();
  ri.unlock();
}

// Shade is intensity * 32 >> 16 and haze is level * 3 >> 16. Level 65535 gives 196605 >> 16 = 2
// and level 32768 gives 1, so the top haze row, 3, is not reached.
TEST_F(DrawLayerTest, FlatColourComesFromTheShadeMapAtTheCurrentHaze) {
  KrRenderInterface ri(surface.get());
  ri.lock();
  const KrProjectedPoint p[3] = {corner(1, 1, 1), corner(9, 1, 1), corner(1, 9, 1)};
  KrMaterial m = made(1, 1, 0);
  m.paletteIndex = 200;
  m.prepare(nullptr);
  struct Case {
    std::int32_t haze, intensity, shade;
  };
  // 2047 and 2048 sit on either side of the first shade step: 65504 >> 16 is 0, 65536 >> 16 is 1.
  // The negative intensity has to clamp to shade 0, where a bare shift would give -1.
  const Case cases[] = {{0, 65535, 31}, {0, 2047, 0}, {0, 2048, 1}, {65535, 32768, 16}, {32768, 65535, 31}, {0, -5, 0}};
  for (const Case& c : cases) {
    ri.setHazeLevel(c.haze);
    const std::int32_t haze = (c.haze * 3) >> 16;
    // The haze level is kept as a row index in the surface's palette, so it stays in force for
    // later draws until it is set again.
    EXPECT_EQ(palette->hazeIndex, haze);
    calls.clear();
    kr_triangle_colour_flat(&ri, &m, &p[0], &p[1], &p[2], c.intensity);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].colour, probe_shade(haze, c.shade, 200)) << c.intensity;
  }
  ri.unlock();
}

TEST_F(DrawLayerTest, TranslucentTexturesSetTheirFillBitsAndLevel) {
  KrRenderInterface ri(surface.get());
  ri.lock();
  const KrProjectedPoint p[3] = {corner(1, 1, 1), corner(20, 1, 1), corner(1, 20, 1)};
  const KrTexCoord uv[3] = {{0, 0}, {1, 0}, {0, 1}};
  struct Case {
    std::uint32_t materialFlags;
    std::uint32_t passed, afterFill;
  };
  // Material bit 2 becomes polygon bit 0x20 and bit 1 becomes 0x08; the real filler then adds
  // 0x02. Each row runs after the last one left its bits in the library's polygon, so an exact
  // match also proves that the flags are set afresh for each draw.
  const Case cases[] = {{2, 0x20, 0x22}, {3, 0x28, 0x2A}, {1, 0x08, 0x0A}};
  std::vector<KrMaterial> materials(std::size(cases));
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    KrMaterial& m = materials[k];
    m = made(3, 0, c.materialFlags, "tex");
    m.prepare(nullptr);
    // The previous round ended on the real table, so recording has to be switched on again.
    GFXMemSurface::setFunctionTable(&kRecording);
    calls.clear();
    kr_triangle_texture(&ri, &m, &p[0], &p[1], &p[2], &uv[0], &uv[1], &uv[2]);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].flags, c.passed);
    if ((c.materialFlags & 2) != 0) EXPECT_EQ(calls[0].translucency, 1);
    // The real entry merges its own bit into the library's polygon.
    GFXMemSurface::setFunctionTable(&gfx_plain_table);
    kr_triangle_texture(&ri, &m, &p[0], &p[1], &p[2], &uv[0], &uv[1], &uv[2]);
    EXPECT_EQ(kr_library_polygon().flags, c.afterFill);
  }
  for (KrMaterial& m : materials) m.release();
  ri.unlock();
}

TEST_F(DrawLayerTest, LinesGoThroughTheLineEntry) {
  KrRenderInterface ri(surface.get());
  const KrProjectedPoint a = corner(3, 4, 1), b = corner(40, 30, 1);
  // The interface is passed in without being locked, and only x and y of the two points reach the
  // entry.
  kr_draw_line(&ri, 77, &a, &b);
  EXPECT_EQ(line_from, IntPoint2(3, 4));
  EXPECT_EQ(line_to, IntPoint2(40, 30));
  EXPECT_EQ(line_colour, 77u);
}

// The surface counts its locks, but the current interface is a single pointer: the first unlock()
// clears it although the surface remains locked once.
TEST_F(DrawLayerTest, LocksNestOnTheSurfaceAndOneInterfaceIsCurrent) {
  KrRenderInterface ri(surface.get());
  EXPECT_EQ(kr_current_render_interface(), nullptr);
  ri.lock();
  ri.lock();
  EXPECT_EQ(KrRenderInterface::GetLocked(), &ri);
  EXPECT_EQ(surface->getLockCount(), 2);
  ri.unlock();
  EXPECT_EQ(surface->getLockCount(), 1);
  EXPECT_NE(surface->pixels, nullptr);
  EXPECT_EQ(kr_current_render_interface(), nullptr);
  ri.unlock();
  EXPECT_EQ(surface->getLockCount(), 0);
  {
    // Unlocking the surface directly leaves this interface current when its scope ends, so the
    // check after the block shows that destruction clears the pointer and no dangling interface
    // remains.
    KrRenderInterface gone(surface.get());
    gone.lock();
    gone.unlock();
    gone.lock();
    surface->unlock();
  }
  EXPECT_EQ(kr_current_render_interface(), nullptr);
}

TEST_F(DrawLayerTest, MissingInterfaceOrPaletteIsReportedInTheShellAndPassedOverInTheSimulator) {
  // With logging and the message box off and throwing on, a failed assertion arrives as an
  // exception that the loop can catch.
  vantor_assert().setOptions(ASSERT_OPT_NO_LOG | ASSERT_OPT_NO_BOX);
  vantor_assert().setThrowOnError(true);
  const KrProjectedPoint p[3] = {corner(1, 1, 1), corner(9, 1, 1), corner(1, 9, 1)};
  KrMaterial m = made(1, 0, 0);
  m.prepare(nullptr);
  struct Check {
    const char* message;
    std::int32_t line;
    std::function<void()> run;
  };
  // Never given a palette, which is the condition the second check needs.
  std::unique_ptr<GFXMemSurface> bare(GFXMemSurface::create(8, 8));
  KrRenderInterface without_palette(bare.get());
  const Check checks[] = {
      {"KrRenderInterface::GetLocked: must call lock() first", 343,
       [&] { kr_quad_colour(nullptr, &m, &p[0], &p[1], &p[2], &p[0]); }},
      {"KrRenderInterface::setHazeLevel: no palette installed", 422, [&] { without_palette.setHazeLevel(1000); }},
  };
  for (const Check& c : checks) {
    bool reported = false;
    try {
      c.run();
    } catch (const AssertException& e) {
      reported = true;
      EXPECT_STREQ(e.file, "..\\vantor\\inc\\kr_gfx");
      EXPECT_EQ(e.line, c.line);
      EXPECT_STREQ(e.message, c.message);
    }
    // One expectation covers both builds: the shell build must throw, the other must return
    // normally.
    EXPECT_EQ(reported, vantor_shell_build) << c.message;
  }
  // Holds in both builds: a draw without an interface sends no polygon.
  EXPECT_TRUE(calls.empty());
  // The assert object is shared by the program, so its settings are put back for the tests that
  // follow.
  vantor_assert().setThrowOnError(false);
  vantor_assert().setOptions(0);
}

// The layer's quads against the same polygons handed to the rasterizer by hand.
TEST_F(DrawLayerTest, TexturedShadedAndTranslucentQuadsDrawTheirPixels) {
  GFXMemSurface::setFunctionTable(&gfx_plain_table);
  // The quad spans 32 pixels and u spans 64 texels, two per pixel. Pixel 10 reads texel 12, value
  // 7, and pixel 30 reads texel 52, value 9.
  const KrProjectedPoint p[4] = {corner(4, 4, 1), corner(36, 4, 1), corner(36, 36, 1), corner(4, 36, 1)};
  const KrTexCoord uv[4] = {{0, 0}, {1, 0}, {1, 0.5f}, {0, 0.5f}};
  struct Case {
    const char* name;
    std::int32_t lighting;
    std::uint32_t flags;
    // A left value of 0 marks the shaded case, which is checked by difference instead. The
    // translucent pair works out as 23 ^ 5 = 18 and 25 ^ 5 = 28.
    std::uint8_t left, right;  // expected inside the two halves on background 5
  };
  // Shade of 40000: the filler's row for one shade; translucent: (16 + row) ^ destination at level 1.
  const Case cases[] = {
      {"textured", 0, 0, 7, 9},
      {"shaded", 1, 0, 0, 0},
      {"translucent", 0, 2, (16 + 7) ^ 5, (16 + 9) ^ 5},
  };
  std::vector<KrMaterial> materials(std::size(cases));
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    gfxtest::Canvas layer(48, 40, 5), direct(48, 40, 5);
    layer->setPalette(palette.get(), 0, 256);
    direct->setPalette(palette.get(), 0, 256);
    KrMaterial& m = materials[k];
    m = made(3, c.lighting, c.flags, "tex");
    m.prepare(nullptr);
    KrRenderInterface ri(&layer.s());
    ri.lock();
    if (c.lighting == 0) {
      kr_quad_texture(&ri, &m, &p[0], &p[1], &p[2], &p[3], &uv[0], &uv[1], &uv[2], &uv[3]);
    } else {
      kr_quad_texture_flat(&ri, &m, &p[0], &p[1], &p[2], &p[3], 40000, &uv[0], &uv[1], &uv[2], &uv[3]);
    }
    // Drawing is complete and the lock given back before any pixels are compared.
    ri.unlock();

    // The polygon takes pointers to non-const vertices, so the constant corners are copied first.
    KrProjectedPoint corners[4] = {p[0], p[1], p[2], p[3]};
    GFXPolyVertex* vertices[4] = {&corners[0], &corners[1], &corners[2], &corners[3]};
    // Already in sheet pixels, the result the layer should reach by scaling uv by 64; no offset is
    // needed for a texture at the origin.
    GFXTexCoord coords[4] = {{0, 0}, {64, 0}, {64, 32}, {0, 32}};
    GFXTexCoord* coordPointers[4] = {&coords[0], &coords[1], &coords[2], &coords[3]};
    std::int32_t shade = 40000;
    GFXPolygon poly;
    poly.vertices = vertices;
    poly.texCoords = coordPointers;
    poly.count = 4;
    poly.texture = held->sheetBitmap;
    poly.flags = c.flags == 2 ? kPolyTranslucent : 0;
    poly.translucency = 1;
    if (c.lighting == 0) {
      gfx_poly_textured(&direct.s(), &poly);
    } else {
      poly.shades = &shade;
      gfx_poly_textured_one_shade(&direct.s(), &poly);
    }
    for (std::int32_t y = 0; y < 40; ++y) EXPECT_EQ(layer.runs(y, 5), direct.runs(y, 5)) << y;
    // The right edge at x 36 is exclusive, so the last pixel drawn is 35.
    EXPECT_EQ(layer.runs(20, 5), "4-35");
    // Folded into one flag so that a mismatch is reported once instead of up to 1920 times.
    bool same = true;
    for (std::int32_t y = 0; y < 40; ++y)
      for (std::int32_t x = 0; x < 48; ++x) same = same && layer.at(x, y) == direct.at(x, y);
    EXPECT_TRUE(same);
    if (c.left != 0) {
      EXPECT_EQ(layer.at(10, 20), c.left);
      EXPECT_EQ(layer.at(30, 20), c.right);
    } else {  // shaded: the same texel through the shade map, not the texel itself
      EXPECT_NE(layer.at(10, 20), 7);
      EXPECT_NE(layer.at(10, 20), layer.at(30, 20));
    }
    EXPECT_TRUE(layer.guardIntact());
    // Both canvases end with this round while the palette belongs to the fixture, so they let go
    // of it first.
    layer->setPalette(nullptr, 0, 256);
    direct->setPalette(nullptr, 0, 256);
  }
  for (KrMaterial& m : materials) m.release();
}

}  // namespace
