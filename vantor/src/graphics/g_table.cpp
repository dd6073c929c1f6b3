// The plain and edge-list-masked function tables.
#include "g_font.h"
#include "g_poly.h"
#include "g_table.h"

namespace {

// Takes the slot after the scaled bitmap in the plain table, so a call through that slot leaves
// the surface as it was.
void draw_nothing(GFXSurface*, const GFXBitmap*, const IntPoint2&, const IntPoint2&, std::uint32_t) {}

}  // namespace

// Entries are matched by position, so their order has to follow the members of GFXFunctionTable.
// Memory surfaces start out with this table.
const GFXFunctionTable gfx_plain_table = {
    gfx_clear,
    gfx_draw_pixel,
    gfx_draw_line,
    gfx_draw_ellipse,
    gfx_fill_ellipse,
    gfx_draw_rect,
    gfx_fill_rect,
    gfx_draw_bitmap,
    gfx_draw_bitmap_rect,
    gfx_draw_bitmap_scaled,
    draw_nothing,
    gfx_poly_outline,
    gfx_poly_flat,
    gfx_poly_shaded,
    gfx_poly_textured,
    gfx_poly_textured_one_shade,
    gfx_poly_textured_shaded,
    {},
    gfx_poly_perspective,
    gfx_poly_perspective_one_shade,
    gfx_poly_perspective_shaded,
    gfx_draw_text,
    gfx_draw_text_in_rect,
    {},
};

// Uses the same slot order as the plain table. Clear, bitmap rectangle, polygon and text slots
// hold the same functions in both tables; the other shapes and bitmaps go to their masked
// versions.
const GFXFunctionTable gfx_masked_table = {
    gfx_clear,
    gfx_draw_pixel_masked,
    gfx_draw_line_masked,
    gfx_draw_ellipse_masked,
    gfx_fill_ellipse_masked,
    gfx_draw_rect_masked,
    gfx_fill_rect_masked,
    gfx_draw_bitmap_masked,
    gfx_draw_bitmap_rect,
    gfx_draw_bitmap_scaled_masked,
    nullptr,
    gfx_poly_outline,
    gfx_poly_flat,
    gfx_poly_shaded,
    gfx_poly_textured,
    gfx_poly_textured_one_shade,
    gfx_poly_textured_shaded,
    {},
    gfx_poly_perspective,
    gfx_poly_perspective_one_shade,
    gfx_poly_perspective_shaded,
    gfx_draw_text,
    gfx_draw_text_in_rect,
    {},
};
