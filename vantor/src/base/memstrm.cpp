/*
 * Reads and writes a caller's memory block through one shared cursor running from base to end. The
 * block is not owned: close merely forgets the pointers. A failed transfer leaves a status that
 * stops further ones, and of these setPosition clears only EndOfData.
 */
#include "memstrm.h"

#include <cstring>

MemRWStream::MemRWStream() { status = NotOpen; }

MemRWStream::MemRWStream(std::uint32_t size, void* block) { open(size, block); }

MemRWStream::MemRWStream(std::uint32_t size, const void* block) { open(size, block); }

void MemRWStream::open(std::uint32_t size, void* block) {
  base = current = static_cast<std::uint8_t*>(block);
  end = base + size;
  readOnly = false;
  status = Ok;
}

void MemRWStream::open(std::uint32_t size, const void* block) {
  // The pointer is never written through while readOnly is set.
  open(size, const_cast<void*>(block));
  // Must follow the call above, which resets readOnly to false.
  readOnly = true;
}

void MemRWStream::close() {
  base = end = current = nullptr;
  readOnly = false;
  status = NotOpen;
}

std::uint32_t MemRWStream::getPosition() const { return static_cast<std::uint32_t>(current - base); }

bool MemRWStream::setPosition(std::uint32_t position) {
  if (status == EndOfData) status = Ok;
  if (status != Ok) return false;
  // A position equal to the size is valid and leaves nothing to read.
  if (position <= getSize()) {
    current = base + position;
    return true;
  }
  status = current == end ? EndOfData : CannotOpen;
  return false;
}

std::uint32_t MemRWStream::query(std::uint32_t code) const {
  switch (code) {
    case QueryKind: return 4;
    case QueryWritable: return readOnly ? 0 : 1;
    case QueryReadable: return 1;
    case QuerySeekable: return 1;
    default: return 0;
  }
}

// Copies what fits before failing: 10 bytes with 4 left stores 4 and sets CannotOpen.
bool MemRWStream::write(std::uint32_t count, const void* in) {
  if (status != Ok) return false;
  if (readOnly) {
    status = Unsupported;
    return false;
  }
  const std::uint32_t room = static_cast<std::uint32_t>(end - current);
  const std::uint32_t moved = count <= room ? count : room;
  if (moved != 0) std::memcpy(current, in, moved);
  current += moved;
  if (moved == count) return true;
  status = CannotOpen;
  return false;
}

// The cursor stays put; callers advance it with setPosition.
const std::uint8_t* MemRWStream::peek(std::uint32_t& available) {
  available = status == Ok ? static_cast<std::uint32_t>(end - current) : 0;
  return available != 0 ? current : nullptr;
}

// Reading exactly up to the end keeps Ok; asking for more delivers the remainder, then fails with
// EndOfData.
bool MemRWStream::read(std::uint32_t count, void* out) {
  if (status != Ok) return false;
  const std::uint32_t left = static_cast<std::uint32_t>(end - current);
  const std::uint32_t moved = count <= left ? count : left;
  if (moved != 0) std::memcpy(out, current, moved);
  current += moved;
  if (moved == count) return true;
  status = EndOfData;
  return false;
}
