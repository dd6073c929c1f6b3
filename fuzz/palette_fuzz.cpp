// Palettes ("ZPAL" records and RIFF palettes): loaded from a file and from a
// volume entry, their shade, haze and translucency maps looked up as the
// renderer does, and written back: what the writer wrote reads back to the
// same bytes.

#include "fuzz.h"

#include "g_pal.h"
#include "gfx_make.h"

namespace {

// Adds the looked-up values into a sum so that the reads have a use. The haze loop includes
// getMaxHaze() itself.
void use(GFXPalette& p) {
  std::uint32_t sum = 0;
  for (std::int32_t haze = 0; haze <= p.getMaxHaze(); ++haze) {
    (void)p.setHazeIndex(haze);
    if (const std::uint8_t* map = p.getShadeMap()) {
      const std::int32_t shades = 1 << p.shadeBits;
      // Samples about four shades: 32 shades give a step of 8, and 2 shades give max(1, 0) = 1.
      // The index packs haze, shade and colour: with 1 shade bit, haze 1, shade 1 and colour 51 it
      // is 512 + 256 + 51 = 819.
      for (std::int32_t shade = 0; shade < shades; shade += std::max(1, shades / 4))
        for (std::int32_t c = 0; c < 256; c += 51) sum += map[(haze << (p.shadeBits + 8)) | (shade << 8) | c];
    }
  }
  for (std::int32_t level = 0; level < p.translucencyLevelCount; ++level) {
    (void)p.setTranslucencyLevel(level);
    // Only colours with a translucent row may be looked up; the first and last columns test both
    // ends of the row.
    for (std::int32_t c = 0; c < 256; ++c)
      if (p.hasTranslucentRow(c)) sum += p.translucent(c, 0) + p.translucent(c, 255);
  }
  sum += static_cast<std::uint32_t>(p.nearestColor(0x808080));
  (void)sum;
}

// Compares two writes rather than the input, since an accepted input need not be in the form the
// writer produces.
void round_trip(const GFXPalette& p, std::uint32_t flags) {
  // The block is 64 bytes larger than the announced save size. A failed write comes back empty,
  // which the check below reports.
  const std::uint32_t room = static_cast<std::uint32_t>(p.getSaveSize()) + 64;
  const fuzz::Bytes first = fuzz::written([&](StreamIO& out) { return p.write(out, flags); }, room);
  FUZZ_CHECK(!first.empty());
  GFXPalette again;
  MemRWStream in(static_cast<std::uint32_t>(first.size()), static_cast<const void*>(first.data()));
  FUZZ_CHECK(again.read(in));
  FUZZ_CHECK(fuzz::written([&](StreamIO& out) { return again.write(out, flags); }, room) == first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Placed placed = fuzz::place("COLOURS.PAL", {data, size});
  GFXPalette fromFile;
  const bool fileOk = fromFile.readFile(placed.file);
  GFXPalette fromVolume;
  const bool volumeOk = fuzz::read_entry(placed, [&](StreamIO& s) { return fromVolume.read(s); });
  FUZZ_CHECK(fileOk == volumeOk);
  if (!fileOk) return 0;
  use(fromFile);
  use(fromVolume);
  round_trip(fromFile, 0);
  // The second pass uses the flag that the "riff" seed is written with, so both forms are tested
  // whatever form the input had.
  round_trip(fromFile, 0x80000000u);
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  gfxmake::PaletteSpec small = gfxmake::demo_palette_spec();
  small.shadeBits = 1;
  small.hazeBits = 1;
  small.translucentFirst = 200;
  small.translucentCount = 2;
  small.translucencyLevels = 3;
  const auto palette = gfxmake::make_palette(small);
  seeds.push_back({"maps", fuzz::written([&](StreamIO& out) { return palette->write(out, 0); })});
  seeds.push_back({"riff", fuzz::written([&](StreamIO& out) { return palette->write(out, 0x80000000u); })});
  // A default palette covers the case where no maps were made.
  GFXPalette plain;
  seeds.push_back({"plain", fuzz::written([&](StreamIO& out) { return plain.write(out, 0); })});
}
