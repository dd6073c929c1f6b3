#pragma once
// The library's one byte-stream interface. Files, memory blocks, coding
// filters, chunks and volume archives all implement it; every reader and
// writer of the system talks to a StreamIO.
//
// Status is sticky: once it is not Ok, read, write and setPosition do nothing
// and return false (setPosition first turns EndOfData back into Ok) until the
// stream is opened again.

#include <cstdint>
#include <span>

class StreamIO {
 public:
  enum Status : std::int32_t {
    Ok = 0,
    CannotOpen = 1,
    EndOfData = 2,
    IoError = 3,
    Unsupported = 4,
    NotOpen = 5,
    NoStream = 6,
  };
  // Codes for query(): the stream's kind number, then yes/no answers.
  enum Query : std::uint32_t {
    QueryKind = 0,
    QueryWritable = 1,
    QueryReadable = 2,
    QuerySeekable = 3,
    QueryFilter = 4,
  };

  StreamIO() = default;
  StreamIO(const StreamIO&) = delete;
  StreamIO& operator=(const StreamIO&) = delete;
  virtual ~StreamIO() = default;

  // The sticky status code (Status values).
  [[nodiscard]] virtual std::int32_t getStatus() const { return status; }
  // Current position in bytes from the start of the stream's data.
  [[nodiscard]] virtual std::uint32_t getPosition() const { return 0; }
  // Moves to an absolute position; false when the stream cannot go there.
  virtual bool setPosition(std::uint32_t position) { return true; }
  // Answers a Query code: kind number, or 1/0 for the yes/no questions.
  [[nodiscard]] virtual std::uint32_t query(std::uint32_t code) const { return 0; }
  // Pushes buffered bytes to the level below.
  virtual bool flush() { return true; }
  // Writes count bytes; false when not all of them could be written.
  virtual bool write(std::uint32_t count, const void* in) { return true; }
  // Reads count bytes; false when fewer were delivered (status EndOfData) or on error.
  virtual bool read(std::uint32_t count, void* out) { return true; }
  // Ends the stream's use of whatever it is attached to.
  virtual void close() {}
  // The bytes readable at the position without a copy, or null where the
  // stream keeps none in memory; `available` is their count. The window is
  // read by moving the position past what was used; any other call on the
  // stream ends it.
  [[nodiscard]] virtual const std::uint8_t* peek(std::uint32_t& available) {
    available = 0;
    return nullptr;
  }

  // Bytes moved by the last transfer of the level that keeps this count
  // (file and chunk streams).
  [[nodiscard]] std::uint32_t getLastCount() const { return lastCount; }

  // Little-endian conveniences over read and write. A failed read leaves the
  // variable unchanged.
  bool readU8(std::uint8_t& value);
  bool readU16(std::uint16_t& value);
  bool readU32(std::uint32_t& value);
  bool readI16(std::int16_t& value);
  bool readI32(std::int32_t& value);
  bool readBytes(std::uint32_t count, void* out) { return read(count, out); }
  bool writeU8(std::uint8_t value);
  bool writeU16(std::uint16_t value);
  bool writeU32(std::uint32_t value);
  bool writeI16(std::int16_t value) { return writeU16(static_cast<std::uint16_t>(value)); }
  bool writeI32(std::int32_t value) { return writeU32(static_cast<std::uint32_t>(value)); }
  bool writeBytes(std::uint32_t count, const void* in) { return write(count, in); }
  bool writeBytes(std::span<const std::uint8_t> bytes);

 protected:
  std::uint32_t lastCount = 0;
  std::int32_t status = Ok;
};
