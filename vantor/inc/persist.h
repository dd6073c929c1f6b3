#pragma once
// Persistent objects: every library object that is loaded from and stored to
// a stream is a ClassItem with a 32-bit class id (group << 16 | number). A
// registry maps ids to factories, so a loader can read an object chunk whose
// class it does not know in advance; objects nest inside each other's chunks.
//
// Object chunk, little-endian: u32 class id, u32 size (data length, pad
// excluded), the data, one zero byte when the size is odd. Ids whose top byte
// is 16 or more are headerless: the bare data, no pad.

#include <cstddef>
#include <cstdint>

#include "streamio.h"

class ClassItem {
 public:
  ClassItem() = default;
  ClassItem(const ClassItem&) = default;
  ClassItem& operator=(const ClassItem&) = default;
  virtual ~ClassItem() = default;

  [[nodiscard]] virtual std::uint32_t getClassId() const = 0;
  // Bytes of data write() will produce; 0 when not known before writing.
  [[nodiscard]] virtual std::uint32_t getStoredSize() const = 0;
  [[nodiscard]] virtual std::uint32_t getMemorySize() const = 0;
  // Reads the object's data (the chunk header is already consumed); false on bad data.
  virtual bool read(StreamIO& stream, void* argument) = 0;
  // Writes the object's data; false when the stream failed.
  virtual bool write(StreamIO& stream, void* argument) const = 0;
  // Prints the indent, "Class type: G:N" and the registered name to standard
  // output. Overrides call this first and pass detail - 1, indent + 1 inward.
  virtual void dump(std::int32_t detail, std::int32_t indent) const;

  // Objects are allocated through the load allocation (arena_new).
  static void* operator new(std::size_t size);
  static void operator delete(void* p) noexcept;
};

// Builds an object from the stream (after its chunk header), or returns null.
using ClassFactory = ClassItem* (*)(StreamIO& stream, void* argument);

struct ClassRow {
  std::uint32_t classId;
  ClassFactory factory;
  const char* name;
};

inline constexpr std::int32_t CLASS_MAX_TABLES = 20;
inline constexpr std::uint32_t CLASS_ID_NONE = 0xFFFFFFFFu;

[[nodiscard]] constexpr std::uint32_t class_id(std::uint32_t group, std::uint32_t number) {
  return (group << 16) | (number & 0xFFFF);
}
// True for ids stored with the 8-byte header (top byte below 16).
[[nodiscard]] constexpr bool class_has_header(std::uint32_t id) { return (id >> 24) < 16; }

// Appends a table (kept by pointer, not copied). A table already registered
// is accepted again without a second entry; a count of 0 registers nothing.
// False (with a warning) when 20 tables are registered already.
bool class_register_table(const ClassRow* table, std::int32_t rows);
// The first row for the id in registration order, or null.
[[nodiscard]] const ClassRow* class_find(std::uint32_t id);
// Forgets every table and converter (tests, shutdown).
void class_unregister_all();

// A converter may recognise a chunk of an unregistered class. Called with the
// stream at the chunk's start and the header as read; returns true after
// setting a registered id and the data size, with the stream at the data.
using ClassConverter = bool (*)(StreamIO& stream, std::uint32_t& classId, std::uint32_t& size);
bool class_register_converters(const ClassConverter* table, std::int32_t rows);

// Reads one object chunk and builds the object through its factory. Null for
// an unregistered id or a factory that gives none; the stream always ends
// past the whole chunk unless it failed.
[[nodiscard]] ClassItem* class_load(StreamIO& stream, void* argument);
// Writes one object as a chunk, back-patching the size when the object
// declares 0. False when the stream fails, or when the size is 0 and the
// stream cannot seek (then nothing is written).
bool class_store(const ClassItem& object, StreamIO& stream, void* argument);
// Bytes class_store will write; 0 when the object's stored size is 0.
[[nodiscard]] std::uint32_t class_chunk_size(const ClassItem& object);
// The chunk bytes for a class id and data size.
[[nodiscard]] std::uint32_t class_chunk_size(std::uint32_t id, std::uint32_t size);

// The chunk being loaded or stored, innermost first.
struct ClassFrame {
  std::uint32_t classId = CLASS_ID_NONE;
  std::uint32_t start = 0;
  std::uint64_t end = 0;  // just past the chunk, pad included
  bool evenSize = true;
  ClassFrame* outer = nullptr;
};
[[nodiscard]] const ClassFrame* class_current_frame();
// Bytes of the innermost chunk not yet read at the stream's position; a
// factory bounds every count it reads by this. 0 outside a chunk.
[[nodiscard]] std::uint32_t class_frame_remaining(const StreamIO& stream);

// ---- load allocation ---------------------------------------------------------

// A caller's block that load allocations are carved from while it is current.
struct LoadArena {
  std::uint8_t* base = nullptr;
  std::uint32_t capacity = 0;
  std::uint32_t used = 0;
  LoadArena* outer = nullptr;
};

// Makes `arena` (over the caller's block) current.
void arena_push(LoadArena& arena, void* block, std::uint32_t capacity);
// Makes `arena` current over a block carved from the current arena; false
// (nothing pushed) when there is none or it has no room.
bool arena_push_alloc(LoadArena& arena, std::uint32_t capacity);
// Restores the arena that was current before the last push.
void arena_pop();
[[nodiscard]] LoadArena* arena_current();
// size bytes (16-byte aligned) from `arena` when it has room, else from the
// heap. Never null (throws std::bad_alloc when the heap fails).
[[nodiscard]] void* arena_alloc(std::size_t size, LoadArena* arena = arena_current());
[[nodiscard]] void* arena_new(std::size_t size, LoadArena* arena = arena_current());
// Frees a heap block from arena_alloc; blocks inside a current arena stay
// until the arena's owner drops it.
void arena_free(void* p) noexcept;
