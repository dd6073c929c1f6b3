// Fonts ("ZFNT" records): loaded from a file and from a volume entry,
// measured, recoloured and drawn at a point and aligned in rectangles, then
// written back and read again.

#include "fuzz.h"

#include "g_font.h"
#include "g_surfac.h"
#include "gfx_make.h"

#include <memory>

namespace {

// Changes the font's colours and alignment as it goes, so a caller that wants the loaded state
// must save it beforehand.
void use(GFXFont& f) {
  char narrow[256];
  char16_t wide[256];
  // Codes 1 to 255 each appear once. Code 0 is left out because it would end the text early; it
  // goes in the last slot as the terminator.
  for (int i = 0; i < 255; ++i) {
    narrow[i] = static_cast<char>(i + 1);
    wide[i] = static_cast<char16_t>(i + 1);
  }
  narrow[255] = 0;
  wide[255] = 0;
  // The text is passed as an untyped pointer, so its character width has to match the font's wide
  // flag.
  const void* text = (f.flags & kFontWide) != 0 ? static_cast<const void*>(wide) : static_cast<const void*>(narrow);
  (void)f.getStringWidth(text);
  (void)f.getStringHeight(text);
  f.setForeColor(200);
  f.setBackColor(3);
  const std::unique_ptr<GFXMemSurface> surface(GFXMemSurface::create(96, 40));
  surface->lock();
  // The first text starts left of this clip at x = -2 and the second begins at y = 30, near the
  // bottom edge, so glyphs can be cut on several sides.
  surface->setClipRect({0, 0}, {95, 39});
  (void)gfx_draw_text(surface.get(), &f, {-2, 1}, text);
  (void)gfx_draw_text(surface.get(), &f, {3, 30}, text);
  for (const std::uint32_t align : {kAlignLeft | kAlignTop, kAlignCentre | kAlignVCentre, kAlignRight | kAlignBottom,
                                    kAlignScaleToFit | kAlignCentre}) {
    // Alignment is read from the font and not passed with the call, so it is set before each draw.
    f.alignment = align;
    (void)gfx_draw_text_in_rect(surface.get(), &f, IntRect(4, 4, 60, 20), text);
  }
  surface->unlock();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::Placed placed = fuzz::place("TEXT.FNT", {data, size});
  GFXFont fromFile;
  const bool fileOk = fromFile.readFile(placed.file);
  GFXFont fromVolume;
  const bool volumeOk = fuzz::read_entry(placed, [&](StreamIO& s) { return fromVolume.read(s); });
  FUZZ_CHECK(fileOk == volumeOk);
  if (!fileOk) return 0;
  const fuzz::Bytes first = fuzz::written([&](StreamIO& out) { return fromFile.write(out); },
                                          static_cast<std::uint32_t>(fromFile.getSaveSize()) + 4096);
  FUZZ_CHECK(!first.empty());
  GFXFont again;
  MemRWStream in(static_cast<std::uint32_t>(first.size()), static_cast<const void*>(first.data()));
  // The copy only has to be readable; its glyphs are not compared with the original.
  FUZZ_CHECK(again.read(in));
  // Runs after the write, so the recolouring cannot reach the saved bytes.
  use(fromFile);
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  gfxmake::FontSpec spec;
  const auto font = gfxmake::make_font(spec);
  // A few glyphs keep the seed small: the fuzzer grows what it needs.
  for (std::int32_t i = 0; i < font->glyphs.count; ++i) {
    // Glyphs are indexed by character code. Empty slots are skipped along with the three that
    // stay.
    if (i == 'I' || i == 'o' || i == ' ' || font->glyphs.bitmaps[i] == nullptr) continue;
    delete font->glyphs.bitmaps[i];
    // Cleared after the delete, so that neither the write below nor the font's own cleanup touches
    // a freed glyph.
    font->glyphs.bitmaps[i] = nullptr;
  }
  seeds.push_back({"three-glyphs", fuzz::written([&](StreamIO& out) { return font->write(out); })});
}
