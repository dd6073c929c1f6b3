#pragma once
// The full-screen drawing surface (kind 0): one buffer of the exclusive
// display's flip chain, or a single primary or off-screen surface. The
// platform layer stands where the page-flipping driver was: a flip rotates
// the buffers' memory and presents the front through the display palette.

#include <cstdint>
#include <vector>

#include "g_surfac.h"
#include "platform/window.h"

// Takes the display for window; false on any refusal.
bool open_direct_draw(platform::HWND window);
void close_direct_draw();
[[nodiscard]] bool direct_draw_is_open();
// Sets and remembers the display mode; false when refused.
bool dd_set_display_mode(std::int32_t width, std::int32_t height, std::int32_t bits);
void dd_restore_display_mode();
// Makes the ring of n surfaces (element 0 the front); false with every
// element null when the chain cannot be made.
bool dd_create_flip_chain(GFXSurface** surfaces, std::int32_t n);

class GFXDDSurface : public GFXSurface {
 public:
  ~GFXDDSurface() override = default;

  // A primary (display size) or an off-screen surface of w x h; false and out null on failure.
  [[nodiscard]] static bool create(GFXDDSurface*& out, bool primary, std::int32_t w, std::int32_t h);
  static const GFXFunctionTable* setFunctionTable(const GFXFunctionTable* table);
  [[nodiscard]] static const GFXFunctionTable* installedTable();

  // 0/256 installs palette on the chain, a range copies into the current one;
  // at 8 bits the static colours are kept and the display palette takes the range.
  void setPalette(GFXPalette* palette, std::int32_t start, std::int32_t count) override;
  // Restores a lost surface first; a surface without memory stays unlocked (pixels null).
  void lockPixels() override;
  void unlockPixels() override;
  void* getDC() override;
  void releaseDC() override { dc = nullptr; }
  [[nodiscard]] const GFXFunctionTable* getFunctionTable() const override { return installedTable(); }
  bool getPixelFormat(GFXPixelFormat& out) const override;
  void flip() override;
  // On the front: copies the back buffer's rectangle (null: all) onto it, cursor included.
  void update(const IntRect* area) override;
  // flip, then one owed copy of the front into the back buffer.
  void easyFlip() override;
  void drawSurface(GFXSurface& source, const IntRect& sourceRect, const IntPoint2& at) override;

  [[nodiscard]] bool hasMemory() const { return !memory.empty(); }
  // The display palette (r, g, b per entry; primaries at 8 bits only).
  [[nodiscard]] const platform::Palette& getDisplayPalette() const { return displayPalette; }
  [[nodiscard]] bool hasDisplayPalette() const { return displayPaletteOn; }

 private:
  friend bool dd_create_flip_chain(GFXSurface** surfaces, std::int32_t n);
  GFXDDSurface() : GFXSurface(kSurfaceDirectDraw) {}
  [[nodiscard]] std::int32_t pitch() const { return width * (depth / 8); }
  void allocate();
  bool bltFast(GFXDDSurface& source, const IntRect& sourceRect, const IntPoint2& at);
  void rotateChain();
  void presentFront();

  std::vector<std::uint8_t> memory;
  platform::Palette displayPalette{};
  bool displayPaletteOn = false;
};
