/*
 * Exercises an array that grows in fixed steps: pushes, size changes, removals and an allocation
 * that fails. Each test builds its own array with the growth step as constructor argument, then
 * checks count and capacity separately, since count moves by elements while capacity moves by
 * whole steps.
 */
#include "array.h"

#include <gtest/gtest.h>

// A failed allocation must come back as null here, also under the sanitizer.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

TEST(ArrayTest, GrowsInSteps) {
  Array<int> values(16);
  EXPECT_EQ(values.capacity(), 0);
  EXPECT_EQ(values.data(), nullptr);
  // The 17th push is one more than the first step of 16 holds, so a second step is taken and
  // capacity becomes 32. The last value is 16 * 3 = 48.
  for (int i = 0; i < 17; ++i) ASSERT_TRUE(values.push(i * 3));
  EXPECT_EQ(values.count(), 17);
  EXPECT_EQ(values.capacity(), 32);
  EXPECT_EQ(values.capacityBytes(), 32 * sizeof(int));
  EXPECT_EQ(*values.last(), 48);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(values[i], i * 3);
  EXPECT_EQ(values.setSize(5), 5);
  EXPECT_EQ(values.capacity(), 32);
  EXPECT_EQ(values.setSize(-3), 0);
  EXPECT_EQ(values.capacity(), 32);
}

TEST(ArrayTest, SizeChangesTable) {
  struct Case {
    const char* name;
    std::int32_t growth;
    std::int32_t set_to;
    std::int32_t count;
    std::int32_t capacity;
  };
  // Capacity is the requested size rounded up to a multiple of the step: 17 with step 8 takes
  // three steps, 24.
  const Case cases[] = {
      {"within step", 8, 3, 3, 8},
      {"exact steps", 8, 16, 16, 16},
      {"one past", 8, 17, 17, 24},
      {"bad step acts as 1", 0, 3, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Array<short> values(c.growth);
    EXPECT_EQ(values.setSize(c.set_to), c.count);
    EXPECT_EQ(values.capacity(), c.capacity);
  }
}

TEST(ArrayTest, ReserveKeepsCountAndResizeZeroFrees) {
  Array<int> values(4);
  ASSERT_TRUE(values.push(7));
  values.reserve(9);
  EXPECT_EQ(values.count(), 1);
  // Nine elements rounded up to steps of four give 12.
  EXPECT_EQ(values.capacity(), 12);
  EXPECT_EQ(values[0], 7);
  values.reserve(2);  // never shrinks
  EXPECT_EQ(values.capacity(), 12);
  EXPECT_TRUE(values.resize(0));
  EXPECT_EQ(values.count(), 0);
  EXPECT_EQ(values.capacity(), 0);
  EXPECT_EQ(values.data(), nullptr);
}

TEST(ArrayTest, FailedResizeKeepsBlockAndCounts) {
  struct Big {
    std::uint8_t bytes[1 << 20];
  };
  Array<Big> values(4);
  ASSERT_TRUE(values.grow());
  values.last()->bytes[0] = 11;
  // An unchanged address shows that the failed resize neither moved nor released the old block.
  const Big* const block = values.data();
  EXPECT_FALSE(values.resize(1 << 30));  // 2^50 bytes: no heap gives that
  EXPECT_EQ(values.data(), block);
  EXPECT_EQ(values.count(), 1);
  EXPECT_EQ(values.capacity(), 4);
  EXPECT_EQ(values[0].bytes[0], 11);
}

TEST(ArrayTest, RemoveAtMovesLaterDown) {
  struct Case {
    std::int32_t index;
    bool removed;
    std::vector<int> left;
  };
  const Case cases[] = {
      {0, true, {2, 3, 4}}, {1, true, {1, 3, 4}}, {3, true, {1, 2, 3}},
      {4, false, {1, 2, 3, 4}}, {-1, false, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Array<int> values(2);
    for (int v : {1, 2, 3, 4}) ASSERT_TRUE(values.push(v));
    // A refused index, 4 or -1 here, has to leave all four elements as they were.
    EXPECT_EQ(values.removeAt(c.index), c.removed);
    EXPECT_EQ(std::vector<int>(values.data(), values.data() + values.count()), c.left);
  }
}

TEST(ArrayTest, GrowLeavesSlotAndPopStopsAtZero) {
  struct Record {
    std::int32_t a;
    std::uint8_t b;
  };
  Array<Record> records(3);
  ASSERT_TRUE(records.grow());
  *records.last() = Record{5, 6};
  EXPECT_EQ(records.count(), 1);
  EXPECT_EQ(records.address(0)->a, 5);
  EXPECT_TRUE(records.pop());
  // Popping an empty array still returns true and leaves the count at 0; the capacity stays at one
  // step.
  EXPECT_TRUE(records.pop());
  EXPECT_EQ(records.count(), 0);
  EXPECT_EQ(records.capacity(), 3);
}

}  // namespace
