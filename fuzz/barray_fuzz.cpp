// Bitmap arrays ("ZBMA" records): loaded from a file and from a volume entry,
// with and without expanded ids, every entry looked up by id and drawn, its
// user bytes read, and the array written back and read again.

#include "fuzz.h"

#include "g_bitmap.h"
#include "g_surfac.h"
#include "gfx_make.h"

#include <memory>

namespace {

// Takes an array by id as a caller would, including ids it does not hold. The surface is locked
// for the whole loop and unlocked once at the end.
void use(const GFXBitmapArray& a) {
  const std::unique_ptr<GFXMemSurface> surface(GFXMemSurface::create(40, 40));
  surface->lock();
  surface->setClipRect({0, 0}, {39, 39});
  std::uint32_t sum = 0;
  // With an id map the last mapped id ends the search, otherwise the count does. For ids 4 and 40
  // the loop runs from -1 to 41, so it asks for ids below, between and above the stored ones. The
  // limit of 300 keeps a file with a huge id from stalling the run.
  const std::int32_t last = a.idMap != nullptr && a.count > 0 ? a.idMap[a.count - 1] : a.count;
  for (std::int32_t id = -1; id <= last + 1 && id < 300; ++id) {
    const std::uint8_t* user = a.getUserData(id);
    for (std::int32_t i = 0; i < a.userBytesPerEntry; ++i) sum += user[i];
    (void)a.has(id);
    const GFXBitmap* b = a.getBitmap(id);
    // Id 0 lands at x = -4 and id 39 at x = 35, so pictures cross the left edge, and wider ones
    // the right edge, of the 40-pixel clip.
    if (b != nullptr && b->depth == 8) surface->drawBitmap(b, {id % 40 - 4, id % 7});
  }
  surface->unlock();
  (void)sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Placed placed = fuzz::place("PIECES.BMA", {data, size});
  GFXBitmapArray fromFile;
  const bool fileOk = fromFile.readFile(placed.file);
  GFXBitmapArray fromVolume;
  const bool volumeOk = fuzz::read_entry(placed, [&](StreamIO& s) { return fromVolume.read(s, kExpandIds); });
  GFXBitmapArray expanded;
  const bool expandedOk = expanded.readFile(placed.file, kExpandIds);
  // Both loads see the same bytes and must agree. The expanded load may fail by itself, so it is
  // not compared, only used when it succeeds.
  FUZZ_CHECK(fileOk == volumeOk);
  if (!fileOk) return 0;
  use(fromFile);
  if (expandedOk) use(expanded);

  const fuzz::Bytes first = fuzz::written([&](StreamIO& out) { return fromFile.write(out); },
                                          static_cast<std::uint32_t>(fromFile.getSaveSize()) + 4096);
  FUZZ_CHECK(!first.empty());
  GFXBitmapArray again;
  MemRWStream in(static_cast<std::uint32_t>(first.size()), static_cast<const void*>(first.data()));
  // Reading back with expanded ids lets the loop below look pictures up by id, whatever slot they
  // were in.
  FUZZ_CHECK(again.read(in, kExpandIds));
  // Written again, every id keeps its picture (absent entries are not stored).
  for (std::int32_t i = 0; i < fromFile.count; ++i) {
    const GFXBitmap* b = fromFile.bitmaps[i];
    if (b == nullptr) continue;
    // Slot i is turned into its id first: in the sparse seed slot 1 becomes id 40. Only the sizes
    // are compared, not the pixels.
    const GFXBitmap* copy = again.getBitmap(fromFile.idMap != nullptr ? fromFile.idMap[i] : i);
    FUZZ_CHECK(copy != nullptr && copy->width == b->width && copy->height == b->height);
  }
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  const auto pieces = gfxmake::make_piece_array(3, 4, 3, 30);
  seeds.push_back({"pieces", fuzz::written([&](StreamIO& out) { return pieces->write(out); })});
  GFXBitmap* parts[2] = {GFXBitmap::create(2, 2), GFXBitmap::create(1, 3)};
  for (GFXBitmap* b : parts) std::fill(b->pixels, b->pixels + b->dataSize, 9);
  const std::int32_t ids[2] = {4, 40};
  // Two bytes for each entry: 1 and 2 go with id 4, 3 and 4 with id 40.
  const std::uint8_t user[4] = {1, 2, 3, 4};
  GFXBitmapArray sparse;
  if (sparse.assign(2, parts, ids, 2, user))
    seeds.push_back({"ids-and-user", fuzz::written([&](StreamIO& out) { return sparse.write(out); })});
}
