#pragma once
// 8-bit palette-indexed pictures in memory and indexed sets of them, stored
// as "ZBMP" / "ZBMA" chunk records or Windows BMP files.

#include <cstdint>
#include <string_view>

#include "m_base.h"

class StreamIO;
class GFXPalette;

// Attribute bits.
inline constexpr std::uint32_t kBitmapTransparent = 1;
inline constexpr std::uint32_t kBitmapTranslucent = 4;
inline constexpr std::uint32_t kBitmapOwnsPixels = 8;
// Read flag: also read the palette. Write flag: BMP. Array read flag: expand ids.
inline constexpr std::uint32_t kReadPalette = 1u;
inline constexpr std::uint32_t kWriteBMP = 1u << 31;
inline constexpr std::uint32_t kExpandIds = 1u << 29;

class GFXBitmap {
 public:
  GFXBitmap() = default;
  ~GFXBitmap() { release(); }
  GFXBitmap(const GFXBitmap&) = delete;
  GFXBitmap& operator=(const GFXBitmap&) = delete;

  // Frees the palette and owned pixels; size fields stay.
  void release();
  [[nodiscard]] std::int32_t getWidth() const { return width; }
  [[nodiscard]] std::int32_t getHeight() const { return height; }
  // Address of pixel (x, y).
  [[nodiscard]] std::uint8_t* pixelAt(std::int32_t x, std::int32_t y) const {
    return pixels + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * (depth / 8);
  }

  // New owned bitmap (contents undefined); null when sizes are bad or memory runs out.
  [[nodiscard]] static GFXBitmap* create(std::int32_t w, std::int32_t h, std::int32_t depth = 8);
  // New view of the parent's pixels inside rect (inclusive, cut to the parent); null when empty.
  [[nodiscard]] static GFXBitmap* createSubBitmap(const GFXBitmap& parent, const IntRect& rect);
  // Makes this a view of the parent inside rect (cut to the parent's bounds).
  void setSubBitmap(const GFXBitmap& parent, const IntRect& rect);
  [[nodiscard]] static GFXBitmap* load(std::string_view name, std::uint32_t flags = 0);
  [[nodiscard]] static GFXBitmap* loadFromStream(StreamIO& s, std::uint32_t flags = 0);

  // Readers return false and leave the bitmap released on bad data.
  bool readFile(std::string_view name, std::uint32_t flags = 0);
  bool read(StreamIO& s, std::uint32_t flags = 0);
  // BMP after its first 8 bytes ("BM" and the file size) were read.
  bool readBMP(StreamIO& s, std::uint32_t flags = 0);
  bool save(std::string_view name, std::uint32_t flags = 0);
  // Bitmap record, or BMP with kWriteBMP; true when the stream's status is 0.
  bool write(StreamIO& s, std::uint32_t flags = 0);
  bool writeBMP(StreamIO& s);
  [[nodiscard]] std::int32_t getSaveSize() const;

  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;
  std::int32_t depth = 0;
  std::int32_t dataSize = 0;
  std::uint8_t* pixels = nullptr;
  GFXPalette* palette = nullptr;  // owned
  std::uint32_t attributes = 0;

 private:
  bool readHead(StreamIO& s, std::uint32_t size);
  bool readData(StreamIO& s, std::uint32_t size);
  void writeRows(StreamIO& s, bool bottomUp) const;
};

class GFXBitmapArray {
 public:
  GFXBitmapArray() = default;
  ~GFXBitmapArray() { release(); }
  GFXBitmapArray(const GFXBitmapArray&) = delete;
  GFXBitmapArray& operator=(const GFXBitmapArray&) = delete;

  void release();
  // Index of id: the id itself without a map (-1 when out of range), else by bisection (0 when absent).
  [[nodiscard]] std::int32_t indexOf(std::int32_t id) const;
  // The bitmap for id, or null when there is none.
  [[nodiscard]] GFXBitmap* getBitmap(std::int32_t id) const;
  // The user bytes for id; a shared zero block when there are none.
  [[nodiscard]] const std::uint8_t* getUserData(std::int32_t id) const;
  // True when id has a bitmap of its own (not the fallback entry 0).
  [[nodiscard]] bool has(std::int32_t id) const;

  [[nodiscard]] static GFXBitmapArray* load(std::string_view name, std::uint32_t flags = 0);
  [[nodiscard]] static GFXBitmapArray* loadFromStream(StreamIO& s, std::uint32_t flags = 0);
  bool readFile(std::string_view name, std::uint32_t flags = 0);
  bool read(StreamIO& s, std::uint32_t flags = 0);
  // Replaces the id map by a table indexed by id directly.
  bool expandIds();
  bool save(std::string_view name, std::uint32_t flags = 0);
  bool write(StreamIO& s, std::uint32_t flags = 0);
  [[nodiscard]] std::int32_t getSaveSize() const;

  // Builds an array from bitmaps (taken over), optional ids (ascending) and user bytes.
  bool assign(std::int32_t n, GFXBitmap** bitmaps, const std::int32_t* ids,
              std::int32_t userBytes, const std::uint8_t* user);

  GFXBitmap** bitmaps = nullptr;
  std::uint8_t* userData = nullptr;
  std::int32_t* idMap = nullptr;
  std::int32_t count = 0;
  std::int32_t userBytesPerEntry = 0;
};
