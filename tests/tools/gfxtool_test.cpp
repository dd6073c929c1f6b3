// Runs the built gfxtool: the files it makes read back through the library,
// and its exports are BMP pictures showing what the files hold.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "filstrm.h"
#include "gfx_make.h"

namespace {

namespace fs = std::filesystem;

// Taken from the build folder compiled into the test, so it is the freshly built program that runs
// and not one found on the search path.
const fs::path kTool = fs::path(IRONVALE_BIN_DIR) / "gfxtool";

// Each test works in a temporary folder named after itself, so different tests running side by
// side do not touch each other's files. run() starts the tool with that folder as its current one,
// so a bare name in the arguments and at() of the same name mean the same file.
class GfxtoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping leaves SetUp before dir is set. gtest then passes over the test body but still
    // calls TearDown, which is why that checks for an empty path.
    if (!fs::exists(kTool)) GTEST_SKIP() << "gfxtool is not built";
    dir = fs::temp_directory_path() /
          ("gfxtool_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Leftovers of a broken-off run could pass for fresh output, or upset the check that a failed
    // export writes no file.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }

  // 0 when gfxtool succeeds.
  [[nodiscard]] int run(const std::string& args) const {
    // The folder and the tool are quoted as single words, while args stays unquoted so that the
    // shell splits it into separate arguments.
    const std::string command = "cd '" + dir.string() + "' && '" + kTool.string() + "' " + args + " >/dev/null 2>&1";
    return std::system(command.c_str());
  }
  [[nodiscard]] std::string at(const char* name) const { return (dir / name).string(); }

  // An 8-bit w x h BMP whose pixel (x, y) is (x + 3y) mod 256, with the demo colours.
  void write_picture(const char* name, std::int32_t w, std::int32_t h) const {
    std::unique_ptr<GFXBitmap> b(GFXBitmap::create(w, h));
    ASSERT_NE(b, nullptr);
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x) *b->pixelAt(x, y) = static_cast<std::uint8_t>(x + 3 * y);
    // release() gives up the unique_ptr's hold. Without it the palette would be deleted at the end
    // of this statement and the bitmap left with a dangling pointer.
    b->palette = gfxmake::make_palette(gfxmake::demo_palette_spec()).release();
    FileWStream out;
    ASSERT_TRUE(out.create(at(name)));
    ASSERT_TRUE(b->writeBMP(out));
    ASSERT_TRUE(out.flush());
  }

  static std::unique_ptr<GFXBitmap> read_bmp(const std::string& path) {
    return std::unique_ptr<GFXBitmap>(GFXBitmap::load(path, kReadPalette));
  }

  fs::path dir;
};

TEST_F(GfxtoolTest, ExportsAPaletteAsASwatchOfItsColours) {
  ASSERT_EQ(run("palette p.pal --translucent 10 32 6"), 0);
  std::unique_ptr<GFXPalette> palette(GFXPalette::load(at("p.pal")));
  ASSERT_NE(palette, nullptr);
  EXPECT_NE(palette->getTranslucencyTable(), nullptr);
  ASSERT_EQ(run("export p.pal swatch.bmp"), 0);
  const auto swatch = read_bmp(at("swatch.bmp"));
  ASSERT_NE(swatch, nullptr);
  ASSERT_EQ(swatch->width, 128);
  ASSERT_EQ(swatch->height, 128);
  EXPECT_EQ(*swatch->pixelAt(0, 0), 0);
  EXPECT_EQ(*swatch->pixelAt(127, 127), 255);
  // The swatch is 16 x 16 squares of 8 pixels, index = row * 16 + column. Pixel (43, 23) lies in
  // column 43 / 8 = 5 and row 23 / 8 = 2, so it shows colour 37.
  EXPECT_EQ(*swatch->pixelAt(8 * 5 + 3, 8 * 2 + 7), 2 * 16 + 5);
  ASSERT_NE(swatch->palette, nullptr);
  for (const int i : {0, 17, 100, 244}) {
    EXPECT_EQ(swatch->palette->entries[i].red, palette->entries[i].red) << i;
    EXPECT_EQ(swatch->palette->entries[i].blue, palette->entries[i].blue) << i;
  }
}

TEST_F(GfxtoolTest, ExportsBitmapsAndArrayEntriesPixelForPixel) {
  write_picture("a.bmp", 5, 3);
  write_picture("b.bmp", 9, 4);
  ASSERT_EQ(run("bitmap a.bmp a.zbm"), 0);
  ASSERT_EQ(run("array set.zba a.bmp b.bmp --ids 4,7"), 0);
  ASSERT_EQ(run("export a.zbm a_out.bmp"), 0);
  // --entry counts places from 0 and does not use the ids 4 and 7, so 1 is b.bmp.
  ASSERT_EQ(run("export set.zba b_out.bmp --entry 1"), 0);
  EXPECT_NE(run("export set.zba c_out.bmp --entry 2"), 0);  // two entries only
  EXPECT_FALSE(fs::exists(dir / "c_out.bmp"));
  const auto original = read_bmp(at("b.bmp"));
  for (const auto& [made, width] : {std::pair{"a_out.bmp", 5}, std::pair{"b_out.bmp", 9}}) {
    SCOPED_TRACE(made);
    const auto out = read_bmp(at(made));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->width, width);
    for (std::int32_t y = 0; y < out->height; ++y)
      for (std::int32_t x = 0; x < out->width; ++x)
        ASSERT_EQ(*out->pixelAt(x, y), static_cast<std::uint8_t>(x + 3 * y)) << x << "," << y;
    // Without colours of their own the pictures show the demo palette.
    ASSERT_NE(out->palette, nullptr);
    EXPECT_EQ(out->palette->entries[41].red, original->palette->entries[41].red);
  }
}

TEST_F(GfxtoolTest, ExportsAFontAsASheetOfItsGlyphs) {
  ASSERT_EQ(run("font f.fnt --scale 2 --ink 200"), 0);
  ASSERT_EQ(run("export f.fnt sheet.bmp"), 0);
  const auto sheet = read_bmp(at("sheet.bmp"));
  ASSERT_NE(sheet, nullptr);
  gfxmake::FontSpec spec;
  spec.scale = 2;
  spec.ink = 200;
  // Built from the same scale and ink as on the command line, this font supplies the glyphs to
  // count against.
  const auto font = gfxmake::make_font(spec);
  // 95 printable characters in rows of 16 cells of the widest glyph plus a gap.
  EXPECT_EQ(sheet->width, 16 * (10 + 1));
  // 95 glyphs at 16 a row need 6 rows, the last holding 15.
  EXPECT_EQ(sheet->height, 6 * (14 + 1));
  std::int64_t inked = 0, expected = 0;
  for (std::int32_t y = 0; y < sheet->height; ++y)
    for (std::int32_t x = 0; x < sheet->width; ++x) inked += *sheet->pixelAt(x, y) == 200;
  for (std::uint32_t c = 32; c < 127; ++c) {
    const GFXBitmap* g = font->glyph(c);
    for (std::int32_t y = 0; y < g->height; ++y)
      for (std::int32_t x = 0; x < g->width; ++x) expected += *g->pixelAt(x, y) == 200;
  }
  // Comparing totals needs no knowledge of where a glyph sits in its cell; the next check keeps
  // two blank results from passing.
  EXPECT_EQ(inked, expected);
  EXPECT_GT(inked, 0);
}

}  // namespace
