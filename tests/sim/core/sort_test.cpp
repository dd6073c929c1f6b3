/*
 * Checks a descending sort that moves keys and items together, using std::stable_sort as the
 * reference. check_sorted runs both on the same input and compares them position by position, so a
 * swapped pair of equal keys also fails. The distance sort is checked on four fixed points.
 */
#include "ASORT.h"
#include "SORT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

struct Entry {
  std::uint32_t key, item;
};

// The reference: descending keys, equal keys in input order.
std::vector<Entry> reference(std::vector<Entry> entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key > b.key; });
  return entries;
}

void check_sorted(const std::vector<std::uint32_t>& keys_in) {
  std::vector<std::uint32_t> keys = keys_in;
  std::vector<std::uint32_t> items(keys.size());
  // Items are numbered by input position, which makes the order of equal keys visible.
  std::iota(items.begin(), items.end(), 0u);
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < keys.size(); ++i) entries.push_back({keys[i], items[i]});
  // An empty list has no largest element to dereference, so 0 stands in.
  const std::uint32_t max_key = keys.empty() ? 0 : *std::max_element(keys.begin(), keys.end());
  bucket_sort(items.data(), static_cast<std::int32_t>(items.size()), keys.data(), max_key);
  const std::vector<Entry> expected = reference(entries);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(keys[i], expected[i].key) << i;
    ASSERT_EQ(items[i], expected[i].item) << i;
  }
}

TEST(Sort, DescendingAndStable) {
  check_sorted({5, 5, 1});
  check_sorted({1, 5, 5});
  check_sorted({200000, 150000, 300000, 10, 101888, 101887});  // the last bucket still orders fully
  check_sorted({0, 0, 0, 0});
  check_sorted({7});
}

TEST(Sort, LongListsOfSpreadKeys) {
  std::uint32_t seed = 12345;
  for (const std::uint32_t spread : {50u, 2000u, 150000u, 4000000u}) {
    std::vector<std::uint32_t> keys;
    for (int i = 0; i < 447; ++i) {
      // The fixed seed and the 32-bit wrap-around give the same lists on each run. A spread of 50
      // over 447 keys forces many ties.
      seed = seed * 1103515245u + 12345u;
      keys.push_back((seed >> 8) % spread);
    }
    SCOPED_TRACE(spread);
    check_sorted(keys);
  }
}

TEST(Sort, NothingPastTheWorkAreasIsTouched) {
  std::vector<std::uint32_t> keys(SORT_CAPACITY + 10);
  std::vector<std::uint32_t> items(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    keys[i] = static_cast<std::uint32_t>(i);
    items[i] = static_cast<std::uint32_t>(i);
  }
  // Only the first SORT_CAPACITY entries are put in descending order; the ten beyond keep their
  // places.
  bucket_sort(items.data(), static_cast<std::int32_t>(items.size()), keys.data(), 1000);
  EXPECT_EQ(keys[0], static_cast<std::uint32_t>(SORT_CAPACITY - 1));
  EXPECT_EQ(keys[SORT_CAPACITY], static_cast<std::uint32_t>(SORT_CAPACITY));
  EXPECT_EQ(items.back(), keys.size() - 1);
}

IntPoint3 g_positions[4] = {{100, 0, 0}, {0, 5000, 0}, {0, 0, 30}, {-2000, 0, 0}};
IntPoint3 position_of(std::uint32_t item) { return g_positions[item]; }

TEST(Sort, ByDistanceFromTheEye) {
  std::uint32_t items[4] = {0, 1, 2, 3};
  std::uint32_t keys[4] = {};
  sort_by_distance({0, 0, 0}, items, 4, keys, &position_of);
  // Farthest first: distances 5000, 2000, 100 and 30 belong to items 1, 3, 0 and 2.
  EXPECT_EQ(std::vector<std::uint32_t>(items, items + 4), (std::vector<std::uint32_t>{1, 3, 0, 2}));
  EXPECT_EQ(keys[0], 5000u);
  EXPECT_EQ(keys[3], 30u);
}

}  // namespace
