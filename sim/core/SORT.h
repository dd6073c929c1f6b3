#pragma once
// The back-to-front sort of the objects to draw: a bucket sort of 32-bit
// distance keys into descending order, farthest first.

#include <cstdint>

// The longest list the work areas hold (the range selection's limit);
// entries past it are left where they are.
inline constexpr std::int32_t SORT_CAPACITY = 448;

// Sorts items by their unsigned keys, descending, in place in both arrays;
// equal keys keep their input order. max_key is the largest key. Lists
// shorter than 2 are left alone.
void bucket_sort(std::uint32_t* items, std::int32_t count, std::uint32_t* keys, std::uint32_t max_key);
