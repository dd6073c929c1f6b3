#pragma once
// A stream over a caller's memory block. The block stays the caller's: the
// stream never allocates or frees it.

#include <cstdint>

#include "streamio.h"

class MemRWStream : public StreamIO {
 public:
  MemRWStream();  // no block: status NotOpen
  MemRWStream(std::uint32_t size, void* block);
  // Read-only view of a block: writes fail with status Unsupported.
  MemRWStream(std::uint32_t size, const void* block);

  // Points the stream at size bytes from block, cursor at the start, status Ok.
  void open(std::uint32_t size, void* block);
  // The same over a block that must not be written.
  void open(std::uint32_t size, const void* block);

  [[nodiscard]] std::uint32_t getSize() const { return static_cast<std::uint32_t>(end - base); }
  // Address of the block's first byte (null when closed).
  [[nodiscard]] const std::uint8_t* data() const { return base; }

  [[nodiscard]] std::uint32_t getPosition() const override;
  // Positions 0..size are valid; any other sets EndOfData when the cursor is
  // at the end, else CannotOpen, and fails.
  bool setPosition(std::uint32_t position) override;
  [[nodiscard]] std::uint32_t query(std::uint32_t code) const override;
  bool flush() override { return true; }
  // A write that does not fit fills the block to its end, sets CannotOpen, fails.
  bool write(std::uint32_t count, const void* in) override;
  // A short read delivers what is left, sets EndOfData, fails.
  bool read(std::uint32_t count, void* out) override;
  [[nodiscard]] const std::uint8_t* peek(std::uint32_t& available) override;
  void close() override;

 private:
  std::uint8_t* base = nullptr;
  std::uint8_t* end = nullptr;
  std::uint8_t* current = nullptr;
  bool readOnly = false;
};
