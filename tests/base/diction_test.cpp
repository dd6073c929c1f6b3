/*
 * Checks a dictionary that stores named integers in a chain of pages, each limited both in entries
 * and in bytes for the names. The tests look into the pages as well as calling the lookups,
 * because a wrong split or a missed compaction could still return the right values. Names are
 * mostly numbers padded with zeros, which makes their length, and so their use of the name area,
 * easy to work out.
 */
#include "diction.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Values = Dictionary<std::intptr_t>;

// Zero padding makes the order of the names equal the order of the numbers. The buffer holds 15
// characters and the closing zero, so `width` must not exceed 15.
[[nodiscard]] std::string numbered(int i, std::size_t width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", static_cast<int>(width), i);
  return text;
}

[[nodiscard]] std::vector<std::int32_t> page_counts(const Values& values) {
  std::vector<std::int32_t> counts;
  // Follows the chain from the first page and also records empty pages, as 0.
  for (auto* page = values.firstPage(); page != nullptr; page = page->next) {
    counts.push_back(page->entryCount);
  }
  return counts;
}

[[nodiscard]] bool page_sorted(const Values::TPage& page) {
  for (std::int32_t i = 1; i < page.entryCount; ++i) {
    // std::string compares characters as unsigned bytes, the order the pages must keep. Equal
    // neighbours pass.
    if (std::string(page.entries[i - 1].name) > std::string(page.entries[i].name)) return false;
  }
  return true;
}

TEST(DictionaryTest, PagesFillByEntriesAndByNameBytes) {
  struct Case {
    const char* name;
    int names;
    std::size_t width;
    std::vector<std::int32_t> pages;
  };
  // A name of 5 takes 6 bytes with its zero, so 40 of them use 240 bytes and the entry limit comes
  // first. A name of 9 takes 10, so 32 fill the 320-byte area.
  const Case cases[] = {
      {"41 names of 5: entry limit", 41, 5, {40, 1}},
      {"70 names of 9: name area limit", 70, 9, {32, 32, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Values values;
    // Names are added from the highest down, so the page is in order only if add sorts them in.
    for (int i = c.names - 1; i >= 0; --i) ASSERT_TRUE(values.add(numbered(i, c.width).c_str(), i));
    EXPECT_EQ(values.count(), c.names);
    EXPECT_EQ(page_counts(values), c.pages);
    for (int i = 0; i < c.names; ++i) {
      const auto* entry = values.find(numbered(i, c.width).c_str());
      ASSERT_NE(entry, nullptr) << i;
      EXPECT_EQ(entry->value, i);
    }
    EXPECT_TRUE(page_sorted(*values.firstPage()));
    EXPECT_EQ(values.find("missing"), nullptr);
  }
}

TEST(DictionaryTest, CompactionMakesRoomAfterRemovals) {
  Values values;
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(values.add(numbered(i, 9).c_str(), i));
  const auto* page = values.firstPage();
  EXPECT_EQ(page->nameUsed, 320);
  EXPECT_EQ(page->nameFree, 0);
  // Removes the values 0, 3, ... 27: ten names of ten bytes, which gives the 100 free bytes.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(values.remove(i * 3));
  EXPECT_EQ(page->nameFree, 100);
  EXPECT_EQ(page->nameUsed, 320);  // holes stay until compaction
  // The new name needs 21 bytes, but the used mark stands at the area's end, 320. It fits only
  // after the holes are squeezed out: 220 bytes remain, 241 with the new name, and 32 - 10 + 1 =
  // 23 entries.
  ASSERT_TRUE(values.add("a-new-name-of-twenty", 1000));
  EXPECT_EQ(page_counts(values), std::vector<std::int32_t>{23});
  EXPECT_EQ(page->nameUsed, 220 + 21);
  EXPECT_EQ(page->nameFree, 100 - 21);
  EXPECT_TRUE(page_sorted(*page));
  EXPECT_EQ(values.find("a-new-name-of-twenty")->value, 1000);
  for (int i = 0; i < 32; ++i) {
    const auto* entry = values.find(numbered(i, 9).c_str());
    if (i % 3 == 0 && i < 30) {
      EXPECT_EQ(entry, nullptr) << i;
    } else {
      ASSERT_NE(entry, nullptr) << i;
      EXPECT_EQ(entry->value, i);
    }
  }
}

TEST(DictionaryTest, EarlierPageWinsAndRemovalsKeepOrder) {
  Values values;
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(values.add(numbered(i, 4).c_str(), i));
  ASSERT_TRUE(values.add("0007", 500));  // first page is full: lands in the second
  // Pages are searched in chain order, so the older entry hides the one in the second page until
  // it is removed. Searching by value still finds the hidden one.
  EXPECT_EQ(values.find("0007")->value, 7);
  EXPECT_STREQ(values.findName(500), "0007");
  EXPECT_TRUE(values.removeByName("0007"));
  EXPECT_EQ(values.find("0007")->value, 500);
  EXPECT_TRUE(page_sorted(*values.firstPage()));
  EXPECT_TRUE(values.remove(500));
  EXPECT_EQ(values.find("0007"), nullptr);
  EXPECT_FALSE(values.remove(500));
  EXPECT_FALSE(values.removeByName("0007"));
  EXPECT_EQ(values.findName(12345), nullptr);
  EXPECT_EQ(values.count(), 39);
  EXPECT_EQ(page_counts(values), (std::vector<std::int32_t>{39, 0}));  // pages stay
  for (int i = 0; i < 40; ++i) {
    if (i != 7) {
      EXPECT_EQ(values.find(numbered(i, 4).c_str())->value, i);
    }
  }
}

TEST(DictionaryTest, CaseSensitiveUnsignedOrder) {
  Values values;
  ASSERT_TRUE(values.add("b", 1));
  ASSERT_TRUE(values.add("B", 2));
  // As a signed char 0xE9 would be negative and sort before the letters.
  ASSERT_TRUE(values.add("\xE9t\xE9", 3));
  ASSERT_TRUE(values.add("a", 4));
  const auto* page = values.firstPage();
  EXPECT_STREQ(page->entries[0].name, "B");
  EXPECT_STREQ(page->entries[3].name, "\xE9t\xE9");  // bytes above 127 sort last
  EXPECT_EQ(values.find("b")->value, 1);
  EXPECT_EQ(values.find("B")->value, 2);
}

// Answers each assert box with retry and keeps its text, so control returns to the caller and the
// test can check both the refusal and the message.
class RetryEnvironment final : public Vantor_AssertEnvironment {
 public:
  Answer show_box(BoxKind, const char*, const char* text) override {
    texts.emplace_back(text);
    return Answer::retry;
  }
  void debug_break() override {}
  void end_process(int code) override { ADD_FAILURE() << "ended with " << code; }
  std::vector<std::string> texts;
};

TEST(DictionaryTest, LongestNameFitsAndLongerIsRefused) {
  RetryEnvironment retry;
  vantor_assert().setEnvironment(&retry);
  Values values;
  // 319 characters and the closing zero fill the whole name area of a page; one character more
  // could not fit even in an empty page.
  const std::string longest(319, 'n');
  ASSERT_TRUE(values.add(longest.c_str(), 1));
  EXPECT_EQ(values.firstPage()->nameUsed, 320);
  const std::string too_long(320, 'm');
  EXPECT_FALSE(values.add(too_long.c_str(), 2));
  EXPECT_EQ(values.count(), 1);
  EXPECT_EQ(values.find(too_long.c_str()), nullptr);
  vantor_assert().setEnvironment(nullptr);
  // The name is refused in either kind of build; only the message depends on it.
  if (vantor_shell_build) {
    EXPECT_EQ(retry.texts, std::vector<std::string>{"Dictionary::add: String name longer than max size"});
  } else {
    EXPECT_TRUE(retry.texts.empty());
  }
}

}  // namespace
