/*
 * Tests the raw memory block, the arena for parts and the application allocator. Block is tested
 * directly, while the others are reached through new on small types that inherit the allocating
 * bases. vantor_shell_build decides whether parts come from the arena, so the arena tests branch
 * on it. They share one arena, and each creates it at the start and destroys it at the end.
 */
#include "appmem.h"
#include "v_assert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

[[nodiscard]] bool all_zero(const std::uint8_t* bytes, std::size_t n) {
  return std::all_of(bytes, bytes + n, [](std::uint8_t b) { return b == 0; });
}

TEST(BlockTest, CreateOnceAndHandOutInOrder) {
  Block block;
  EXPECT_FALSE(block.create(0));
  ASSERT_TRUE(block.create(256));
  const std::uint8_t* const first_buffer = block.buffer();
  // A second create is refused and must leave the first buffer and its size alone.
  EXPECT_FALSE(block.create(512));
  EXPECT_EQ(block.buffer(), first_buffer);
  EXPECT_EQ(block.size(), 256u);
  EXPECT_TRUE(all_zero(block.buffer(), 256));

  auto* const a = static_cast<std::uint8_t*>(block.alloc(100));
  auto* const b = static_cast<std::uint8_t*>(block.alloc(50));
  EXPECT_EQ(a, first_buffer);
  EXPECT_EQ(b, a + 100);
  EXPECT_EQ(block.remaining(), 106u);
  // Dirties both pieces, so that the zero check after clear shows that the memory was wiped again.
  std::fill(a, a + 150, std::uint8_t{0xCC});

  // A refused request takes nothing: 256 - 150 leaves 106, so 107 fails and 106 still fits.
  EXPECT_EQ(block.alloc(107), nullptr);  // never past the end
  EXPECT_EQ(block.remaining(), 106u);
  EXPECT_NE(block.alloc(106), nullptr);
  EXPECT_EQ(block.remaining(), 0u);

  EXPECT_TRUE(block.clear());
  EXPECT_EQ(block.alloc(10), first_buffer);
  EXPECT_TRUE(all_zero(block.buffer(), 256));
  EXPECT_TRUE(block.destroy());
  EXPECT_FALSE(block.destroy());
  EXPECT_FALSE(block.clear());
  EXPECT_EQ(block.alloc(1), nullptr);
  EXPECT_EQ(block.size(), 0u);
  EXPECT_EQ(block.remaining(), 0u);
}

struct TestPart : PartAllocated {
  std::uint8_t payload[40];
};

struct TestView : ViewAllocated {
  std::int32_t id = 3;
};

TEST(PartArenaTest, PartsComeFromTheArenaInTheSimulator) {
  ASSERT_TRUE(part_arena_create(PART_ARENA_SIZE));
  auto* const first = new TestPart;
  auto* const second = new TestPart;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % 16, 0u);
  const std::uint8_t* const start = part_arena().buffer();
  if (vantor_shell_build) {
    // A full arena shows that the parts came from elsewhere, so here they have to be deleted one
    // by one.
    EXPECT_EQ(part_arena().remaining(), PART_ARENA_SIZE);
    delete first;
    delete second;
  } else {
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(first), start);
    // The 40 bytes of the first part are rounded up to 48, the next multiple of 16.
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(second), start + 48);
    const std::uint32_t remaining = part_arena().remaining();
    delete first;  // gives nothing back
    EXPECT_EQ(part_arena().remaining(), remaining);
    EXPECT_TRUE(part_arena_clear());
    EXPECT_EQ(part_arena().remaining(), PART_ARENA_SIZE);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(new TestPart), start);
  }
  EXPECT_TRUE(part_arena_destroy());
  EXPECT_FALSE(part_arena_destroy());
}

TEST(PartArenaTest, FullArenaStillGivesZeroedMemory) {
  // Where the arena is used, the first part takes 48 of the 64 bytes and the remaining 16 cannot
  // hold another, so the other three overflow.
  ASSERT_TRUE(part_arena_create(64));
  vantor_assert().setOptions(ASSERT_OPT_NO_LOG);
  std::vector<TestPart*> parts;
  for (int i = 0; i < 4; ++i) {
    parts.push_back(new TestPart);
    ASSERT_NE(parts.back(), nullptr);
    if (!vantor_shell_build) {  // the arena and its overflow hand out zeroed memory
      EXPECT_TRUE(all_zero(parts.back()->payload, sizeof parts.back()->payload));
    }
    // Dirties the part, so that a later one handed the same memory without wiping would fail the
    // zero check.
    std::fill(std::begin(parts.back()->payload), std::end(parts.back()->payload), std::uint8_t{1});
  }
  std::vector<std::uintptr_t> addresses;
  for (const TestPart* part : parts) addresses.push_back(reinterpret_cast<std::uintptr_t>(part));
  // Overflowed parts may lie at any address; once sorted, comparing neighbours is enough to rule
  // out every overlap.
  std::sort(addresses.begin(), addresses.end());
  for (std::size_t i = 1; i < addresses.size(); ++i) {
    EXPECT_GE(addresses[i] - addresses[i - 1], sizeof(TestPart));  // no two parts overlap
  }
  if (vantor_shell_build) {
    for (TestPart* part : parts) delete part;
  }
  EXPECT_TRUE(part_arena_clear());  // also releases the parts that overflowed
  EXPECT_TRUE(part_arena_destroy());
  // The option belongs to a shared object and is reset for the tests that follow.
  vantor_assert().setOptions(0);
}

TEST(AppMemTest, ViewsUseTheApplicationAllocator) {
  EXPECT_EQ(app_mem().budget(), AppMem::DEFAULT_BUDGET);
  // Holds only while nothing else has live memory from this allocator.
  EXPECT_EQ(app_mem().used(), 0u);
  auto* const view = new TestView;
  // The value 3 shows that the member initializer ran on the memory handed out.
  EXPECT_EQ(view->id, 3);
  delete view;
  app_mem().free(nullptr);
}

}  // namespace
