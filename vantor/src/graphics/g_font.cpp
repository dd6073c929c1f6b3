// Bitmap fonts: the "ZFNT" record, measuring, recolouring and drawing text.
#include "g_font.h"

#include <algorithm>
#include <new>

#include "filstrm.h"
#include "g_chunk.h"
#include "g_pal.h"
#include "g_surfac.h"
#include "g_table.h"

using namespace gfxchunk;

namespace {

// Eleven 32-bit words, the m array in read and write. With the record count in front of them they
// make up the 48-byte body of the head record.
constexpr std::uint32_t kMetricsBytes = 44;

// Hands fn a reference to each pixel, so a callback recolours the glyphs in place. Slots with no
// bitmap or no pixels are passed over.
template <typename PixelFn>
void for_each_glyph_pixel(GFXBitmapArray& glyphs, PixelFn&& fn) {
  for (std::int32_t i = 0; i < glyphs.count; ++i) {
    GFXBitmap* g = glyphs.bitmaps[i];
    if (g == nullptr || g->pixels == nullptr) continue;
    for (std::int32_t y = 0; y < g->height; ++y) {
      std::uint8_t* row = g->pixelAt(0, y);
      for (std::int32_t x = 0; x < g->width; ++x) fn(row[x]);
    }
  }
}

// Metrics come from the file: positions are worked out in 64 bits and kept
// within this of 0, far enough off any surface to be clipped away.
constexpr std::int64_t kFarAway = std::int64_t{1} << 30;

[[nodiscard]] std::int32_t near32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp(v, -kFarAway, kFarAway));
}

// Multiplies by a 16.16 factor, where 0x10000 is 1.0. The division truncates toward zero: -3 at
// 0x8000 gives -1, where the shift used in getStringWidth would give -2.
[[nodiscard]] std::int32_t scale(std::int64_t v, std::int32_t s) { return near32(v * s / 65536); }

}  // namespace

GFXFont::~GFXFont() {
  glyphs.release();
  delete palette;
}

// The caller owns the font returned. Null means that memory ran out or the file could not be read;
// a half-read font is deleted here.
GFXFont* GFXFont::load(std::string_view name) {
  auto* f = new (std::nothrow) GFXFont;
  if (f != nullptr && !f->readFile(name)) {
    delete f;
    f = nullptr;
  }
  return f;
}

GFXFont* GFXFont::loadFromStream(StreamIO& s) {
  auto* f = new (std::nothrow) GFXFont;
  if (f != nullptr && !f->read(s)) {
    delete f;
    f = nullptr;
  }
  return f;
}

bool GFXFont::readFile(std::string_view name) {
  FileRStream file(name);
  if (!ok(file)) return false;
  return read(file);
}

// Walks tagged records. expected is -1 until a head record gives the number of records that
// follow, then counts down to 0, which ends the loop without touching later data in the stream.
// The ZFNT header is stepped over without skipping its size, because the records wanted lie inside
// it.
bool GFXFont::read(StreamIO& s) {
  glyphs.release();
  delete palette;
  palette = nullptr;
  std::int32_t expected = -1;
  bool good = true;
  bool haveGlyphs = false;
  while (good && expected != 0) {
    std::uint32_t t = 0, size = 0;
    if (!readHeader(s, t, size)) { good = false; break; }
    if (t == kZFNT) continue;
    if (t == kHead) {
      std::uint32_t n = 0;
      std::uint32_t m[11] = {};
      // The size test comes first so that the subtraction in the skip below cannot wrap. A longer
      // head is accepted and its extra bytes are skipped.
      good = size >= 4 + kMetricsBytes && s.readU32(n);
      for (std::uint32_t& w : m) good = good && s.readU32(w);
      good = good && skip(s, size - 4 - kMetricsBytes);
      if (!good) break;
      // Keeping 24 bits means the count cannot turn negative, which would read as "no head seen
      // yet".
      expected = static_cast<std::int32_t>(n & 0xFFFFFF);
      flags = m[0];
      alignment = m[1];
      reserved = static_cast<std::int32_t>(m[2]);
      lineHeight = static_cast<std::int32_t>(m[3]);
      fixedAdvance = static_cast<std::int32_t>(m[4]);
      foreColor = static_cast<std::int32_t>(m[5]);
      backColor = static_cast<std::int32_t>(m[6]);
      ascent = static_cast<std::int32_t>(m[7]);
      xScale = static_cast<std::int32_t>(m[8]);
      yScale = static_cast<std::int32_t>(m[9]);
      spacing = static_cast<std::int32_t>(m[10]);
      continue;
    }
    if (expected < 0) { good = false; break; }
    if (t == kZPAL) {
      auto* p = new (std::nothrow) GFXPalette;
      good = p != nullptr && p->read(s, 0);
      // The first palette wins. A further one is still read in full, since the stream has to move
      // past it, and is then deleted.
      if (good && palette == nullptr) palette = p;
      else delete p;
    } else if (t == kZBMA) {
      good = !haveGlyphs && glyphs.read(s, 0);
      haveGlyphs = true;
    } else {
      good = skip(s, size);
    }
    --expected;
  }
  // A font without glyphs counts as a failure, even if its records were well formed. Glyphs and
  // palette are dropped, but metrics already taken from the head stay in the fields.
  if (!good || !haveGlyphs || !ok(s)) {
    glyphs.release();
    delete palette;
    palette = nullptr;
    return false;
  }
  return true;
}

std::int32_t GFXFont::getSaveSize() const {
  return 56 + (palette != nullptr ? palette->getSaveSize() : 0) + glyphs.getSaveSize();
}

bool GFXFont::write(StreamIO& s) {
  writeHeader(s, kZFNT, static_cast<std::uint32_t>(getSaveSize()));
  writeHeader(s, kHead, 48);
  // Counts the records after the head, as the countdown in read expects: the glyph array, plus the
  // palette if there is one. The words below must keep the order in which read assigns them.
  s.writeU32(palette != nullptr ? 2 : 1);
  const std::uint32_t m[11] = {flags,
                               alignment,
                               static_cast<std::uint32_t>(reserved),
                               static_cast<std::uint32_t>(lineHeight),
                               static_cast<std::uint32_t>(fixedAdvance),
                               static_cast<std::uint32_t>(foreColor),
                               static_cast<std::uint32_t>(backColor),
                               static_cast<std::uint32_t>(ascent),
                               static_cast<std::uint32_t>(xScale),
                               static_cast<std::uint32_t>(yScale),
                               static_cast<std::uint32_t>(spacing)};
  for (const std::uint32_t w : m) s.writeU32(w);
  if (palette != nullptr) palette->write(s, 0);
  glyphs.write(s, 0);
  return ok(s);
}

bool GFXFont::save(std::string_view name) {
  FileWStream file;
  if (!file.create(name)) return false;
  return write(file) && file.flush();
}

// Wide text is taken one 16-bit unit at a time, with no pairing of surrogates. Narrow text goes
// through unsigned char so that codes from 128 up stay positive.
std::uint32_t GFXFont::charAt(const void* text, std::int32_t i) const {
  if (flags & kFontWide) return static_cast<const char16_t*>(text)[i];
  return static_cast<const unsigned char*>(text)[i];
}

const GFXBitmap* GFXFont::glyph(std::uint32_t code) const {
  const auto id = static_cast<std::int32_t>(code);
  return glyphs.has(id) ? glyphs.getBitmap(id) : nullptr;
}

// A signed offset held low byte first in the glyph's user data; FE FF FF FF gives -2. Call it for
// codes that glyph has found, as gfx_draw_text does.
std::int32_t GFXFont::descent(std::uint32_t code) const {
  if (glyphs.userBytesPerEntry < 4) return 0;
  const std::uint8_t* u = glyphs.getUserData(static_cast<std::int32_t>(code));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(u[0]) | static_cast<std::uint32_t>(u[1]) << 8 |
                                   static_cast<std::uint32_t>(u[2]) << 16 | static_cast<std::uint32_t>(u[3]) << 24);
}

std::int32_t GFXFont::getStringWidth(const void* text) const {
  // Starting one spacing short makes spacing count between glyphs and not after the last. Widths 8
  // and 6 with spacing 1 give -1 + 9 + 7 = 15. Text with no known glyph therefore measures minus
  // the spacing, before scaling.
  std::int64_t w = -std::int64_t{spacing};
  for (std::int32_t i = 0; text != nullptr; ++i) {
    const std::uint32_t c = charAt(text, i);
    if (c == 0) break;
    const GFXBitmap* g = glyph(c);
    if (g == nullptr) continue;
    w += std::int64_t{(flags & kFontFixedAdvance) ? fixedAdvance : g->width} + spacing;
  }
  return near32(std::clamp(w, -kFarAway, kFarAway) * xScale >> 16);
}

std::int32_t GFXFont::getStringHeight(const void* text) const {
  std::int32_t h = 0;
  for (std::int32_t i = 0; text != nullptr; ++i) {
    const std::uint32_t c = charAt(text, i);
    if (c == 0) break;
    if (const GFXBitmap* g = glyph(c)) h = std::max(h, g->height);
  }
  return static_cast<std::int32_t>((std::int64_t{h} * yScale) >> 16);
}

// Pixel value 0 is taken as background and anything else as ink. A background already made nonzero
// would be painted over too, so set the foreground while the background is still 0.
void GFXFont::setForeColor(std::int32_t colour) {
  if (!(flags & kFontRecolourable)) return;
  for_each_glyph_pixel(glyphs, [&](std::uint8_t& p) { if (p != 0) p = static_cast<std::uint8_t>(colour); });
  foreColor = colour;
}

// Finds the background by its present value, so backColor has to match what the pixels hold. Ink
// of the same value changes with it.
void GFXFont::setBackColor(std::int32_t colour) {
  if (!(flags & kFontRecolourable)) return;
  for_each_glyph_pixel(glyphs, [&](std::uint8_t& p) {
    if (p == static_cast<std::uint8_t>(backColor)) p = static_cast<std::uint8_t>(colour);
  });
  backColor = colour;
}

// Pixels index the table directly, so it needs 256 entries. This works whether or not the font is
// flagged recolourable. Afterwards setBackColor searches for 0, which fits a table that sends the
// background to 0.
void GFXFont::remapColors(const std::uint8_t* table) {
  for_each_glyph_pixel(glyphs, [&](std::uint8_t& p) { p = table[p]; });
  backColor = 0;
}

std::int32_t gfx_draw_text(GFXSurface* s, GFXFont* font, const IntPoint2& at, const void* text) {
  // An inside-out rectangle, so the first glyph's area replaces it. If no glyph is drawn it stays
  // as it is, and the function returns -1.
  IntRect covered(9999, 9999, -1, -1);
  const GFXFunctionTable* table = s->getFunctionTable();
  const bool scaled = font->xScale != 0x10000 || font->yScale != 0x10000;
  std::int64_t pen = at.x;
  for (std::int32_t i = 0; text != nullptr; ++i) {
    const std::uint32_t c = font->charAt(text, i);
    if (c == 0) break;
    const GFXBitmap* g = font->glyph(c);
    if (g == nullptr) continue;  // a character the font lacks draws nothing
    // Distance from the top of the line to the top of the glyph. With ascent 10, descent 2 and
    // height 8 it is 4, so the glyph fills rows 4 to 11 and reaches two rows below the ascent.
    const std::int64_t lift = std::int64_t{font->ascent} + font->descent(c) - g->height;
    if (!scaled) {
      table->bitmap(s, g, IntPoint2(near32(pen), near32(at.y + lift)), 0);
    } else {
      table->bitmapScaled(s, g, IntPoint2(near32(pen), near32(at.y + std::int64_t{scale(lift, font->yScale)})),
                          IntPoint2(scale(g->width, font->xScale), scale(g->height, font->yScale)), 0);
    }
    const IntRect& last = s->lastRect;
    covered = IntRect(std::min(covered.upperL.x, last.upperL.x), std::min(covered.upperL.y, last.upperL.y),
                      std::max(covered.lowerR.x, last.lowerR.x), std::max(covered.lowerR.y, last.lowerR.y));
    const std::int32_t advance = (font->flags & kFontFixedAdvance) ? font->fixedAdvance : g->width;
    pen = std::clamp(pen + (scaled ? scale(advance, font->xScale) : advance) + font->spacing, -kFarAway, kFarAway);
  }
  s->lastRect = covered;
  return covered.lowerR.x;
}

std::int32_t gfx_draw_text_in_rect(GFXSurface* s, GFXFont* font, const IntRect& r, const void* text) {
  // Fitting works by changing the font's own scales, because getStringWidth and gfx_draw_text both
  // read them there. They must be put back before returning, or later text would inherit this
  // rectangle's scale.
  const std::int32_t savedX = font->xScale, savedY = font->yScale;
  const bool fit = (font->alignment & kAlignScaleToFit) != 0;
  if (fit) {
    const std::int32_t width = font->getStringWidth(text);
    // A zero width or line height leaves the text unscaled.
    if (width > 0 && font->lineHeight > 0) {
      font->xScale = static_cast<std::int32_t>((std::int64_t{r.lowerR.x - r.upperL.x + 1} << 16) / width);
      font->yScale = static_cast<std::int32_t>((std::int64_t{r.lowerR.y - r.upperL.y + 1} << 16) / font->lineHeight);
    }
  }
  const bool scaled = font->xScale != 0x10000 || font->yScale != 0x10000;
  // Measured again, since the scales may just have changed and alignment needs the final width.
  const std::int64_t w = font->getStringWidth(text);
  std::int64_t x = r.upperL.x, y = r.upperL.y;
  switch (font->alignment & 7) {
    case kAlignRight:
      x = r.lowerR.x - w + 1;
      break;
    case kAlignCentre:
      // Edges are inclusive. For a rectangle from 0 to 99 and width 20, unscaled text starts at 39
      // and scaled text at 40.
      x += scaled ? (r.lowerR.x - x - (w - 1)) / 2 : (r.lowerR.x - x - w) / 2;
      break;
    default:
      break;
  }
  const std::int64_t ascent = font->ascent;
  const std::int64_t scaledAscent = scale(ascent - 1, font->yScale);
  switch (font->alignment & 0x38) {
    case kAlignBottom:
      // Puts the last row of the ascent on the bottom edge: bottom 49 and ascent 10 give 40, so
      // rows 40 to 49. Parts below the ascent hang outside the rectangle.
      y = scaled ? r.lowerR.y - scaledAscent : r.lowerR.y - ascent + 1;
      break;
    case kAlignVCentre:
      y += scaled ? (r.lowerR.y - y - scaledAscent) / 2 : (r.lowerR.y - y - ascent) / 2;
      break;
    default:
      break;
  }
  const std::int32_t right = gfx_draw_text(s, font, IntPoint2(near32(x), near32(y)), text);
  if (fit) {
    font->xScale = savedX;
    font->yScale = savedY;
  }
  return right;
}
