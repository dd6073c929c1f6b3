/*
 * Checks a terrain database that is authored in memory, written to a volume in the temp directory
 * and loaded back: searching, heights, linked blocks, holes, damaged input, streamed reading and
 * editing. Each test builds a SmallTerrain, which keeps the authored and the loaded database side
 * by side so that one can serve as reference for the other. World points become squares through
 * the origin and the square size of 512, so the origin has to be set before searching. Corner
 * indices differ across the lattice, so an expected index or height points to one lattice point.
 */
#include "grid_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "grid_fixture.h"

namespace {

using namespace terrain_test;

// 4 x 4 level-0 squares under 2 x 2 level-1 squares, searched from level 1;
// corner index x + 10 y, heights 8 per index.
struct SmallTerrain {
  GridFile authored;
  GridFile loaded;
  HeightTable table{0, 8};

  // A fatal gtest assertion cannot be used in a constructor, so a failure here is recorded and the
  // test body still runs. The link has to go in before the save, or the loaded copy would lack the
  // block. The callers pass different file names, which keeps tests that run side by side from
  // overwriting each other's volume.
  explicit SmallTerrain(const std::string& name, bool withLink = false) {
    const auto bitmap = corner_bitmap(4, 4, [](int x, int y) { return static_cast<std::uint8_t>(x + 10 * y); });
    EXPECT_TRUE(author(authored, 2, *bitmap, table));
    authored.getRoot()->searchDetail = 1;
    if (withLink) addLinkedBlock();
    // Four squares of 512 make the terrain 2048 wide, and origin (-1, -1) puts its low corner at
    // -1024. Both databases get the same origin, so a world point means the same square in either.
    authored.setOrigin({-1, -1});
    EXPECT_TRUE(save_and_load(authored, loaded, name));
    loaded.setOrigin({-1, -1});
  }

  // Level-1 square (1, 1) links to block 301: 2 x 2 level-0 squares with
  // shared heights and inherited materials, corner indices 100 + x + 10 y.
  void addLinkedBlock() {
    auto block = std::make_unique<GridBlock>();
    const auto bitmap = corner_bitmap(2, 2, [](int x, int y) { return static_cast<std::uint8_t>(100 + x + 10 * y); });
    ASSERT_TRUE(block->create(1, *bitmap));
    // The id must be set while this pointer still owns the block, because addBlock below takes it
    // over. It has to equal the number in the link node, which is what leads the search from the
    // square to this block.
    block->id = 301;
    authored.getRoot()->detail(1).ownedSquare(1, 1).node = GridLink | 301;
    authored.blockList().addBlock(std::move(block));
    authored.updateRanges();
  }
};

TEST(GridFile, BoundsAfterSetOriginAreCentredOnTheWorldOrigin) {
  SmallTerrain t("bounds.vol");
  EXPECT_EQ(t.loaded.getBoundsMin(), IntPoint2(-1024, -1024));
  EXPECT_EQ(t.loaded.getBoundsMax(), IntPoint2(1024, 1024));
  GridSquareRef ref;
  // The bounds are half open: a point at -1024 still belongs to a square, a point at 1024 on
  // either axis does not.
  EXPECT_TRUE(t.loaded.findSquare({-1024, -1024}, ref, 0));
  EXPECT_FALSE(t.loaded.findSquare({1024, 0}, ref, 0));
  EXPECT_FALSE(t.loaded.findSquare({0, 1024}, ref, 0));
  EXPECT_EQ(t.loaded.getShift(), 9);
  EXPECT_EQ(t.loaded.getHeaderValue(), 500);
  EXPECT_EQ(t.loaded.levelRange(), IntPoint2(0, 1));
  // The range covers table entries 0 to 254, not just the heights in use: the highest corner here
  // has index 33 and height 264, yet the upper end is 2032.
  EXPECT_EQ(t.loaded.heightRange(), IntPoint2(0, 254 * 8));
}

TEST(GridFile, SearchDescendsToTheLeafOrStopsAtTheMinimumLevel) {
  SmallTerrain t("search.vol");
  GridSquareRef leaf, coarse;
  // Column 3, row 2 counted from the low corner. The world origin lies two squares in, which gives
  // squarePos (3 - 2, 2 - 2) = (1, 0).
  ASSERT_TRUE(t.loaded.findSquare({-1024 + 3 * 512 + 5, -1024 + 2 * 512 + 7}, leaf, 0));
  EXPECT_EQ(leaf.level, 0);
  EXPECT_EQ(leaf.squarePos, IntPoint2(1, 0));  // world columns: the terrain starts at -1024
  EXPECT_NE(leaf.parent, leaf.square);
  EXPECT_EQ(leaf.square->corner[0], 3 + 20);
  EXPECT_EQ(leaf.block->mappedFrom != nullptr, true);  // used in place
  ASSERT_TRUE(t.loaded.findSquare({-1024 + 3 * 512 + 5, -1024 + 2 * 512 + 7}, coarse, 1));
  EXPECT_EQ(coarse.level, 1);
  EXPECT_EQ(coarse.square->kind(), GridSubdivided);
  // Stopping early must yield the very square the full descent passed through, hence the pointer
  // comparison.
  EXPECT_EQ(coarse.square, leaf.parent);
}

TEST(GridFile, HeightsMatchTheAuthoredTerrainAndOutsideIsFlatZero) {
  SmallTerrain t("heights.vol");
  t.authored.setOrigin({-1, -1});
  // Steps of 97 and 89 share no factor with 512, so the samples fall at changing offsets inside
  // the squares instead of repeating a few.
  for (std::int32_t y = -1024; y < 1024; y += 97) {
    for (std::int32_t x = -1024; x < 1024; x += 89) {
      const GridFile::HeightData a = t.authored.getHeight({x, y});
      const GridFile::HeightData b = t.loaded.getHeight({x, y});
      ASSERT_EQ(a.height, b.height) << x << "," << y;
      ASSERT_EQ(a.normal, b.normal) << x << "," << y;
    }
  }
  // Corner (x, y) of the lattice has index x + 10 y, height 8 per index.
  EXPECT_EQ(t.loaded.getHeight({-1024 + 2 * 512, -1024 + 1 * 512}).height, (2 + 10) * 8);
  const GridFile::HeightData outside = t.loaded.getHeight({5000, 0});
  EXPECT_EQ(outside.height, 0);
  EXPECT_EQ(outside.normal, IntPoint3(0, 0, 0x10000));
  EXPECT_EQ(outside.material, nullptr);
}

TEST(GridFile, ALinkedBlockTakesTheLinkingBlocksHeightsAndMaterials) {
  SmallTerrain t("link.vol", true);
  int listStandIn = 0;
  // Just the address is compared; there is no list behind it, so nothing called in this test may
  // look into it.
  auto* list = reinterpret_cast<KrMaterialList*>(&listStandIn);
  t.loaded.setMaterialList(list);
  GridSquareRef ref;
  // This point lies in level-1 square (1, 1), the linked one, and in square (1, 1) of the block
  // itself. Corner 0 there has index 111 and height 888, where the root's own corner would give 33
  // and 264.
  const IntPoint2 inLink(-1024 + 3 * 512 + 10, -1024 + 3 * 512 + 20);
  ASSERT_TRUE(t.loaded.findSquare(inLink, ref, 0));
  EXPECT_EQ(ref.block->id, 301);
  // The block has a single level, so the search enters and ends on the same square and reports it
  // as its own parent.
  EXPECT_EQ(ref.parent, ref.square);
  EXPECT_EQ(ref.level, 0);
  EXPECT_EQ(ref.block->heights, t.loaded.getRoot()->heights);
  EXPECT_EQ(ref.block->materials, list);
  EXPECT_EQ(ref.square->corner[0], 100 + 1 + 10);
  EXPECT_EQ(t.loaded.getHeight({-1024 + 3 * 512, -1024 + 3 * 512}).height, (100 + 11) * 8);

  // purge keeps the locked root first, then frees everything with 0.
  t.loaded.blockList().purge(1);
  EXPECT_NE(t.loaded.blockList().find(kGridRootId)->block, nullptr);
  // The entry outlives its block: find still returns it, with a null block pointer.
  EXPECT_EQ(t.loaded.blockList().find(301)->block, nullptr);
  // The purge freed the block that ref pointed into, so ref may not be read until this search has
  // filled it again.
  ASSERT_TRUE(t.loaded.findSquare(inLink, ref, 0));  // loads again on demand
  EXPECT_EQ(ref.block->id, 301);
  t.loaded.blockList().purge(0);
  EXPECT_EQ(t.loaded.blockList().find(kGridRootId)->block, nullptr);
}

TEST(GridFile, HolesMissingLinksAndUndefinedCorners) {
  SmallTerrain base("holes_base.vol");
  GridDetail& fine = base.authored.getRoot()->detail(0);
  fine.ownedSquare(0, 0).node = GridHole;
  fine.ownedSquare(1, 1).corner[2] = kGridUndefinedCorner;  // reached by descent: filled from its parent
  // No block has id 999. Such a link does not make the load fail; it shows up when a search
  // reaches the square and finds no ground.
  base.authored.getRoot()->detail(1).ownedSquare(1, 1).node = GridLink | 999;
  GridFile loaded;
  ASSERT_TRUE(save_and_load(base.authored, loaded, "holes.vol"));
  loaded.setOrigin({0, 0});
  GridSquareRef ref;
  EXPECT_FALSE(loaded.findSquare({10, 10}, ref, 0));
  EXPECT_FALSE(loaded.findSquare({3 * 512, 3 * 512}, ref, 0));
  // Square (1, 1) has an odd column: corner (x1, y1) := (P3 + P2) >> 1 of its
  // parent, whose corners (x1, y1) and (x1, y0) are lattice points (2, 2) and (2, 0).
  GridSquareRef filled;
  ASSERT_TRUE(loaded.findSquare({512 + 100, 512 + 100}, filled, 0));
  GridSquareGeometry g;
  loaded.squareGeometry(filled, g);
  // (16 + 176) >> 1 = 96. The authored index 22 would have given 176, so the value proves that the
  // corner was filled in.
  EXPECT_EQ(g.h2, ((2 + 0) * 8 + (2 + 20) * 8) >> 1);
}

// Each damage is refused at load; the database then answers every point as outside.
TEST(GridFile, DamagedVolumesAreRefused) {
  // SmallTerrain has already loaded these same entries successfully, so a refusal below comes from
  // the one damage applied.
  SmallTerrain t("good.vol");
  const std::vector<GridVolumeEntry> good = grid_volume_entries(t.authored);
  // Throws when the id is absent, so a case aimed at the wrong entry fails loudly instead of
  // damaging nothing.
  const auto entry = [](std::vector<GridVolumeEntry>& entries, std::uint32_t id) -> std::vector<std::uint8_t>& {
    for (GridVolumeEntry& e : entries) {
      if (e.id == id && e.name.empty()) return e.bytes;
    }
    throw std::runtime_error("no entry");
  };
  // Stores v as four bytes, lowest first, whatever the byte order of the machine.
  const auto put = [](std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  const auto drop = [](std::vector<GridVolumeEntry>& entries, std::uint32_t id) {
    std::erase_if(entries, [id](const GridVolumeEntry& e) { return e.id == id; });
  };
  const std::uint32_t details = kGridRootId | kGridDetailFlag;
  // Four bytes and two detail headers of 24 bytes come first, so the quads start at 52. Detail 0
  // has four quads of 32 bytes, which puts detail 1's single quad at 180.
  const std::size_t quads = 4 + 2 * 24;  // detail 0's quads; detail 1's follow 4 quads later
  // In the cases below, "short details" cuts at 180 + 16 bytes, halfway through detail 1's quad.
  // GridSubdivided | 4 refers to the first quad past detail 0's valid 0 to 3, and search detail 2
  // is one past the last of the two details.
  struct Damage {
    const char* what;
    std::function<void(std::vector<GridVolumeEntry>&)> apply;
  } damages[] = {
      {"no header", [&](auto& e) { drop(e, kGridHeaderEntry); }},
      {"header version", [&](auto& e) { put(entry(e, kGridHeaderEntry), 0, 99); }},
      {"short header", [&](auto& e) { entry(e, kGridHeaderEntry).resize(40); }},
      {"no index", [&](auto& e) { drop(e, kGridIndexEntry); }},
      {"index count", [&](auto& e) { put(entry(e, kGridIndexEntry), 4, 2); }},
      {"index text", [&](auto& e) { put(entry(e, kGridIndexEntry), 8, 1); }},
      {"no root header", [&](auto& e) { drop(e, kGridRootId); }},
      {"detail count", [&](auto& e) { put(entry(e, kGridRootId), 36 + 1024 + 4, 3); }},
      {"search detail", [&](auto& e) { put(entry(e, kGridRootId), 8, 2); }},
      {"no details", [&](auto& e) { drop(e, details); }},
      {"short details", [&](auto& e) { entry(e, details).resize(quads + 4 * 32 + 16); }},
      {"quad count", [&](auto& e) { put(entry(e, details), 4 + 4, 5); }},
      {"huge width", [&](auto& e) { put(entry(e, details), 4 + 8, 30); }},
      {"subdivided past the finer detail", [&](auto& e) { put(entry(e, details), quads + 4 * 32, GridSubdivided | 4); }},
      {"subdivided at detail 0", [&](auto& e) { put(entry(e, details), quads, GridSubdivided | 0); }},
  };
  for (const Damage& d : damages) {
    std::vector<GridVolumeEntry> entries = good;
    d.apply(entries);
    // The damaged volume must still be written, or load would fail merely because the file is
    // absent.
    ASSERT_TRUE(save(entries, scratch("damaged.vol"))) << d.what;
    GridFile file;
    EXPECT_FALSE(file.load(scratch("damaged.vol"))) << d.what;
    file.setOrigin({-1, -1});
    GridSquareRef ref;
    EXPECT_FALSE(file.findSquare({0, 0}, ref, 0)) << d.what;
    EXPECT_EQ(file.getHeight({0, 0}).height, 0) << d.what;
  }
  GridFile missing;
  EXPECT_FALSE(missing.load(scratch("no-such.vol")));
}

TEST(GridFile, DetailsReadThroughAStreamMatchTheMappedOnes) {
  SmallTerrain t("stream.vol");
  VolumeRStream volume;
  ASSERT_TRUE(volume.openVolume(scratch("stream.vol")));
  const std::uint32_t entry = kGridRootId | kGridDetailFlag;
  GridBlock block;
  ASSERT_TRUE(block.readHeader(kGridRootId, volume));
  // readDetails consumes the entry that is currently open, so openById comes right before it, here
  // and again for the second read.
  ASSERT_TRUE(volume.openById(entry));
  ASSERT_TRUE(block.readDetails(volume, static_cast<std::uint32_t>(volume.sizeById(entry))));
  EXPECT_EQ(block.mappedFrom, nullptr);
  const GridBlock& mapped = *t.loaded.getRoot();
  for (std::int32_t i = 0; i < mapped.detailCount; ++i) {
    ASSERT_EQ(block.detail(i).quadCount, mapped.detail(i).quadCount);
    EXPECT_EQ(std::memcmp(block.detail(i).quads, mapped.detail(i).quads, sizeof(GridQuad) * mapped.detail(i).quadCount), 0);
  }
  ASSERT_TRUE(volume.openById(entry));
  // The details need 52 bytes of headers plus five quads of 32, 212 in all; 100 bytes end inside
  // the second quad. The failure must also drop the details read successfully before.
  EXPECT_FALSE(block.readDetails(volume, 100)) << "an entry too short for its details";
  EXPECT_FALSE(block.hasDetails());
}

TEST(GridFile, AuthoringSetsCornersOnEveryLevelThatHasThem) {
  SmallTerrain t("authoring.vol");
  t.authored.setOrigin({0, 0});
  t.authored.setCornerIndex({2 * 512, 2 * 512}, 200);
  const GridBlock& root = *t.authored.getRoot();
  // Lattice point (2, 2) is shared by four squares. Corners run 0 (x0, y0), 1 (x0, y1), 2 (x1,
  // y1), 3 (x1, y0), so each neighbour holds it under a different number.
  EXPECT_EQ(root.detail(0).square(2, 2).corner[0], 200);
  EXPECT_EQ(root.detail(0).square(1, 1).corner[2], 200);
  EXPECT_EQ(root.detail(0).square(1, 2).corner[3], 200);
  EXPECT_EQ(root.detail(0).square(2, 1).corner[1], 200);
  // Level-1 squares span two lattice steps, so just points with even coordinates, such as (2, 2),
  // are corners there too.
  EXPECT_EQ(root.detail(1).square(1, 1).corner[0], 200);
  EXPECT_EQ(root.detail(0).square(2, 2).largest, 200);
  EXPECT_EQ(t.authored.getHeight({2 * 512, 2 * 512}).height, 200 * 8);
  EXPECT_TRUE(t.authored.writeHeightBitmap(0, scratch("heights.bmp")));
  EXPECT_TRUE(t.authored.writeMaterialBitmap(1, scratch("materials.bmp")));
  // Reads back the file written just above. No material was ever assigned, so the "no material"
  // value has to survive the round trip.
  EXPECT_TRUE(t.authored.readMaterialBitmap(1, scratch("materials.bmp")));
  EXPECT_EQ(root.detail(1).square(0, 0).material, kGridNoMaterial);
}

}  // namespace
