/*
 * Allocates and frees zeroed byte arrays with new[] and delete[].
 */
#include "MEM.h"

#include <new>

void* mem_alloc_zeroed(std::uint16_t size) {
  if (size == 0) return nullptr;
  return new std::uint8_t[size]();
}

void mem_free(void* block) { delete[] static_cast<std::uint8_t*>(block); }
