/*
 * Gives the queued items their distance keys and tracks the largest, from which bucket_sort picks
 * its bucket width.
 */
#include "ASORT.h"

#include "SORT.h"

#include <algorithm>

void sort_by_distance(const IntPoint3& eye, std::uint32_t* items, std::int32_t count,
                      std::uint32_t* keys, ItemPosition position_of) {
  if (count < 2) return;
  // Items past the capacity get no key.
  count = std::min(count, SORT_CAPACITY);
  std::uint32_t farthest = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    keys[i] = static_cast<std::uint32_t>(approx_dist(eye, position_of(items[i])));
    farthest = std::max(farthest, keys[i]);
  }
  bucket_sort(items, count, keys, farthest);
}
