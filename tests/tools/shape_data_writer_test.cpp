/*
 * Writes texture sheets, texture lists and material lists with the tools' writers, then loads them
 * back through the library and checks names, pixels and render modes. The second test does the
 * same for the volume that mkdemo builds, read through the library's resource volume. The texture
 * manager and the resource volume are shared by the whole process, so the tests empty or reset
 * them between loads.
 */
#include "shape_data_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "../shapes/shapes_fixture.h"
#include "kr_base.h"
#include "kr_tex.h"
#include "volstrm.h"

namespace {

using ShapeDataWriterTest = shapetest::LibraryTest;

// One colour per texture lets a single pixel tell which texture was found.
std::shared_ptr<GFXBitmap> filled(std::int32_t w, std::int32_t h, std::uint8_t colour) {
  std::shared_ptr<GFXBitmap> b(GFXBitmap::create(w, h));
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) *b->pixelAt(x, y) = colour;
  return b;
}

TEST_F(ShapeDataWriterTest, WrittenFilesLoadThroughTheLibrary) {
  const std::vector<NamedTexture> textures = {{"red", filled(32, 16, 50)}, {"sea", filled(256, 256, 60)}};
  std::string why;
  ASSERT_TRUE(write_texture_sheets(dir / "set.txs", textures, why)) << why;
  EXPECT_EQ(KrTextureManager::sheetCount(), 0);  // the writer leaves the manager empty
  ASSERT_TRUE(KrTextureManager::loadSheets((dir / "set.txs").string()));
  ASSERT_NE(KrTextureManager::find("red"), nullptr);
  EXPECT_EQ(*KrTextureManager::find("sea")->bitmap->pixelAt(200, 100), 60);
  // Emptied so that the "red" found below can only come from the list.
  KrTextureManager::destroyAll();

  ASSERT_TRUE(write_texture_list(dir / "set.txl", textures, why)) << why;
  for (const NamedTexture& t : textures) ASSERT_TRUE(t.bitmap->save((dir / t.name).string()));
  ASSERT_TRUE(KrTextureManager::loadList("set"));
  EXPECT_EQ(KrTextureManager::find("red")->w, 32.0f);

  KrMaterialList list(2, 1);
  *list.getMaterialAt(0) = make_material(KrMaterial::Texture, KrMaterial::Flat, 0, 0, "red");
  *list.getMaterialAt(1) = make_material(KrMaterial::Palette, KrMaterial::Smooth, 0, 44);
  ASSERT_TRUE(write_material_list(dir / "two.hml", list, why)) << why;
  const std::unique_ptr<KrMaterialList> loaded(kr_load_material_list("two.hml", nullptr));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->getMaterialAt(0)->getRenderMode(), 5);
  EXPECT_EQ(loaded->getMaterialAt(1)->getRenderMode(), 3);
  // This is the list's own release(), reached with ->, and not the unique_ptr's; the pointer still
  // deletes the list at the end of the scope.
  loaded->release();

  // Both must be refused: a name of 20 characters, and a picture 300 wide, where the 256 of "sea"
  // was accepted.
  EXPECT_FALSE(write_texture_list(dir / "bad.txl", {{"much_too_long_a_name", filled(4, 4, 1)}}, why));
  EXPECT_FALSE(write_texture_list(dir / "big.txl", {{"big", filled(300, 4, 1)}}, why));
}

TEST_F(ShapeDataWriterTest, TheDemoShapesVolumeHoldsLoadableTexturesAndMaterials) {
  const std::string command = std::string(IRONVALE_BIN_DIR "/mkdemo ") + dir.string() + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  VolumeRStream volume;
  ASSERT_TRUE(volume.openVolume((dir / "shapes.vol").string()));
  kr_set_resource_volume(&volume);
  for (const char* list : {"10.txl", "11.txl", "12.txl"}) {
    // Each list starts from an empty manager, so the count of 3 is its own.
    KrTextureManager::destroyAll();
    ASSERT_TRUE(KrTextureManager::loadList(list)) << list;
    EXPECT_EQ(KrTextureManager::nameCount(), 3) << list;
  }
  const std::unique_ptr<KrMaterialList> box(kr_load_material_list("box.hml", nullptr));
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->getCount(), 6);
  const std::int32_t modes[] = {5, 6, 4, 2, 3, 8};
  for (std::int32_t i = 0; i < 6; ++i) EXPECT_EQ(box->getMaterialAt(i)->getRenderMode(), modes[i]) << i;
  box->release();
  // The library was given the address of a local, so it must let go before volume is destroyed.
  kr_set_resource_volume(nullptr);
}

}  // namespace
