#pragma once
// Builders for the graphics data files: palettes with generated shade, haze
// and translucency maps, bitmaps from BMP images, bitmap arrays, and fonts
// from the built-in glyph sheet.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "g_bitmap.h"
#include "g_font.h"
#include "g_pal.h"

namespace gfxmake {

struct PaletteSpec {
  std::vector<std::uint32_t> colours;  // 0x00RRGGBB, up to 256
  std::int32_t shadeBits = 4;          // 2^s shade levels, darkest first
  std::int32_t hazeBits = 2;           // 2^h haze levels, clearest first
  std::uint32_t hazeColour = 0xB0C0D0;
  std::int32_t translucentFirst = 0;
  std::int32_t translucentCount = 0;   // 0: no translucency table
  std::int32_t translucencyLevels = 6; // levels 1..L-2 blend from mostly source to mostly destination
};

// A palette with its maps; every map entry is the palette's nearest colour.
[[nodiscard]] std::unique_ptr<GFXPalette> make_palette(const PaletteSpec& spec);

// The demo palette: a grey ramp, colour ramps and the reserved window colours.
[[nodiscard]] PaletteSpec demo_palette_spec();

// An 8-bit BMP read into a bitmap (with its palette when keepPalette).
[[nodiscard]] std::unique_ptr<GFXBitmap> bitmap_from_bmp(const std::string& path, bool keepPalette);

// A bitmap array of `count` w x h pieces: framed tiles in colours from
// firstColour on, colour 0 transparent at the corners.
[[nodiscard]] std::unique_ptr<GFXBitmapArray> make_piece_array(std::int32_t count, std::int32_t w, std::int32_t h,
                                                               std::uint8_t firstColour);

struct FontSpec {
  std::int32_t scale = 1;          // pixels per glyph-sheet dot
  std::uint8_t ink = 255;          // glyph colour
  std::int32_t spacing = 1;
  bool recolourable = true;
  bool bold = false;               // each dot doubled to the right
};

// A font of the printable ASCII characters from the built-in 5x7 sheet.
[[nodiscard]] std::unique_ptr<GFXFont> make_font(const FontSpec& spec);

}  // namespace gfxmake
