// Ornaments: the frame bands (a stored image and probes), the dotted focus
// rectangle, labels, backgrounds and the animation ornament.
#include "../../tools/lib/flc_writer.h"
#include "flic.h"
#include "g_pal.h"
#include "ui_fixture.h"

using namespace uitest;
namespace vw = viewwrite;

namespace {

const std::string kGoldens = std::string(IRONVALE_SOURCE_DIR) + "/tests/fixtures/ui";

// Never the working folder: a run from the source tree left its files there.
[[nodiscard]] std::string scratch(const std::string& name) { return ::testing::TempDir() + name; }

class OrnamentTest : public UiTest {
 protected:
  // Draws one part straight onto the host's surface at origin (0, 0).
  void drawPart(Part& p, GFXSurface& s) {
    // The function table is static, so the one in place is kept and put back after the draw; the
    // surface stays locked while the part draws into it.
    const GFXFunctionTable* previous = GFXMemSurface::setFunctionTable(ui_function_table());
    s.lock();
    p.draw(true, 0, 0);
    s.unlock();
    (void)GFXMemSurface::setFunctionTable(previous);
  }
  // Both corners are inclusive: (10, 10) to (19, 10) looks at 10 pixels.
  [[nodiscard]] std::int32_t inkCount(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint8_t ink) {
    std::int32_t n = 0;
    for (std::int32_t y = y0; y <= y1; ++y)
      for (std::int32_t x = x0; x <= x1; ++x) n += pixel(x, y) == ink ? 1 : 0;
    return n;
  }
};

TEST_F(OrnamentTest, FrameSingleBandsMatchTheStoredImage) {
  // The host is 10 pixels larger than the frame each way, which leaves a margin where stray
  // drawing would show.
  HeadlessUIHost small(210, 110);
  small.setPieces(make_pieces());
  // small is a local, so the fixture's host has to be set again before it goes out of scope. The
  // checks in between are EXPECT ones, as a failing ASSERT would return before that happened.
  set_ui_host(&small);
  FrameSingleOrnament frame;
  frame.setSize(200, 100);
  frame.show();
  drawPart(frame, *small.getSurface());
  const auto at = [&](std::int32_t x, std::int32_t y) {
    small.getSurface()->lock();
    const std::uint8_t v = *small.getSurface()->getAddress(x, y);
    small.getSurface()->unlock();
    return v;
  };
  EXPECT_EQ(at(7, 50), 25);
  EXPECT_EQ(at(199, 50), 31);
  EXPECT_EQ(at(11, 30), 31);
  EXPECT_EQ(at(12, 31), 28);
  // In the test pieces, piece n shows as colour 100 + n, so 110 is piece 10.
  EXPECT_EQ(at(1, 1), 110) << "the top-left corner piece";
  EXPECT_EQ(at(205, 50), 0) << "nothing right of the frame";
  std::string why;
  EXPECT_TRUE(compare_with_golden(*small.getSurface(), small.getPalette(), kGoldens + "/frame_single.bmp", ".", why)) << why;
  set_ui_host(&host);
}

TEST_F(OrnamentTest, FrameTextAndDividerBands) {
  clear();
  FrameTextOrnament text;
  text.setSize(100, 40);
  text.show();
  drawPart(text, *host.getSurface());
  EXPECT_EQ(pixel(0, 20), 24);
  EXPECT_EQ(pixel(2, 20), 21);
  EXPECT_EQ(pixel(99, 20), 16);
  EXPECT_EQ(pixel(50, 39), 25);
  EXPECT_EQ(pixel(50, 38), 24);
  EXPECT_EQ(pixel(3, 20), 31) << "the outline";
  EXPECT_EQ(pixel(50, 20), 18) << "the text area";
  FrameDividerOrnament divider;
  divider.setPosition(0, 100);
  divider.setSize(100, 6);
  divider.show();
  drawPart(divider, *host.getSurface());
  // The divider starts at y = 100; these are its bands at y = 101 to 104, probed at x = 50, well
  // away from the piece at the left end.
  const std::uint8_t rows[4] = {25, 21, 25, 31};
  for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(pixel(50, 101 + i), rows[i]) << i;
  EXPECT_EQ(pixel(3, 102), 128) << "piece 28 at the left end";
}

TEST_F(OrnamentTest, DottedRectangles) {
  clear();
  GFXSurface& s = *host.getSurface();
  s.lock();
  // The rectangle's corners are inclusive, and every second pixel along an edge is a dot: 5 of the
  // 10 across and 3 of the 6 down.
  draw_dotted_rect(&s, IntRect(10, 10, 19, 15), 77);  // 10 x 6
  s.clearFlag(kSurfClip);
  // These two reach 3 pixels past the top left and 6 past the bottom right of the 640 x 480
  // surface. With the clip flag off no clip rectangle trims them, and the dots that do fall on the
  // surface must still appear.
  draw_dotted_rect(&s, IntRect(-3, -3, 4, 4), 78);       // near the corner with clipping off
  draw_dotted_rect(&s, IntRect(636, 476, 645, 485), 78);
  s.setFlag(kSurfClip);
  // The clip's right edge is inclusive too: x = 15 may be drawn, 16 to 19 may not.
  s.setClipRect(IntPoint2(0, 0), IntPoint2(15, 479));
  draw_dotted_rect(&s, IntRect(10, 30, 19, 35), 79);   // right edge outside the clip
  s.setClipRect(IntPoint2(0, 0), IntPoint2(639, 479));
  // The width, about 4000000000, does not fit in a signed 32-bit integer. Only the top edge, y =
  // 400, crosses the surface, where every second one of the 640 columns makes 320 dots.
  draw_dotted_rect(&s, IntRect(-2000000001, 400, 2000000000, 2000000000), 80);  // visits only the dots inside
  s.unlock();
  EXPECT_EQ(inkCount(0, 400, 639, 400, 80), 320);
  EXPECT_EQ(inkCount(10, 10, 19, 10, 77), 5);
  EXPECT_EQ(inkCount(10, 15, 19, 15, 77), 5);
  EXPECT_EQ(inkCount(10, 10, 10, 15, 77), 3);
  EXPECT_EQ(inkCount(19, 10, 19, 15, 77), 3);
  EXPECT_GT(inkCount(0, 0, 4, 4, 78), 0);
  EXPECT_GT(inkCount(636, 476, 639, 479, 78), 0);
  EXPECT_EQ(inkCount(16, 30, 19, 35, 79), 0);
  EXPECT_GT(inkCount(10, 30, 15, 30, 79), 0);
}

TEST_F(OrnamentTest, LabelsFontsAndAlignment) {
  vw::Node root = vw::root();
  root.add(vw::label(1, 100, 100, 60, 20, 7, "NONE"));
  root.add(vw::label(2, 200, 100, 60, 20, 0, "RB", vw::kWorking | 0x200 | 0x400));
  root.add(vw::label(3, 300, 100, 60, 20, 1, "LT", vw::kWorking | 0x100 | 0x800));
  ASSERT_TRUE(open(root));
  clear();
  drawAll();
  EXPECT_EQ(inkCount(100, 100, 159, 119, 200), 0) << "font 7 draws nothing";
  EXPECT_FALSE(part<Part>(1, kLabelOrnament).isDirty());
  // Label 2 covers x 200 to 259 and y 100 to 119, so its ink belongs in the last 10 columns and
  // the last 6 rows. Font 0 inks in colour 200, font 1 in 201.
  EXPECT_GT(inkCount(250, 114, 259, 119, 200), 0) << "right and bottom";
  EXPECT_EQ(inkCount(200, 100, 249, 113, 200), 0);
  EXPECT_GT(inkCount(300, 100, 309, 105, 201), 0) << "left and top";
  auto& label = part<LabelOrnament>(2, kLabelOrnament);
  label.setText("NEW");
  EXPECT_STREQ(label.getText(), "NEW");
  EXPECT_TRUE(label.isDirty());
}

TEST_F(OrnamentTest, BackgroundsScaleInstallTheirPaletteAndMayBeTransparent) {
  std::unique_ptr<GFXBitmap> picture(GFXBitmap::create(4, 4));
  // Column 0 holds colour 0 and the rest 60. Scaled from 4 to 8 pixels, the left edge of the part
  // shows colour 0 and the right edge 60, so one picture serves both the opaque and the
  // transparent probes.
  for (std::int32_t y = 0; y < 4; ++y)
    for (std::int32_t x = 0; x < 4; ++x) *picture->pixelAt(x, y) = x == 0 ? 0 : 60;
  GFXPaletteEntry entries[256] = {};
  entries[60] = {250, 10, 20, 0};
  picture->palette = GFXPalette::create(entries);
  const std::string file = scratch("back.bmp");
  ASSERT_TRUE(picture->save(file, kWriteBMP));
  vw::Node root = vw::root();
  root.add(vw::background(0, 0, 8, 8, file));
  vw::Node& clear0 = root.add(vw::background(20, 0, 8, 8, file));
  clear0.flags |= 0x100;
  root.add(vw::background(40, 0, 8, 8, scratch("missing.bmp")));
  ASSERT_TRUE(open(root));
  // Filling with 5 tells a drawn colour 0 from a pixel that nothing touched.
  clear(5);
  drawAll();
  EXPECT_EQ(pixel(0, 0), 0) << "opaque: colour 0 is drawn";
  EXPECT_EQ(pixel(7, 7), 60) << "scaled to the part";
  EXPECT_EQ(pixel(20, 0), 5) << "transparent: colour 0 keeps what is under it";
  EXPECT_EQ(pixel(27, 7), 60);
  EXPECT_EQ(pixel(44, 4), 5) << "a missing picture draws nothing";
  GFXPaletteEntry installed[256];
  host.getSurface()->getPalette()->getEntries(installed);
  EXPECT_EQ(installed[60].red, 250);
}

TEST_F(OrnamentTest, AnimationsDrawClippedAndRedrawTheirGroup) {
  flcwrite::Animation a;
  a.width = 16;
  a.height = 8;
  // Frame f is one solid colour, 90 + f, so a single probe tells which frame is shown.
  for (std::uint8_t f = 0; f < 3; ++f) a.frames.push_back(flcwrite::Bytes(16 * 8, static_cast<std::uint8_t>(90 + f)));
  const std::string file = scratch("orn.flc");
  const flcwrite::Bytes bytes = flcwrite::write_animation(a);
  FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  host.setFlic(0, std::make_unique<Flic>(file, 0, 0, 255));
  host.setFlic(1, std::make_unique<Flic>(file, 0, 0, 255));
  host.flicAreaWidth = 64;
  host.flicAreaHeight = 32;
  vw::Node root = vw::root();
  vw::Node& g = root.add(vw::group(9, 0, 0, 640, 480));
  // The flic area is 64 x 32, so from (600, 460) it would reach x = 663 and y = 491, past the
  // surface's last pixel at (639, 479).
  g.add(vw::flic(600, 460, 0, 9));
  root.add(vw::flic(0, 0, 1, 55));
  ASSERT_TRUE(open(root));
  clear();
  drawAll();
  EXPECT_EQ(pixel(639, 479), 90) << "drawn to the surface's edge and no further";
  auto& group = part<Part>(9, kGroupPart);
  // Cleared after the draw, so that a dirty group at the end can only come from update().
  clear_bits16(group.flags, kPartDirty);
  host.clockMs = 1000;
  try {
    // The ornament in group 9 comes first in the tree and is served before the second one, which
    // names the absent group 55, raises error 21.
    view().update();
    ADD_FAILURE() << "no error for the missing group";
  } catch (const AppErrorRaised& e) {
    EXPECT_EQ(e.code, 21);
  }
  EXPECT_TRUE(group.isDirty()) << "the first ornament marked its group";
}

}  // namespace
