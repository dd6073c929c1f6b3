#pragma once
// Bitmap fonts: one 8-bit glyph per character code in a bitmap array whose
// user data holds each glyph's descent, plus metrics and drawing options.

#include <cstdint>
#include <string_view>

#include "g_bitmap.h"
#include "m_base.h"

class StreamIO;
class GFXPalette;
class GFXSurface;

inline constexpr std::uint32_t kFontFixedAdvance = 2;
inline constexpr std::uint32_t kFontRecolourable = 4;
inline constexpr std::uint32_t kFontWide = 0x200;  // strings are char16_t
inline constexpr std::uint32_t kAlignLeft = 1, kAlignRight = 2, kAlignCentre = 4;
inline constexpr std::uint32_t kAlignVCentre = 8, kAlignTop = 16, kAlignBottom = 32;
inline constexpr std::uint32_t kAlignScaleToFit = 0x40;

class GFXFont {
 public:
  GFXFont() = default;
  ~GFXFont();
  GFXFont(const GFXFont&) = delete;
  GFXFont& operator=(const GFXFont&) = delete;

  [[nodiscard]] static GFXFont* load(std::string_view name);
  [[nodiscard]] static GFXFont* loadFromStream(StreamIO& s);
  bool readFile(std::string_view name);
  bool read(StreamIO& s);
  bool save(std::string_view name);
  // The font record; true when the stream's status is 0 afterwards.
  bool write(StreamIO& s);
  [[nodiscard]] std::int32_t getSaveSize() const;

  // Width in pixels at the current x scale (absent glyphs count nothing).
  [[nodiscard]] std::int32_t getStringWidth(const void* text) const;
  // Tallest glyph's height at the current y scale.
  [[nodiscard]] std::int32_t getStringHeight(const void* text) const;
  void setForeColor(std::int32_t colour);
  void setBackColor(std::int32_t colour);
  void remapColors(const std::uint8_t* table);

  // Glyph for a character code, or null when the font has none.
  [[nodiscard]] const GFXBitmap* glyph(std::uint32_t code) const;
  [[nodiscard]] std::int32_t descent(std::uint32_t code) const;
  // The character code at position i of a string (0 ends it).
  [[nodiscard]] std::uint32_t charAt(const void* text, std::int32_t i) const;

  GFXBitmapArray glyphs;
  std::uint32_t flags = 1;
  std::uint32_t alignment = 0;
  std::int32_t reserved = 0;
  std::int32_t lineHeight = 0;
  std::int32_t fixedAdvance = 0;
  std::int32_t foreColor = 255;
  std::int32_t backColor = 0;
  std::int32_t ascent = 0;
  std::int32_t xScale = 0x10000;
  std::int32_t yScale = 0x10000;
  std::int32_t spacing = 0;
  GFXPalette* palette = nullptr;  // owned (read from the file)
};

// Function-table entries 26 and 27: text at a point (top-left of the line)
// and aligned in a rectangle; both return the right edge drawn.
std::int32_t gfx_draw_text(GFXSurface* s, GFXFont* font, const IntPoint2& at, const void* text);
std::int32_t gfx_draw_text_in_rect(GFXSurface* s, GFXFont* font, const IntRect& r, const void* text);
