#pragma once
// Memory whose window is cut to `limit` bytes (0: no window at all), so a
// decoder's records and bits straddle the window's end at every place.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "memstrm.h"

class CutWindow : public MemRWStream {
 public:
  CutWindow(const std::vector<std::uint8_t>& bytes, std::uint32_t limit)
      : MemRWStream(static_cast<std::uint32_t>(bytes.size()), static_cast<const void*>(bytes.data())), limit(limit) {}
  const std::uint8_t* peek(std::uint32_t& available) override {
    const std::uint8_t* window = MemRWStream::peek(available);
    available = std::min(available, limit);
    return available != 0 ? window : nullptr;
  }

 private:
  std::uint32_t limit;
};
