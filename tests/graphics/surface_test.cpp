#include "g_surfac.h"

#include <gtest/gtest.h>

#include <memory>

#include "g_bitmap.h"
#include "g_edge.h"
#include "g_pal.h"
#include "g_table.h"
#include "gfx_fixture.h"

using namespace gfxtest;

namespace {

class CountingSurface : public GFXMemSurface {
 public:
  static CountingSurface* make(GFXBitmap* b) {
    auto* s = new CountingSurface;
    s->inner = std::unique_ptr<GFXMemSurface>(GFXMemSurface::createOnBitmap(b));
    s->width = b->width;
    s->height = b->height;
    s->bitmap = b;
    return s;
  }
  void lockPixels() override {
    ++locks;
    pixels = bitmap->pixels;
    stride = bitmap->stride;
  }
  void unlockPixels() override {
    ++unlocks;
    pixels = nullptr;
  }
  int locks = 0, unlocks = 0;
  GFXBitmap* bitmap = nullptr;
  std::unique_ptr<GFXMemSurface> inner;
};

TEST(SurfaceTest, LockNestsAndOnlyOutermostPairReachesTheKind) {
  std::unique_ptr<GFXBitmap> b(GFXBitmap::create(4, 4));
  std::unique_ptr<CountingSurface> s(CountingSurface::make(b.get()));
  for (int i = 0; i < 3; ++i) s->lock();
  for (int i = 0; i < 3; ++i) s->unlock();
  EXPECT_EQ(s->locks, 1);
  EXPECT_EQ(s->unlocks, 1);
  EXPECT_EQ(s->getLockCount(), 0);
}

TEST(SurfaceTest, MemorySurfaceDefaultsAndPartialPalette) {
  std::unique_ptr<GFXMemSurface> s(GFXMemSurface::create(20, 10));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getKind(), kSurfaceMemory);
  EXPECT_EQ(s->getFlags(), kSurfClip);
  EXPECT_EQ(str(s->getClipRect()), "0,0,19,9");
  EXPECT_EQ(s->findPrimary(), nullptr);
  GFXPalette source, current;
  for (int i = 0; i < 256; ++i) source.entries[i].red = static_cast<std::uint8_t>(i);
  s->setPalette(&source, 10, 5);  // no current palette: ignored
  EXPECT_EQ(s->getPalette(), nullptr);
  s->setFullPalette(&current);
  EXPECT_EQ(s->getPalette(), &current);
  s->setPalette(&source, 10, 5);
  EXPECT_EQ(current.entries[9].red, 0);
  EXPECT_EQ(current.entries[10].red, 10);
  EXPECT_EQ(current.entries[14].red, 14);
  EXPECT_EQ(current.entries[15].red, 0);
  EXPECT_EQ(GFXMemSurface::create(0, 10), nullptr);
}

TEST(SurfaceTest, SubSurfaceViewsAndLocksItsParent) {
  std::unique_ptr<GFXMemSurface> parent(GFXMemSurface::create(740, 580));
  GFXSubSurface* raw = nullptr;
  ASSERT_TRUE(GFXSubSurface::create(raw, parent.get(), IntRect(50, 50, 690, 530)));
  std::unique_ptr<GFXSubSurface> sub(raw);
  EXPECT_EQ(sub->getWidth(), 640);
  EXPECT_EQ(sub->getHeight(), 480);
  sub->lock();
  EXPECT_EQ(parent->getLockCount(), 1);
  EXPECT_EQ(sub->getAddress(0, 0), parent->getAddress(50, 50));
  sub->unlock();
  EXPECT_EQ(parent->getLockCount(), 0);
  GFXSubSurface* cut = nullptr;
  ASSERT_TRUE(GFXSubSurface::create(cut, parent.get(), IntRect(700, 0, 800, 10)));
  EXPECT_EQ(cut->getWidth(), 40);  // cut to the parent
  delete cut;
  EXPECT_FALSE(GFXSubSurface::create(cut, parent.get(), IntRect(800, 0, 900, 10)));
  EXPECT_EQ(cut, nullptr);
}

TEST(SurfaceTest, ClearOfSubSurfaceLeavesParentPixelsAlone) {
  Canvas parent(8, 4, 1);
  GFXSubSurface* raw = nullptr;
  ASSERT_TRUE(GFXSubSurface::create(raw, &parent.s(), IntRect(0, 0, 6, 4)));  // rounded width 8 = stride
  std::unique_ptr<GFXSubSurface> sub(raw);
  sub->lock();
  sub->clear(7);
  sub->unlock();
  EXPECT_EQ(parent.runs(0, 1), "0-5");
  EXPECT_EQ(parent.at(6, 3), 1);
  EXPECT_TRUE(parent.guardIntact());
}

TEST(SurfaceTest, FindPrimaryWalksTheChain) {
  std::unique_ptr<GFXMemSurface> a(GFXMemSurface::create(2, 2)), b(GFXMemSurface::create(2, 2)),
      c(GFXMemSurface::create(2, 2));
  a->setChain(b.get(), 3);
  b->setChain(c.get(), 3);
  c->setChain(a.get(), 3);
  c->setPrimary(true);
  EXPECT_EQ(a->findPrimary(), c.get());
}

TEST(SurfaceTest, DrawSurfaceIgnoresTheMaskAndKeepsFlags) {
  Canvas dst(6, 2, 0);
  Canvas src(6, 2, 5);
  GFXEdgeList mask(4, 4);  // an empty mask would hide everything
  dst->setEdgeList(&mask);
  dst->setFlag(kSurfMask);
  const auto* previous = GFXMemSurface::setFunctionTable(&gfx_masked_table);
  dst->drawSurface(src.s(), IntRect(0, 0, 5, 1), IntPoint2(0, 0));
  GFXMemSurface::setFunctionTable(previous);
  EXPECT_EQ(dst.runs(0), "0-5");
  EXPECT_EQ(dst.runs(1), "0-5");
  EXPECT_EQ(dst->getFlags(), kSurfClip | kSurfMask);
}

TEST(SurfaceTest, CursorSavesAndRestoresWhatLiesUnderIt) {
  Canvas screen(8, 8, 3);
  screen->unlock();
  gfx_cursor_set_image(nullptr, IntPoint2(0, 0));
  gfx_cursor_create(2, 2);
  gfx_cursor_draw(screen.s());
  gfx_cursor_erase(screen.s());  // nothing drawn, nothing erased
  auto image = bitmapOf({{9, 0}, {9, 9}}, kBitmapTransparent);
  gfx_cursor_set_image(image.get(), IntPoint2(1, 1));
  gfx_cursor_move(IntPoint2(4, 4));
  gfx_cursor_draw(screen.s());
  screen->lock();
  EXPECT_EQ(screen.at(3, 3), 9);
  EXPECT_EQ(screen.at(4, 3), 3);
  EXPECT_EQ(screen.at(4, 4), 9);
  screen->unlock();
  gfx_cursor_erase(screen.s());
  screen->lock();
  EXPECT_EQ(screen.runs(3, 9), "0-7");
  EXPECT_EQ(screen.runs(4, 9), "0-7");
  gfx_cursor_release();
  gfx_cursor_set_image(nullptr, IntPoint2(0, 0));
}

}  // namespace
