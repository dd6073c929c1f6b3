#pragma once
// Zero-filled heap blocks of at most 65535 bytes.

#include <cstdint>

// Null for size 0, else a block of size bytes, all zero. Out of memory
// throws std::bad_alloc (the entry function catches it).
[[nodiscard]] void* mem_alloc_zeroed(std::uint16_t size);
// Returns a block of mem_alloc_zeroed (null is allowed).
void mem_free(void* block);
