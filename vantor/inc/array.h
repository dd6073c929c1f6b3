#pragma once
// Array<T>: a growable array of plain elements, grown in fixed steps. The
// capacity is always a multiple of the step; elements are copied bit-wise.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

template <class T>
class Array {
  static_assert(std::is_trivially_copyable_v<T>, "Array copies its elements bit-wise");

 public:
  // An empty array that grows `growth` elements at a time (at least 1).
  explicit Array(std::int32_t growth) : growth_(growth > 0 ? growth : 1) {}
  ~Array() { std::free(data_); }
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;

  // Sets the count; grows the block when n passes the capacity. A negative n
  // counts as 0. Returns the count afterwards (unchanged when growing failed).
  std::int32_t setSize(std::int32_t n) {
    if (n < 0) n = 0;
    if (n <= capacity_) {
      count_ = n;
    } else {
      (void)resize(n);
    }
    return count_;
  }

  // Makes room for n elements without changing the count.
  void reserve(std::int32_t n) {
    if (n <= capacity_) return;
    const std::int32_t kept = count_;
    if (resize(n)) count_ = kept;
  }

  // Appends a copy of `element`; false when the block cannot grow.
  bool push(const T& element) {
    if (!grow()) return false;
    std::memcpy(static_cast<void*>(data_ + count_ - 1), &element, sizeof(T));
    return true;
  }

  // Appends one element slot for the caller to fill; false when the block cannot grow.
  bool grow() {
    if (count_ == std::numeric_limits<std::int32_t>::max()) return false;
    if (count_ + 1 > capacity_) {
      const std::int32_t kept = count_;
      if (!resize(count_ + 1)) return false;
      count_ = kept + 1;
      return true;
    }
    ++count_;
    return true;
  }

  // Removes element i, moving the later ones down; false when i is out of range.
  bool removeAt(std::int32_t i) {
    if (i < 0 || i >= count_) return false;
    const std::size_t later = static_cast<std::size_t>(count_ - 1 - i);
    if (later > 0) std::memmove(static_cast<void*>(data_ + i), data_ + i + 1, later * sizeof(T));
    --count_;
    return true;
  }

  // Drops the last element when there is one. Always true.
  bool pop() {
    if (count_ > 0) --count_;
    return true;
  }

  // Reallocates to n rounded up to the step and sets the count to n; n < 1
  // frees the block. On failure the block and the counts stay as they were.
  bool resize(std::int32_t n) {
    if (n < 1) {
      std::free(data_);
      data_ = nullptr;
      count_ = 0;
      capacity_ = 0;
      return true;
    }
    const std::int64_t blocks = (static_cast<std::int64_t>(n) + growth_ - 1) / growth_;
    const std::int64_t elements = blocks * growth_;
    if (elements > std::numeric_limits<std::int32_t>::max() ||
        static_cast<std::uint64_t>(elements) > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
      return false;
    }
    void* const block = std::realloc(data_, static_cast<std::size_t>(elements) * sizeof(T));
    if (block == nullptr) return false;
    data_ = static_cast<T*>(block);
    count_ = n;
    capacity_ = static_cast<std::int32_t>(elements);
    return true;
  }

  [[nodiscard]] std::int32_t count() const { return count_; }
  [[nodiscard]] std::int32_t capacity() const { return capacity_; }
  [[nodiscard]] std::int32_t growth() const { return growth_; }
  // The size of the allocated capacity in bytes.
  [[nodiscard]] std::size_t capacityBytes() const {
    return static_cast<std::size_t>(capacity_) * sizeof(T);
  }
  [[nodiscard]] T* data() { return data_; }
  [[nodiscard]] const T* data() const { return data_; }
  // The address of element i (no range test, as the callers index in range).
  [[nodiscard]] T* address(std::int32_t i) { return data_ + i; }
  [[nodiscard]] const T* address(std::int32_t i) const { return data_ + i; }
  [[nodiscard]] T& operator[](std::int32_t i) { return data_[i]; }
  [[nodiscard]] const T& operator[](std::int32_t i) const { return data_[i]; }
  // The address of the last element; only while count() > 0.
  [[nodiscard]] T* last() { return data_ + count_ - 1; }
  [[nodiscard]] const T* last() const { return data_ + count_ - 1; }

 private:
  std::int32_t count_ = 0;
  std::int32_t capacity_ = 0;
  std::int32_t growth_;
  T* data_ = nullptr;
};
