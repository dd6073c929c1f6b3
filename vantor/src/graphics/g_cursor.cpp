// The software cursor painted by the presenting surfaces.
#include <cstdint>

#include "g_bitmap.h"
#include "g_surfac.h"
#include "g_table.h"

namespace {

// Paints a cursor image into a surface and later restores the pixels it covered, using one
// save-under shared by all targets. A draw must precede its erase, and a second draw overwrites
// the saved pixels. Without an image or a save-under, drawing only marks the cursor as not drawn.
struct CursorState {
  GFXMemSurface* saveUnder = nullptr;
  const GFXBitmap* image = nullptr;
  IntPoint2 hot{0, 0};
  IntPoint2 position{0, 0};
  IntPoint2 drawnAt{0, 0};
  bool drawn = false;
};

CursorState cursor;

}  // namespace

bool gfx_cursor_create(std::int32_t w, std::int32_t h) {
  gfx_cursor_release();
  cursor.saveUnder = GFXMemSurface::create(w, h, 8);
  return cursor.saveUnder != nullptr;
}

void gfx_cursor_release() {
  delete cursor.saveUnder;
  cursor.saveUnder = nullptr;
  cursor.drawn = false;
}

void gfx_cursor_set_image(const GFXBitmap* image, const IntPoint2& hot) {
  cursor.image = image;
  cursor.hot = hot;
}

void gfx_cursor_move(const IntPoint2& at) { cursor.position = at; }

void gfx_cursor_draw(GFXSurface& target) {
  if (cursor.image == nullptr || cursor.saveUnder == nullptr) {
    cursor.drawn = false;
    return;
  }
  cursor.drawn = true;
  cursor.drawnAt = cursor.position;
  const IntPoint2 corner(cursor.position.x - cursor.hot.x, cursor.position.y - cursor.hot.y);
  cursor.saveUnder->lock();
  // Saved before painting. With position (100, 50) and hot spot (3, 2), target pixel (97, 48)
  // lands at (0, 0) of the save-under.
  cursor.saveUnder->drawSurface(target, IntRect(0, 0, target.getWidth() - 1, target.getHeight() - 1),
                                IntPoint2(-corner.x, -corner.y));
  cursor.saveUnder->unlock();
  target.lock();
  if (target.pixels != nullptr) {
    target.getFunctionTable()->bitmapRect(&target, cursor.image,
                                          IntRect(0, 0, cursor.image->width - 1, cursor.image->height - 1), corner, 0);
  }
  target.unlock();
}

void gfx_cursor_erase(GFXSurface& target) {
  if (!cursor.drawn || cursor.saveUnder == nullptr) return;
  target.lock();
  target.setFlag(kSurfClip);
  // Uses drawnAt, because gfx_cursor_move may have changed position since the draw.
  target.drawSurface(*cursor.saveUnder,
                     IntRect(0, 0, cursor.saveUnder->getWidth() - 1, cursor.saveUnder->getHeight() - 1),
                     IntPoint2(cursor.drawnAt.x - cursor.hot.x, cursor.drawnAt.y - cursor.hot.y));
  target.unlock();
}
