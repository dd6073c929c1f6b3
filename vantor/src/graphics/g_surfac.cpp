// Surfaces: the counted lock, header checks, memory and sub-surfaces.
#include "g_surfac.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "g_bitmap.h"
#include "g_pal.h"
#include "g_table.h"
#include "v_assert.h"

namespace {

// Every check below is reported under this path, with the literal number passed as its line.
constexpr const char* kHeader = "..\\vantor\\inc\\g_surfac";

// It returns nothing, so a method that can't go on after a failed check has to test the condition
// again itself, as unlock does.
void check(bool ok, std::int32_t level, std::int32_t line, const char* message) {
  if constexpr (vantor_shell_build) {
    if (!ok) vantor_report(level, kHeader, message, line);
  }
}

// One pointer serves the whole program, not one per surface, so setFunctionTable changes what
// installedTable returns for every memory surface.
const GFXFunctionTable* memTable = &gfx_plain_table;

}  // namespace

void GFXSurface::easyFlip() {
  check(false, ASSERT_ERROR, 215, "GFXSurface::easyFlip: not a valid operation on this type of surface.");
}

// Locks nest. Two lock calls and then two unlock calls run lockPixels once and unlockPixels once,
// because only the steps from 0 to 1 and from 1 to 0 touch the pixels.
void GFXSurface::lock() {
  if (lockCount++ == 0) lockPixels();
}

void GFXSurface::unlock() {
  check(lockCount != 0, ASSERT_WARNING, 231, "GFXSurface::unlock: cannot unlock an unlocked surface.");
  // Without this return the count would step past 0, and the next lock would no longer find 0 and
  // would skip lockPixels.
  if (lockCount == 0) return;
  if (--lockCount == 0) unlockPixels();
}

std::uint8_t* GFXSurface::getAddress() const {
  check(pixels != nullptr, ASSERT_ERROR, 271, "GFXSurface::getAddress: Surface must be locked first.");
  return pixels;
}

std::uint8_t* GFXSurface::getAddress(std::int32_t x, std::int32_t y) const {
  check(pixels != nullptr, ASSERT_ERROR, 282, "GFXSurface::getAddress: Surface must be locked first.");
  if (pixels == nullptr) return nullptr;
  // With a stride of 640 and a depth of 16, (10, 2) lies 1280 + 20 = 1300 bytes in. The factors
  // are widened before multiplying, and x and y are taken as given, so the caller keeps them
  // inside the surface.
  return pixels + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * (depth / 8);
}

std::int32_t GFXSurface::getStride() const {
  check(pixels != nullptr, ASSERT_ERROR, 288, "GFXSurface::getStride: Surface must be locked first.");
  return stride;
}

// Makes out a view onto this surface's pixels, not a copy. It is good only while the lock is held,
// and its pixels pointer has to be cleared before the view goes away, as drawSurface does.
void GFXSurface::getBitmap(GFXBitmap& out) const {
  check(lockCount != 0, ASSERT_ERROR, 204, "GFXSurface::getBitmap: surface must be locked.");
  // This has to come before the pixels pointer is overwritten, or whatever out held could no
  // longer be released.
  out.release();
  out.width = width;
  out.height = height;
  out.stride = stride;
  out.depth = depth;
  out.dataSize = height * stride;
  out.pixels = pixels;
  out.attributes = 0;
}

GFXSurface* GFXSurface::findPrimary() {
  GFXSurface* s = this;
  // The limit is the chainLength of the surface the search starts from, so the walk ends even when
  // the links form a ring.
  for (std::int32_t i = 0; i < chainLength && s != nullptr; ++i, s = s->chainNext) {
    if (s->primary != 0) return s;
  }
  return nullptr;
}

// This and the drawing methods that follow fetch the table anew on each call, so a changed table
// takes effect from the next drawing call.
void GFXSurface::clear(std::uint32_t c) { getFunctionTable()->clear(this, c); }
void GFXSurface::drawPixel(const IntPoint2& at, std::uint32_t c) { getFunctionTable()->pixel(this, at, c); }
void GFXSurface::drawLine(const IntPoint2& a, const IntPoint2& b, std::uint32_t c) {
  getFunctionTable()->line(this, a, b, c);
}
void GFXSurface::drawRect(const IntRect& r, std::uint32_t c) { getFunctionTable()->rect(this, r, c); }
void GFXSurface::fillRect(const IntRect& r, std::uint32_t c) { getFunctionTable()->fillRect(this, r, c); }
void GFXSurface::drawEllipse(const IntRect& r, std::uint32_t c) { getFunctionTable()->ellipse(this, r, c); }
void GFXSurface::fillEllipse(const IntRect& r, std::uint32_t c) { getFunctionTable()->fillEllipse(this, r, c); }
void GFXSurface::drawBitmap(const GFXBitmap* b, const IntPoint2& at, std::uint32_t flip) {
  getFunctionTable()->bitmap(this, b, at, flip);
}
void GFXSurface::drawBitmapRect(const GFXBitmap* b, const IntRect& src, const IntPoint2& at, std::uint32_t flip) {
  getFunctionTable()->bitmapRect(this, b, src, at, flip);
}
void GFXSurface::drawBitmapScaled(const GFXBitmap* b, const IntPoint2& at, const IntPoint2& size,
                                  std::uint32_t flip) {
  getFunctionTable()->bitmapScaled(this, b, at, size, flip);
}
void GFXSurface::drawFlatPoly(GFXPolygon* p, std::uint32_t c) { getFunctionTable()->polyFlat(this, p, c); }
void GFXSurface::drawPerspectivePoly(GFXPolygon* p) { getFunctionTable()->polyPerspective(this, p); }
std::int32_t GFXSurface::drawText(GFXFont* f, const IntPoint2& at, const void* text) {
  return getFunctionTable()->text(this, f, at, text);
}
std::int32_t GFXSurface::drawTextInRect(GFXFont* f, const IntRect& r, const void* text) {
  return getFunctionTable()->textInRect(this, f, r, text);
}

// ---- memory surfaces ----

GFXMemSurface::~GFXMemSurface() {
  if (ownsBitmap != 0) delete bitmap;
}

GFXMemSurface* GFXMemSurface::create(std::int32_t w, std::int32_t h, std::int32_t d) {
  GFXBitmap* b = GFXBitmap::create(w, h, d);
  if (b == nullptr) return nullptr;
  GFXMemSurface* s = createOnBitmap(b);
  if (s == nullptr) {
    // createOnBitmap does not free the bitmap when it fails, so it is still ours to delete.
    delete b;
    return nullptr;
  }
  // From here on the destructor deletes the bitmap; one passed straight to createOnBitmap stays
  // with its caller.
  s->ownsBitmap = 1;
  return s;
}

// Only the pointer is kept, so the bitmap must outlive the surface.
GFXMemSurface* GFXMemSurface::createOnBitmap(GFXBitmap* b) {
  if (b == nullptr) return nullptr;
  auto* s = new (std::nothrow) GFXMemSurface;
  if (s == nullptr) return nullptr;
  s->bitmap = b;
  s->width = b->width;
  s->height = b->height;
  s->depth = b->depth;
  // The far corner is inclusive: a 320 by 200 bitmap gets (0, 0) to (319, 199).
  s->clipRect = IntRect(0, 0, b->width - 1, b->height - 1);
  return s;
}

// Returns the table that was in force, so that a caller can put it back afterwards.
const GFXFunctionTable* GFXMemSurface::setFunctionTable(const GFXFunctionTable* table) {
  return std::exchange(memTable, table);
}

const GFXFunctionTable* GFXMemSurface::installedTable() { return memTable; }

// A full set of 256 shares the caller's palette by pointer. A smaller range is copied into the
// current palette, and so changes it for every other holder of that palette.
void GFXMemSurface::setPalette(GFXPalette* p, std::int32_t start, std::int32_t n) {
  if (start == 0 && n == 256) {
    palette = p;
    return;
  }
  // A partial update needs a current palette to copy into.
  if (palette == nullptr || p == nullptr || start < 0 || n <= 0 || start + n > 256) return;
  // start 250 with n 6 fills entries 250 to 255; n 7 was turned away above.
  std::copy(p->entries + start, p->entries + start + n, palette->entries + start);
}

void GFXMemSurface::lockPixels() {
  pixels = bitmap->pixels;
  stride = bitmap->stride;
}

void GFXMemSurface::unlockPixels() {
  // A null pointer is how getAddress and getStride notice a call made outside a lock.
  pixels = nullptr;
  stride = 0;
}

void GFXMemSurface::drawSurface(GFXSurface& source, const IntRect& sourceRect, const IntPoint2& at) {
  // getBitmap copies the pixels pointer, which is set only while the source is locked.
  source.lock();
  GFXBitmap view;
  source.getBitmap(view);
  const std::uint32_t saved = flags;
  // kSurfMask is off for this one blit; the whole flags word is put back right after it.
  flags &= ~kSurfMask;
  // A locked source can still have no pixels, for example a sub-surface whose parent has none.
  if (view.pixels != nullptr) getFunctionTable()->bitmapRect(this, &view, sourceRect, at, 0);
  flags = saved;
  // The view only borrowed these pixels, so it lets go of them before the source is unlocked and
  // the view is destroyed.
  view.pixels = nullptr;
  source.unlock();
}

// ---- sub-surfaces ----

bool GFXSubSurface::create(GFXSubSurface*& out, GFXSurface* parent, const IntRect& rect) {
  out = nullptr;
  if (parent == nullptr) return false;
  // The far corner is exclusive here; cut the rectangle to the parent.
  const std::int32_t x0 = std::max(rect.upperL.x, 0), y0 = std::max(rect.upperL.y, 0);
  const std::int32_t x1 = std::min(rect.lowerR.x, parent->width), y1 = std::min(rect.lowerR.y, parent->height);
  // An empty rectangle, or one wholly outside the parent, ends here with out still null.
  if (x1 <= x0 || y1 <= y0) return false;
  auto* s = new (std::nothrow) GFXSubSurface;
  if (s == nullptr) return false;
  s->parent = parent;
  // This is the corner after cutting. A rectangle from x -10 to 50 gives origin 0 and width 50, so
  // local column 0 is the parent's column 0.
  s->origin = IntPoint2(x0, y0);
  s->width = x1 - x0;
  s->height = y1 - y0;
  s->depth = parent->depth;
  s->clipRect = IntRect(0, 0, s->width - 1, s->height - 1);
  out = s;
  return true;
}

// Follows the same rules as the memory surface and does not pass the call on to the parent.
void GFXSubSurface::setPalette(GFXPalette* p, std::int32_t start, std::int32_t n) {
  if (start == 0 && n == 256) {
    palette = p;
    return;
  }
  if (palette == nullptr || p == nullptr || start < 0 || n <= 0 || start + n > 256) return;
  std::copy(p->entries + start, p->entries + start + n, palette->entries + start);
}

void GFXSubSurface::lockPixels() {
  // The parent's lock is kept even when it turns out to have no pixels, because unlockPixels
  // releases it in either case.
  parent->lock();
  if (parent->pixels == nullptr) {
    pixels = nullptr;
    stride = 0;
    return;
  }
  // With origin (8, 4), a parent stride of 640 and depth 16, the first pixel is 2560 + 16 = 2576
  // bytes in. Rows still step by the parent's stride, not by this surface's width.
  pixels = parent->pixels + static_cast<std::ptrdiff_t>(origin.y) * parent->stride +
           static_cast<std::ptrdiff_t>(origin.x) * (parent->depth / 8);
  stride = parent->stride;
}

void GFXSubSurface::unlockPixels() {
  // The borrowed pointer is dropped before the parent gives up the lock behind it.
  pixels = nullptr;
  stride = 0;
  parent->unlock();
}

void GFXSubSurface::drawSurface(GFXSurface& source, const IntRect& sourceRect, const IntPoint2& at) {
  // With origin (10, 20), a target of (5, 5) becomes (15, 25) in the parent. Nested sub-surfaces
  // each add their own origin on the way up.
  parent->drawSurface(source, sourceRect, IntPoint2(at.x + origin.x, at.y + origin.y));
}
