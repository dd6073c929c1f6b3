#pragma once
// The FLC animation player: a mapped animation file decoded frame by frame
// into an 8-bit frame bitmap, paced by the application clock, writing its
// colours into a range of the application palette.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

class GFXBitmap;
struct GFXPaletteEntry;

namespace platform {
class MappedFile;
}

inline constexpr std::uint16_t kFlicLoop = 1;
inline constexpr std::uint16_t kFlicMagic = 0xAF12;
inline constexpr std::uint16_t kFlicFrameType = 0xF1FA;
inline constexpr std::uint32_t kFlicHeaderSize = 128;
inline constexpr std::uint32_t kFlicChunkHeaderSize = 16;
// Largest frame side taken from a header.
inline constexpr std::uint16_t kFlicMaxSide = 4096;

// The header fields the player uses.
struct FlicHeader {
  std::uint16_t frames = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint32_t speed = 0;
  std::uint32_t frame1 = 0;
  std::uint32_t frame2 = 0;
};

// Reads and checks a header against the file's size: magic, 1-32767 frames,
// sides 1-4096, frame 1 leaving room for a chunk header, frame 2 inside the
// file (a one-frame file's second offset is its end). False on any fault.
bool flic_read_header(std::span<const std::uint8_t> file, FlicHeader& out);

// Where a frame chunk's colour packets go.
struct FlicColours {
  GFXPaletteEntry* entries = nullptr;  // 256 entries; null ignores colours
  std::uint8_t first = 0;
  std::uint8_t last = 255;
  bool changed = false;
};

// Decodes the frame chunk at offset into pixels (width x height, rows stride
// apart). Writes are clipped to the frame; false (error 15 for the player)
// when the chunk or a sub-chunk is not a frame or overruns the file or its
// chunk, or a decoder would read past its data. size gets the chunk's size.
bool flic_decode_chunk(std::span<const std::uint8_t> file, std::uint32_t offset, std::uint8_t* pixels,
                       std::int32_t stride, std::int32_t width, std::int32_t height, FlicColours& colours,
                       std::uint32_t& size);

// The word-delta sub-chunk (type 7); false when it reads past data.
bool flc_decode_delta(std::span<const std::uint8_t> data, std::uint8_t* pixels, std::int32_t stride,
                      std::int32_t width, std::int32_t height);
// The byte run-length sub-chunk (type 15); false when it reads past data.
bool flc_decode_brun(std::span<const std::uint8_t> data, std::uint8_t* pixels, std::int32_t stride,
                     std::int32_t width, std::int32_t height);

class Flic {
 public:
  // Maps the file and decodes frame 1. A file that cannot be opened or has a
  // bad header ends the program with error 13; no frame bitmap, error 14.
  Flic(std::string_view fileName, std::uint16_t flags, std::uint8_t firstColour, std::uint8_t lastColour);
  ~Flic();
  Flic(const Flic&) = delete;
  Flic& operator=(const Flic&) = delete;

  // Decodes the next frame when due (at once when forced); true when a frame
  // was decoded. A bad frame chunk ends the program with error 15.
  bool advance(bool force);
  [[nodiscard]] GFXBitmap* getFrame() const { return frame.get(); }
  [[nodiscard]] std::uint16_t getFrames() const { return frames; }
  [[nodiscard]] std::uint16_t getWidth() const { return width; }
  [[nodiscard]] std::uint16_t getHeight() const { return height; }
  [[nodiscard]] std::int16_t getFramesLeft() const { return framesLeft; }
  [[nodiscard]] std::int16_t getFrameIndex() const { return frameIndex; }
  [[nodiscard]] std::uint32_t getSpeed() const { return speed; }
  // Offset of the next frame chunk in the file.
  [[nodiscard]] std::uint32_t getCurrent() const { return current; }

 private:
  // Decodes the chunk at current into the frame and the palette; returns its size.
  std::uint32_t decodeCurrent();

  std::unique_ptr<platform::MappedFile> file;
  std::span<const std::uint8_t> bytes;
  std::uint16_t flags = 0;
  std::uint16_t frames = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::int16_t framesLeft = 0;
  std::int16_t frameIndex = 0;
  std::uint32_t speed = 0;
  std::uint32_t nextTime = 0;
  std::uint8_t firstColour = 0;
  std::uint8_t lastColour = 0;
  std::unique_ptr<GFXBitmap> frame;
  std::uint32_t loopStart = 0;
  std::uint32_t current = 0;
};
