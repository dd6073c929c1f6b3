#pragma once
// Chunk streams: frame one tagged chunk inside another stream (not owned).
// A chunk is a four-character tag, a 32-bit size word (bits 0-30 the data
// length, bit 31 set = padded to 4 bytes, clear = padded to 2), the data and
// zero pad bytes. A length of 0 means "not known yet": unbounded for a reader,
// back-patched by a writer's close. Chunk streams nest.

#include <cstdint>

#include "streamio.h"

// The tag word of four characters in file order ("VOL ", "voli", ...).
[[nodiscard]] constexpr std::uint32_t chunk_tag(const char (&text)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3])) << 24;
}

class BlockStream : public StreamIO {
 public:
  static constexpr std::uint32_t kAlign4 = 0x80000000u;
  static constexpr std::uint32_t kHeaderSize = 8;

  // Data length rounded up to the chunk's padding.
  [[nodiscard]] static std::uint32_t padded(std::uint32_t sizeWord);

  // The stream below (null when closed).
  [[nodiscard]] StreamIO* getStream() const { return stream; }
  [[nodiscard]] std::uint32_t getTag() const { return tag; }
  // Data length in bytes (0 = unbounded / not known yet).
  [[nodiscard]] std::uint32_t getLength() const { return sizeWord & ~kAlign4; }
  // Bytes the whole chunk occupies: header, data and pad.
  [[nodiscard]] std::uint32_t chunkSize() const { return kHeaderSize + padded(sizeWord); }
  // Position of the chunk header in the stream below.
  [[nodiscard]] std::uint32_t getStart() const { return static_cast<std::uint32_t>(start); }

  // Offset inside the data while the status is Ok or EndOfData, else 0.
  [[nodiscard]] std::uint32_t getPosition() const override;
  // Past the length: moves to the end of the data and sets EndOfData.
  bool setPosition(std::uint32_t position) override;
  [[nodiscard]] std::uint32_t query(std::uint32_t code) const override;
  bool flush() override;
  // Transfers stay inside the data: a transfer cut short at the end moves
  // what fits and sets EndOfData. read returns true for a shortened read (the
  // bytes moved are in getLastCount); write returns false.
  bool write(std::uint32_t count, const void* in) override;
  bool read(std::uint32_t count, void* out) override;
  // The root's window, cut to the data of this chunk and those around it.
  [[nodiscard]] const std::uint8_t* peek(std::uint32_t& available) override;

 protected:
  BlockStream();
  // Reads the header at the stream's position; on success the chunk is open.
  bool openHeader(StreamIO& below);
  // Moves the stream below to position; false (IoError) when it cannot.
  bool moveBelow(std::int64_t target);
  void forget();
  [[nodiscard]] std::int64_t dataEnd() const;
  [[nodiscard]] std::int64_t paddedEnd() const;
  [[nodiscard]] bool usable() const { return stream != nullptr && (status == Ok || status == EndOfData); }
  // Takes over the position a nested chunk's direct reads left this chunk at.
  void catchUp() const;
  // Finds the stream below every enclosing chunk, for direct reads.
  void findRoot(StreamIO& below);

  StreamIO* stream = nullptr;
  std::uint32_t tag = 0;
  std::uint32_t sizeWord = 0;
  mutable std::int64_t position = 0;
  std::int64_t start = 0;

 private:
  bool transfer(std::uint32_t count, void* out, const void* in);
  bool readDirect(std::uint32_t count, void* out);
  void follow(BlockStream* child);

  // Nested chunks read the stream below the outermost chunk directly, so a
  // read costs the same at any depth. The enclosing chunks learn their
  // position from `lead`, the chunk whose reads last passed them, when they
  // are next used.
  StreamIO* root = nullptr;          // seekable stream below every chunk, or null
  std::int64_t rootOffset = 0;       // root position of this chunk's position 0 below
  std::int64_t rootLimit = 0;        // end of the enclosing chunks' data in the root
  BlockStream* parent = nullptr;     // enclosing chunk, when below is one
  mutable BlockStream* lead = nullptr;
};

class BlockRStream : public BlockStream {
 public:
  BlockRStream() = default;
  ~BlockRStream() override;

  // Reads a chunk header at the stream's current position.
  bool open(StreamIO& below);
  // As open, but only a chunk with the expected tag opens.
  bool open(StreamIO& below, std::uint32_t expectedTag);
  // Leaves the stream below at the chunk's padded end (the next sibling).
  void close() override;
};

class BlockRWStream : public BlockStream {
 public:
  BlockRWStream() = default;
  ~BlockRWStream() override;

  // Opens an existing chunk at the stream's position for rewriting.
  bool open(StreamIO& below);
  bool open(StreamIO& below, std::uint32_t expectedTag);
  // Writes a new chunk header at the stream's position; length 0 is
  // back-patched by close.
  bool create(StreamIO& below, std::uint32_t newTag, bool align4, std::uint32_t length);
  // Back-patches an open length, writes the pad bytes and leaves the stream
  // below at the chunk's padded end.
  void close() override;

 private:
  bool writeHeader();
  bool backPatch();
  void fill();
};
