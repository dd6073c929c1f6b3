// Edge-list files (drawing masks): loaded from a file, used as a surface's
// mask while drawing, cut to rectangles, snapshot and restored, and written
// back: the written file reads back and writes the same bytes.

#include "fuzz.h"

#include "g_bitmap.h"
#include "g_edge.h"
#include "g_surfac.h"

#include <memory>

namespace {

// Draws through the mask first, then walks its runs and cuts it, so the drawing sees the mask as
// it was loaded.
void use(GFXEdgeList& mask) {
  const std::unique_ptr<GFXMemSurface> surface(GFXMemSurface::create(48, 32));
  const std::unique_ptr<GFXBitmap> tile(GFXBitmap::create(9, 7));
  std::fill(tile->pixels, tile->pixels + tile->dataSize, 5);
  surface->lock();
  surface->setClipRect({0, 0}, {47, 31});
  surface->setEdgeList(&mask);
  surface->setFlag(kSurfMask);
  // The rectangle overhangs the surface on all four sides, so clip and mask both have to limit it.
  surface->fillRect(IntRect(-4, -4, 60, 40), 7);
  surface->drawBitmap(tile.get(), {3, 2});
  surface->drawLine({0, 0}, {47, 31}, 9);
  // The mask belongs to the caller and is used again below, so the surface lets go of it before it
  // is destroyed.
  surface->setEdgeList(nullptr);
  surface->unlock();
  for (std::int32_t i = 0; i < mask.rowCount() && i < 64; ++i)
    for (const GFXMaskRun* r = *mask.rowLink(i); r != nullptr; r = r->next) (void)r->x1;
  // The cut is tried only once a snapshot exists, because restore needs one to go back to.
  if (mask.snapshot()) {
    GFXEdgeList part(0, 0);
    (void)mask.intersectRect(part, IntRect(2, 2, 30, 20));
    mask.restore();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::write_file("MASK.EDG", {data, size});
  GFXEdgeList mask;
  if (!mask.readFile(path)) return 0;
  const std::string copy = fuzz::scratch_path("copy.edg");
  FUZZ_CHECK(mask.writeFile(copy));
  const fuzz::Bytes first = fuzz::read_file(copy);
  GFXEdgeList again;
  FUZZ_CHECK(again.readFile(copy));
  FUZZ_CHECK(again.writeFile(copy));
  // The reference is the first written file, not the input, and it is held in memory because the
  // second write reuses the same path.
  FUZZ_CHECK(fuzz::read_file(copy) == first);
  use(mask);
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  const std::unique_ptr<GFXMemSurface> surface(GFXMemSurface::create(8, 6));
  surface->lock();
  surface->clear(0);
  surface->fillRect(IntRect(1, 1, 5, 4), 3);
  // Clearing the middle leaves colour 3 on both sides of a gap, so a row needs more than one run.
  surface->fillRect(IntRect(2, 2, 3, 3), 0);
  GFXEdgeList mask(8, 32);
  if (mask.buildFromBitmap(*surface, 3)) {
    const std::string path = fuzz::scratch_path("seed.edg");
    if (mask.writeFile(path)) seeds.push_back({"window", fuzz::read_file(path)});
  }
  surface->unlock();
}
