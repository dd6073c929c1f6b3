// Terrain volumes ("ted.vol", "lowted.vol"): the input is the whole volume
// file, loaded as the scene loads it (the database is the volume itself, so
// there is no entry form), then searched, asked for heights over its bounds
// and walked by lines as the simulation does. A refused volume answers every
// point as outside.

#include "fuzz.h"

#include "g_bitmap.h"
#include "grid_walker.h"
#include "grid_writer.h"

#include <memory>

namespace {

void exercise(GridFile& file) {
  const IntPoint2 lo = file.getBoundsMin(), hi = file.getBoundsMax();
  const std::int64_t w = std::int64_t{hi.x} - lo.x, h = std::int64_t{hi.y} - lo.y;
  GridLineWalker walker(&file);
  for (int i = 0; i <= 16; ++i) {
    for (int j = 0; j <= 16; ++j) {
      const IntPoint2 p(static_cast<std::int32_t>(lo.x + w * i / 16), static_cast<std::int32_t>(lo.y + h * j / 16));
      GridSquareRef ref;
      for (std::int32_t level = 0; level <= kGridMaxLevel; level += 3) {
        if (!file.findSquare(p, ref, level)) continue;
        FUZZ_CHECK(ref.block != nullptr && ref.square != nullptr && ref.block->heights != nullptr);
        FUZZ_CHECK(ref.level >= ref.block->firstLevel && ref.level <= ref.block->lastLevel);
      }
      const GridFile::HeightData& height = file.getHeight(p);
      FUZZ_CHECK(height.normal.z > 0);
      // Undefined corners can reach the search level: heights near the 32-bit limits.
      const IntPoint3 from(p, wrap::add(height.height, 50));
      const IntPoint3 to(wrap::sub(wrap::add(lo.x, hi.x), p.x), wrap::sub(wrap::add(lo.y, hi.y), p.y),
                         wrap::sub(height.height, 50));
      (void)walker.intersect(IntSegment3(from, to), (i + j) % 2 == 0 ? 0 : -1);
    }
  }
  file.blockList().purge(1);
  (void)file.getHeight(lo);
}

fuzz::Bytes terrain_volume(const GFXBitmap& bitmap, std::int32_t levels, bool linked) {
  GridFile file;
  std::int32_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = i * 8 - 100;
  file.create(levels, bitmap);
  file.setHeightTable(table);
  if (linked) {
    auto block = std::make_unique<GridBlock>();
    std::unique_ptr<GFXBitmap> small(GFXBitmap::create(2, 2));
    for (int i = 0; i < 4; ++i) small->pixels[i] = static_cast<std::uint8_t>(200 + i);
    block->create(1, *small);
    block->id = 301;
    file.getRoot()->detail(levels - 1).ownedSquare(1, 1).node = GridLink | 301;
    file.getRoot()->detail(0).ownedSquare(0, 0).node = GridHole;
    file.blockList().addBlock(std::move(block));
    file.updateRanges();
    file.setBlockName(kGridRootId, "root");
  }
  file.setOrigin({-1, -1});
  const std::string path = fuzz::scratch_path("seed.vol");
  std::string why;
  if (!write_terrain_volume(file, path, {}, why)) return {};
  return fuzz::read_file(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::write_file("ted.vol", {data, size});
  GridFile file;
  const bool loaded = file.load(path);
  file.setOrigin({-1, -1});
  if (!loaded) {
    GridSquareRef ref;
    FUZZ_CHECK(!file.findSquare({0, 0}, ref, 0));
    FUZZ_CHECK(file.getHeight({0, 0}).height == 0);
    return 0;
  }
  exercise(file);
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  std::unique_ptr<GFXBitmap> bitmap(GFXBitmap::create(4, 4));
  for (int i = 0; i < 16; ++i) bitmap->pixels[i] = static_cast<std::uint8_t>(i * 11);
  seeds.push_back({"two-levels", terrain_volume(*bitmap, 2, false)});
  seeds.push_back({"link-and-hole", terrain_volume(*bitmap, 2, true)});
  std::unique_ptr<GFXBitmap> larger(GFXBitmap::create(16, 16));
  for (int i = 0; i < 16 * 16; ++i) larger->pixels[i] = static_cast<std::uint8_t>((i * 37) % 255);
  seeds.push_back({"all-levels", terrain_volume(*larger, -1, false)});
}
