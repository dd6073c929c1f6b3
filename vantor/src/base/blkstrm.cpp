/*
 * Reads and writes tagged chunks with a length in their header on top of another stream, which may
 * itself be a chunk. Each chunk keeps its position in the coordinates of the stream directly
 * below. Where possible, reads bypass the enclosing chunks and go to the seekable stream at the
 * bottom, the root; the bypassed chunks learn the new position later, through the lead pointers
 * that follow sets and catchUp resolves. Closing a reader moves the stream below to the padded
 * end, closing a writer settles length and pad. Close an inner chunk while the outer one is still
 * open, as its close works through it.
 */
#include "blkstrm.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::int64_t kMaxPosition = 0xFFFFFFFFll;

// True only when the whole transfer happened: a chunk below reports a
// shortened transfer as success with EndOfData.
bool transfer_below(StreamIO& below, std::uint32_t count, void* out, const void* in) {
  const bool ok = out != nullptr ? below.read(count, out) : below.write(count, in);
  return ok && below.getStatus() == StreamIO::Ok;
}

}  // namespace

// The flag in the size word picks the padding: a length of 5 takes up 8 bytes with kAlign4 set and
// 6 without it. The length itself does not count the pad.
std::uint32_t BlockStream::padded(std::uint32_t word) {
  const std::uint32_t length = word & ~kAlign4;
  return (word & kAlign4) != 0 ? (length + 3) & ~3u : (length + 1) & ~1u;
}

BlockStream::BlockStream() { status = NotOpen; }

std::int64_t BlockStream::dataEnd() const { return start + kHeaderSize + getLength(); }

std::int64_t BlockStream::paddedEnd() const { return start + kHeaderSize + padded(sizeWord); }

// The parent takes over the position before the link is cut; otherwise its lead would go on
// pointing at a chunk that may be gone.
void BlockStream::forget() {
  if (parent != nullptr && parent->lead == this) parent->catchUp();
  parent = nullptr;
  root = nullptr;
  lead = nullptr;
  stream = nullptr;
  start = 0;
  position = 0;
  status = NotOpen;
}

// Seeks only when the stream below is somewhere else, so purely sequential use also works on
// streams that cannot seek. After a failed seek, position is set to where the stream below really
// stands.
bool BlockStream::moveBelow(std::int64_t target) {
  if (target == static_cast<std::int64_t>(stream->getPosition())) return true;
  if (target >= 0 && target <= kMaxPosition && stream->setPosition(static_cast<std::uint32_t>(target))) {
    return true;
  }
  position = stream->getPosition();
  status = IoError;
  return false;
}

// The innermost chunk is resolved first, so a position reached several levels down passes through
// each level. A child's position counts from the start of this chunk's data: start 100 and a child
// position of 20 give 128 with an 8-byte header.
void BlockStream::catchUp() const {
  if (lead == nullptr) return;
  const BlockStream* child = lead;
  lead = nullptr;
  child->catchUp();
  position = start + kHeaderSize + child->position;
}

// Links the chain upwards so that an outer chunk can find the one that moved the root; a level
// that is already linked ends the walk.
void BlockStream::follow(BlockStream* child) {
  lead = child;
  if (parent != nullptr && parent->lead != this) parent->follow(this);
}

// rootOffset turns a position of this chunk into one of the root: a parent that starts at 100 in
// the root adds 108 with an 8-byte header. rootLimit is the tightest end among the enclosing
// chunks whose length is not 0. Without a seekable root, root stays null and reads go level by
// level.
void BlockStream::findRoot(StreamIO& below) {
  parent = dynamic_cast<BlockStream*>(&below);
  if (parent == nullptr) {
    root = below.query(QuerySeekable) != 0 ? &below : nullptr;
    rootOffset = 0;
    rootLimit = std::numeric_limits<std::int64_t>::max();
    return;
  }
  root = parent->root;
  rootOffset = parent->rootOffset + parent->start + kHeaderSize;
  rootLimit = parent->rootLimit;
  if (parent->getLength() != 0) rootLimit = std::min(rootLimit, parent->rootOffset + parent->dataEnd());
}

bool BlockStream::openHeader(StreamIO& below) {
  if (below.getStatus() != Ok) return false;
  start = below.getPosition();
  std::uint8_t header[kHeaderSize] = {};
  if (!transfer_below(below, kHeaderSize, header, nullptr)) {
    start = 0;
    return false;
  }
  tag = static_cast<std::uint32_t>(header[0]) | static_cast<std::uint32_t>(header[1]) << 8 |
        static_cast<std::uint32_t>(header[2]) << 16 | static_cast<std::uint32_t>(header[3]) << 24;
  sizeWord = static_cast<std::uint32_t>(header[4]) | static_cast<std::uint32_t>(header[5]) << 8 |
             static_cast<std::uint32_t>(header[6]) << 16 | static_cast<std::uint32_t>(header[7]) << 24;
  stream = &below;
  findRoot(below);
  position = start + kHeaderSize;
  status = Ok;
  return true;
}

std::uint32_t BlockStream::getPosition() const {
  if (!usable()) return 0;
  catchUp();
  return static_cast<std::uint32_t>(position - start - kHeaderSize);
}

// A target past the end goes to the end instead and returns false with EndOfData: in a chunk of
// length 10, 12 becomes 10. A length of 0 sets no limit, since a chunk being written may get its
// length only on close.
bool BlockStream::setPosition(std::uint32_t p) {
  if (!usable()) return false;
  if (p > 0x7FFFFFFFu) {
    status = Unsupported;
    return false;
  }
  catchUp();
  status = Ok;
  std::int64_t offset = p;
  const bool beyond = getLength() != 0 && offset > getLength();
  if (beyond) {
    status = EndOfData;
    offset = getLength();
  }
  const std::int64_t target = start + kHeaderSize + offset;
  if (!moveBelow(target)) return false;
  position = target;
  return !beyond;
}

std::uint32_t BlockStream::query(std::uint32_t code) const {
  return stream != nullptr ? stream->query(code) : 0;
}

bool BlockStream::flush() {
  if (!usable()) return false;
  if (stream->flush()) return true;
  status = IoError;
  return false;
}

// Reads straight from the root; the enclosing chunks catch up when next used.
bool BlockStream::readDirect(std::uint32_t count, void* out) {
  const std::int64_t at = position + rootOffset;
  if (root->getPosition() != at && !(at <= kMaxPosition && root->setPosition(static_cast<std::uint32_t>(at)))) {
    position = root->getPosition() - rootOffset;
    status = IoError;
    return false;
  }
  // Linked before the read, because even a failed read can move the root and leave the enclosing
  // chunks with stale positions.
  if (parent != nullptr && parent->lead != this) parent->follow(this);
  if (transfer_below(*root, count, out, nullptr)) return true;
  position = root->getPosition() - rootOffset;
  status = IoError;
  lastCount = root->getLastCount();
  return false;
}

// Shortens a request at the chunk's own end: with length 10 and 8 bytes done, a read of 5 delivers
// 2 and returns true with status EndOfData. The next read finds nothing left and returns false.
bool BlockStream::transfer(std::uint32_t count, void* out, const void* in) {
  catchUp();
  const bool direct = out != nullptr && root != nullptr;
  // Direct reads skip this seek. If one turns out to need the enclosing chunks after all, the
  // second moveBelow further down makes up for it.
  if (!direct && !moveBelow(position)) return false;
  bool cut = false;
  if (getLength() != 0 && position + count > dataEnd()) {
    status = EndOfData;
    count = static_cast<std::uint32_t>(std::max<std::int64_t>(0, dataEnd() - position));
    cut = true;
    if (count == 0) {
      lastCount = 0;
      return false;
    }
  }
  // A read past an enclosing chunk's end goes through it, which cuts it.
  if (direct && position + rootOffset + count <= rootLimit) {
    if (!readDirect(count, out)) return false;
  } else if (direct && !moveBelow(position)) {
    return false;
  } else if (!transfer_below(*stream, count, out, in)) {
    position = stream->getPosition();
    status = IoError;
    lastCount = stream->getLastCount();
    return false;
  }
  position += count;
  lastCount = count;
  // A cut write would lose data silently: report it.
  return !(cut && in != nullptr);
}

// Shows bytes that the root can offer, without moving this chunk's position. The window is cut to
// the nearest end: 500 bytes in the root, 100 up to rootLimit and 20 up to this chunk's end give
// 20.
const std::uint8_t* BlockStream::peek(std::uint32_t& available) {
  available = 0;
  if (stream == nullptr || status != Ok || root == nullptr) return nullptr;
  catchUp();
  const std::int64_t at = position + rootOffset;
  if (root->getPosition() != at && !(at <= kMaxPosition && root->setPosition(static_cast<std::uint32_t>(at))))
    return nullptr;
  std::uint32_t below = 0;
  const std::uint8_t* window = root->peek(below);
  std::int64_t limit = std::min<std::int64_t>(below, rootLimit - at);
  if (getLength() != 0) limit = std::min(limit, dataEnd() - position);
  if (window == nullptr || limit <= 0) return nullptr;
  available = static_cast<std::uint32_t>(limit);
  return window;
}

bool BlockStream::read(std::uint32_t count, void* out) {
  if (stream == nullptr) return false;
  return transfer(count, out, nullptr);
}

bool BlockStream::write(std::uint32_t count, const void* in) {
  if (stream == nullptr || status != Ok) return false;
  return transfer(count, nullptr, in);
}

// --- reader -------------------------------------------------------------------

BlockRStream::~BlockRStream() { close(); }

bool BlockRStream::open(StreamIO& below) {
  close();
  return openHeader(below);
}

// A different tag leaves the stream below just after the header it read.
bool BlockRStream::open(StreamIO& below, std::uint32_t expectedTag) {
  if (!open(below)) return false;
  if (tag == expectedTag) return true;
  forget();
  return false;
}

void BlockRStream::close() {
  catchUp();
  if (stream != nullptr) {
    const std::int64_t end = paddedEnd();
    // The stream below has to end up where the next chunk's header begins, however much of this
    // one was read.
    if (position != end) {
      if (stream->query(QuerySeekable) != 0) {
        (void)moveBelow(end);
      } else {
        // A stream that cannot seek is read forward; counting each byte stops it exactly at the
        // padded end, or earlier if its data runs out.
        std::uint8_t byte = 0;
        while (position < end && stream->read(1, &byte)) ++position;
      }
    }
  }
  forget();
}

// --- writer -------------------------------------------------------------------

BlockRWStream::~BlockRWStream() { close(); }

bool BlockRWStream::open(StreamIO& below) {
  close();
  return openHeader(below);
}

bool BlockRWStream::open(StreamIO& below, std::uint32_t expectedTag) {
  if (!open(below)) return false;
  if (tag == expectedTag) return true;
  forget();
  return false;
}

// A length of 0 is filled in on close, which needs a stream that can seek back to the header; any
// other length is written now and stays.
bool BlockRWStream::create(StreamIO& below, std::uint32_t newTag, bool align4, std::uint32_t length) {
  close();
  if (below.getStatus() != Ok) return false;
  tag = newTag;
  sizeWord = (length & ~kAlign4) | (align4 ? kAlign4 : 0);
  start = below.getPosition();
  stream = &below;
  findRoot(below);
  position = start;
  status = Ok;
  if (writeHeader()) return true;
  forget();
  return false;
}

bool BlockRWStream::writeHeader() {
  const std::uint8_t header[kHeaderSize] = {
      static_cast<std::uint8_t>(tag),      static_cast<std::uint8_t>(tag >> 8),
      static_cast<std::uint8_t>(tag >> 16), static_cast<std::uint8_t>(tag >> 24),
      static_cast<std::uint8_t>(sizeWord), static_cast<std::uint8_t>(sizeWord >> 8),
      static_cast<std::uint8_t>(sizeWord >> 16), static_cast<std::uint8_t>(sizeWord >> 24)};
  if (!moveBelow(start) || !transfer_below(*stream, kHeaderSize, nullptr, header)) return false;
  position = start + kHeaderSize;
  return true;
}

// The position at close counts as the end of the data, so a caller that moved back has to return
// to the end first. With start 0, an 8-byte header and position 13 the length becomes 5; fill then
// writes one zero, or three with kAlign4.
bool BlockRWStream::backPatch() {
  const std::int64_t length = position - start - kHeaderSize;
  sizeWord = (sizeWord & kAlign4) | (static_cast<std::uint32_t>(length) & ~kAlign4);
  const std::int64_t resume = position;
  if (!writeHeader()) return false;
  // Continue after the data: the pad goes there.
  if (!moveBelow(resume)) return false;
  position = resume;
  return true;
}

// Zero pad bytes are written from the end of the data, so the chunk's last
// bytes are defined even where nothing was there before.
void BlockRWStream::fill() {
  const std::int64_t end = paddedEnd();
  // Data left unwritten in a chunk of preset length is skipped where seeking works and otherwise
  // filled with zeros, so that the pad still lands behind it.
  if (position < dataEnd() && stream->query(QuerySeekable) != 0) {
    if (!moveBelow(dataEnd())) return;
    position = dataEnd();
  }
  static constexpr std::uint8_t kZeros[16] = {};
  while (position < end) {
    const std::uint32_t step = static_cast<std::uint32_t>(std::min<std::int64_t>(end - position, sizeof kZeros));
    if (!transfer_below(*stream, step, nullptr, kZeros)) return;
    position += step;
  }
}

void BlockRWStream::close() {
  catchUp();
  if (stream != nullptr) {
    // fill works from the length in sizeWord, so it runs only when that length was given
    // beforehand or has just been patched.
    const bool patched = getLength() != 0 || backPatch();
    if (patched) fill();
  }
  forget();
}
