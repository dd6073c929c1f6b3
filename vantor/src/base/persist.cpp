/*
 * Loads and stores objects as chunks of class id, size and data, padded to an even length, and
 * supplies the memory those objects live in. Tables registered beforehand map an id to a factory;
 * class_load reads the header, lets converters handle an unknown id, runs the factory and moves
 * past the chunk. Each load or store pushes a frame, so nested calls see their own limits. Objects
 * come from a stack of arenas or from the heap, and a prefix on each block tells arena_free which.
 */
#include "persist.h"

#include "v_assert.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

struct TableEntry {
  const ClassRow* rows;
  std::int32_t count;
};
struct ConverterEntry {
  const ClassConverter* rows;
  std::int32_t count;
};

// Holds pointers to the callers' tables, not copies, so a table must stay alive and in place until
// class_unregister_all.
struct Registry {
  TableEntry tables[CLASS_MAX_TABLES] = {};
  std::int32_t tableCount = 0;
  ConverterEntry converters[CLASS_MAX_TABLES] = {};
  std::int32_t converterCount = 0;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

ClassFrame*& innermost_frame() {
  static ClassFrame* frame = nullptr;
  return frame;
}

LoadArena*& current_arena() {
  static LoadArena* arena = nullptr;
  return arena;
}

// Pushed for the life of one load or store, popped also when a report throws.
class FrameScope {
 public:
  FrameScope() {
    frame_.outer = innermost_frame();
    innermost_frame() = &frame_;
  }
  ~FrameScope() { innermost_frame() = frame_.outer; }
  // The list holds the address of frame_, so a copy would leave it pointing at the wrong object.
  FrameScope(const FrameScope&) = delete;
  FrameScope& operator=(const FrameScope&) = delete;
  [[nodiscard]] ClassFrame& frame() { return frame_; }

 private:
  ClassFrame frame_;
};

constexpr std::uint32_t HEADER_SIZE = 8;
constexpr std::size_t ALIGNMENT = 16;
constexpr std::uint32_t SKIP_BUFFER = 512;

// Works because ALIGNMENT is a power of two: 16 stays 16, 17 becomes 32.
[[nodiscard]] constexpr std::size_t round_up(std::size_t n) {
  return (n + ALIGNMENT - 1) & ~(ALIGNMENT - 1);
}

// Each load allocation starts with one aligned prefix saying where it lives,
// so arena_free never hands an arena block to the heap.
enum class Origin : std::uint32_t { heap = 0x48454150, arena = 0x4152454E };
constexpr std::size_t PREFIX = ALIGNMENT;

// The prefix is a full 16 bytes though the tag needs 4, so the returned address keeps the block's
// alignment.
[[nodiscard]] void* tag_block(void* block, Origin origin) {
  std::memcpy(block, &origin, sizeof origin);
  return static_cast<std::uint8_t*>(block) + PREFIX;
}

// Aligns the address rather than the offset, as base itself may be unaligned: a base ending in hex
// 4 with nothing used starts at offset 12. Returns null and leaves used alone when the block does
// not fit.
[[nodiscard]] void* carve(LoadArena& arena, std::size_t size) {
  const auto address = reinterpret_cast<std::uintptr_t>(arena.base) + arena.used;
  const std::size_t from = arena.used + (round_up(address) - address);
  // The first test keeps the subtraction in the second from wrapping.
  if (from > arena.capacity || arena.capacity - from < size) return nullptr;
  arena.used = static_cast<std::uint32_t>(from + size);
  return arena.base + from;
}

[[nodiscard]] bool read_header(StreamIO& stream, std::uint32_t& id, std::uint32_t& size) {
  std::uint32_t read_id = 0;
  std::uint32_t read_size = 0;
  if (stream.readU32(read_id) && stream.readU32(read_size)) {
    id = read_id;
    size = read_size;
    return true;
  }
  id = CLASS_ID_NONE;
  size = 0;
  return false;
}

// Offers the chunk to each converter from its header start, with fresh copies of id and size so a
// refusal leaves no trace. The first one to succeed with a registered id wins, and the stream
// stays where it left it, which class_load takes as the data start. Otherwise the stream returns
// to just after the header.
[[nodiscard]] bool convert_header(StreamIO& stream, std::uint32_t start, std::uint32_t& id,
                                  std::uint32_t& size) {
  const Registry& r = registry();
  for (std::int32_t t = 0; t < r.converterCount; ++t) {
    for (std::int32_t i = 0; i < r.converters[t].count; ++i) {
      std::uint32_t converted_id = id;
      std::uint32_t converted_size = size;
      if (!stream.setPosition(start)) return false;
      if (r.converters[t].rows[i](stream, converted_id, converted_size) &&
          class_find(converted_id) != nullptr) {
        id = converted_id;
        size = converted_size;
        return true;
      }
    }
  }
  (void)stream.setPosition(start + HEADER_SIZE);
  return false;
}

// Reads and drops instead of seeking, so a source need not be seekable: 1200 bytes go as 512, 512
// and 176. A stream already past end is not moved back.
void skip_to(StreamIO& stream, std::uint64_t end) {
  std::uint8_t dropped[SKIP_BUFFER];
  while (stream.getStatus() == StreamIO::Ok && stream.getPosition() < end) {
    const std::uint64_t left = end - stream.getPosition();
    const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, SKIP_BUFFER));
    if (!stream.read(count, dropped)) break;
  }
}

[[nodiscard]] bool write_zero_byte(StreamIO& stream) { return stream.writeU8(0); }

}  // namespace

void ClassItem::dump(std::int32_t detail, std::int32_t indent) const {
  for (std::int32_t i = 0; i < indent; ++i) std::fputc(' ', stdout);
  const std::uint32_t id = getClassId();
  // The upper and lower 16 bits print separately: 0x20005 shows as 2:5.
  std::printf("Class type: %d:%d", static_cast<int>(id >> 16), static_cast<int>(id & 0xFFFF));
  if (const ClassRow* row = class_find(id); row != nullptr && row->name != nullptr) {
    std::printf(" \"%s\"", row->name);
  }
  std::fputc('\n', stdout);
}

void* ClassItem::operator new(std::size_t size) { return arena_new(size); }

void ClassItem::operator delete(void* p) noexcept { arena_free(p); }

// A null or empty table counts as success, and so does one already registered, recognised by its
// address.
bool class_register_table(const ClassRow* table, std::int32_t rows) {
  if (table == nullptr || rows <= 0) return true;
  Registry& r = registry();
  for (std::int32_t t = 0; t < r.tableCount; ++t) {
    if (r.tables[t].rows == table) return true;  // loaders register on every visit
  }
  if (r.tableCount == CLASS_MAX_TABLES) {
    vantor_report(ASSERT_WARNING, "s\\base\\PERSIST", "class registry full: table ignored", 0);
    return false;
  }
  r.tables[r.tableCount++] = TableEntry{table, rows};
  return true;
}

bool class_register_converters(const ClassConverter* table, std::int32_t rows) {
  if (table == nullptr || rows <= 0) return true;
  Registry& r = registry();
  for (std::int32_t t = 0; t < r.converterCount; ++t) {
    if (r.converters[t].rows == table) return true;
  }
  if (r.converterCount == CLASS_MAX_TABLES) return false;
  r.converters[r.converterCount++] = ConverterEntry{table, rows};
  return true;
}

// Tables are searched in registration order, so the earliest row wins when an id occurs twice.
const ClassRow* class_find(std::uint32_t id) {
  const Registry& r = registry();
  for (std::int32_t t = 0; t < r.tableCount; ++t) {
    for (std::int32_t i = 0; i < r.tables[t].count; ++i) {
      if (r.tables[t].rows[i].classId == id) return &r.tables[t].rows[i];
    }
  }
  return nullptr;
}

void class_unregister_all() { registry() = Registry{}; }

const ClassFrame* class_current_frame() { return innermost_frame(); }

// Measures against the innermost frame, whichever stream is passed, so pass the one being loaded.
// Zero means no frame or nothing left.
std::uint32_t class_frame_remaining(const StreamIO& stream) {
  const ClassFrame* frame = innermost_frame();
  if (frame == nullptr) return 0;
  const std::uint64_t at = stream.getPosition();
  return at < frame->end ? static_cast<std::uint32_t>(std::min<std::uint64_t>(frame->end - at, UINT32_MAX))
                         : 0;
}

// Returns null for an unknown id or a failed header. The frame is filled in before the factory
// runs, because the factory may ask for class_frame_remaining or load nested chunks.
ClassItem* class_load(StreamIO& stream, void* argument) {
  FrameScope scope;
  ClassFrame& frame = scope.frame();
  frame.start = stream.getPosition();
  std::uint32_t id = 0;
  std::uint32_t size = 0;
  const bool have_header = read_header(stream, id, size);
  const ClassRow* row = have_header ? class_find(id) : nullptr;
  if (have_header && row == nullptr && registry().converterCount > 0 &&
      convert_header(stream, frame.start, id, size)) {
    row = class_find(id);
  }
  // The end comes from every header, so an unknown chunk is skipped whole.
  const std::uint64_t data_start = stream.getPosition();
  frame.classId = id;
  // Summed in 64 bits so that a huge size cannot wrap. An odd size includes its pad byte: size 5
  // ends 6 bytes after the data start.
  frame.end = data_start + size + (size & 1);
  frame.evenSize = (size & 1) == 0;
  ClassItem* const object =
      (row != nullptr && row->factory != nullptr) ? row->factory(stream, argument) : nullptr;
  // Realigns the stream on the next chunk even if the factory read too little or there was none.
  skip_to(stream, frame.end);
  return object;
}

// Size 5 takes 8 + 5 + 1 = 14 bytes; without a header there is no padding either.
std::uint32_t class_chunk_size(std::uint32_t id, std::uint32_t size) {
  if (!class_has_header(id)) return size;
  return HEADER_SIZE + size + (size & 1);
}

std::uint32_t class_chunk_size(const ClassItem& object) {
  const std::uint32_t size = object.getStoredSize();
  return size == 0 ? 0 : class_chunk_size(object.getClassId(), size);
}

// A stored size of 0 means the length is found by writing, which needs a seekable stream to patch
// the header afterwards. With any other size the object must write exactly that many bytes, since
// the header is not revisited.
bool class_store(const ClassItem& object, StreamIO& stream, void* argument) {
  FrameScope scope;
  ClassFrame& frame = scope.frame();
  const std::uint32_t size = object.getStoredSize();
  if (size == 0 && stream.query(StreamIO::QuerySeekable) == 0) return false;
  const std::uint32_t id = object.getClassId();
  const bool header = class_has_header(id);
  frame.classId = id;
  frame.start = stream.getPosition();
  frame.end = static_cast<std::uint64_t>(frame.start) + class_chunk_size(id, size);
  frame.evenSize = (size & 1) == 0;
  if (header && !(stream.writeU32(id) && stream.writeU32(size))) return false;
  if (!object.write(stream, argument)) return false;
  if (!header) return stream.getStatus() == StreamIO::Ok;
  // For a chunk at 100 with 5 data bytes: data starts at 108, the pad goes to 113, the length is
  // patched at 104 and the stream ends at 114.
  if (size == 0) {
    const std::uint32_t data_start = frame.start + HEADER_SIZE;
    const std::uint32_t length = stream.getPosition() - data_start;
    if ((length & 1) != 0 && !write_zero_byte(stream)) return false;
    if (!stream.setPosition(frame.start + 4) || !stream.writeU32(length)) return false;
    if (!stream.setPosition(data_start + length + (length & 1))) return false;
  } else if ((size & 1) != 0 && !write_zero_byte(stream)) {
    return false;
  }
  return stream.getStatus() == StreamIO::Ok;
}

// The caller owns both arena and block; the arena is linked into the stack by address and must
// outlive its pop. A null block gets capacity 0, so allocations fall through to the heap.
void arena_push(LoadArena& arena, void* block, std::uint32_t capacity) {
  arena.base = static_cast<std::uint8_t*>(block);
  arena.capacity = block != nullptr ? capacity : 0;
  arena.used = 0;
  arena.outer = current_arena();
  current_arena() = &arena;
}

// The block comes from the current arena and is not handed back on pop. It carries no prefix, so
// it must not go to arena_free.
bool arena_push_alloc(LoadArena& arena, std::uint32_t capacity) {
  LoadArena* const from = current_arena();
  if (from == nullptr) return false;
  void* const block = carve(*from, capacity);
  if (block == nullptr) return false;
  arena_push(arena, block, capacity);
  return true;
}

void arena_pop() {
  if (LoadArena* const arena = current_arena(); arena != nullptr) current_arena() = arena->outer;
}

LoadArena* arena_current() { return current_arena(); }

// A full arena is no error: the request moves on to the heap, and bad_alloc is thrown only when
// that fails or the size is too large.
void* arena_alloc(std::size_t size, LoadArena* arena) {
  if (size > SIZE_MAX - PREFIX) throw std::bad_alloc();
  if (arena != nullptr) {
    if (void* const block = carve(*arena, PREFIX + size)) return tag_block(block, Origin::arena);
  }
  // aligned_alloc expects a size that is a multiple of the alignment.
  void* const block = std::aligned_alloc(ALIGNMENT, round_up(PREFIX + size));
  if (block == nullptr) throw std::bad_alloc();
  return tag_block(block, Origin::heap);
}

void* arena_new(std::size_t size, LoadArena* arena) { return arena_alloc(size, arena); }

// Accepts null or a pointer from arena_alloc, whose prefix it reads. Arena blocks are left alone;
// their space goes with the arena's own block.
void arena_free(void* p) noexcept {
  if (p == nullptr) return;
  auto* const block = static_cast<std::uint8_t*>(p) - PREFIX;
  Origin origin;
  std::memcpy(&origin, block, sizeof origin);
  if (origin == Origin::heap) std::free(block);
}
