/*
 * Plays FLIC animations from a memory-mapped file into a bitmap with one byte per pixel. The
 * constructor maps the file, checks the header and decodes the first frame; a later advance
 * decodes one more frame chunk once its time has come. A frame chunk holds sub-chunks that change
 * palette colours or pixels, and delta sub-chunks build on the pixels already there, so the order
 * of decoding matters. The decoders return false on input that is too short, and the class turns
 * that into an AppError.
 */
#include "flic.h"

#include <algorithm>
#include <cstring>

#include "g_bitmap.h"
#include "g_pal.h"
#include "g_surfac.h"
#include "platform/files.h"
#include "ui_host.h"
#include "v_assert.h"

namespace {

constexpr const char* kModule = "src\\FLIC";

// Bounds-checked little-endian reads over one span.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> d) : data(d) {}
  bool u8(std::uint8_t& v) {
    if (at + 1 > data.size()) return false;
    v = data[at++];
    return true;
  }
  bool u16(std::uint16_t& v) {
    if (at + 2 > data.size()) return false;
    v = static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
    at += 2;
    return true;
  }
  bool bytes(std::size_t n, const std::uint8_t*& out) {
    // Compares n with what is left instead of adding it to at, so a large n cannot wrap. at never
    // passes data.size(), so the subtraction cannot wrap either.
    if (n > data.size() - at) return false;
    out = data.data() + at;
    at += n;
    return true;
  }
  std::span<const std::uint8_t> data;
  std::size_t at = 0;
};

// Does no bounds check: the caller must already know that at + 1 lies inside d. The same holds for
// the four bytes le32 reads.
[[nodiscard]] std::uint16_t le16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
}
[[nodiscard]] std::uint32_t le32(std::span<const std::uint8_t> d, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, d.data() + at, 4);
  return v;  // little-endian host
}

// A row of the frame, null when the row lies outside.
[[nodiscard]] std::uint8_t* row_at(std::uint8_t* pixels, std::int32_t stride, std::int64_t row, std::int32_t height) {
  return row >= 0 && row < height ? pixels + row * stride : nullptr;
}

// Drops a pixel that falls outside the frame instead of failing, so the delta decoder can keep
// consuming its input in step.
void put(std::uint8_t* row, std::int64_t x, std::int32_t width, std::uint8_t value) {
  if (row != nullptr && x >= 0 && x < width) row[x] = value;
}

// Applies colour packets, each made of a skip, a count and RGB triples. The entry index carries
// over between packets: skip 10 with count 2 covers entries 10 and 11, and a following skip of 3
// starts at 15.
bool decode_colours(std::span<const std::uint8_t> data, FlicColours& colours) {
  Cursor in(data);
  std::uint16_t packets = 0;
  if (!in.u16(packets)) return false;
  std::int32_t entry = 0;  // an int: 256 entries in one packet must not wrap
  for (std::uint16_t p = 0; p < packets; ++p) {
    std::uint8_t skip = 0, n = 0;
    if (!in.u8(skip) || !in.u8(n)) return false;
    entry += skip;
    // A count byte cannot hold 256, so 0 stands for it.
    const std::int32_t count = n == 0 ? 256 : n;
    const std::uint8_t* rgb = nullptr;
    if (!in.bytes(static_cast<std::size_t>(count) * 3, rgb)) return false;
    for (std::int32_t i = 0; i < count; ++i, ++entry) {
      // Entries outside the permitted range are passed over one by one, because their triples
      // still occupy the input and their numbers still count.
      if (colours.entries == nullptr || entry < colours.first || entry > colours.last || entry > 255) continue;
      GFXPaletteEntry& e = colours.entries[entry];
      e.red = rgb[3 * i];
      e.green = rgb[3 * i + 1];
      e.blue = rgb[3 * i + 2];
      colours.changed = true;
    }
  }
  return true;
}

bool decode_raw(std::span<const std::uint8_t> data, std::uint8_t* pixels, std::int32_t stride, std::int32_t width,
                std::int32_t height) {
  const std::size_t need = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (data.size() < need) return false;
  // Input rows are packed at width bytes while frame rows lie stride bytes apart, hence one copy
  // per row.
  for (std::int32_t y = 0; y < height; ++y) std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * stride, data.data() + static_cast<std::size_t>(y) * width, static_cast<std::size_t>(width));
  return true;
}

void clear_frame(std::uint8_t* pixels, std::int32_t stride, std::int32_t width, std::int32_t height) {
  for (std::int32_t y = 0; y < height; ++y) std::memset(pixels + static_cast<std::ptrdiff_t>(y) * stride, 0, static_cast<std::size_t>(width));
}

}  // namespace

bool flic_read_header(std::span<const std::uint8_t> file, FlicHeader& out) {
  // The size test has to come first, since le16 and le32 read without checking.
  if (file.size() < kFlicHeaderSize || le16(file, 4) != kFlicMagic) return false;
  out.frames = le16(file, 6);
  out.width = le16(file, 8);
  out.height = le16(file, 10);
  out.speed = le32(file, 16);
  out.frame1 = le32(file, 80);
  out.frame2 = le32(file, 84);
  const auto fits = [&](std::uint32_t offset) {
    // Testing the offset before subtracting keeps the unsigned difference from wrapping when the
    // offset lies past the end.
    return offset <= file.size() && file.size() - offset >= kFlicChunkHeaderSize;
  };
  // The frame limit keeps the count within the signed 16-bit framesLeft. frame2 only has to lie
  // within the file here, because flic_decode_chunk checks its chunk header when it gets there.
  // out has been filled in even when the result is false.
  return out.frames >= 1 && out.frames <= 0x7FFF && out.width >= 1 && out.width <= kFlicMaxSide &&
         out.height >= 1 && out.height <= kFlicMaxSide && fits(out.frame1) && out.frame2 <= file.size();
}

// Rebuilds the whole frame from runs, row by row. A negative count copies that many literal bytes
// and a positive one repeats the next byte: FD 01 02 03 gives pixels 1, 2, 3, and 05 09 gives five
// pixels of value 9.
bool flc_decode_brun(std::span<const std::uint8_t> data, std::uint8_t* pixels, std::int32_t stride,
                     std::int32_t width, std::int32_t height) {
  Cursor in(data);
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    std::uint8_t packets = 0;
    // The packet count is read only to step past it; a row ends when width pixels have been
    // filled.
    if (!in.u8(packets)) return false;
    std::int32_t x = 0;
    while (x < width) {
      std::uint8_t raw = 0;
      if (!in.u8(raw)) return false;
      const auto c = static_cast<std::int8_t>(raw);
      if (c < 0) {
        const std::uint8_t* src = nullptr;
        if (!in.bytes(static_cast<std::size_t>(-c), src)) return false;
        // The full count has already been consumed from the input, so clipping the copy to the row
        // does not disturb the packets that follow.
        const std::int32_t n = std::min<std::int32_t>(-c, width - x);
        std::memcpy(row + x, src, static_cast<std::size_t>(n));
        x += n;
      } else if (c > 0) {
        std::uint8_t value = 0;
        if (!in.u8(value)) return false;
        const std::int32_t n = std::min<std::int32_t>(c, width - x);
        std::memset(row + x, value, static_cast<std::size_t>(n));
        x += n;
      }
    }
  }
  return true;
}

// Changes parts of the frame already in pixels. lines counts the rows that carry a packet count;
// words that skip rows or set a last pixel come before that count and do not use up a line.
bool flc_decode_delta(std::span<const std::uint8_t> data, std::uint8_t* pixels, std::int32_t stride,
                      std::int32_t width, std::int32_t height) {
  Cursor in(data);
  std::uint16_t lines = 0;
  if (!in.u16(lines)) return false;
  std::int64_t y = 0;
  for (std::uint16_t line = 0; line < lines; ++line) {
    std::uint16_t word = 0;
    if (!in.u16(word)) return false;
    // The top two bits choose the meaning. Both set is a negative row skip: 0xFFFD is -3, so y
    // moves down by 3. With only the top bit set, the low byte goes into the row's last pixel.
    // With the top bit clear, the word is the packet count and the loop ends.
    while ((word & 0x8000u) != 0) {
      if ((word & 0x4000u) != 0) {
        y += -static_cast<std::int16_t>(word);
      } else {
        put(row_at(pixels, stride, y, height), width - 1, width, static_cast<std::uint8_t>(word & 0xFF));
      }
      if (!in.u16(word)) return false;
    }
    // row is null when y lies outside the frame; its packets are still read so that later rows
    // start at the right byte.
    std::uint8_t* row = row_at(pixels, stride, y, height);
    std::int64_t x = 0;
    for (std::uint16_t p = 0; p < word; ++p) {
      std::uint8_t skip = 0, raw = 0;
      if (!in.u8(skip) || !in.u8(raw)) return false;
      x += skip;
      // Counts are in pairs of pixels. From x = 0, skip 2 with count byte 0xFE (-2) writes one
      // pair twice, to x = 2 through 5; count 2 would take four separate bytes for the same
      // pixels.
      const auto count = static_cast<std::int8_t>(raw);
      if (count > 0) {
        const std::uint8_t* src = nullptr;
        if (!in.bytes(static_cast<std::size_t>(count) * 2, src)) return false;
        for (std::int32_t i = 0; i < 2 * count; ++i) put(row, x++, width, src[i]);
      } else if (count < 0) {
        const std::uint8_t* pair = nullptr;
        if (!in.bytes(2, pair)) return false;
        for (std::int32_t i = 0; i < -count; ++i) {
          put(row, x++, width, pair[0]);
          put(row, x++, width, pair[1]);
        }
      }
    }
    ++y;
  }
  return true;
}

// Decodes the frame chunk at offset and reports its size, which the caller uses to find the next
// one. If a sub-chunk fails, the effects of those before it remain in pixels and colours.
bool flic_decode_chunk(std::span<const std::uint8_t> file, std::uint32_t offset, std::uint8_t* pixels,
                       std::int32_t stride, std::int32_t width, std::int32_t height, FlicColours& colours,
                       std::uint32_t& size) {
  if (offset > file.size() || file.size() - offset < kFlicChunkHeaderSize) return false;
  size = le32(file, offset);
  if (le16(file, offset + 4) != kFlicFrameType || size < kFlicChunkHeaderSize || size > file.size() - offset) {
    return false;
  }
  const std::uint16_t subChunks = le16(file, offset + 6);
  // From here on lengths are measured against this frame's chunk, so a sub-chunk cannot run on
  // into the next frame.
  const std::span<const std::uint8_t> chunk = file.subspan(offset, size);
  std::size_t at = kFlicChunkHeaderSize;
  for (std::uint16_t i = 0; i < subChunks; ++i) {
    if (chunk.size() - at < 6) return false;
    const std::uint32_t subSize = le32(chunk, at);
    const std::uint16_t type = le16(chunk, at + 4);
    // subSize includes its own 6-byte header. A smaller value would wrap the data length below,
    // and 0 would leave at where it is.
    if (subSize < 6 || subSize > chunk.size() - at) return false;
    const std::span<const std::uint8_t> data = chunk.subspan(at + 6, subSize - 6);
    bool good = true;
    switch (type) {
      case 4:
      case 11: good = decode_colours(data, colours); break;
      case 7: good = flc_decode_delta(data, pixels, stride, width, height); break;
      case 13: clear_frame(pixels, stride, width, height); break;
      case 15: good = flc_decode_brun(data, pixels, stride, width, height); break;
      case 16: good = decode_raw(data, pixels, stride, width, height); break;
      // Other types are stepped over by their size and do not fail the frame.
      default: break;
    }
    if (!good) return false;
    at += subSize;
  }
  return true;
}

// Each failed check ends in AppError, and the statements after it depend on the check having
// passed. bytes is a view of the mapping, so file must stay mapped for as long as frames are
// decoded.
Flic::Flic(std::string_view fileName, std::uint16_t flagBits, std::uint8_t first, std::uint8_t last)
    : file(std::make_unique<platform::MappedFile>()), flags(flagBits), firstColour(first), lastColour(last) {
  if (!platform::file_exists(fileName)) {
    vantor_report(ASSERT_WARNING, kModule, "CreateFile failed!!", 100);
    AppError(13);
  }
  if (!file->map(fileName)) {
    vantor_report(ASSERT_WARNING, kModule, "MapView of file (1) failed!!", 109);
    AppError(13);
  }
  bytes = file->bytes();
  FlicHeader header;
  if (!flic_read_header(bytes, header)) {
    vantor_report(ASSERT_WARNING, kModule, "Bad header data", 114);
    AppError(13);
  }
  frames = header.frames;
  width = header.width;
  height = header.height;
  speed = header.speed;
  framesLeft = static_cast<std::int16_t>((flags & kFlicLoop) != 0 ? frames : frames - 1);
  frame.reset(GFXBitmap::create(width, height));
  if (frame == nullptr) AppError(14);
  // A frame may leave pixels untouched, so the bitmap needs a defined starting content.
  std::memset(frame->pixels, 0, static_cast<std::size_t>(frame->dataSize));
  current = header.frame1;
  // A one-frame file without the loop flag still shows its frame.
  if (framesLeft > 0) (void)advance(true);
  else (void)decodeCurrent();
  // Replaces the position advance left in current with the header's own offset, which is also
  // where a loop restarts.
  loopStart = current = header.frame2;
}

std::uint32_t Flic::decodeCurrent() {
  UIHost* host = ui_host();
  GFXPaletteEntry entries[256] = {};
  GFXPalette* palette = host != nullptr ? host->getPalette() : nullptr;
  // Starting from the host's present colours means that entries the frame does not set keep their
  // values when the whole table is written back.
  if (palette != nullptr) palette->getEntries(entries);
  FlicColours colours{palette != nullptr ? entries : nullptr, firstColour, lastColour, false};
  std::uint32_t size = 0;
  if (!flic_decode_chunk(bytes, current, frame->pixels, frame->stride, width, height, colours, size)) AppError(15);
  // changed can only be true when entries were supplied, so palette and host are both non-null
  // inside this block.
  if (colours.changed) {
    palette->setEntries(entries);
    if (GFXSurface* surface = host->getSurface()) surface->setPalette(palette, 0, 256);
  }
  return size;
}

// Defined here because deleting the mapped file through unique_ptr needs its complete type, which
// this file includes.
Flic::~Flic() = default;

// Returns true when a frame was decoded. force overrides the time test but not the end of the
// clip: without kFlicLoop, framesLeft stays at 0 once it gets there and later calls return false.
bool Flic::advance(bool force) {
  UIHost* host = ui_host();
  const std::uint32_t now = host != nullptr ? host->elapsedTime() : 0;
  if (framesLeft == 0 || (!force && now < nextTime)) return false;
  const std::uint32_t size = decodeCurrent();
  --framesLeft;
  if (framesLeft > 0) {
    ++frameIndex;
    // Chunks follow one another directly: one of 500 bytes at offset 1000 puts the next at 1500.
    current += size;
  } else if ((flags & kFlicLoop) != 0) {
    frameIndex = 0;
    framesLeft = static_cast<std::int16_t>(frames);
    current = loopStart;
  }
  // Counted from now rather than from the old deadline, so a late call is not followed by a burst
  // of frames to catch up.
  nextTime = now + speed;
  return true;
}
