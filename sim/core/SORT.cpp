/*
 * Spreads the keys over 200 buckets by their high bits, sorts each bucket in the static g_work and
 * copies the result back in reverse. Since g_work is shared, calls must not overlap.
 */
#include "SORT.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::int32_t kBuckets = 200;
// 199 x 512: the first key that reaches bucket 199 at the largest shift, 9.
constexpr std::uint32_t kLastBucketKey = 101888;  // keys from here on share the last bucket

struct SortWork {
  std::array<std::uint16_t, kBuckets> bucket_count{};
  std::array<std::uint16_t, kBuckets> bucket_end{};
  std::array<std::uint32_t, SORT_CAPACITY> keys{};
  std::array<std::uint32_t, SORT_CAPACITY> items{};
};
SortWork g_work;

// Picks the smallest shift that brings max_key to 198 or less, up to 9: 1000 gives 250 at shift 2
// and 125 at shift 3, so 3.
[[nodiscard]] unsigned choose_shift(std::uint32_t max_key) {
  unsigned shift = 0;
  while ((max_key >> shift) > 198 && shift < 9) ++shift;
  return shift;
}

[[nodiscard]] std::int32_t bucket_of(std::uint32_t key, unsigned shift) {
  if (key >= kLastBucketKey) return kBuckets - 1;
  return static_cast<std::int32_t>(std::min<std::uint32_t>(key >> shift, kBuckets - 1));
}

// Ascending bubble sort of one bucket; swaps only on strictly greater keys.
void bubble_sort(std::int32_t begin, std::int32_t end) {
  for (std::int32_t last = end - 1; last > begin; --last) {
    bool swapped = false;
    for (std::int32_t i = begin; i < last; ++i) {
      if (g_work.keys[i] > g_work.keys[i + 1]) {
        std::swap(g_work.keys[i], g_work.keys[i + 1]);
        std::swap(g_work.items[i], g_work.items[i + 1]);
        swapped = true;
      }
    }
    if (!swapped) return;
  }
}

}  // namespace

void bucket_sort(std::uint32_t* items, std::int32_t count, std::uint32_t* keys, std::uint32_t max_key) {
  count = std::min(count, SORT_CAPACITY);
  if (count < 2) return;
  const unsigned shift = choose_shift(max_key);
  g_work.bucket_count.fill(0);
  for (std::int32_t i = 0; i < count; ++i) ++g_work.bucket_count[bucket_of(keys[i], shift)];
  std::uint16_t running = 0;
  for (std::int32_t b = 0; b < kBuckets; ++b) {
    running = static_cast<std::uint16_t>(running + g_work.bucket_count[b]);
    g_work.bucket_end[b] = running;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    // Filling from the end leaves bucket_end at the bucket's first slot, which the bubble sort
    // below relies on. Equal keys land in reverse input order.
    const std::int32_t slot = --g_work.bucket_end[bucket_of(keys[i], shift)];
    g_work.keys[slot] = keys[i];
    g_work.items[slot] = items[i];
  }
  for (std::int32_t b = 0; b < kBuckets; ++b) {
    if (g_work.bucket_count[b] > 1) bubble_sort(g_work.bucket_end[b], g_work.bucket_end[b] + g_work.bucket_count[b]);
  }
  for (std::int32_t i = 0; i < count; ++i) {
    // Reversing makes the order descending and puts equal keys back in input order.
    keys[i] = g_work.keys[count - 1 - i];
    items[i] = g_work.items[count - 1 - i];
  }
}
