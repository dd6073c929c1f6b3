// Full-screen surfaces over the platform layer's exclusive display.
#include "g_ddsurf.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <utility>

#include "g_bitmap.h"
#include "g_dispmgr.h"
#include "g_pal.h"
#include "g_table.h"
#include "platform/present.h"

namespace {

// Keeps one exclusive display state for the program and builds surfaces whose pixels live in their
// own byte vectors. The display must be opened and a mode set before a flip chain is created,
// because surfaces take their size and depth from that mode. Flipping trades pixel memory between
// the ring's surfaces, so the surface objects keep their front and back roles. 8-bit frames are
// then presented from the front surface with its display palette.
struct DirectDrawState {
  bool open = false;
  bool writeOnly = false;
  const GFXFunctionTable* table = &gfx_plain_table;
  std::int32_t width = 0, height = 0, bits = 0;
};

DirectDrawState dd;

void setStaticColours(GFXPalette& p) {
  const platform::Palette& system = platform::system_palette();
  for (std::int32_t i = 0; i < 256; ++i) {
    // Only entries 0 to 9 and 246 to 255 are replaced; the caller's palette is changed in place.
    if (i >= 10 && i < 246) continue;
    p.entries[i].red = system[i * 3];
    p.entries[i].green = system[i * 3 + 1];
    p.entries[i].blue = system[i * 3 + 2];
  }
}

// The display's masks for a depth: 5-6-5 at 16 bits, 8-8-8 above.
void masksFor(std::int32_t bits, std::uint32_t& red, std::uint32_t& green, std::uint32_t& blue) {
  if (bits == 16) {
    red = 0xF800u, green = 0x07E0u, blue = 0x001Fu;
  } else if (bits == 15) {
    red = 0x7C00u, green = 0x03E0u, blue = 0x001Fu;
  } else {
    red = 0xFF0000u, green = 0x00FF00u, blue = 0x0000FFu;
  }
}

void maskFields(std::uint32_t mask, std::int32_t& count, std::int32_t& shift) {
  // A zero mask would make the shift count 32, which is undefined for a 32-bit value. For 0x07E0
  // the steps below give shift 5 and, from 0x3F, count 6.
  if (mask == 0) {
    count = 0, shift = 0;
    return;
  }
  shift = std::countr_zero(mask);
  count = std::popcount(mask >> shift);
}

}  // namespace

bool open_direct_draw(platform::HWND window) {
  if (dd.open) return true;
  if (window == 0 || !platform::exclusive_open()) return false;
  dd.open = true;
  dd.writeOnly = platform::exclusive_limits().write_only;
  return true;
}

void close_direct_draw() {
  if (!dd.open) return;
  platform::exclusive_close();
  dd.open = false;
}

bool direct_draw_is_open() { return dd.open; }

bool dd_set_display_mode(std::int32_t width, std::int32_t height, std::int32_t bits) {
  // The mode is recorded only once the platform accepts it, so a refused request leaves the
  // earlier size and depth in force.
  if (!dd.open || !platform::exclusive_set_mode(width, height, bits)) return false;
  dd.width = width, dd.height = height, dd.bits = bits;
  return true;
}

void dd_restore_display_mode() { platform::exclusive_restore_mode(); }

bool dd_create_flip_chain(GFXSurface** surfaces, std::int32_t n) {
  if (surfaces == nullptr || n < 1) return false;
  // Cleared first, so that fail can delete every slot even when allocation stopped halfway.
  std::fill(surfaces, surfaces + n, nullptr);
  auto fail = [&] {
    for (std::int32_t i = 0; i < n; ++i) {
      delete surfaces[i];
      surfaces[i] = nullptr;
    }
    return false;
  };
  if (!dd.open || dd.width < 1 || dd.height < 1) return false;
  for (std::int32_t i = 0; i < n; ++i) {
    auto* s = new (std::nothrow) GFXDDSurface;
    if (s == nullptr) return fail();
    surfaces[i] = s;
  }
  for (std::int32_t i = 0; i < n; ++i) {
    if (dd.writeOnly) surfaces[i]->setFlag(kSurfWriteOnly);
    // Closes the ring: with three surfaces the links run 0 to 1, 1 to 2 and 2 to 0.
    surfaces[i]->setChain(surfaces[(i + 1) % n], n);
  }
  bool video = true;
  // Requests step down from n - 1 back buffers, to one, to one with the second argument false.
  // Only that last fallback clears video and so withholds kSurfKeepBackBuffers. A single surface
  // asks for nothing.
  std::int32_t backBuffers = n > 1 ? platform::exclusive_grant_chain(n - 1, true) : 0;
  if (n > 1 && backBuffers == 0) backBuffers = platform::exclusive_grant_chain(1, true);
  if (n > 1 && backBuffers == 0) {
    video = false;
    backBuffers = platform::exclusive_grant_chain(1, false);
    if (backBuffers == 0) return fail();
  }
  for (std::int32_t i = 0; i < n; ++i) {
    auto* s = static_cast<GFXDDSurface*>(surfaces[i]);
    s->setPrimary(i == 0);
    s->width = dd.width;
    s->height = dd.height;
    s->depth = dd.bits;
    if (video) s->setFlag(kSurfKeepBackBuffers);
    s->clipRect = IntRect(0, 0, dd.width - 1, dd.height - 1);
    // Ring surfaces past the granted back buffers hold no display memory.
    if (i <= backBuffers) s->allocate();
  }
  auto* front = static_cast<GFXDDSurface*>(surfaces[0]);
  if (dd.bits == 8) {
    front->displayPalette.fill(0);
    front->displayPaletteOn = true;
  }
  return true;
}

// ---- surfaces ------------------------------------------------------------------------

bool GFXDDSurface::create(GFXDDSurface*& out, bool primary, std::int32_t w, std::int32_t h) {
  out = nullptr;
  if (!dd.open) return false;
  if (!primary && (w < 1 || h < 1 || !platform::exclusive_grant_offscreen())) return false;
  auto* s = new (std::nothrow) GFXDDSurface;
  if (s == nullptr) return false;
  s->setPrimary(primary);
  s->width = primary ? dd.width : w;
  s->height = primary ? dd.height : h;
  s->depth = dd.bits;
  // Also catches a primary asked for before any display mode was set, when the recorded sizes are
  // still 0.
  if (s->width < 1 || s->height < 1 || s->depth < 8) {
    delete s;
    return false;
  }
  s->allocate();
  if (primary && dd.bits == 8) s->displayPaletteOn = true;
  s->clipRect = IntRect(0, 0, s->width - 1, s->height - 1);
  out = s;
  return true;
}

const GFXFunctionTable* GFXDDSurface::setFunctionTable(const GFXFunctionTable* table) {
  // The table belongs to the shared state, so a change applies to the whole module; the previous
  // one is returned so that a caller can put it back.
  return std::exchange(dd.table, table);
}

const GFXFunctionTable* GFXDDSurface::installedTable() { return dd.table; }

void GFXDDSurface::allocate() {
  memory.assign(static_cast<std::size_t>(pitch()) * static_cast<std::size_t>(height), 0);
}

void GFXDDSurface::lockPixels() {
  // A lost surface is restored before the lock; its memory comes back as it was.
  (void)platform::exclusive_surface_lost();
  if (memory.empty()) {
    pixels = nullptr;
    stride = 0;
    return;
  }
  pixels = memory.data();
  stride = pitch();
}

void GFXDDSurface::unlockPixels() {
  pixels = nullptr;
  stride = 0;
}

void* GFXDDSurface::getDC() {
  dc = memory.empty() ? nullptr : static_cast<void*>(this);
  return dc;
}

bool GFXDDSurface::getPixelFormat(GFXPixelFormat& out) const {
  if (depth == 8) return false;
  std::uint32_t red = 0, green = 0, blue = 0;
  masksFor(depth, red, green, blue);
  maskFields(red, out.redBits, out.redShift);
  maskFields(green, out.greenBits, out.greenShift);
  maskFields(blue, out.blueBits, out.blueShift);
  return true;
}

void GFXDDSurface::setPalette(GFXPalette* p, std::int32_t start, std::int32_t count) {
  if (p == nullptr || start < 0 || count < 1 || start + count > 256) return;
  if (start == 0 && count == 256) {
    // A full palette is shared by pointer across the ring, so later edits to that object are seen
    // by each surface in it.
    GFXSurface* s = this;
    for (std::int32_t i = 0; i < chainLength; ++i, s = s->getChainNext()) s->palette = p;
  } else if (palette != nullptr && palette != p) {
    std::copy(p->entries + start, p->entries + start + count, palette->entries + start);
  }
  GFXSurface* const head = findPrimary();
  if (head == nullptr || head->getKind() != kSurfaceDirectDraw || dd.bits != 8) return;
  // Must come before the copy to displayPalette, so that a range touching the reserved ends shows
  // the system colours. It alters p itself, even outside the requested range.
  setStaticColours(*p);
  auto* front = static_cast<GFXDDSurface*>(head);
  if (!front->displayPaletteOn) return;
  platform::wait_vertical_blank();
  for (std::int32_t i = start; i < start + count; ++i) {
    front->displayPalette[i * 3] = p->entries[i].red;
    front->displayPalette[i * 3 + 1] = p->entries[i].green;
    front->displayPalette[i * 3 + 2] = p->entries[i].blue;
  }
  // A fade may change the palette without presenting a frame.
  if (platform::exclusive_is_open() && platform::presented_frame().presents > 0) {
    (void)platform::present_palette(front->displayPalette);
  }
}

void GFXDDSurface::presentFront() {
  if (memory.empty() || depth != 8 || !platform::exclusive_is_open()) return;
  bool shown = false;
  // Each pixel becomes a 2 by 2 block: screen columns 0 and 1 both read column 0, and screen rows
  // 0 and 1 both read row 0.
  if (width * 2 == platform::CLIENT_WIDTH && height * 2 == platform::CLIENT_HEIGHT) {
    // The low-resolution mode fills the screen as its display mode did.
    std::vector<std::uint8_t> doubled(static_cast<std::size_t>(platform::CLIENT_WIDTH * platform::CLIENT_HEIGHT));
    for (std::int32_t y = 0; y < platform::CLIENT_HEIGHT; ++y) {
      const std::uint8_t* row = memory.data() + static_cast<std::ptrdiff_t>(y / 2) * pitch();
      std::uint8_t* to = doubled.data() + static_cast<std::ptrdiff_t>(y) * platform::CLIENT_WIDTH;
      for (std::int32_t x = 0; x < platform::CLIENT_WIDTH; ++x) to[x] = row[x / 2];
    }
    shown = platform::present(doubled.data(), platform::CLIENT_WIDTH, displayPalette,
                              platform::WindowRect{0, 0, platform::CLIENT_WIDTH, platform::CLIENT_HEIGHT});
  } else {
    shown = platform::present(memory.data(), pitch(), displayPalette, platform::WindowRect{0, 0, width, height});
  }
  if (shown) display_capture_presented();
}

void GFXDDSurface::rotateChain() {
  // The buffers that hold memory pass it on: the back becomes the front.
  std::vector<GFXDDSurface*> ring;
  GFXSurface* s = this;
  for (std::int32_t i = 0; i < chainLength; ++i, s = s->getChainNext()) {
    auto* d = static_cast<GFXDDSurface*>(s);
    // Surfaces without memory are left out, otherwise a swap could hand the front an empty buffer.
    if (!d->memory.empty()) ring.push_back(d);
  }
  // Swapping vectors moves no pixels. A pointer obtained from an earlier lock still points at the
  // same buffer, which now belongs to another surface.
  for (std::size_t i = 1; i < ring.size(); ++i) std::swap(ring[0]->memory, ring[i]->memory);
}

void GFXDDSurface::flip() {
  auto* back = static_cast<GFXDDSurface*>(chainNext);
  const bool cursor = back->testFlag(kSurfCursor);
  if (cursor) {
    // The front still carries the last cursor and is about to give its memory away. It has to be
    // cleaned before gfx_cursor_draw overwrites the only save-under.
    if (testFlag(kSurfKeepBackBuffers)) gfx_cursor_erase(*this);
    gfx_cursor_draw(*back);
  }
  (void)platform::exclusive_surface_lost();
  rotateChain();
  presentFront();
  if (cursor && !testFlag(kSurfKeepBackBuffers)) gfx_cursor_erase(*back);
}

void GFXDDSurface::easyFlip() {
  flip();
  auto* back = static_cast<GFXDDSurface*>(chainNext);
  // One owed copy per call, so that each buffer of a longer ring gets its own.
  if (backBufferCopies > 0 && testFlag(kSurfKeepBackBuffers)) {
    // flip has already presented the frame, so removing the cursor here does not change the
    // screen; it keeps the cursor out of the copy made below.
    if (back->testFlag(kSurfCursor)) gfx_cursor_erase(*this);
    --backBufferCopies;
    back->lock();
    back->drawSurface(*this, IntRect(0, 0, width - 1, height - 1), IntPoint2(0, 0));
    back->unlock();
  }
}

void GFXDDSurface::update(const IntRect* area) {
  auto* back = static_cast<GFXDDSurface*>(chainNext);
  const IntRect r = area != nullptr ? *area : IntRect(0, 0, back->width - 1, back->height - 1);
  const bool cursor = back->testFlag(kSurfCursor);
  // The cursor is painted into the back buffer, copied along with the area and then erased from
  // the back, so later drawing there starts without it. Only the area is copied, but presentFront
  // shows the whole front.
  if (cursor) gfx_cursor_draw(*back);
  lock();
  drawSurface(*back, r, r.upperL);
  unlock();
  presentFront();
  if (cursor) gfx_cursor_erase(*back);
}

bool GFXDDSurface::bltFast(GFXDDSurface& source, const IntRect& sourceRect, const IntPoint2& at) {
  // A false result has changed nothing, which lets drawSurface fall back to the function table.
  if (memory.empty() || source.memory.empty() || depth != source.depth) return false;
  const std::int32_t w = sourceRect.lowerR.x + 1 - sourceRect.upperL.x;
  const std::int32_t h = sourceRect.lowerR.y + 1 - sourceRect.upperL.y;
  // Out-of-bounds rectangles are refused, as the blitter refuses them.
  if (w < 1 || h < 1 || sourceRect.upperL.x < 0 || sourceRect.upperL.y < 0 || sourceRect.lowerR.x >= source.width ||
      sourceRect.lowerR.y >= source.height || at.x < 0 || at.y < 0 || at.x + w > width || at.y + h > height) {
    return false;
  }
  const std::int32_t bytes = depth / 8;
  for (std::int32_t y = 0; y < h; ++y) {
    // A row may overlap itself when source and destination are the same surface, hence memmove. It
    // works on memory directly, so neither surface needs to be locked.
    std::memmove(memory.data() + static_cast<std::ptrdiff_t>(at.y + y) * pitch() + at.x * bytes,
                 source.memory.data() + static_cast<std::ptrdiff_t>(sourceRect.upperL.y + y) * source.pitch() +
                     sourceRect.upperL.x * bytes,
                 static_cast<std::size_t>(w * bytes));
  }
  return true;
}

void GFXDDSurface::drawSurface(GFXSurface& source, const IntRect& sourceRect, const IntPoint2& at) {
  if (source.getKind() == kSurfaceDirectDraw && bltFast(static_cast<GFXDDSurface&>(source), sourceRect, at)) return;
  source.lock();
  GFXBitmap view;
  source.getBitmap(view);
  const std::uint32_t saved = flags;
  flags &= ~kSurfMask;
  // This path writes through pixels, so the caller must have locked this surface; otherwise
  // nothing is drawn. The kSurfMask bits are off only for this call.
  if (view.pixels != nullptr && pixels != nullptr) getFunctionTable()->bitmapRect(this, &view, sourceRect, at, 0);
  flags = saved;
  view.pixels = nullptr;
  source.unlock();
}
