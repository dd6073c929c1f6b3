#pragma once
// The simulator's allocators for the UI framework: views come from AppMem,
// the parts of the loaded view from one part arena that is emptied in one
// step when the view is unloaded (part destructors are not run, so parts must
// own no heap memory). The shell's build uses the ordinary heap for both.

#include <cstddef>
#include <cstdint>
#include <vector>

// The application allocator. The budget is recorded, not enforced.
class AppMem {
 public:
  static constexpr std::uint32_t DEFAULT_BUDGET = 0x500000;

  explicit AppMem(std::uint32_t budget) : budget_(budget) {}

  // A heap block of n bytes, or null when the heap fails.
  [[nodiscard]] void* alloc(std::size_t n);
  // Releases a block from alloc; null is ignored.
  void free(void* p);

  [[nodiscard]] std::uint32_t budget() const { return budget_; }
  [[nodiscard]] std::uint32_t used() const { return used_; }

 private:
  std::uint32_t budget_;
  std::uint32_t used_ = 0;
};

// A bump allocator over one zero-filled buffer.
class Block {
 public:
  Block() = default;
  ~Block() { (void)destroy(); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  // Allocates and zero-fills n bytes; false when n is 0, a buffer is already
  // held, or the allocation fails.
  bool create(std::uint32_t n);
  // The next n bytes of the buffer, unaligned; null (nothing handed out) when
  // fewer than n bytes remain.
  [[nodiscard]] void* alloc(std::uint32_t n);
  // Zero-fills the buffer and makes all of it available again; false without a buffer.
  bool clear();
  // Frees the buffer and zeroes the fields; false without a buffer.
  bool destroy();

  [[nodiscard]] const std::uint8_t* buffer() const { return buffer_; }
  [[nodiscard]] std::uint32_t size() const { return size_; }
  [[nodiscard]] std::uint32_t remaining() const { return remaining_; }

 private:
  std::uint8_t* buffer_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t remaining_ = 0;
};

// The one application allocator (budget 0x500000), built on first use.
[[nodiscard]] AppMem& app_mem();
// The one part arena, empty until part_arena_create.
[[nodiscard]] Block& part_arena();

// The view manager's arena size. Parts are larger on 64-bit than the data the
// size was chosen for; a part that does not fit still gets memory (below).
inline constexpr std::uint32_t PART_ARENA_SIZE = 0x20000;

bool part_arena_create(std::uint32_t n);
// Empties the arena (and frees the parts that overflowed it); call when a view
// is unloaded, after dropping every pointer into its parts.
bool part_arena_clear();
bool part_arena_destroy();

// Memory for one part: 16-byte aligned from the part arena in the simulator's
// build, from the heap when the arena is full (reported as a warning once per
// fill, released with the arena) and in the shell's build. Never null.
[[nodiscard]] void* part_alloc(std::size_t n);
// Part memory goes back only through part_arena_clear in the simulator's
// build; the shell's build frees it.
void part_free(void* p) noexcept;
// Memory for one view: AppMem in the simulator's build, the heap in the shell's. Never null.
[[nodiscard]] void* view_alloc(std::size_t n);
void view_free(void* p) noexcept;

// Bases that give Part and View their allocation rules.
struct PartAllocated {
  static void* operator new(std::size_t n) { return part_alloc(n); }
  static void* operator new[](std::size_t n) { return part_alloc(n); }
  static void operator delete(void* p) noexcept { part_free(p); }
  static void operator delete[](void* p) noexcept { part_free(p); }
};

struct ViewAllocated {
  static void* operator new(std::size_t n) { return view_alloc(n); }
  static void* operator new[](std::size_t n) { return view_alloc(n); }
  static void operator delete(void* p) noexcept { view_free(p); }
  static void operator delete[](void* p) noexcept { view_free(p); }
};
