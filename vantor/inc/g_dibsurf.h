#pragma once
// The windowed drawing surface (kind 1): an 8-bit top-down bitmap with its
// own colour table, presented into a window through the platform layer. The
// primary of a set is attached to the window and owns the window palette.

#include <cstdint>
#include <vector>

#include "g_surfac.h"
#include "platform/window.h"

class GFXCDSSurface : public GFXSurface {
 public:
  ~GFXCDSSurface() override;

  // Installs the table every DIB-section surface returns; returns the previous one.
  static const GFXFunctionTable* setFunctionTable(const GFXFunctionTable* table);
  [[nodiscard]] static const GFXFunctionTable* installedTable();
  // Tests: the next creation binds the drawing entry points again.
  static void forgetBinding();
  // New zero-filled surface of w x h at depth (format used for depths other
  // than 8); a primary is attached to window. False and out null on failure.
  [[nodiscard]] static bool create(GFXCDSSurface*& out, bool primary, std::int32_t w, std::int32_t h,
                                   platform::HWND window, std::int32_t depth, const GFXPixelFormat& format);

  // Null palette: re-selects the window palette. 0/256 installs palette on the
  // chain; a range copies into the current palette, then every bitmap's colour
  // table of the chain takes the range (static colours kept).
  void setPalette(GFXPalette* palette, std::int32_t start, std::int32_t count) override;
  void lockPixels() override;
  void unlockPixels() override;
  void* getDC() override;
  void releaseDC() override {}
  [[nodiscard]] const GFXFunctionTable* getFunctionTable() const override { return installedTable(); }
  bool getPixelFormat(GFXPixelFormat& out) const override;
  // Attaches a primary to a window (a platform::HWND in the pointer); null detaches.
  void setHWND(void* window) override;
  void setWindow(platform::HWND window);
  // Not valid on this kind; does nothing.
  void flip() override;
  // Shows the rectangle (inclusive; null: all) at the same place in the window,
  // with the software cursor painted in for the present only.
  void update(const IntRect* area) override;
  void easyFlip() override { update(nullptr); }
  // Copies source's rectangle to point; this surface is locked by the caller.
  void drawSurface(GFXSurface& source, const IntRect& sourceRect, const IntPoint2& at) override;

  [[nodiscard]] platform::HWND getWindow() const { return window; }
  // The bitmap's colour table (r, g, b per entry).
  [[nodiscard]] const platform::Palette& getColourTable() const { return colourTable; }
  [[nodiscard]] bool hasWindowPalette() const { return windowPalette; }
  [[nodiscard]] std::int32_t rowBytes() const { return ((depth / 8) * width + 3) & ~3; }

 private:
  GFXCDSSurface() : GFXSurface(kSurfaceDIBSection) {}
  void detachWindow();
  void installStaticColours(GFXPalette& p) const;
  void setColourTable(const GFXPalette& p, std::int32_t start, std::int32_t count);
  void presentRect(const IntRect& r);

  std::vector<std::uint8_t> bits;
  platform::Palette colourTable{};
  platform::HWND window = 0;
  bool attached = false;
  bool windowPalette = false;
  GFXPixelFormat pixelFormat{};
};
