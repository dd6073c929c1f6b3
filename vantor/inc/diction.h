#pragma once
// Dictionary<V>: a map from short names to values, kept in pages of at most
// 40 sorted entries with a 320-byte name area each. Names compare byte-wise
// (unsigned), case-sensitively; a name with its NUL takes at most 320 bytes.

#include "v_assert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

template <class V>
class Dictionary {
  static_assert(std::is_trivially_copyable_v<V> && sizeof(V) <= sizeof(void*),
                "a dictionary value is a pointer-sized plain value");

 public:
  static constexpr std::int32_t PAGE_ENTRIES = 40;
  static constexpr std::int32_t NAME_AREA = 320;

  struct Entry {
    V value;
    const char* name;
  };

  struct TPage {
    TPage() = default;
    TPage(const TPage&) = delete;  // entries point into the page itself
    TPage& operator=(const TPage&) = delete;

    TPage* next = nullptr;
    std::int32_t entryCount = 0;
    std::int32_t nameUsed = 0;
    std::int32_t nameFree = NAME_AREA;
    Entry entries[PAGE_ENTRIES] = {};
    char names[NAME_AREA] = {};
  };

  Dictionary() = default;
  ~Dictionary() {
    while (first_ != nullptr) {
      TPage* const next = first_->next;
      delete first_;
      first_ = next;
    }
  }
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;

  // Adds name -> value. A name of 320 characters or more is reported (shell
  // build) and refused; false also when no page can be allocated.
  bool add(const char* name, V value) {
    const std::size_t length = std::strlen(name) + 1;
    if (length > static_cast<std::size_t>(NAME_AREA)) {
      vantor_check(false, "..\\vantor\\inc\\diction", 132,
                   "Dictionary::add: String name longer than max size");
      return false;
    }
    const auto len = static_cast<std::int32_t>(length);
    TPage* const page = pageWithRoom(len);
    if (page == nullptr) return false;
    if (page->nameUsed + len > NAME_AREA) compact(*page);
    char* const stored = page->names + page->nameUsed;
    std::memcpy(stored, name, length);
    page->entries[page->entryCount] = Entry{value, stored};
    ++page->entryCount;
    page->nameUsed += len;
    page->nameFree -= len;
    sortEntries(*page, 0);
    return true;
  }

  // The entry with this name from the earliest page holding it, or null.
  [[nodiscard]] const Entry* find(const char* name) const {
    for (const TPage* page = first_; page != nullptr; page = page->next) {
      const std::int32_t at = indexOfName(*page, name);
      if (at >= 0) return &page->entries[at];
    }
    return nullptr;
  }

  // The name of the first entry holding `value`, or null.
  [[nodiscard]] const char* findName(V value) const {
    for (const TPage* page = first_; page != nullptr; page = page->next) {
      for (std::int32_t i = 0; i < page->entryCount; ++i) {
        if (sameValue(page->entries[i].value, value)) return page->entries[i].name;
      }
    }
    return nullptr;
  }

  // Removes the first entry holding `value`; false when there is none.
  bool remove(V value) {
    for (TPage* page = first_; page != nullptr; page = page->next) {
      for (std::int32_t i = 0; i < page->entryCount; ++i) {
        if (sameValue(page->entries[i].value, value)) {
          release(*page, i);
          if (page->entryCount > 0) sortEntries(*page, i);
          return true;
        }
      }
    }
    return false;
  }

  // Removes the entry with this name from the earliest page holding it.
  bool removeByName(const char* name) {
    for (TPage* page = first_; page != nullptr; page = page->next) {
      const std::int32_t at = indexOfName(*page, name);
      if (at >= 0) {
        release(*page, at);
        sortEntries(*page, 0);
        return true;
      }
    }
    return false;
  }

  // Entries in all pages.
  [[nodiscard]] std::int32_t count() const {
    std::int32_t total = 0;
    for (const TPage* page = first_; page != nullptr; page = page->next) total += page->entryCount;
    return total;
  }

  // The first page of the chain (null while empty); for inspection.
  [[nodiscard]] const TPage* firstPage() const { return first_; }

 private:
  [[nodiscard]] static bool sameValue(const V& a, const V& b) {
    return std::memcmp(&a, &b, sizeof(V)) == 0;
  }

  [[nodiscard]] static bool nameLess(const Entry& a, const Entry& b) {
    return std::strcmp(a.name, b.name) < 0;
  }

  static void sortEntries(TPage& page, std::int32_t from) {
    std::sort(page.entries + from, page.entries + page.entryCount, nameLess);
  }

  [[nodiscard]] static std::int32_t indexOfName(const TPage& page, const char* name) {
    std::int32_t low = 0;
    std::int32_t high = page.entryCount - 1;
    while (low <= high) {
      const std::int32_t middle = low + (high - low) / 2;
      const int order = std::strcmp(page.entries[middle].name, name);
      if (order == 0) return middle;
      if (order < 0) {
        low = middle + 1;
      } else {
        high = middle - 1;
      }
    }
    return -1;
  }

  // Frees entry i's name bytes (left as a hole) and fills its slot with the last entry.
  static void release(TPage& page, std::int32_t i) {
    page.nameFree += static_cast<std::int32_t>(std::strlen(page.entries[i].name) + 1);
    --page.entryCount;
    if (page.entryCount > 0) page.entries[i] = page.entries[page.entryCount];
  }

  // Packs the live names to the front of the name area.
  static void compact(TPage& page) {
    char scratch[NAME_AREA];
    std::int32_t used = 0;
    for (std::int32_t i = 0; i < page.entryCount; ++i) {
      const auto length = static_cast<std::int32_t>(std::strlen(page.entries[i].name) + 1);
      std::memcpy(scratch + used, page.entries[i].name, static_cast<std::size_t>(length));
      page.entries[i].name = page.names + used;
      used += length;
    }
    std::memcpy(page.names, scratch, static_cast<std::size_t>(used));
    page.nameUsed = used;
  }

  [[nodiscard]] TPage* pageWithRoom(std::int32_t len) {
    if (first_ == nullptr) {
      first_ = new (std::nothrow) TPage;
      return first_;
    }
    TPage* page = first_;
    while (true) {
      if (page->entryCount < PAGE_ENTRIES && page->nameFree >= len) return page;
      if (page->next == nullptr) break;
      page = page->next;
    }
    page->next = new (std::nothrow) TPage;
    return page->next;
  }

  TPage* first_ = nullptr;
};
