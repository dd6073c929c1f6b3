// Windows BMP files as the tools and the bitmap loader take them: the header
// read past "BM", from a file and from a volume entry, the picture drawn,
// and BMP written back: written again after a read it gives the same bytes.

#include "fuzz.h"

#include "filstrm.h"
#include "g_bitmap.h"
#include "g_pal.h"
#include "g_surfac.h"

#include <memory>

namespace {

bool read_bmp(StreamIO& s, GFXBitmap& out) {
  std::uint8_t magic[8];
  return s.read(8, magic) && s.getStatus() == StreamIO::Ok && magic[0] == 'B' && magic[1] == 'M' &&
         out.readBMP(s, kReadPalette);
}

fuzz::Bytes bmp_bytes(GFXBitmap& b) {
  return fuzz::written([&](StreamIO& out) { return b.writeBMP(out); },
                       static_cast<std::uint32_t>(b.getSaveSize()) + 4096);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Placed placed = fuzz::place("IMAGE.BMP", {data, size});
  GFXBitmap fromFile;
  FileRStream file(placed.file);
  const bool fileOk = read_bmp(file, fromFile);
  GFXBitmap fromVolume;
  const bool volumeOk = fuzz::read_entry(placed, [&](StreamIO& s) { return read_bmp(s, fromVolume); });
  FUZZ_CHECK(fileOk == volumeOk);
  if (!fileOk) return 0;
  const std::unique_ptr<GFXMemSurface> surface(GFXMemSurface::create(32, 32));
  surface->lock();
  surface->setClipRect({0, 0}, {31, 31});
  surface->drawBitmap(&fromFile, {-1, 3});
  surface->unlock();

  const fuzz::Bytes first = bmp_bytes(fromFile);
  FUZZ_CHECK(!first.empty());
  MemRWStream in(static_cast<std::uint32_t>(first.size()), static_cast<const void*>(first.data()));
  GFXBitmap again;
  FUZZ_CHECK(read_bmp(in, again));
  FUZZ_CHECK(bmp_bytes(again) == first);
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  const std::unique_ptr<GFXBitmap> b(GFXBitmap::create(5, 3));
  for (std::int32_t i = 0; i < b->dataSize; ++i) b->pixels[i] = static_cast<std::uint8_t>(i * 7);
  seeds.push_back({"grey", fuzz::written([&](StreamIO& out) { return b->writeBMP(out); })});
}
