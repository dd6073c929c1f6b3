// Bitmaps ("ZBMP" records, and the BMP files the same reader takes): loaded
// from a file and from a volume entry, drawn plain, flipped, clipped and
// scaled onto a surface, and written back as a record and as BMP: each
// reads back to the same picture.

#include "fuzz.h"

#include "g_bitmap.h"
#include "g_pal.h"
#include "g_surfac.h"
#include "gfx_make.h"

#include <memory>

namespace {

void draw(const GFXBitmap& b) {
  if (b.depth != 8) return;
  const std::unique_ptr<GFXMemSurface> surface(GFXMemSurface::create(64, 48));
  FUZZ_CHECK(surface != nullptr);
  surface->lock();
  surface->setClipRect({0, 0}, {63, 47});
  surface->drawBitmap(&b, {-3, -5});
  surface->drawBitmap(&b, {40, 30}, 3);
  surface->drawBitmapRect(&b, IntRect(1, 1, b.width - 2, b.height - 2), {5, 5});
  surface->drawBitmapScaled(&b, {2, 2}, {17, 9});
  surface->drawBitmapScaled(&b, {60, 40}, {-8, 70});
  surface->unlock();
}

bool same_picture(const GFXBitmap& a, const GFXBitmap& b) {
  if (a.width != b.width || a.height != b.height || a.depth != b.depth) return false;
  const std::size_t row = static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.depth / 8);
  for (std::int32_t y = 0; y < a.height; ++y)
    if (!std::equal(a.pixelAt(0, y), a.pixelAt(0, y) + row, b.pixelAt(0, y))) return false;
  return true;
}

void round_trip(GFXBitmap& b, std::uint32_t flags) {
  const std::uint32_t room = static_cast<std::uint32_t>(b.getSaveSize()) + 4096;
  const fuzz::Bytes bytes = fuzz::written([&](StreamIO& out) { return b.write(out, flags); }, room);
  FUZZ_CHECK(!bytes.empty());
  MemRWStream in(static_cast<std::uint32_t>(bytes.size()), static_cast<const void*>(bytes.data()));
  GFXBitmap again;
  FUZZ_CHECK(again.read(in, kReadPalette));
  // Deeper pictures keep their rows at the 8-bit stride: only the size is theirs.
  FUZZ_CHECK(b.depth == 8 ? same_picture(b, again) : again.dataSize == b.dataSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Placed placed = fuzz::place("PICTURE.BMP", {data, size});
  GFXBitmap fromFile;
  const bool fileOk = fromFile.readFile(placed.file, kReadPalette);
  GFXBitmap fromVolume;
  const bool volumeOk = fuzz::read_entry(placed, [&](StreamIO& s) { return fromVolume.read(s, kReadPalette); });
  FUZZ_CHECK(fileOk == volumeOk);
  if (!fileOk) return 0;
  // The pixel block covers the picture it was read for.
  FUZZ_CHECK(fromFile.dataSize >= fromFile.height * fromFile.stride * (fromFile.depth / 8));
  FUZZ_CHECK(same_picture(fromFile, fromVolume));
  draw(fromFile);
  round_trip(fromFile, 0);
  if (fromFile.depth == 8) {
    round_trip(fromFile, kWriteBMP);
  } else {
    FUZZ_CHECK(fuzz::written([&](StreamIO& out) { return fromFile.writeBMP(out); }, 64).empty());
  }
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  const auto pieces = gfxmake::make_piece_array(1, 6, 5, 20);
  GFXBitmap& tile = *pieces->bitmaps[0];
  tile.attributes |= kBitmapTransparent;
  seeds.push_back({"record", fuzz::written([&](StreamIO& out) { return tile.write(out, 0); })});
  seeds.push_back({"bmp", fuzz::written([&](StreamIO& out) { return tile.write(out, kWriteBMP); })});
  const auto palette = gfxmake::make_palette({{0x102030, 0xFFFFFF}, 0, 0});
  tile.palette = palette.get();
  seeds.push_back({"with-palette", fuzz::written([&](StreamIO& out) { return tile.write(out, 0); })});
  tile.palette = nullptr;  // the array's bitmap does not own it
  const std::unique_ptr<GFXBitmap> deep(GFXBitmap::create(3, 2, 24));
  std::fill(deep->pixels, deep->pixels + deep->dataSize, 0x5A);
  seeds.push_back({"deep", fuzz::written([&](StreamIO& out) { return deep->write(out, 0); })});
}
