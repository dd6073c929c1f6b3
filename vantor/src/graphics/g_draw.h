#pragma once
// Helpers shared by the 2-D primitives.

#include <cstdint>

#include "g_span.h"
#include "m_base.h"

class GFXSurface;
class GFXPalette;

namespace gfxdraw {

// Where a primitive may write: the clip rectangle (flag bit 0) cut to the
// surface, else the surface. False when nothing is writable.
[[nodiscard]] bool writable_area(const GFXSurface& s, IntRect& out);
[[nodiscard]] IntRect surface_bounds(const GFXSurface& s);

// Starts a span list of `rows` rows at first_row in the shared buffer; false
// when there is no buffer or it is too small.
[[nodiscard]] bool begin_spans(std::int32_t first_row, std::int32_t rows);
// Cuts every span of the list to the surface (rows and columns).
void bound_spans_to_surface(const GFXSurface& s, GFXSpanList& list);
// Mask clip (flag bit 1 with a mask) and the x/count repair.
void mask_spans(GFXSurface& s, GFXSpanList& list);
// Fills the list flat, or translucent when the palette's level is non-zero;
// draws nothing where the current map has no row for the colour.
void fill_spans(GFXSurface& s, GFXSpanList& list, std::uint32_t colour);

// The palette's translucency state as the fills see it.
enum class Blend { Opaque, Translucent, Nothing };
[[nodiscard]] Blend colour_blend(const GFXPalette* p, std::uint32_t colour);

}  // namespace gfxdraw
