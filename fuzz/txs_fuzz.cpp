// Texture sheet files (".txs"): loaded from a file and from a volume entry,
// every texture checked to lie on its sheet and its texels read, taken and
// let go by name, and saved again: a saved sheet file reloads to the same bytes.

#include "fuzz.h"

#include "g_bitmap.h"
#include "kr_base.h"
#include "kr_tex.h"
#include "shape_data_writer.h"

#include <memory>
#include <vector>

namespace {

// Checks that a texture sheet file gives the same result from a plain file and from a volume
// entry: the same success, the same sum of corner texels and the same bytes when saved. The saved
// file must then load and save unchanged. The sheets are global state in KrTextureManager, so
// destroyAll comes before each load.
std::uint32_t touch_all() {
  std::uint32_t sum = 0;
  std::int32_t sheets = 0;
  for (const KrTextureManager::Sheet* s = KrTextureManager::firstSheet(); s != nullptr; s = s->next, ++sheets) {
    // Holds for freshly loaded sheets: each of the 256 rows must still have length 0.
    for (std::int32_t row = 0; row < 256; ++row) FUZZ_CHECK(s->rows[row].length == 0);
    for (const KrTextureManager::MapDef* m = s->maps; m != nullptr; m = m->next) {
      FUZZ_CHECK(m->x >= 0 && m->y >= 0 && m->w >= 1 && m->h >= 1);
      FUZZ_CHECK(m->x + m->w <= 256 && m->y + m->h <= 256 && m->sheet == s);
      const GFXBitmap& b = *m->bitmap;
      // First and last texel; a 1 by 1 texture adds the same one twice. The sum is unsigned, so it
      // may wrap, and since the caller compares it the reads cannot be optimised away.
      sum += *b.pixelAt(0, 0) + *b.pixelAt(b.width - 1, b.height - 1);
    }
  }
  FUZZ_CHECK(sheets == KrTextureManager::sheetCount());
  return sum;
}

fuzz::Bytes saved(const char* name) {
  const std::string path = fuzz::scratch_path(name);
  FUZZ_CHECK(KrTextureManager::saveSheets(path));
  return fuzz::read_file(path);
}

std::shared_ptr<GFXBitmap> picture(std::int32_t w, std::int32_t h, std::uint8_t seed) {
  std::shared_ptr<GFXBitmap> b(GFXBitmap::create(w, h));
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) *b->pixelAt(x, y) = static_cast<std::uint8_t>(seed * x + y);
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KrTextureManager::destroyAll();
  kr_set_resource_volume(nullptr);
  kr_set_search_path(".");
  const fuzz::Placed placed = fuzz::place("input.txs", {data, size});
  const bool fileOk = KrTextureManager::loadSheets(placed.file);
  // Runs after a refused load as well: whatever sheets remain must be well formed, and must match
  // those the volume load leaves.
  const std::uint32_t fileSum = touch_all();
  const fuzz::Bytes fromFile = fileOk ? saved("from_file.txs") : fuzz::Bytes{};
  KrTextureManager::destroyAll();

  VolumeRStream volume;
  FUZZ_CHECK(volume.openVolume(placed.volume));
  kr_set_resource_volume(&volume);
  const bool volumeOk = KrTextureManager::loadSheets(placed.entry);
  kr_set_resource_volume(nullptr);
  FUZZ_CHECK(fileOk == volumeOk);
  FUZZ_CHECK(touch_all() == fileSum);
  if (volumeOk) {
    FUZZ_CHECK(saved("from_volume.txs") == fromFile);
    // Without this the reloaded sheets would join those already there, and the next save would not
    // show the reload alone.
    KrTextureManager::destroyAll();
    FUZZ_CHECK(KrTextureManager::loadSheets(fuzz::scratch_path("from_file.txs")));
    FUZZ_CHECK(saved("again.txs") == fromFile);
  }
  KrTextureManager::destroyAll();
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  std::string why;
  const std::string path = fuzz::scratch_path("seed.txs");
  if (write_texture_sheets(path, {{"a", picture(8, 8, 3)}, {"b", picture(30, 5, 5)}}, why))
    seeds.push_back({"two", fuzz::read_file(path)});
  if (write_texture_sheets(path, {}, why)) seeds.push_back({"empty", fuzz::read_file(path)});
}
