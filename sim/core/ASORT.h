#pragma once
// The distance sort of the objects queued for drawing: keys are the
// approximate distances from the camera's eye, then the bucket sort.

#include "m_base.h"

#include <cstdint>

// Where an item (a record handle) stands in the world.
using ItemPosition = IntPoint3 (*)(std::uint32_t item);

// For count >= 2: keys[i] := approx_dist(eye, position_of(items[i])), then
// bucket_sort of items and keys, farthest first.
void sort_by_distance(const IntPoint3& eye, std::uint32_t* items, std::int32_t count,
                      std::uint32_t* keys, ItemPosition position_of);
