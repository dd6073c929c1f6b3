#pragma once
// What the parts ask of the installed host, each answer null (or 0) when no
// host is installed or it lacks the thing.

#include <cstdint>

#include "m_base.h"

class GFXBitmap;
class GFXFont;
class GFXSurface;
class Part;

[[nodiscard]] GFXSurface* ui_surface();
[[nodiscard]] GFXFont* ui_font(std::int32_t index);
[[nodiscard]] GFXBitmap* ui_piece(std::int32_t index);
[[nodiscard]] std::uint32_t ui_clock();
void ui_click();

// The part's inclusive rectangle at origin (ox, oy), filled with colour on the
// host's surface; the surface, or null (nothing drawn) without one.
GFXSurface* ui_fill_part(const Part& part, std::int32_t ox, std::int32_t oy, std::uint8_t colour, IntRect& rect);
