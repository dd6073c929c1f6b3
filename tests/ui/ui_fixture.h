#pragma once
// Fixtures for the UI tests: a headless host with small fonts and pieces made
// in code, a view manager whose screens come from view bytes written by the
// project's writer, and the application error box turned into an exception.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../tools/lib/view_writer.h"
#include "g_bitmap.h"
#include "g_font.h"
#include "g_surfac.h"
#include "memstrm.h"
#include "ui_controls.h"
#include "ui_driver.h"
#include "ui_event.h"
#include "ui_host.h"
#include "ui_ornaments.h"
#include "ui_push.h"
#include "ui_view.h"

namespace uitest {

struct AppErrorRaised {
  std::int32_t code;
};

// Glyphs of w x 6 (space 3 wide) in one ink, a pattern that differs by character.
inline std::unique_ptr<GFXFont> make_font(std::uint8_t ink, std::int32_t w = 4) {
  auto font = std::make_unique<GFXFont>();
  std::vector<GFXBitmap*> glyphs;
  std::vector<std::int32_t> ids;
  for (std::int32_t c = 32; c < 127; ++c) {
    const std::int32_t gw = c == ' ' ? 3 : w;
    GFXBitmap* g = GFXBitmap::create(gw, 6);
    for (std::int32_t y = 0; y < 6; ++y)
      for (std::int32_t x = 0; x < gw; ++x) *g->pixelAt(x, y) = c != ' ' && (x * 5 + y * 3 + c) % 4 != 0 ? ink : 0;
    g->attributes |= kBitmapTransparent;
    glyphs.push_back(g);
    ids.push_back(c);
  }
  (void)font->glyphs.assign(static_cast<std::int32_t>(glyphs.size()), glyphs.data(), ids.data(), 0, nullptr);
  font->lineHeight = 6;
  font->ascent = 6;
  font->spacing = 1;
  font->alignment = kAlignLeft | kAlignTop;
  return font;
}

// Piece sizes: frame corners (6-17) stay below 11 x 30, dividers (28, 29) are 6 x 6.
inline void piece_size(std::int32_t i, std::int32_t& w, std::int32_t& h) {
  w = 8;
  h = 8;
  if (i >= 6 && i <= 17) { w = 10; h = 12; }
  if (i == 28 || i == 29) { w = 6; h = 6; }
  if (i >= 40 && i < 48) { w = 40; h = 16; }  // button faces
}

// 48 pieces of colour 100 + i, with a transparent (0) corner pixel.
inline std::unique_ptr<GFXBitmapArray> make_pieces() {
  std::vector<GFXBitmap*> pieces;
  for (std::int32_t i = 0; i < 48; ++i) {
    std::int32_t w = 0, h = 0;
    piece_size(i, w, h);
    GFXBitmap* b = GFXBitmap::create(w, h);
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x) *b->pixelAt(x, y) = x == 0 && y == 0 ? 0 : static_cast<std::uint8_t>(100 + i);
    b->attributes |= kBitmapTransparent;
    pieces.push_back(b);
  }
  auto array = std::make_unique<GFXBitmapArray>();
  (void)array->assign(static_cast<std::int32_t>(pieces.size()), pieces.data(), nullptr, 0, nullptr);
  return array;
}

// A screen that records the commands it is given.
class TestView : public View {
 public:
  bool handleCommand(std::int32_t command) override {
    handled.push_back(command);
    return true;
  }
  std::vector<std::int32_t> handled;
};

// Screens are view bytes stored under an id.
class TestManager : public ViewManager {
 public:
  std::map<std::int32_t, viewwrite::Bytes> screens;

 protected:
  View* makeView(std::int32_t id) override {
    const auto it = screens.find(id);
    if (it == screens.end()) return nullptr;
    auto* view = new TestView;
    MemRWStream stream(static_cast<std::uint32_t>(it->second.size()), static_cast<const void*>(it->second.data()));
    if (!view->LoadFromStream(stream, static_cast<std::uint32_t>(it->second.size()))) {
      delete view;
      return nullptr;
    }
    return view;
  }
};

inline std::unique_ptr<GFXBitmap> make_grey() {
  std::unique_ptr<GFXBitmap> g(GFXBitmap::create(64, 32));
  for (std::int32_t y = 0; y < 32; ++y)
    for (std::int32_t x = 0; x < 64; ++x) *g->pixelAt(x, y) = (x + y) % 2 == 0 ? 7 : 0;
  return g;
}

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::uint8_t ink : {200, 201, 202, 203, 204, 205, 206}) host.addFont(make_font(ink));
    host.setPieces(make_pieces());
    host.setDisabledLook(make_grey());
    host.setViewManager(&manager);
    set_ui_host(&host);
    set_app_error_exit([](std::int32_t code) { throw AppErrorRaised{code}; });
  }
  void TearDown() override {
    manager.closeView();
    set_app_error_exit(nullptr);
    set_ui_host(nullptr);
  }

  // Opens the tree as screen 1; false when it does not load.
  bool open(const viewwrite::Node& root) {
    manager.screens[1] = viewwrite::write_view(root);
    manager.ChangeView(1);
    return manager.getView() != nullptr;
  }
  [[nodiscard]] View& view() { return *manager.getView(); }
  template <typename T>
  [[nodiscard]] T& part(std::int32_t id, std::int32_t tag) {
    Part* p = manager.find(id, tag);
    EXPECT_NE(p, nullptr) << "part " << id;
    return *static_cast<T*>(p);
  }
  bool send(const UIEvent& e) { return manager.handleEvent(e); }
  [[nodiscard]] std::uint8_t pixel(std::int32_t x, std::int32_t y) {
    GFXSurface* s = host.getSurface();
    s->lock();
    const std::uint8_t v = *s->getAddress(x, y);
    s->unlock();
    return v;
  }
  void drawAll() {
    host.getSurface()->lock();
    host.redraw();
    host.getSurface()->unlock();
  }
  void clear(std::uint8_t colour = 0) {
    GFXSurface* s = host.getSurface();
    s->lock();
    for (std::int32_t y = 0; y < s->getHeight(); ++y) std::memset(s->getAddress(0, y), colour, static_cast<std::size_t>(s->getWidth()));
    s->unlock();
  }

  HeadlessUIHost host;
  TestManager manager;
};

}  // namespace uitest
