/*
 * A font of three solid glyphs is measured, drawn on canvases, recoloured and sent through a
 * memory stream. Widths and positions are small sums of glyph width, spacing and scale, so each
 * expected number can be worked out by hand. Drawing returns the last column covered, and the
 * surface's last rectangle gives the same extent with inclusive corners.
 */
#include "g_font.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "g_span.h"
#include "g_surfac.h"
#include "g_table.h"
#include "gfx_fixture.h"

using namespace gfxtest;

namespace {

// Glyphs 'a', 'b', 'c' of widths 5, 6, 7 and the given height; 'c' has descent 2.
std::unique_ptr<GFXFont> makeFont(std::int32_t height = 4) {
  auto font = std::make_unique<GFXFont>();
  std::vector<GFXBitmap*> glyphs;
  std::vector<std::int32_t> ids = {'a', 'b', 'c'};
  std::vector<std::uint8_t> user;
  for (int i = 0; i < 3; ++i) {
    GFXBitmap* g = GFXBitmap::create(5 + i, height);
    // Each glyph is filled with its own colour, 1, 2 or 3, which later shows whether recolouring
    // took place.
    std::fill(g->pixels, g->pixels + g->dataSize, static_cast<std::uint8_t>(1 + i));
    g->attributes |= kBitmapTransparent;
    glyphs.push_back(g);
    // Four user bytes go with each glyph, and the first carries its descent.
    user.insert(user.end(), {static_cast<std::uint8_t>(i == 2 ? 2 : 0), 0, 0, 0});
  }
  EXPECT_TRUE(font->glyphs.assign(3, glyphs.data(), ids.data(), 4, user.data()));
  font->spacing = 1;
  font->lineHeight = height;
  return font;
}

TEST(FontTest, MeasuresWithSpacingAndScale) {
  auto font = makeFont();
  // 5 + 6 + 7 pixels plus two gaps of 1 make 20. Scales are 16.16 fixed point, so 0x20000 doubles
  // this to 40, gaps included.
  EXPECT_EQ(font->getStringWidth("abc"), 20);
  // The literal is split because a hex escape would otherwise swallow the "b" as another digit.
  EXPECT_EQ(font->getStringWidth("a\xE9" "b"), 12);  // a glyph the font lacks counts nothing
  font->xScale = 0x20000;
  EXPECT_EQ(font->getStringWidth("abc"), 40);
  EXPECT_EQ(font->getStringHeight("ab"), 4);
  font->flags |= kFontWide;
  const char16_t wide[] = {u'a', u'b', 0};
  font->xScale = 0x10000;
  EXPECT_EQ(font->getStringWidth(wide), 12);
}

TEST(FontTest, GlyphSitsOnTheBaseline) {
  auto font = makeFont(12);
  font->ascent = 10;
  Canvas cv(20, 120);
  const std::int32_t right = cv->drawText(font.get(), IntPoint2(0, 100), "c");
  EXPECT_EQ(right, 6);
  // The baseline is at 100 + 10 = 110 and the descent of 2 lowers the bottom edge to 112. Twelve
  // rows above that edge are 100 to 111.
  EXPECT_EQ(cv.runs(100), "0-6");
  EXPECT_EQ(cv.runs(111), "0-6");
  EXPECT_EQ(cv.runs(99), "");
  EXPECT_EQ(str(cv->getLastRect()), "0,100,6,111");
}

TEST(FontTest, AlignmentInRectangle) {
  auto font = makeFont();
  Canvas cv(100, 20);
  font->alignment = kAlignRight;
  cv->drawTextInRect(font.get(), IntRect(0, 0, 99, 19), "abc");
  // The 20 pixel text ends at the right edge of 100 columns, so it starts at 80.
  EXPECT_EQ(cv->getLastRect().upperL.x, 80);
  font->alignment = kAlignScaleToFit;
  font->lineHeight = 4;
  font->ascent = 4;
  Canvas fit(100, 20);
  // x scale 100 / 20 = 5.0 and y scale 20 / 4 = 5.0; the spacing stays unscaled.
  const std::int32_t right = fit->drawTextInRect(font.get(), IntRect(0, 0, 99, 19), "abc");
  // The fitting scale applies to that one call; the font's own scale is back at 1.0 afterwards.
  EXPECT_EQ(font->xScale, 0x10000);
  EXPECT_EQ(right, 91);
  // The "c" is missing here because its descent of 2, scaled by 5, moves its top to row 10. Row 19
  // shows it at 57-91, after glyphs 25 and 30 wide and two gaps of 1.
  EXPECT_EQ(fit.runs(0), "0-24,26-55");
  EXPECT_EQ(fit.runs(19), "0-24,26-55,57-91");
  font->lineHeight = 0;
  Canvas unscaled(100, 20);
  unscaled->drawTextInRect(font.get(), IntRect(0, 0, 99, 19), "abc");  // no divisor: drawn unscaled
  EXPECT_EQ(unscaled->getLastRect().lowerR.x, 19);
}

TEST(FontTest, EmptyStringCoversNothing) {
  auto font = makeFont();
  Canvas cv(10, 10);
  EXPECT_EQ(cv->drawText(font.get(), IntPoint2(0, 0), ""), -1);
  // The upper left lies beyond the lower right, so this rectangle contains no pixel.
  EXPECT_EQ(str(cv->getLastRect()), "9999,9999,-1,-1");
}

TEST(FontTest, RecolouringAndRoundTrip) {
  auto font = makeFont();
  font->setForeColor(9);  // not recolourable: unchanged
  EXPECT_EQ(font->glyph('a')->pixels[0], 1);
  font->flags |= kFontRecolourable;
  font->setForeColor(9);
  EXPECT_EQ(font->glyph('b')->pixels[0], 9);
  font->ascent = 3;
  Sink sink;
  ASSERT_TRUE(font->write(sink.stream));
  // Bytes 4 and 5 are the low half of the little-endian size word, enough for a font this small.
  EXPECT_EQ(sink.bytes()[4] | sink.bytes()[5] << 8, font->getSaveSize());
  Source src(sink.bytes());
  GFXFont back;
  ASSERT_TRUE(back.read(src.stream));
  EXPECT_EQ(back.ascent, 3);
  EXPECT_EQ(back.descent('c'), 2);
  EXPECT_EQ(back.getStringWidth("abc"), 20);
  Sink again;
  ASSERT_TRUE(back.write(again.stream));
  EXPECT_EQ(again.bytes(), sink.bytes());
  std::vector<std::uint8_t> full(1 << 12);
  // The stream is limited to 16 bytes while the block behind it has 4096, so the write must fail
  // by the stream's limit.
  MemRWStream tiny(16, full.data());
  EXPECT_FALSE(font->write(tiny));  // the stream's failure is reported
}

}  // namespace
