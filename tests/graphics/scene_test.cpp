// Composite scenes drawn through the plain table, compared byte for byte with
// stored images (one hex digit per pixel).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "g_bitmap.h"
#include "g_span.h"
#include "g_surfac.h"
#include "g_table.h"
#include "gfx_fixture.h"


using namespace gfxtest;

namespace {

std::vector<std::string> hexImage(const Canvas& cv) {
  std::vector<std::string> rows;
  for (std::int32_t y = 0; y < cv.inner.height; ++y) {
    std::string r;
    for (std::int32_t x = 0; x < cv.inner.width; ++x) r += "0123456789abcdef"[cv.at(x, y) & 15];
    rows.push_back(r);
  }
  return rows;
}

std::string joined(const std::vector<std::string>& rows) {
  std::string s;
  for (const auto& r : rows) s += "  \"" + r + "\",\n";
  return s;
}

void expectImage(const Canvas& cv, const std::vector<std::string>& want) {
  const auto got = hexImage(cv);
  EXPECT_EQ(got, want) << "actual image:\n" << joined(got);
  EXPECT_TRUE(cv.guardIntact());
}

class SceneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(span_buffer_alloc(256)); }
  static void TearDownTestSuite() { span_buffer_free(); }
};

TEST_F(SceneTest, ShapesLinesAndSprite) {
  Canvas cv(24, 12);
  cv->clear(1);
  cv->fillRect(IntRect(2, 2, 9, 6), 2);
  cv->drawEllipse(IntRect(12, 1, 22, 10), 3);
  cv->drawLine(IntPoint2(0, 11), IntPoint2(23, 0), 4);
  auto sprite = bitmapOf({{5, 5, 5}, {5, 0, 5}, {5, 5, 5}}, kBitmapTransparent);
  cv->drawBitmap(sprite.get(), IntPoint2(4, 7));
  cv->drawPixel(IntPoint2(0, 0), 6);
  expectImage(cv, {
      "611111111111111111111144",
      "111111111111111333314411",
      "112222222211113111441111",
      "112222222211131144113111",
      "112222222211314411111311",
      "112222222211441111111311",
      "112222222244311111111311",
      "111155514411311111111311",
      "111151541111131111113111",
      "111155511111113111131111",
      "114411111111111333311111",
      "441111111111111111111111",
  });
}

TEST_F(SceneTest, ClippedScaledAndMirrored) {
  Canvas cv(16, 10);
  cv->clear(0);
  cv->setClipRect(IntPoint2(2, 1), IntPoint2(13, 8));
  std::unique_ptr<GFXBitmap> b(GFXBitmap::create(4, 3));
  for (std::int32_t y = 0; y < 3; ++y)
    for (std::int32_t x = 0; x < 4; ++x) *b->pixelAt(x, y) = static_cast<std::uint8_t>(1 + x + 4 * y);
  cv->drawBitmapScaled(b.get(), IntPoint2(0, 0), IntPoint2(10, 7), 1);
  cv->drawBitmap(b.get(), IntPoint2(11, 6), 2);
  cv->fillEllipse(IntRect(9, 0, 15, 4), 15);
  expectImage(cv, {
      "0000000000000000",
      "0033222111ffff00",
      "003322211fffff00",
      "0077666555ffff00",
      "00776665550fff00",
      "00bbaaa999000000",
      "00bbaaa99909ab00",
      "0000000000056700",
      "0000000000012300",
      "0000000000000000",
  });
}

}  // namespace
