// Windowed surfaces over the platform layer's presentation.
#include "g_dibsurf.h"

#include <algorithm>
#include <new>
#include <utility>

#include "g_bitmap.h"
#include "g_dispmgr.h"
#include "g_pal.h"
#include "g_table.h"
#include "platform/msgbox.h"
#include "platform/present.h"
#include "v_assert.h"

namespace {

// Implements windowed surfaces that hold their pixels in a byte vector and present 8-bit ones to
// an attached window. A function table must be installed before create, and a primary surface is
// tied to its window there. Palette changes spread through the surface chain into each colour
// table, while the chain's primary tracks the window palette in a log. Drawing goes through the
// installed table, and update shows the result with the cursor painted in for just that moment.
constexpr const char* kModule = "src\\G_CDS";
const GFXFunctionTable* cdsTable = nullptr;
bool bound = false;

// Reports and returns, and does nothing at all outside shell builds. Conditions that must hold in
// both builds are therefore tested again by the callers.
void check(bool ok, std::int32_t level, std::int32_t line, const char* message) {
  if constexpr (vantor_shell_build) {
    if (!ok) vantor_report(level, kModule, message, line);
  }
}

// The WinG library never exists here, so the 16-bit system cannot bind.
bool bindEntryPoints() {
  // Only success is remembered. On the refused system each create shows the message again.
  if (bound) return true;
  if (platform::host_is_win32s()) {
    (void)platform::message_box(
        "Windows 3.1 initialization error",
        "You need to install WinG graphics Libraries\n when running this application on Win32s",
        platform::MB_OK | platform::MB_ICONSTOP);
    return false;
  }
  bound = true;
  return true;
}

[[nodiscard]] bool fullPalette(std::int32_t start, std::int32_t count) { return start == 0 && count == 256; }

}  // namespace

GFXCDSSurface::~GFXCDSSurface() {
  if (primary != 0 && windowPalette) ++platform::window_palette_log().deletes;
}

const GFXFunctionTable* GFXCDSSurface::setFunctionTable(const GFXFunctionTable* table) {
  return std::exchange(cdsTable, table);
}

const GFXFunctionTable* GFXCDSSurface::installedTable() { return cdsTable; }

void GFXCDSSurface::forgetBinding() { bound = false; }

bool GFXCDSSurface::create(GFXCDSSurface*& out, bool primary, std::int32_t w, std::int32_t h,
                           platform::HWND window, std::int32_t depth, const GFXPixelFormat& format) {
  out = nullptr;
  if (!bindEntryPoints()) return false;
  check(w >= 1 && h >= 1, ASSERT_ERROR, 130, "GFXCDSSurface::create: Invalid width or height.");
  check(cdsTable != nullptr, ASSERT_ERROR, 131, "GFXCDSSurface::create: Must install a function table first.");
  check(window != 0, ASSERT_ERROR, 132, "GFXCDSSurface::create: Invalid hWnd HANDLE.");
  // A surface without a size or a table could only be drawn through null.
  if (w < 1 || h < 1 || cdsTable == nullptr || (depth != 8 && depth != 16 && depth != 24 && depth != 32)) {
    check(false, ASSERT_WARNING, 227, "GFXCDSSurface::create: Failed to create a surface.");
    return false;
  }
  auto* s = new (std::nothrow) GFXCDSSurface;
  if (s == nullptr) {
    check(false, ASSERT_WARNING, 165, "GFXCDSSurface::create: New CDSSurface failed.");
    return false;
  }
  s->width = w;
  s->height = h;
  s->depth = depth;
  // The nothrow new covers only the object. The vector can still throw, and the half-built surface
  // must then be deleted here.
  try {
    s->bits.assign(static_cast<std::size_t>(s->rowBytes()) * static_cast<std::size_t>(h), 0);
  } catch (const std::bad_alloc&) {
    check(false, ASSERT_WARNING, 209, "GFXCDSSurface::create: WinGCreateBitmap failed.");
    delete s;
    return false;
  }
  if (depth == 8) {
    s->colourTable = platform::system_palette();
  } else {
    s->pixelFormat = format;
  }
  // Set before setWindow, whose check reads it.
  s->primary = primary ? 1 : 0;
  if (primary) s->setWindow(window);
  s->clipRect = IntRect(0, 0, w - 1, h - 1);
  out = s;
  return true;
}

void GFXCDSSurface::lockPixels() {
  pixels = bits.data();
  stride = rowBytes();
}

void GFXCDSSurface::unlockPixels() {
  pixels = nullptr;
  stride = 0;
}

void* GFXCDSSurface::getDC() {
  // Offscreen and detached surfaces have no window, so they get null.
  dc = attached ? static_cast<void*>(this) : nullptr;
  return dc;
}

bool GFXCDSSurface::getPixelFormat(GFXPixelFormat& out) const {
  if (depth == 8) return false;
  out = pixelFormat;
  return true;
}

void GFXCDSSurface::setHWND(void* w) { setWindow(static_cast<platform::HWND>(reinterpret_cast<std::uintptr_t>(w))); }

void GFXCDSSurface::setWindow(platform::HWND w) {
  check(primary != 0, ASSERT_ERROR, 100, "GFXCDSSurface::setHWND: only valid on primary surfaces.");
  // Detaching first means that a zero handle simply leaves the surface without a window.
  detachWindow();
  if (w == 0) return;
  window = w;
  attached = true;
  if (windowPalette) ++platform::window_palette_log().selects;
}

void GFXCDSSurface::detachWindow() {
  attached = false;
  window = 0;
}

void GFXCDSSurface::flip() {
  check(false, ASSERT_ERROR, 247, "GFXCDSSurface::flip: not a valid operation for this type of surface.");
}

void GFXCDSSurface::installStaticColours(GFXPalette& p) const {
  const platform::Palette& system = platform::system_palette();
  for (std::int32_t i = 0; i < 256; ++i) {
    GFXPaletteEntry& e = p.entries[i];
    // The first and last ten entries take system colours with flags 0; the 236 between them keep
    // their colours and only have flags set to 1.
    if (i < 10 || i >= 246) {
      e = GFXPaletteEntry{system[i * 3], system[i * 3 + 1], system[i * 3 + 2], 0};
    } else {
      e.flags = 1;
    }
  }
}

void GFXCDSSurface::setColourTable(const GFXPalette& p, std::int32_t start, std::int32_t count) {
  for (std::int32_t i = start; i < start + count; ++i) {
    colourTable[i * 3] = p.entries[i].red;
    colourTable[i * 3 + 1] = p.entries[i].green;
    colourTable[i * 3 + 2] = p.entries[i].blue;
  }
}

void GFXCDSSurface::setPalette(GFXPalette* p, std::int32_t start, std::int32_t count) {
  GFXSurface* const head = findPrimary();
  auto* chainPrimary = head != nullptr && head->getKind() == kSurfaceDIBSection ? static_cast<GFXCDSSurface*>(head) : nullptr;
  if (p == nullptr) {
    // A null palette is not stored. It only counts another select when the chain's primary already
    // has a window palette.
    if (chainPrimary != nullptr && chainPrimary->windowPalette) ++platform::window_palette_log().selects;
    return;
  }
  check(start >= 0 && start <= 255, ASSERT_ERROR, 312, "GFXCDSSurface::setPalette: start out of range.");
  check(count >= 1 && count <= 256, ASSERT_ERROR, 314, "GFXCDSSurface::setPalette: count out of range.");
  check(start + count <= 256, ASSERT_ERROR, 316, "GFXCDSSurface::setPalette: start+count out of range.");
  if (start < 0 || count < 1 || start + count > 256) return;
  const bool full = fullPalette(start, count);
  if (full) {
    // Keeps the pointer, so a later partial change is written into this same caller-supplied
    // object.
    palette = p;
  } else {
    check(palette != nullptr && depth == 8, ASSERT_ERROR, 336,
          "GFXCDSSurface::setPalette: you must set a FULL palette before you can change a range of it.");
    // Both builds: a range needs a palette to copy into.
    if (palette == nullptr || depth != 8) return;
    if (palette != p) std::copy(p->entries + start, p->entries + start + count, palette->entries + start);
  }
  // An offscreen surface outside any chain stops here with its palette set but its colour table
  // unchanged.
  if (primary == 0 && chainLength <= 1) return;
  GFXPalette* const current = palette;
  GFXSurface* s = this;
  for (std::int32_t i = 0; i < chainLength; ++i, s = s->getChainNext()) s->palette = current;
  if (depth != 8) return;
  // Runs before the colour tables are filled, so the copied range already holds the system
  // colours. It edits the shared palette itself.
  installStaticColours(*current);
  // The walk ends with this surface, as the colour tables were set in turn.
  s = getChainNext();
  for (std::int32_t i = 0; i < chainLength; ++i, s = s->getChainNext()) {
    if (s->getKind() == kSurfaceDIBSection) static_cast<GFXCDSSurface*>(s)->setColourTable(*current, start, count);
  }
  platform::WindowPaletteLog& log = platform::window_palette_log();
  if (chainPrimary == nullptr) return;
  // A range change on an existing window palette counts as an animation. Anything else counts as a
  // new palette: the first adds one create, select and realize, and the next also adds a delete
  // for the one replaced.
  if (!full && chainPrimary->windowPalette) {
    ++log.animates;
    log.last_animate_start = start;
    log.last_animate_count = count;
  } else {
    if (chainPrimary->windowPalette) ++log.deletes;
    ++log.creates;
    ++log.selects;
    ++log.realizes;
    chainPrimary->windowPalette = true;
  }
  // The screen changes with the palette, not at the next present.
  if (chainPrimary->attached && !platform::exclusive_is_open() && platform::presented_frame().presents > 0) {
    (void)platform::present_palette(chainPrimary->colourTable);
  }
}

void GFXCDSSurface::update(const IntRect* area) {
  check(primary != 0, ASSERT_ERROR, 252, "GFXCDSSurface::update: only valid on primary surfaces.");
  IntRect r = area != nullptr ? *area : IntRect(0, 0, width - 1, height - 1);
  const bool cursor = testFlag(kSurfCursor);
  // Painted straight into this surface's bits and taken out after presenting, so drawing between
  // updates does not meet the cursor.
  if (cursor) gfx_cursor_draw(*this);
  presentRect(r);
  if (cursor) gfx_cursor_erase(*this);
}

void GFXCDSSurface::presentRect(const IntRect& area) {
  if (!attached || depth != 8) return;
  // Clamped to the surface, because the area comes from the caller and is used to index bits.
  const std::int32_t x0 = std::max(area.upperL.x, 0), y0 = std::max(area.upperL.y, 0);
  const std::int32_t x1 = std::min(area.lowerR.x, width - 1), y1 = std::min(area.lowerR.y, height - 1);
  if (x1 < x0 || y1 < y0) return;
  // A child window sits inside its parent's client area.
  platform::WindowRect place{0, 0, 0, 0};
  if (platform::window_parent(window) != 0) place = platform::window_rect(window);
  // Adding x0 as bytes works because only depth 8 gets this far. For a child window at (40, 30),
  // an area from (10, 5) to (19, 9) is presented at (50, 35), 10 wide and 5 high.
  const std::uint8_t* from = bits.data() + static_cast<std::ptrdiff_t>(y0) * rowBytes() + x0;
  if (platform::present(from, rowBytes(), colourTable,
                        platform::WindowRect{place.x + x0, place.y + y0, x1 - x0 + 1, y1 - y0 + 1})) {
    display_capture_presented();
  }
}

void GFXCDSSurface::drawSurface(GFXSurface& source, const IntRect& sourceRect, const IntPoint2& at) {
  // The source should arrive unlocked, since it is locked and unlocked here; a held lock is
  // reported but does not stop the draw.
  check(source.getLockCount() == 0, ASSERT_ERROR, 424, "GFXCDSSurface::drawSurface: Source surface is locked.");
  source.lock();
  GFXBitmap view;
  source.getBitmap(view);
  const std::uint32_t saved = flags;
  flags &= ~kSurfMask;
  // This surface is not locked here, so the caller must do it first; with null pixels the draw is
  // skipped. The saved flags bring the kSurfMask bits back afterwards.
  if (view.pixels != nullptr && pixels != nullptr) getFunctionTable()->bitmapRect(this, &view, sourceRect, at, 0);
  flags = saved;
  view.pixels = nullptr;
  source.unlock();
}
