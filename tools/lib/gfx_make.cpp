// Data builders for palettes, bitmaps and fonts.
#include "gfx_make.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace gfxmake {

namespace {

// Channels are kept as doubles on the 0..255 scale, so shading, hazing and blending can be chained
// without rounding until the final colour is matched to the palette.
struct Rgb {
  double r, g, b;
};

Rgb rgb_of(const GFXPaletteEntry& e) { return {double(e.red), double(e.green), double(e.blue)}; }

// Linear blend: t = 0 gives a, t = 1 gives b. The argument order matters to the callers, which
// pass the starting colour first.
Rgb mix(const Rgb& a, const Rgb& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Rounds and clamps the channels to 0..255, then packs them with red in the low byte and blue in
// bits 16-23. That is the reverse of the 0x00RRGGBB order used in PaletteSpec, so the two kinds of
// value must not be exchanged.
std::uint8_t nearest(const GFXPalette& p, const Rgb& c) {
  const auto channel = [](double v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
  return static_cast<std::uint8_t>(p.nearestColor(channel(c.r) | channel(c.g) << 8 | channel(c.b) << 16));
}

}  // namespace

// Sets the colours first, because both the source colours and the nearest-colour search read them
// back from the palette while the maps are computed. Returns null when the palette refuses the
// shade map or the translucency table.
std::unique_ptr<GFXPalette> make_palette(const PaletteSpec& spec) {
  auto p = std::make_unique<GFXPalette>();
  // Short colour lists are padded with black to 256 entries, and colours past the 256th are
  // ignored.
  std::vector<std::uint32_t> quads(256, 0);
  std::copy_n(spec.colours.begin(), std::min<std::size_t>(spec.colours.size(), 256), quads.begin());
  p->setRGBQuads(quads.data());
  const std::int32_t s = spec.shadeBits, h = spec.hazeBits;
  const std::int32_t shades = 1 << s, hazes = 1 << h;
  const Rgb haze{double((spec.hazeColour >> 16) & 0xFF), double((spec.hazeColour >> 8) & 0xFF),
                 double(spec.hazeColour & 0xFF)};
  // One byte per haze level, shade level and colour. The default 4 shade bits and 2 haze bits give
  // 1 << 14 = 16384 bytes.
  std::vector<std::uint8_t> shade(static_cast<std::size_t>(1) << (s + h + 8));
  for (std::int32_t hz = 0; hz < hazes; ++hz)
    for (std::int32_t sh = 0; sh < shades; ++sh)
      for (std::int32_t c = 0; c < 256; ++c) {
        // Counting from sh + 1 keeps the darkest level above black: with 16 shades, level 0 has
        // 1/16 of the brightness and level 15 the full colour.
        const Rgb lit = mix({0, 0, 0}, rgb_of(p->entries[c]), double(sh + 1) / shades);
        // Haze is mixed in after the shading, so the haze colour itself is not darkened. Four
        // levels give weights of 0, 0.28, 0.57 and 0.85, which leaves some of the surface colour
        // at the thickest level. With a single level the test avoids dividing zero by zero.
        const Rgb hazed = mix(lit, haze, hazes > 1 ? double(hz) / (hazes - 1) * 0.85 : 0.0);
        // The index holds haze in the top bits, then shade, then the colour in the low byte. With
        // 4 shade bits, haze 1, shade 2, colour 5 lands at 4096 + 512 + 5 = 4613.
        shade[(static_cast<std::size_t>(hz) << (s + 8)) | (static_cast<std::size_t>(sh) << 8) | c] = nearest(*p, hazed);
      }
  if (!p->setShadeMap(s, h, shade.data())) return nullptr;
  if (spec.translucentCount > 0) {
    const std::int32_t n = spec.translucentCount, levels = spec.translucencyLevels;
    // The two end levels, all source and all destination, need no table, so levels - 2 blocks are
    // stored, each with n rows of 256 destination colours. The level count must be at least 2. The
    // demo's 6 levels and 32 colours take 4 * 32 * 256 = 32768 bytes.
    std::vector<std::uint8_t> table(static_cast<std::size_t>(levels - 2) * n * 256);
    for (std::int32_t k = 1; k <= levels - 2; ++k)
      for (std::int32_t r = 0; r < n; ++r)
        for (std::int32_t d = 0; d < 256; ++d) {
          // With 6 levels, k = 1..4 gives source shares of 0.8, 0.6, 0.4 and 0.2.
          const double alpha = 1.0 - double(k) / (levels - 1);  // share of the source colour
          // The destination is the first argument, so alpha moves the result towards the
          // translucent source colour.
          const Rgb blended = mix(rgb_of(p->entries[d]), rgb_of(p->entries[spec.translucentFirst + r]), alpha);
          table[(static_cast<std::size_t>(k - 1) * n + r) * 256 + d] = nearest(*p, blended);
        }
    if (!p->setTranslucencyTable(spec.translucentFirst, n, levels, table.data())) return nullptr;
  }
  return p;
}

// Fills the table in layers, and later writes replace earlier ones. The ramps end at 241, so
// entries 242-244 keep the black they were assigned at the start.
PaletteSpec demo_palette_spec() {
  PaletteSpec spec;
  spec.colours.assign(256, 0);
  // 0-9 and 245-255 are the window system's; 10-41 a grey ramp; then eight hue ramps of 25.
  const std::uint32_t reserved[10] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                      0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
  std::copy(std::begin(reserved), std::end(reserved), spec.colours.begin());
  for (int i = 0; i < 32; ++i) {
    // Spreads 32 greys evenly with integer division: step 0 is black, step 16 is 131 and step 31
    // is exactly 255, which makes entry 41 white.
    const auto v = static_cast<std::uint32_t>(i * 255 / 31);
    spec.colours[10 + i] = v << 16 | v << 8 | v;
  }
  const std::uint32_t hues[8] = {0xFF4020, 0xFFB020, 0xE0E040, 0x40C040, 0x40A0A0, 0x4060FF, 0xA060E0, 0xA07050};
  for (int hue = 0; hue < 8; ++hue)
    for (int i = 0; i < 25; ++i) {
      // Runs from 0.04 to 1.0, so a ramp starts just above black and ends on its full hue.
      const double t = (i + 1) / 25.0;
      // Scales one channel in place: shifted down, multiplied, truncated, shifted back. A channel
      // of 0xFF becomes 10 at the first step.
      const auto ch = [&](int shift) { return static_cast<std::uint32_t>(((hues[hue] >> shift) & 0xFF) * t) << shift; };
      spec.colours[42 + hue * 25 + i] = ch(16) | ch(8) | ch(0);
    }
  // Entry 112 is step 20 of the third ramp (42 + 2 * 25 + 20), so this must follow the ramp loop
  // or it would be overwritten.
  spec.colours[112] = 0x3070F0;  // the simulator's sky colour: no other colour's shade or blend comes nearer to it
  const std::uint32_t upper[11] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                   0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF, 0xFFFFFF};
  std::copy(std::begin(upper), std::end(upper), spec.colours.begin() + 245);
  // Only the grey ramp, entries 10-41, gets translucency rows.
  spec.translucentFirst = 10;
  spec.translucentCount = 32;
  return spec;
}

// The caller owns the result: the raw pointer from load goes straight into the unique_ptr.
std::unique_ptr<GFXBitmap> bitmap_from_bmp(const std::string& path, bool keepPalette) {
  return std::unique_ptr<GFXBitmap>(GFXBitmap::load(path, keepPalette ? kReadPalette : 0));
}

// Until assign succeeds the pieces are plain pointers that this function must delete, which is why
// both failure paths walk the list.
std::unique_ptr<GFXBitmapArray> make_piece_array(std::int32_t count, std::int32_t w, std::int32_t h,
                                                std::uint8_t firstColour) {
  auto array = std::make_unique<GFXBitmapArray>();
  std::vector<GFXBitmap*> pieces;
  for (std::int32_t i = 0; i < count; ++i) {
    GFXBitmap* b = GFXBitmap::create(w, h);
    if (b == nullptr) {
      for (GFXBitmap* done : pieces) delete done;
      return nullptr;
    }
    // Since 7 and 25 share no factor, the fill passes through 25 different colours before
    // repeating: offsets 0, 7, 14, 21, 3 and so on. Given the first entry of a demo hue ramp, the
    // colours stay inside that ramp.
    const auto fill = static_cast<std::uint8_t>(firstColour + (i * 7) % 25);
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x) {
        // Corners are tested before edges because a corner pixel is also an edge pixel. Colour 41
        // for the frame is the white end of the demo palette's grey ramp.
        const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
        const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
        *b->pixelAt(x, y) = corner ? 0 : edge ? 41 : fill;
      }
    b->attributes |= kBitmapTransparent;
    pieces.push_back(b);
  }
  if (!array->assign(count, pieces.data(), nullptr, 0, nullptr)) {
    for (GFXBitmap* done : pieces) delete done;
    return nullptr;
  }
  return array;
}

namespace {

// The glyph sheet: printable ASCII 32..126, seven rows of five dots (bit 4 leftmost).
constexpr std::array<std::array<std::uint8_t, 7>, 95> kSheet = {{
    {0, 0, 0, 0, 0, 0, 0},                 // space
    {4, 4, 4, 4, 4, 0, 4},                 // !
    {10, 10, 0, 0, 0, 0, 0},               // "
    {10, 31, 10, 10, 31, 10, 0},           // #
    {4, 15, 20, 14, 5, 30, 4},             // $
    {25, 25, 2, 4, 8, 19, 19},             // %
    {12, 18, 20, 8, 21, 18, 13},           // &
    {4, 4, 0, 0, 0, 0, 0},                 // '
    {2, 4, 8, 8, 8, 4, 2},                 // (
    {8, 4, 2, 2, 2, 4, 8},                 // )
    {0, 4, 21, 14, 21, 4, 0},              // *
    {0, 4, 4, 31, 4, 4, 0},                // +
    {0, 0, 0, 0, 6, 2, 4},                 // ,
    {0, 0, 0, 31, 0, 0, 0},                // -
    {0, 0, 0, 0, 0, 6, 6},                 // .
    {1, 1, 2, 4, 8, 16, 16},               // /
    {14, 17, 19, 21, 25, 17, 14},          // 0
    {4, 12, 4, 4, 4, 4, 14},               // 1
    {14, 17, 1, 2, 4, 8, 31},              // 2
    {31, 2, 4, 2, 1, 17, 14},              // 3
    {2, 6, 10, 18, 31, 2, 2},              // 4
    {31, 16, 30, 1, 1, 17, 14},            // 5
    {6, 8, 16, 30, 17, 17, 14},            // 6
    {31, 1, 2, 4, 8, 8, 8},                // 7
    {14, 17, 17, 14, 17, 17, 14},          // 8
    {14, 17, 17, 15, 1, 2, 12},            // 9
    {0, 6, 6, 0, 6, 6, 0},                 // :
    {0, 6, 6, 0, 6, 2, 4},                 // ;
    {2, 4, 8, 16, 8, 4, 2},                // <
    {0, 0, 31, 0, 31, 0, 0},               // =
    {8, 4, 2, 1, 2, 4, 8},                 // >
    {14, 17, 1, 2, 4, 0, 4},               // ?
    {14, 17, 1, 13, 21, 21, 14},           // @
    {14, 17, 17, 31, 17, 17, 17},          // A
    {30, 17, 17, 30, 17, 17, 30},          // B
    {14, 17, 16, 16, 16, 17, 14},          // C
    {28, 18, 17, 17, 17, 18, 28},          // D
    {31, 16, 16, 30, 16, 16, 31},          // E
    {31, 16, 16, 30, 16, 16, 16},          // F
    {14, 17, 16, 23, 17, 17, 15},          // G
    {17, 17, 17, 31, 17, 17, 17},          // H
    {14, 4, 4, 4, 4, 4, 14},               // I
    {7, 2, 2, 2, 2, 18, 12},               // J
    {17, 18, 20, 24, 20, 18, 17},          // K
    {16, 16, 16, 16, 16, 16, 31},          // L
    {17, 27, 21, 21, 17, 17, 17},          // M
    {17, 17, 25, 21, 19, 17, 17},          // N
    {14, 17, 17, 17, 17, 17, 14},          // O
    {30, 17, 17, 30, 16, 16, 16},          // P
    {14, 17, 17, 17, 21, 18, 13},          // Q
    {30, 17, 17, 30, 20, 18, 17},          // R
    {15, 16, 16, 14, 1, 1, 30},            // S
    {31, 4, 4, 4, 4, 4, 4},                // T
    {17, 17, 17, 17, 17, 17, 14},          // U
    {17, 17, 17, 17, 17, 10, 4},           // V
    {17, 17, 17, 21, 21, 21, 10},          // W
    {17, 17, 10, 4, 10, 17, 17},           // X
    {17, 17, 17, 10, 4, 4, 4},             // Y
    {31, 1, 2, 4, 8, 16, 31},              // Z
    {14, 8, 8, 8, 8, 8, 14},               // [
    {16, 16, 8, 4, 2, 1, 1},               // backslash
    {14, 2, 2, 2, 2, 2, 14},               // ]
    {4, 10, 17, 0, 0, 0, 0},               // ^
    {0, 0, 0, 0, 0, 0, 31},                // _
    {8, 4, 0, 0, 0, 0, 0},                 // `
    {0, 0, 14, 1, 15, 17, 15},             // a
    {16, 16, 22, 25, 17, 17, 30},          // b
    {0, 0, 14, 16, 16, 17, 14},            // c
    {1, 1, 13, 19, 17, 17, 15},            // d
    {0, 0, 14, 17, 31, 16, 14},            // e
    {6, 9, 8, 28, 8, 8, 8},                // f
    {0, 15, 17, 17, 15, 1, 14},            // g
    {16, 16, 22, 25, 17, 17, 17},          // h
    {4, 0, 12, 4, 4, 4, 14},               // i
    {2, 0, 6, 2, 2, 18, 12},               // j
    {16, 16, 18, 20, 24, 20, 18},          // k
    {12, 4, 4, 4, 4, 4, 14},               // l
    {0, 0, 26, 21, 21, 17, 17},            // m
    {0, 0, 22, 25, 17, 17, 17},            // n
    {0, 0, 14, 17, 17, 17, 14},            // o
    {0, 0, 30, 17, 30, 16, 16},            // p
    {0, 0, 13, 19, 15, 1, 1},              // q
    {0, 0, 22, 25, 16, 16, 16},            // r
    {0, 0, 14, 16, 14, 1, 30},             // s
    {8, 8, 28, 8, 8, 9, 6},                // t
    {0, 0, 17, 17, 17, 19, 13},            // u
    {0, 0, 17, 17, 17, 10, 4},             // v
    {0, 0, 17, 17, 21, 21, 10},            // w
    {0, 0, 17, 10, 4, 10, 17},             // x
    {0, 0, 17, 17, 15, 1, 14},             // y
    {0, 0, 31, 2, 4, 8, 31},               // z
    {2, 4, 4, 8, 4, 4, 2},                 // {
    {4, 4, 4, 4, 4, 4, 4},                 // |
    {8, 4, 4, 2, 4, 4, 8},                 // }
    {0, 0, 8, 21, 2, 0, 0},                // ~
}};

}  // namespace

// Enlarges each sheet character into its own bitmap, then hands the whole set to the font with
// character codes as ids. A scale below 1 counts as 1.
std::unique_ptr<GFXFont> make_font(const FontSpec& spec) {
  auto font = std::make_unique<GFXFont>();
  const std::int32_t k = std::max(spec.scale, 1);
  // Bold cells are one dot wider, leaving room for the copy of the fifth column that is shifted
  // right.
  const std::int32_t dotW = spec.bold ? 6 : 5;
  std::vector<GFXBitmap*> glyphs;
  std::vector<std::int32_t> ids;
  std::vector<std::uint8_t> user;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(kSheet.size()); ++i) {
    const char c = static_cast<char>(32 + i);
    const std::int32_t w = (c == ' ' ? 3 : dotW) * k, h = 7 * k;
    GFXBitmap* g = GFXBitmap::create(w, h);
    if (g == nullptr) return nullptr;
    // Colour 0 is the background that the transparent attribute lets through, and only ink pixels
    // are written afterwards. An ink of 0 would therefore not show.
    std::fill(g->pixels, g->pixels + g->dataSize, 0);
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x) {
        // Integer division turns each dot into a k by k square: at scale 2, pixels 4 and 5 both
        // read dot 2.
        const std::int32_t dx = x / k, dy = y / k;
        const std::uint8_t row = kSheet[static_cast<std::size_t>(i)][static_cast<std::size_t>(dy)];
        // Column 0 is bit 4, so a row of 16 lights just the leftmost dot. Columns outside 0..4
        // read as blank, which lets the bold test ask for column -1 and the wider cell ask for
        // column 5.
        const auto dot = [&](std::int32_t col) { return col >= 0 && col < 5 && (row >> (4 - col)) & 1; };
        if (dot(dx) || (spec.bold && dot(dx - 1))) *g->pixelAt(x, y) = spec.ink;
      }
    g->attributes |= kBitmapTransparent;
    glyphs.push_back(g);
    ids.push_back(32 + i);
    // The sheet keeps descenders inside the cell, so every glyph sits on the cell's bottom.
    user.insert(user.end(), {0, 0, 0, 0});
  }
  if (!font->glyphs.assign(static_cast<std::int32_t>(glyphs.size()), glyphs.data(), ids.data(), 4, user.data()))
    return nullptr;
  font->ascent = 7 * k;
  font->lineHeight = 7 * k;
  // Spacing is taken as given and not multiplied by the scale, so a caller enlarging the font must
  // raise it separately to keep the proportions.
  font->spacing = spec.spacing;
  font->foreColor = spec.ink;
  font->backColor = 0;
  font->flags = 1u | (spec.recolourable ? kFontRecolourable : 0u);
  font->alignment = kAlignLeft | kAlignTop;
  return font;
}

}  // namespace gfxmake
