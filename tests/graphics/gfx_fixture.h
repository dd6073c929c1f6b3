#pragma once
// Small fixtures for the graphics tests: a growable byte sink, a surface with
// a guard band around it, and palettes whose maps encode their own indices.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "g_bitmap.h"
#include "g_pal.h"
#include "g_surfac.h"
#include "memstrm.h"

namespace gfxtest {

// Bytes written through a MemRWStream over a big block.
struct Sink {
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(1 << 20);
  MemRWStream stream{static_cast<std::uint32_t>(block.size()), block.data()};
  [[nodiscard]] std::vector<std::uint8_t> bytes() const {
    return {block.begin(), block.begin() + stream.getPosition()};
  }
};

// A read stream over a copy of some bytes.
struct Source {
  explicit Source(std::vector<std::uint8_t> b) : bytes(std::move(b)), stream(static_cast<std::uint32_t>(bytes.size()), static_cast<const void*>(bytes.data())) {}
  std::vector<std::uint8_t> bytes;
  MemRWStream stream;
};

inline void put32(std::vector<std::uint8_t>& v, std::uint32_t w) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
}
inline void putTag(std::vector<std::uint8_t>& v, const char* t) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(t[i]));
}

[[nodiscard]] inline std::string str(const IntRect& r) {
  return std::to_string(r.upperL.x) + "," + std::to_string(r.upperL.y) + "," + std::to_string(r.lowerR.x) + "," +
         std::to_string(r.lowerR.y);
}

inline constexpr std::uint8_t kGuard = 0xEE;
inline constexpr std::int32_t kBand = 4;

// A memory surface of w x h whose pixels sit inside a guard band of kGuard bytes.
class Canvas {
 public:
  Canvas(std::int32_t w, std::int32_t h, std::uint8_t fill = 0)
      : outer(GFXBitmap::create(w + 2 * kBand, h + 2 * kBand)) {
    std::fill(outer->pixels, outer->pixels + outer->dataSize, kGuard);
    inner.setSubBitmap(*outer, IntRect(kBand, kBand, kBand + w - 1, kBand + h - 1));
    surface.reset(GFXMemSurface::createOnBitmap(&inner));
    surface->lock();
    for (std::int32_t y = 0; y < h; ++y) std::fill(inner.pixelAt(0, y), inner.pixelAt(0, y) + w, fill);
  }
  ~Canvas() { surface->unlock(); }
  [[nodiscard]] GFXSurface* operator->() const { return surface.get(); }
  [[nodiscard]] GFXSurface& s() const { return *surface; }
  [[nodiscard]] std::uint8_t at(std::int32_t x, std::int32_t y) const { return *inner.pixelAt(x, y); }
  [[nodiscard]] bool guardIntact() const {
    for (std::int32_t y = 0; y < outer->height; ++y)
      for (std::int32_t x = 0; x < outer->width; ++x) {
        const bool inside = x >= kBand && x < kBand + inner.width && y >= kBand && y < kBand + inner.height;
        if (!inside && *outer->pixelAt(x, y) != kGuard) return false;
      }
    return true;
  }
  // One string per row: '.' for `background`, '#' otherwise.
  [[nodiscard]] std::vector<std::string> picture(std::uint8_t background = 0) const {
    std::vector<std::string> rows;
    for (std::int32_t y = 0; y < inner.height; ++y) {
      std::string r;
      for (std::int32_t x = 0; x < inner.width; ++x) r += at(x, y) == background ? '.' : '#';
      rows.push_back(r);
    }
    return rows;
  }
  // Columns of row y that differ from background, as "a-b,c-d".
  [[nodiscard]] std::string runs(std::int32_t y, std::uint8_t background = 0) const {
    std::string out;
    for (std::int32_t x = 0; x < inner.width;) {
      if (at(x, y) == background) { ++x; continue; }
      std::int32_t e = x;
      while (e + 1 < inner.width && at(e + 1, y) != background) ++e;
      if (!out.empty()) out += ',';
      out += std::to_string(x) + "-" + std::to_string(e);
      x = e + 1;
    }
    return out;
  }

  std::unique_ptr<GFXBitmap> outer;
  GFXBitmap inner;
  std::unique_ptr<GFXMemSurface> surface;
};

// A palette whose translucency map gives (level * 16 + source row) ^ destination
// so every lookup names its own level and row.
inline std::unique_ptr<GFXPalette> probePalette(std::int32_t first, std::int32_t n, std::int32_t levels) {
  auto p = std::make_unique<GFXPalette>();
  std::vector<std::uint8_t> table(static_cast<std::size_t>(levels - 2) * n * 256);
  for (std::int32_t k = 1; k <= levels - 2; ++k)
    for (std::int32_t r = 0; r < n; ++r)
      for (std::int32_t d = 0; d < 256; ++d)
        table[(static_cast<std::size_t>(k - 1) * n + r) * 256 + d] = static_cast<std::uint8_t>((k * 16 + r) ^ d);
  EXPECT_TRUE(p->setTranslucencyTable(first, n, levels, table.data()));
  return p;
}

inline std::unique_ptr<GFXBitmap> bitmapOf(const std::vector<std::vector<std::uint8_t>>& rows, std::uint32_t attrs = 0) {
  std::unique_ptr<GFXBitmap> b(GFXBitmap::create(static_cast<std::int32_t>(rows[0].size()), static_cast<std::int32_t>(rows.size())));
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x) *b->pixelAt(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)) = rows[y][x];
  b->attributes |= attrs;
  return b;
}

}  // namespace gfxtest
