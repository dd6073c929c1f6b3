// Bitmaps: creation, sub-bitmap views, chunk records and Windows BMP files.
#include "g_bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "filstrm.h"
#include "g_chunk.h"
#include "g_pal.h"

using namespace gfxchunk;

namespace {

// Creates bitmaps, makes views into them, and moves them between memory and either tagged records
// or 8-bit BMP files. Loading starts in read, which takes records in turn until the head's count
// runs out, or hands over to readBMP when the first bytes spell BM. Saving picks the format from
// the flags. Pixels lie top row first in rows padded to 4 pixels, and an attribute bit records
// whether the object must free them, which is what separates a full bitmap from a view.
constexpr std::int32_t kMaxSide = 32768;

// Rounds a row up to a multiple of 4, so 5 becomes 8 and 8 stays 8. The result counts pixels, not
// bytes; dataBytes multiplies in the pixel size.
[[nodiscard]] std::int32_t strideFor(std::int32_t w) { return (w + 3) & ~3; }

[[nodiscard]] bool sizeIsSane(std::int32_t w, std::int32_t h, std::int32_t depth) {
  return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && (depth == 8 || depth == 16 || depth == 24 || depth == 32);
}

// Works in 64 bits because the largest accepted sides at 32 bits per pixel give 32768 * 32768 * 4
// = 4294967296, which does not fit 32 bits. The readers compare this value with their record limit
// before narrowing it.
[[nodiscard]] std::int64_t dataBytes(std::int32_t h, std::int32_t stride, std::int32_t depth) {
  return static_cast<std::int64_t>(h) * stride * (depth / 8);
}

void swapRows(std::uint8_t* pixels, std::int32_t h, std::int32_t rowBytes) {
  // The two indexes meet in the middle, so an odd height leaves its centre row in place and a
  // height of 1 swaps nothing.
  for (std::int32_t top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(pixels + static_cast<std::ptrdiff_t>(top) * rowBytes,
                     pixels + static_cast<std::ptrdiff_t>(top + 1) * rowBytes,
                     pixels + static_cast<std::ptrdiff_t>(bottom) * rowBytes);
  }
}

}  // namespace

void GFXBitmap::release() {
  delete palette;
  // The ownership bit must be tested before the attributes are cleared below. A view lacks the
  // bit, so its parent's pixels survive. Width, height and stride are left alone here, which is
  // why read zeroes them itself.
  if (attributes & kBitmapOwnsPixels) delete[] pixels;
  pixels = nullptr;
  palette = nullptr;
  attributes = 0;
}

GFXBitmap* GFXBitmap::create(std::int32_t w, std::int32_t h, std::int32_t depth) {
  if (!sizeIsSane(w, h, depth)) return nullptr;
  auto* b = new (std::nothrow) GFXBitmap;
  if (b == nullptr) return nullptr;
  b->width = w;
  b->height = h;
  b->depth = depth;
  b->stride = strideFor(w);
  b->dataSize = static_cast<std::int32_t>(dataBytes(h, b->stride, depth));
  // A new picture is black: nothing may read what the allocator left there.
  b->pixels = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(b->dataSize)]();
  if (b->pixels == nullptr) {
    delete b;
    return nullptr;
  }
  b->attributes = kBitmapOwnsPixels;
  return b;
}

GFXBitmap* GFXBitmap::createSubBitmap(const GFXBitmap& parent, const IntRect& rect) {
  auto* b = new (std::nothrow) GFXBitmap;
  if (b == nullptr) return nullptr;
  b->setSubBitmap(parent, rect);
  if (b->pixels == nullptr) {
    delete b;
    return nullptr;
  }
  return b;
}

// Points into the parent's pixels without copying, so the parent must outlive the view. release
// has cleared the attributes, hence the view does not own the pixels and carries neither the
// parent's palette nor its draw mode. The rectangle includes both corners and is cut to the
// parent: columns 2 to 5 make a width of 4. An empty result leaves pixels null, which
// createSubBitmap reports as failure.
void GFXBitmap::setSubBitmap(const GFXBitmap& parent, const IntRect& rect) {
  release();
  const std::int32_t x0 = std::max(rect.upperL.x, 0), y0 = std::max(rect.upperL.y, 0);
  const std::int32_t x1 = std::min(rect.lowerR.x, parent.width - 1), y1 = std::min(rect.lowerR.y, parent.height - 1);
  width = std::max(x1 - x0 + 1, 0);
  height = std::max(y1 - y0 + 1, 0);
  stride = parent.stride;
  depth = parent.depth;
  dataSize = static_cast<std::int32_t>(dataBytes(height, stride, depth));
  pixels = (width > 0 && height > 0 && parent.pixels != nullptr) ? parent.pixelAt(x0, y0) : nullptr;
}

GFXBitmap* GFXBitmap::load(std::string_view name, std::uint32_t flags) {
  auto* b = new (std::nothrow) GFXBitmap;
  if (b != nullptr && !b->readFile(name, flags)) {
    delete b;
    b = nullptr;
  }
  return b;
}

GFXBitmap* GFXBitmap::loadFromStream(StreamIO& s, std::uint32_t flags) {
  auto* b = new (std::nothrow) GFXBitmap;
  if (b != nullptr && !b->read(s, flags)) {
    delete b;
    b = nullptr;
  }
  return b;
}

bool GFXBitmap::readFile(std::string_view name, std::uint32_t flags) {
  FileRStream file(name);
  if (!ok(file)) {
    release();
    return false;
  }
  return read(file, flags);
}

bool GFXBitmap::readHead(StreamIO& s, std::uint32_t size) {
  std::uint32_t attrs = 0;
  std::int32_t w = 0, h = 0, d = 0;
  if (size < 16 || !s.readI32(w) || !s.readI32(h) || !s.readI32(d) || !s.readU32(attrs) || !skip(s, size - 16))
    return false;
  if (!sizeIsSane(w, h, d)) return false;
  width = w;
  height = h;
  depth = d;
  stride = strideFor(w);
  // Ownership describes this object, not the stored picture, so the bit from the stream is dropped
  // and readData sets it once it has allocated the pixels.
  attributes = attrs & ~kBitmapOwnsPixels;
  dataSize = 0;
  return true;
}

bool GFXBitmap::readData(StreamIO& s, std::uint32_t size) {
  const std::int64_t need = dataBytes(height, stride, depth);
  // A record longer than the picture is accepted and its surplus skipped below, but a shorter one
  // is refused before anything is allocated.
  if (static_cast<std::int64_t>(size) < need || need > kMaxRecord) return false;
  pixels = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(need)];
  if (pixels == nullptr) return false;
  attributes |= kBitmapOwnsPixels;
  dataSize = static_cast<std::int32_t>(need);
  return readAll(s, static_cast<std::uint32_t>(need), pixels) && skip(s, size - static_cast<std::uint32_t>(need));
}

bool GFXBitmap::read(StreamIO& s, std::uint32_t flags) {
  release();
  width = height = stride = depth = dataSize = 0;
  std::int32_t expected = -1;
  bool good = true;
  while (good && expected != 0) {
    std::uint32_t t = 0, size = 0;
    if (!readHeader(s, t, size)) { good = false; break; }
    // Tested just while no head has been read, so a later record cannot switch formats midway. The
    // header read has already consumed the first 8 bytes of the BMP file, and readBMP carries on
    // from there.
    if (expected < 0 && (t & 0xFFFF) == ('B' | ('M' << 8))) return readBMP(s, flags);
    if (t == kZBMP) continue;
    // A second head would resize the picture under pixels already read.
    if (t == kHead && expected >= 0) { good = false; break; }
    if (t == kHead) {
      std::uint32_t n = 0;
      // The record count takes the first 4 bytes of the head, so readHead gets the rest. A size
      // below 4 is passed as 0, which it refuses, instead of wrapping to a huge unsigned value.
      good = s.readU32(n) && readHead(s, size < 4 ? 0 : size - 4);
      expected = static_cast<std::int32_t>(n & 0xFFFFFF);
      continue;
    }
    if (expected < 0) { good = false; break; }
    if (t == kZPAL) {
      // The palette record's size word is not its length: walk it.
      auto* p = new (std::nothrow) GFXPalette;
      good = p != nullptr && p->read(s, flags);
      // The palette is parsed even when the caller did not ask for one, since that is how the
      // stream gets past it. The first one wanted is kept and others are freed.
      if (good && (flags & kReadPalette) && palette == nullptr) palette = p;
      else delete p;
    } else if (t == kData) {
      good = pixels == nullptr && readData(s, size);
    } else {
      good = skip(s, size);
    }
    --expected;
  }
  // Running out of records without a data record is a failure too, so a successful read guarantees
  // pixels.
  if (!good || pixels == nullptr || !ok(s)) {
    release();
    return false;
  }
  return true;
}

bool GFXBitmap::readBMP(StreamIO& s, std::uint32_t flags) {
  release();
  std::uint8_t rest[6];
  std::uint32_t infoSize = 0, compression = 0, imageSize = 0, coloursUsed = 0, important = 0;
  std::int32_t w = 0, h = 0, xppm = 0, yppm = 0;
  std::uint16_t planes = 0, bits = 0;
  // The 6 bytes finish the 14-byte file header. The pixel offset among them is not used, so the
  // pixels are expected straight after the colour table.
  const bool headOk = readAll(s, 6, rest) && s.readU32(infoSize) && s.readI32(w) && s.readI32(h) && s.readU16(planes) &&
                      s.readU16(bits) && s.readU32(compression) && s.readU32(imageSize) && s.readI32(xppm) &&
                      s.readI32(yppm) && s.readU32(coloursUsed) && s.readU32(important);
  // Negating INT32_MIN would overflow, so it becomes 0, which the size check then rejects.
  const std::int32_t absH = h < 0 ? (h == INT32_MIN ? 0 : -h) : h;
  // Zero colours used means the full 256. Larger counts are refused below, which keeps n * 4
  // within the 1024-byte buffer.
  const std::uint32_t n = coloursUsed == 0 ? 256 : coloursUsed;
  if (!headOk || !ok(s) || infoSize != 40 || compression != 0 || bits != 8 || n > 256 || !sizeIsSane(w, absH, bits) ||
      dataBytes(absH, strideFor(w), bits) > kMaxRecord) {
    width = height = stride = depth = dataSize = 0;
    return false;
  }
  bool good = true;
  if (flags & kReadPalette) {
    palette = new (std::nothrow) GFXPalette;
    good = palette != nullptr;
    if (good) {
      palette->count = static_cast<std::uint16_t>(n);
      std::uint8_t quads[1024];
      good = readAll(s, n * 4, quads);
      for (std::uint32_t i = 0; good && i < n; ++i)
        palette->entries[i] = {quads[i * 4 + 2], quads[i * 4 + 1], quads[i * 4], 4};
    }
  } else {
    good = skip(s, n * 4);
  }
  width = w;
  height = absH;
  depth = bits;
  stride = strideFor(w);
  dataSize = static_cast<std::int32_t>(dataBytes(height, stride, depth));
  if (good) {
    pixels = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(dataSize)];
    good = pixels != nullptr;
    if (good) attributes = kBitmapOwnsPixels;
  }
  // One read covers the whole picture because BMP pads its rows to 4 bytes, the same as the stride
  // at 8 bits per pixel.
  good = good && readAll(s, static_cast<std::uint32_t>(dataSize), pixels);
  if (!good) {
    release();
    return false;
  }
  // A positive height means the file holds the bottom row first, so the rows are turned over; a
  // negative height is already top first.
  if (h > 0) swapRows(pixels, height, stride);
  return true;
}

std::int32_t GFXBitmap::getSaveSize() const {
  return dataSize + 32 + (palette != nullptr ? palette->getSaveSize() : 0);
}

void GFXBitmap::writeRows(StreamIO& s, bool bottomUp) const {
  // A sub-bitmap's stride is its parent's: write only this bitmap's rounded rows.
  const std::int32_t rowBytes = strideFor(width) * (depth / 8);
  const std::int32_t copy = std::min(rowBytes, stride);
  const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(rowBytes - copy), 0);
  for (std::int32_t i = 0; i < height; ++i) {
    const std::int32_t row = bottomUp ? height - 1 - i : i;
    s.write(static_cast<std::uint32_t>(copy), pixels + static_cast<std::ptrdiff_t>(row) * stride);
    if (!zeros.empty()) s.write(static_cast<std::uint32_t>(zeros.size()), zeros.data());
  }
}

bool GFXBitmap::write(StreamIO& s, std::uint32_t flags) {
  if (flags & kWriteBMP) return writeBMP(s);
  const std::int32_t rowBytes = strideFor(width) * (depth / 8);
  const std::uint32_t bytes = static_cast<std::uint32_t>(height) * static_cast<std::uint32_t>(rowBytes);
  writeHeader(s, kZBMP, bytes + 32 + (palette != nullptr ? static_cast<std::uint32_t>(palette->getSaveSize()) : 0));
  writeHeader(s, kHead, 20);
  // Counts the records after the head: the pixel data, plus the palette if there is one.
  s.writeU32(palette != nullptr ? 2 : 1);
  s.writeI32(width);
  s.writeI32(height);
  s.writeI32(depth);
  // The ownership bit has no meaning outside this object, so it is left out of the stored
  // attributes.
  s.writeU32(attributes & ~kBitmapOwnsPixels);
  if (palette != nullptr) palette->write(s, 0);
  writeHeader(s, kData, bytes);
  writeRows(s, false);
  return ok(s);
}

bool GFXBitmap::writeBMP(StreamIO& s) {
  // readBMP takes 8-bit pictures only: write nothing it would refuse.
  if (depth != 8) return false;
  const std::int32_t rowBytes = strideFor(width) * (depth / 8);
  const std::uint32_t bytes = static_cast<std::uint32_t>(height) * static_cast<std::uint32_t>(rowBytes);
  s.writeU8('B');
  s.writeU8('M');
  // 1078 is the 14-byte file header, the 40-byte info header and 256 colours of 4 bytes. A picture
  // 5 wide and 3 high adds 3 rows of 8 bytes, giving 1102.
  s.writeU32(1078 + bytes);
  s.writeU32(0);
  s.writeU32(1078);
  s.writeU32(40);
  s.writeI32(width);
  s.writeI32(height);
  s.writeU16(1);
  s.writeU16(static_cast<std::uint16_t>(depth));
  s.writeU32(0);
  s.writeU32(bytes);
  // Both resolutions, the colours used and the important colours. Zero colours used stands for
  // 256, matching the full table written next.
  for (int i = 0; i < 4; ++i) s.writeU32(0);
  std::uint8_t quads[1024];
  for (std::int32_t i = 0; i < 256; ++i) {
    const std::uint8_t grey = static_cast<std::uint8_t>(i);
    // Without a palette a grey ramp is written, so pixel value 100 shows as grey level 100.
    const GFXPaletteEntry e = palette != nullptr ? palette->entries[i] : GFXPaletteEntry{grey, grey, grey, 0};
    quads[i * 4] = e.blue;
    quads[i * 4 + 1] = e.green;
    quads[i * 4 + 2] = e.red;
    quads[i * 4 + 3] = 0;
  }
  s.write(1024, quads);
  // Positive height: stored bottom-up.
  writeRows(s, true);
  return ok(s);
}

bool GFXBitmap::save(std::string_view name, std::uint32_t flags) {
  // Tested before the file is created, so a refused depth does not touch an existing file of that
  // name.
  if ((flags & kWriteBMP) && depth != 8) return false;
  FileWStream file;
  if (!file.create(name)) return false;
  return write(file, flags) && file.flush();
}
