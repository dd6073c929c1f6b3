/*
 * Checks the terrain renderer on synthetic ground: which squares it picks, whether cracks open
 * between levels, what polygons and shades reach the rasterizer, and when objects are drawn.
 * Terrain supplies the ground and its one material; Frame locks a view, sets up the camera and
 * walks the terrain, so the node list is ready once it is built. Tests then add objects or a draw
 * callback and call render, and look at the pixels, the polygon count or the recorded calls. Two
 * tests need no frame and exercise the helpers for material sets and inherited texture parts.
 */
#include "grid_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "g_poly.h"
#include "g_table.h"
#include "grid_fixture.h"
#include "grid_view_fixture.h"
#include "kr_mat.h"
#include "kr_part.h"

namespace {

using terrain_test::LockedView;
using terrain_test::view_transform;

constexpr std::int32_t kShift = 8;
constexpr std::int32_t kSquares = 64;
// The view's surface is cleared to 0 before drawing, so a pixel of this value is ground and any
// other is background.
constexpr std::uint8_t kGround = 77;
// Three distances for the four levels 0 to 3 that the camera is allowed to use.
constexpr std::int32_t kBands[3] = {3000, 6000, 9000};

// Rolling ground of 64 x 64 squares of 256, one palette colour, lit by nothing.
struct Terrain {
  GridFile file;
  KrMaterialList materials{1, 1};

  Terrain() {
    // The sum stays within 40 - 30 - 10 = 0 and 40 + 30 + 10 = 80, so the cast never wraps. At 4
    // per index the ground lies between 0 and 320.
    const auto bitmap = terrain_test::corner_bitmap(kSquares, kSquares, [](int x, int y) {
      return static_cast<std::uint8_t>(40 + 30 * std::sin(x / 5.0) * std::cos(y / 7.0) + 10 * std::sin((x + y) / 3.0));
    });
    EXPECT_TRUE(terrain_test::author(file, -1, *bitmap, terrain_test::HeightTable(0, 4)));
    file.setShift(kShift);
    // Material 0 is set on every level, because a square may be drawn at whichever level the
    // camera picks.
    for (std::int32_t i = 0; i < file.getRoot()->detailCount; ++i) file.getRoot()->detail(i).setAllMaterials(0);
    KrMaterial& m = *materials.getMaterialAt(0);
    m.type = KrMaterial::Palette;
    m.paletteIndex = kGround;
    // The material is filled in first, then prepared, and the finished list is handed to the file
    // last.
    materials.prepare(nullptr);
    file.setMaterialList(&materials);
  }
};

// One frame: the view locked, the camera configured like the scene's but
// with bands of a small world.
struct Frame {
  // Held by reference, so the Terrain must outlive the frame.
  Terrain& terrain;
  IntPoint3 eye;
  LockedView view;
  GridCamera camera;
  GridBuffer buffer{1000, 500};
  GridRender render;

  // Building the view locks the surface, camera and lighting; they stay locked until the frame is
  // destroyed, so render has to run within its lifetime. The walk comes last because it depends on
  // the buffer and the fully updated camera.
  Frame(Terrain& t, const IntPoint3& e, double heading, double down, std::int32_t w = 160, std::int32_t h = 120)
      : terrain(t), eye(e), view(w, h, view_transform(e, heading, down)) {
    const IntPoint2 levels = t.file.levelRange();
    const IntPoint2 heights = t.file.heightRange();
    camera.setTerrain(kShift, levels.x, levels.y, heights.x, heights.y);
    camera.setLevelDistances(3, kBands);
    const std::int32_t altitudes[1] = {2500};
    camera.setLevelAltitudes(1, altitudes);
    camera.setViewDistance(12000);
    // Haze begins far beyond the view distance of 12000, so it leaves the ground's palette colour
    // unchanged for the pixel tests.
    camera.setHazeRange(50000, 60000);
    camera.setMaterialSetRange(1, 0, 12000);
    camera.setLevelRange({0, 3});
    camera.setViewDistance(12000);
    camera.update(view.camera(), eye, {0, 1, 0});
    render.setBuffer(&buffer);
    render.setCamera(&camera);
    render.walk(&t.file);
  }
  [[nodiscard]] std::int32_t mean_distance(const GridRender::NodeData& n) {
    GridBuffer::Point* p[4];
    buffer.cornerPoints(n.x, n.y, n.level, p);
    // Summed in 64 bits, since four 32-bit distances could overflow; the shift by 2 divides by
    // four.
    return static_cast<std::int32_t>((std::int64_t{p[0]->distance} + p[1]->distance + p[2]->distance + p[3]->distance) >> 2);
  }
};

// Records the polygons the rasterizer is given.
struct Capture {
  // The state is static because the function table takes a plain function pointer, which cannot
  // carry an object. It therefore persists between uses and must be reset before each capture.
  static inline std::vector<std::int32_t> counts;
  static inline std::int32_t unevenShades = 0;
  static inline std::int32_t darkShades = 0;
  // Replaces the flat polygon routine and draws nothing. Each vertex whose shade differs from the
  // first one's counts as uneven, each vertex with shade 0 as dark.
  static void flat(GFXSurface*, GFXPolygon* p, std::uint32_t) {
    counts.push_back(p->count);
    for (std::int32_t i = 0; i < p->count; ++i) {
      unevenShades += p->shades[i] != p->shades[0] ? 1 : 0;
      darkShades += p->shades[i] == 0 ? 1 : 0;
    }
  }
};

// Logs its name instead of drawing, so the log shows the order of render calls. The log is not
// owned and must outlive the item.
struct Item : KrRenderItem {
  std::string name;
  std::vector<std::string>* log;
  Item(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
  void render(std::int32_t) override { log->push_back(name); }
};

TEST(GridRender, MaterialSetByDistanceStaysWithinTheList) {
  const struct {
    std::int32_t distance, count, sets, expected;
  } cases[] = {
      {40000, 3, 3, 1}, {62500, 3, 3, 2}, {0, 3, 3, 0}, {-5, 3, 3, 0}, {90000, 3, 3, 2},
      {90000, 0, 3, 0},  // the strategic map's count 0
      {40000, 3, 1, 0},  // a list with fewer sets
  };
  // The expected 1 for distance 40000 fits three equal parts of 62500, the middle one running from
  // about 20833 to 41667. At and past the far end the result stays at 2, the last set, and below
  // the start at 0.
  for (const auto& t : cases)
    EXPECT_EQ(grid_material_set(t.distance, t.count, 0, 62500, t.sets), t.expected) << t.distance << "/" << t.count;
  EXPECT_EQ(grid_material_set(500, 3, 1000, 1000, 3), 0);  // an empty band divides nothing
  EXPECT_EQ(grid_material_set(1500, 3, 1000, 1000, 3), 2);
}

TEST(GridRender, InheritedTextureTakesTheSquaresPartOfItsAncestor) {
  float st[4];
  // Two levels up, the ancestor is 4 squares across. Column 3 takes s from 3/4 to 4/4; row 1 takes
  // t from 1 - 1/4 down to 1 - 2/4, as t runs against y.
  grid_inherited_texture(2, 3, 1, st);
  EXPECT_FLOAT_EQ(st[0], 0.75f);
  EXPECT_FLOAT_EQ(st[1], 1.0f);
  EXPECT_FLOAT_EQ(st[2], 0.75f);
  EXPECT_FLOAT_EQ(st[3], 0.5f);
  // Zero levels up the square is its own ancestor and gets the whole texture, whatever its column
  // and row.
  grid_inherited_texture(0, 7, 9, st);
  EXPECT_FLOAT_EQ(st[0], 0.0f);
  EXPECT_FLOAT_EQ(st[1], 1.0f);
  EXPECT_FLOAT_EQ(st[2], 1.0f);
  EXPECT_FLOAT_EQ(st[3], 0.0f);
}

TEST(GridRender, SquaresRefineByTheirLevelsBands) {
  Terrain t;
  Frame f(t, {8192, 2000, 700}, 0, 15);
  ASSERT_FALSE(f.render.nodeList().empty());
  std::set<std::int32_t> levels;
  for (const GridRender::NodeData& n : f.render.nodeList()) {
    levels.insert(n.level);
    const std::int32_t d = f.mean_distance(n);
    // The slack below grows with the square, as a child's mean distance can differ more from its
    // parent's the larger both are: 768 at level 0, 3072 at level 2.
    const std::int32_t size = 1 << (kShift + n.level);
    // Not refined: a drawn square of a level above the finest is not nearer than its band start.
    if (n.level > 0) {
      EXPECT_GE(d, f.camera.details[n.level].bandStart) << n.level;
    }
    // Refined from its parent: nearer than the parent's band start (the parent's mean differs by its size).
    if (n.level < 3) {
      EXPECT_LT(d, f.camera.details[n.level + 1].bandStart + 3 * size) << n.level;
    }
    // The mean may lie past the view distance while part of the square is still within it, so two
    // squares of the coarsest level, 4096 in all, are allowed.
    EXPECT_LT(d, f.camera.viewDistance + 2 * (1 << (kShift + 3))) << "nothing beyond the view distance";
  }
  EXPECT_EQ(levels, (std::set<std::int32_t>{0, 1, 2, 3}));
}

// Looking over rolling ground across three level changes, every column of
// the picture is ground from the bottom up to where the terrain ends: no
// crack opens between squares of different levels.
TEST(GridRender, NoGapOpensBetweenDetailLevels) {
  Terrain t;
  for (const double heading : {0.0, 35.0, 300.0}) {
    Frame f(t, {8192, 8192, 900}, heading, 12, 320, 240);
    f.render.render();
    ASSERT_GT(f.render.polygonCount(), 100);
    std::int32_t holes = 0, ground = 0;
    for (std::int32_t x = 0; x < 320; ++x) {
      // Scanning upward, the first pixel that is not ground should be the horizon. Ground found
      // above it means a gap below, and every such pixel counts, so one crack can add many.
      bool sky = false;
      for (std::int32_t y = 239; y >= 0; --y) {
        const std::uint8_t p = f.view.pixel(x, y);
        if (p == kGround) {
          ++ground;
          holes += sky ? 1 : 0;
        } else {
          sky = true;
        }
      }
    }
    EXPECT_EQ(holes, 0) << heading;
    // An empty picture would have no holes either; this demands an average of more than 100 ground
    // rows per column.
    EXPECT_GT(ground, 320 * 100) << heading;
  }
}

TEST(GridRender, CoarserSquaresTakeTheirFinerNeighboursMidpoints) {
  Terrain t;
  Frame f(t, {8192, 2000, 700}, 0, 15);
  // A copy of the plain table with one routine swapped. The table in use is shared by all memory
  // surfaces, so the swap surrounds just the one render call.
  GFXFunctionTable table = gfx_plain_table;
  table.polyFlat = &Capture::flat;
  const GFXFunctionTable* previous = GFXMemSurface::setFunctionTable(&table);
  Capture::counts.clear();
  Capture::unevenShades = Capture::darkShades = 0;
  f.render.render();
  // Restored before the first ASSERT: its early return would destroy the local table while it was
  // still installed.
  GFXMemSurface::setFunctionTable(previous);
  ASSERT_FALSE(Capture::counts.empty());
  std::set<std::int32_t> sizes(Capture::counts.begin(), Capture::counts.end());
  EXPECT_EQ(*sizes.begin(), 3);
  EXPECT_GE(*sizes.rbegin(), 4);  // a triangle with an inserted midpoint
  EXPECT_LE(*sizes.rbegin(), 6);  // five points, one more from the near cut
  // Each polygon the renderer counts must have reached the flat routine, so none took another path
  // past the capture.
  EXPECT_EQ(static_cast<std::int32_t>(Capture::counts.size()), f.render.polygonCount());
  // Polygons cut at the near distance carry the triangle's intensity at every vertex too.
  EXPECT_EQ(Capture::unevenShades, 0);
  EXPECT_EQ(Capture::darkShades, 0);
}

TEST(GridRender, ObjectsFollowTheirSquareAndLeftoversComeLast) {
  Terrain t;
  Frame f(t, {8192, 2000, 700}, 0, 15);
  std::vector<std::string> drawn;
  Item ahead("ahead", &drawn), behind("behind", &drawn), lostA("lostA", &drawn), lostB("lostB", &drawn);
  // One square ahead on screen, one behind the camera (off screen).
  EXPECT_TRUE(f.render.addObject({8192 + 40, 2000 + 3000}, 20, &ahead));
  // Being off screen does not make an object a leftover: the square 300 behind the eye is still in
  // the walk, so the object is accepted. The two far outside the terrain are not.
  EXPECT_TRUE(f.render.addObject({8192 + 40, 2000 - 300}, 20, &behind));
  EXPECT_FALSE(f.render.addObject({900000, 900000}, 20, &lostA));
  EXPECT_FALSE(f.render.addObject({-900000, 900000}, 20, &lostB));
  struct Call {
    std::vector<std::string> names;
    bool final;
  };
  std::vector<Call> calls;
  f.render.setDrawCallback([&](KrRenderItem** items, std::int32_t count, bool final) {
    Call c{{}, final};
    // The cast holds because only Item objects are added in this test.
    for (std::int32_t i = 0; i < count; ++i) c.names.push_back(static_cast<Item*>(items[i])->name);
    calls.push_back(c);
  });
  f.render.render();
  ASSERT_EQ(calls.size(), 3u);
  // The order of the two squares is left open, so their names are collected in a set.
  std::set<std::string> bySquare;
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(calls[i].final);
    ASSERT_EQ(calls[i].names.size(), 1u);
    bySquare.insert(calls[i].names[0]);
  }
  EXPECT_EQ(bySquare, (std::set<std::string>{"ahead", "behind"}));
  EXPECT_TRUE(calls[2].final);
  // Leftovers reach the callback in reverse order of adding. The default callback runs through the
  // array backwards, which brings back the order of adding, lostA before lostB, as checked below.
  EXPECT_EQ(calls[2].names, (std::vector<std::string>{"lostB", "lostA"}));

  // The default callback draws from the last item to the first.
  Frame g(t, {8192, 2000, 700}, 0, 15);
  EXPECT_FALSE(g.render.addObject({900000, 900000}, 20, &lostA));
  EXPECT_FALSE(g.render.addObject({-900000, 900000}, 20, &lostB));
  g.render.setDrawCallback(nullptr);
  drawn.clear();
  g.render.render();
  EXPECT_EQ(drawn, (std::vector<std::string>{"lostA", "lostB"}));
}

TEST(GridRender, SquaresSeenFromBelowDrawOnlyTheirObjects) {
  Terrain t;
  Frame f(t, {8192, 2000, -600}, 0, -10);  // under the ground, looking a little up
  ASSERT_FALSE(f.render.nodeList().empty());
  std::vector<std::string> drawn;
  Item ahead("ahead", &drawn);
  EXPECT_TRUE(f.render.addObject({8192 + 40, 2000 + 3000}, 20, &ahead));
  std::vector<bool> finals;
  f.render.setDrawCallback([&](KrRenderItem** items, std::int32_t count, bool final) {
    finals.push_back(final);
    items[0]->render(8);
  });
  f.render.render();
  // Only far slivers whose rounded screen corners turn round pass the facing test.
  std::int32_t ground = 0;
  for (std::int32_t y = 0; y < 120; ++y) {
    for (std::int32_t x = 0; x < 160; ++x) ground += f.view.pixel(x, y) == kGround ? 1 : 0;
  }
  // Under one percent of the picture, 192 of 19200 pixels, may show ground; the next check keeps
  // polygons below one for every 20 walked squares.
  EXPECT_LT(ground, 160 * 120 / 100);
  EXPECT_LT(f.render.polygonCount() * 20, static_cast<std::int32_t>(f.render.nodeList().size()));
  EXPECT_EQ(drawn, (std::vector<std::string>{"ahead"}));
  // With no leftovers there is no final call, so the callback runs once, for the object's square.
  EXPECT_EQ(finals, (std::vector<bool>{false}));
}

TEST(GridRender, ASquareWithoutAUsableMaterialDrawsNothingButItsObjects) {
  Terrain t;
  const struct {
    const char* name;
    std::uint8_t material;
  } cases[] = {{"beyond the list", 200}, {"none, under no ancestor with one", kGridNoMaterial}};
  for (const auto& c : cases) {
  // Set on all levels so that no ancestor offers a material to inherit. The list holds one
  // material, which puts 200 far past its end.
  for (std::int32_t i = 0; i < t.file.getRoot()->detailCount; ++i) t.file.getRoot()->detail(i).setAllMaterials(c.material);
  Frame f(t, {8192, 2000, 700}, 0, 15);
  std::vector<std::string> drawn;
  Item ahead("ahead", &drawn);
  EXPECT_TRUE(f.render.addObject({8192 + 40, 2000 + 3000}, 20, &ahead));
  f.render.setDrawCallback(nullptr);
  f.render.render();
  EXPECT_EQ(f.render.polygonCount(), 0) << c.name;
  // Skipping the ground must not skip the square itself, or the objects standing on it would
  // vanish as well.
  EXPECT_EQ(drawn, (std::vector<std::string>{"ahead"})) << c.name;
  }
}

}  // namespace
