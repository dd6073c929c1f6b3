/*
 * Checks two small parts: one that stores just its base data, and one that draws a textured quad
 * turned to the camera. Stored bytes are compared field by field and again after reloading. For
 * drawing, a Frame supplies camera and material list, and the draw log shows whether a quad was
 * sent and where its corners fell.
 */
#include <gtest/gtest.h>

#include "kr_null.h"
#include "shape_fixture.h"

namespace {

using shapetest::Frame;
using shapetest::draw_log;
using shapetest::get32;
using shapetest::loaded;
using shapetest::material_list;
using shapetest::stored;

KrBitmapFramePart sprite(std::int32_t mat) {
  KrBitmapFramePart p;
  p.mat = mat;
  p.scale = 0x10000;
  p.xOffset = 8;
  p.yOffset = 16;
  p.fRadius = 30;
  return p;
}

TEST(NullPart, StoresItsBaseAndDrawsNothing) {
  KrNullPart p;
  p.fIDnumber = 4;
  const auto bytes = stored(p);
  EXPECT_EQ(bytes.size(), 32u);
  EXPECT_EQ(get32(bytes, 0), 0x00140078u);
  auto back = loaded(bytes);
  ASSERT_NE(dynamic_cast<KrNullPart*>(back.get()), nullptr);
  EXPECT_EQ(stored(*back), bytes);
}

TEST(BitmapFrame, StoredOrderAndDump) {
  KrBitmapFramePart p = sprite(2);
  p.scale = 0x18000;
  p.squish = 1;
  const auto bytes = stored(p);
  // The 24 base bytes are followed by five fields of 4, giving 44. The first field therefore
  // starts at 8 + 24 = 32.
  ASSERT_EQ(get32(bytes, 4), 44u);
  EXPECT_EQ(get32(bytes, 32), 2u);        // mat
  EXPECT_EQ(get32(bytes, 36), 8u);        // x-offset
  EXPECT_EQ(get32(bytes, 40), 16u);       // y-offset
  EXPECT_EQ(get32(bytes, 44), 0x18000u);  // scale
  EXPECT_EQ(get32(bytes, 48), 1u);        // squish & rotate
  auto back = loaded(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(stored(*back), bytes);
  testing::internal::CaptureStdout();
  p.dump(1, 0);
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find("scale: 1.50"), std::string::npos) << text;
  EXPECT_NE(text.find("squish & rotate? y"), std::string::npos) << text;
}

TEST(BitmapFrame, DrawsAnUnlitTextureQuadFacingTheCamera) {
  Frame frame(100);
  auto list = material_list({{KrMaterial::Palette, KrMaterial::Flat, 0, 9},
                             {KrMaterial::Texture, KrMaterial::Smooth, 0, 0}});
  frame.ri.setMaterialList(list.get());
  KrBitmapFramePart palette = sprite(0), outside = sprite(7), texture = sprite(1);
  frame.place(IntPoint3(0, 500, 0));
  palette.render(0);
  // Material 7 does not exist in a list of two, and material 0 has no texture; both parts must be
  // passed over without a call.
  outside.render(0);
  EXPECT_TRUE(draw_log().empty());
  texture.render(0);
  ASSERT_EQ(draw_log().size(), 1u);
  const auto& call = draw_log()[0];
  EXPECT_EQ(call.entry, 14);  // unlit whatever the material's lighting
  ASSERT_EQ(call.vertices.size(), 4u);
  // 16 x 16 texels, 8 left of the anchor, 16 above it: one world unit each.
  EXPECT_EQ(call.vertices[0].x, call.vertices[1].x);
  EXPECT_LT(call.vertices[1].y, call.vertices[0].y);
  for (const auto& v : call.vertices) EXPECT_EQ(v.z, 500);
  draw_log().clear();
  frame.place(IntPoint3(0, 100, 0));  // centre exactly at the near distance
  texture.render(0);
  EXPECT_TRUE(draw_log().empty());
}

TEST(BitmapFrame, SquishHalvesTheHeightLookingDown) {
  Frame frame(10);
  auto list = material_list({{KrMaterial::Texture, KrMaterial::Unlit, 0, 0}});
  frame.ri.setMaterialList(list.get());
  const auto height = [&](std::int32_t pitch) {
    draw_log().clear();
    FixedTransform t;
    t.set(IntEulerAngles(pitch, 0, 0), IntPoint3(0, 500, 0));
    frame.camera.setObjectTransform(t);
    KrBitmapFramePart p = sprite(0);
    // Four times the normal size makes the quad tall enough for half of it to be measured within
    // one pixel.
    p.scale = 0x40000;
    p.squish = 1;
    p.render(0);
    EXPECT_EQ(draw_log().size(), 1u);
    return draw_log().empty() ? 0 : draw_log()[0].vertices[0].y - draw_log()[0].vertices[1].y;
  };
  const std::int32_t level = height(0);
  EXPECT_GT(level, 0);
  // A quarter turn is 0x4000, so these pitches are 45 and 67.5 degrees. Both give the same half
  // height: the squish is a fixed halving here and does not follow the cosine of the angle.
  EXPECT_NEAR(height(0x2000), level / 2, 1);
  EXPECT_NEAR(height(0x3000), level / 2, 1);
}

}  // namespace
