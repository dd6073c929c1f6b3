#pragma once
// The viewpoint from which the framing views show two objects together.

#include "m_base.h"

#include <cstdint>

// point := the midpoint of a and b; distance := 5 x their approximate
// distance, at least 5000; angles look across the line from a to b (a
// quarter turn to the side, the other side when reverse), pitched down in
// steps while the terrain hides the point from the eye. True when the
// distance is 32000 or more.
bool find_view_point(const IntPoint3& a, const IntPoint3& b, std::int32_t& distance, IntPoint3& point,
                     IntEulerAngles& angles, bool reverse);
