/*
 * Hands out memory by two routes: parts come from one zeroed arena that is given back as a whole,
 * views from the heap one at a time. part_alloc cuts the arena in steps of 16 bytes and falls back
 * on zeroed heap blocks when a request does not fit. The arena serves parts only after
 * part_arena_create, and clearing or destroying it ends the life of its parts and the overflow
 * parts together. In a shell build both routes use the plain heap instead.
 */
#include "appmem.h"

#include "v_assert.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t PART_ALIGNMENT = 16;

// Parts that did not fit into the arena; released with it.
std::vector<void*>& overflow_parts() {
  static std::vector<void*> parts;
  return parts;
}

void free_overflow_parts() {
  for (void* p : overflow_parts()) std::free(p);
  overflow_parts().clear();
}

void* heap_or_throw(std::size_t n) {
  void* const p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* overflow_part(std::size_t n) {
  // The list is empty again after a clear or destroy, so the warning comes once per filling of the
  // arena, not once per part.
  if (overflow_parts().empty()) {
    vantor_report(ASSERT_WARNING, "s\\base\\APPMEM", "part arena full: parts go to the heap", 0);
  }
  // Growing the list first means push_back cannot throw after the malloc and leak the block.
  overflow_parts().reserve(overflow_parts().size() + 1);
  void* const p = heap_or_throw(n);
  std::memset(p, 0, n);
  overflow_parts().push_back(p);
  return p;
}

}  // namespace

void* AppMem::alloc(std::size_t n) { return std::malloc(n == 0 ? 1 : n); }

void AppMem::free(void* p) { std::free(p); }

bool Block::create(std::uint32_t n) {
  if (n == 0 || buffer_ != nullptr) return false;
  auto* const buffer = static_cast<std::uint8_t*>(std::calloc(n, 1));
  if (buffer == nullptr) return false;
  buffer_ = buffer;
  size_ = n;
  remaining_ = n;
  return true;
}

// The offset is what has been used so far: size 64 with 48 remaining gives 16. A request for 0
// bytes uses up nothing, so the next part gets the same address.
void* Block::alloc(std::uint32_t n) {
  if (buffer_ == nullptr || n > remaining_) return nullptr;
  void* const p = buffer_ + (size_ - remaining_);
  remaining_ -= n;
  return p;
}

bool Block::clear() {
  if (buffer_ == nullptr) return false;
  std::memset(buffer_, 0, size_);
  remaining_ = size_;
  return true;
}

bool Block::destroy() {
  if (buffer_ == nullptr) return false;
  std::free(buffer_);
  buffer_ = nullptr;
  size_ = 0;
  remaining_ = 0;
  return true;
}

AppMem& app_mem() {
  static AppMem instance(AppMem::DEFAULT_BUDGET);
  return instance;
}

Block& part_arena() {
  static Block arena;
  return arena;
}

bool part_arena_create(std::uint32_t n) { return part_arena().create(n); }

bool part_arena_clear() {
  free_overflow_parts();
  return part_arena().clear();
}

bool part_arena_destroy() {
  free_overflow_parts();
  return part_arena().destroy();
}

void* part_alloc(std::size_t n) {
  if constexpr (vantor_shell_build) return heap_or_throw(n);
  // For n = 20 this is 35 & ~15 = 32. An n near the top of size_t wraps to a small value, which
  // the rounded >= n test catches.
  const std::size_t rounded = (n + PART_ALIGNMENT - 1) & ~(PART_ALIGNMENT - 1);
  // The buffer comes from calloc (16-aligned on this platform) and every part
  // takes a multiple of 16, so each address stays 16-aligned.
  if (rounded >= n && rounded <= UINT32_MAX) {
    if (void* const p = part_arena().alloc(static_cast<std::uint32_t>(rounded))) return p;
  }
  return overflow_part(n);
}

// Outside a shell build a single part is not given back; its memory returns when the arena is
// cleared or destroyed.
void part_free(void* p) noexcept {
  if constexpr (vantor_shell_build) std::free(p);
}

void* view_alloc(std::size_t n) {
  if constexpr (vantor_shell_build) return heap_or_throw(n);
  void* const p = app_mem().alloc(n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void view_free(void* p) noexcept {
  if constexpr (vantor_shell_build) {
    std::free(p);
  } else {
    app_mem().free(p);
  }
}
