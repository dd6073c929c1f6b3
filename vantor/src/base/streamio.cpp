/*
 * Reads and writes fixed-size integers in little-endian byte order on top of the stream's own read
 * and write, so the result does not depend on the host's byte order. Signed reads go through the
 * unsigned ones. A failed read returns false and leaves the caller's value as it was.
 */
#include "streamio.h"

bool StreamIO::readU8(std::uint8_t& value) {
  std::uint8_t byte = 0;
  if (!read(1, &byte)) return false;
  value = byte;
  return true;
}

bool StreamIO::readU16(std::uint16_t& value) {
  std::uint8_t b[2] = {};
  if (!read(2, b)) return false;
  // Low byte first: bytes 34 12 give 0x1234.
  value = static_cast<std::uint16_t>(b[0] | b[1] << 8);
  return true;
}

bool StreamIO::readU32(std::uint32_t& value) {
  std::uint8_t b[4] = {};
  if (!read(4, b)) return false;
  // The bytes are widened before shifting, as a byte of 0x80 or more shifted by 24 would not fit a
  // signed int.
  value = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
          static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  return true;
}

bool StreamIO::readI16(std::int16_t& value) {
  std::uint16_t raw = 0;
  if (!readU16(raw)) return false;
  value = static_cast<std::int16_t>(raw);
  return true;
}

bool StreamIO::readI32(std::int32_t& value) {
  std::uint32_t raw = 0;
  if (!readU32(raw)) return false;
  value = static_cast<std::int32_t>(raw);
  return true;
}

bool StreamIO::writeU8(std::uint8_t value) { return write(1, &value); }

bool StreamIO::writeU16(std::uint16_t value) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
  return write(2, b);
}

bool StreamIO::writeU32(std::uint32_t value) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                             static_cast<std::uint8_t>(value >> 16),
                             static_cast<std::uint8_t>(value >> 24)};
  return write(4, b);
}

bool StreamIO::writeBytes(std::span<const std::uint8_t> bytes) {
  return write(static_cast<std::uint32_t>(bytes.size()), bytes.data());
}
