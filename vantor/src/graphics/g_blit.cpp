// Bitmap copies: whole, sub-rectangle with mirroring, scaled; plain and masked.
#include <algorithm>
#include <cstring>
#include <vector>

#include "g_bitmap.h"
#include "g_draw.h"
#include "g_edge.h"
#include "g_pal.h"
#include "g_span.h"
#include "g_surfac.h"
#include "g_table.h"

using namespace gfxdraw;

namespace {

// Copies 8-bit bitmaps onto a surface, whole, in part or scaled, with optional mirroring in either
// direction. The drawing calls share one course: check the inputs, record the touched rectangle in
// lastRect, clip, choose a copy rule from the bitmap's attributes and the surface's palette, then
// move pixels. Plain draws write rows directly. Masked draws first lay out one span per row in the
// shared span list, let the surface's mask cut the spans, and then copy what is left, so that list
// must not be reused between those steps.
enum class Rule { Opaque, Transparent, Translucent, Nothing };

// Choosing Translucent here guarantees a palette with a table, which lets the copy loops use both
// without testing again. Translucent modes fall back to Transparent when the palette is absent or
// at level 0.
Rule copy_rule(const GFXBitmap& b, const GFXPalette* p) {
  switch (b.attributes & 7) {
    case 1:
      return Rule::Transparent;
    case 4:
    case 5:
      // Without a palette translucency is off, as at level 0.
      if (p == nullptr || p->translucencyLevel == 0) return Rule::Transparent;
      if (p->drawsNothing() || p->getTranslucencyTable() == nullptr) return Rule::Nothing;
      return Rule::Translucent;
    default:
      return Rule::Opaque;
  }
}

// Colour-0-transparent copy, eight pixels per word: each word is assembled
// from the source bytes and the destination's bytes where the source is 0.
void copy_transparent(std::uint8_t* dst, const std::uint8_t* src, std::int32_t n) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  std::int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t s8 = 0, d8 = 0;
    std::memcpy(&s8, src + i, 8);
    if (s8 == 0) continue;
    std::memcpy(&d8, dst + i, 8);
    // Adding 0x7F to the low seven bits sets the top bit unless they are all 0, and OR with the
    // source catches the value 0x80: 0x00 gives 0x7F, 0x01 gives 0x80, 0x80 gives 0xFF. The
    // largest sum is 0xFE, so nothing carries into the next byte.
    const std::uint64_t nonzero = (((s8 & kLow7) + kLow7) | s8) & ~kLow7;  // top bit of each non-zero byte
    // Each marked byte becomes 1 after the shift and 0xFF after the multiply, a full mask for that
    // pixel.
    const std::uint64_t keep = (nonzero >> 7) * 0xFF;
    const std::uint64_t out = (s8 & keep) | (d8 & ~keep);
    std::memcpy(dst + i, &out, 8);
  }
  // The last n % 8 pixels go singly, so no word reaches beyond the run.
  for (; i < n; ++i) dst[i] = src[i] != 0 ? src[i] : dst[i];
}

// Copies n pixels: source pixel i at src[i * step].
void copy_run(std::uint8_t* dst, const std::uint8_t* src, std::int32_t n, std::int32_t step, Rule rule,
              const GFXPalette* p) {
  switch (rule) {
    case Rule::Opaque:
      if (step == 1) {
        std::memcpy(dst, src, static_cast<std::size_t>(n));
      } else {
        for (std::int32_t i = 0; i < n; ++i) dst[i] = src[i * step];
      }
      break;
    case Rule::Transparent:
      if (step == 1) {
        copy_transparent(dst, src, n);
        break;
      }
      for (std::int32_t i = 0; i < n; ++i) {
        const std::uint8_t v = src[i * step];
        dst[i] = v != 0 ? v : dst[i];
      }
      break;
    case Rule::Translucent: {
      // Sources the map does not cover leave the destination as it is.
      const std::uint8_t* table = p->getTranslucencyTable();
      const std::ptrdiff_t offset = p->getTranslucencyOffset();
      const auto first = static_cast<std::uint32_t>(p->translucentFirst);
      const auto count = static_cast<std::uint32_t>(p->translucentCount);
      for (std::int32_t i = 0; i < n; ++i) {
        const std::uint8_t v = src[i * step];
        // The subtraction is unsigned, so one comparison tests both ends. With first 16 and count
        // 32, source 20 gives 4 and is drawn, while 10 wraps to a huge number and is skipped. The
        // source value picks the table row and the present destination value the column.
        if (v - first < count) dst[i] = table[offset + v * 256 + dst[i]];
      }
      break;
    }
    case Rule::Nothing:
      break;
  }
}

void put_pixel(std::uint8_t* dst, std::uint8_t v, Rule rule, const GFXPalette* p) {
  if (rule == Rule::Opaque) *dst = v;
  else if (rule == Rule::Transparent) { if (v != 0) *dst = v; }
  else if (rule == Rule::Translucent && p->hasTranslucentRow(v)) *dst = p->translucent(v, *dst);
}

[[nodiscard]] bool usable(const GFXSurface* s, const GFXBitmap* b) {
  // Just the bitmap is tested for null; the surface pointer must be valid. Depths other than 8 are
  // turned away because the copy loops treat one byte as one pixel.
  return s->pixels != nullptr && b != nullptr && b->pixels != nullptr && b->depth == 8 && b->width > 0 &&
         b->height > 0;
}

// Source column / row shown at destination offset i: i*q + floor(i*f / 2^32).
struct Mapping {
  std::int64_t q;
  std::uint64_t f;
  [[nodiscard]] std::int32_t at(std::int64_t i) const {
    return static_cast<std::int32_t>(i * q + static_cast<std::int64_t>((static_cast<std::uint64_t>(i) * f) >> 32));
  }
};

Mapping mapping(std::int32_t source, std::int32_t dest) {
  // Splits the ratio into a whole step and a 32-bit fraction. A source of 10 drawn over 4 gives q
  // = 2 and f = one half, so offsets 0 to 3 map to 0, 2, 5 and 7. Cutting off the fraction can
  // only lower a result, so offsets below dest stay below source.
  return {source / dest, (static_cast<std::uint64_t>(source % dest) << 32) / static_cast<std::uint64_t>(dest)};
}

}  // namespace

void gfx_draw_bitmap_rect(GFXSurface* s, const GFXBitmap* b, const IntRect& src, const IntPoint2& at,
                          std::uint32_t flip) {
  if (!usable(s, b)) return;
  IntRect from = src;
  IntRect to(at.x, at.y, at.x + (src.lowerR.x - src.upperL.x), at.y + (src.lowerR.y - src.upperL.y));
  // The full rectangle is recorded before clipping, and the clipped one replaces it just when the
  // surface has its clip flag set. Without that flag lastRect keeps the unclipped request even
  // though the pixels are still clipped.
  s->lastRect = to;
  IntRect area;
  const bool writable = writable_area(*s, area);
  const bool clipped = gfx_clip_blit(from, IntRect(0, 0, b->width - 1, b->height - 1), to, area);
  if (s->flags & kSurfClip) {
    if (!clipped) return;
    s->lastRect = to;
  }
  if (!writable || !clipped) return;
  const Rule rule = copy_rule(*b, s->palette);
  if (rule == Rule::Nothing) return;
  const std::int32_t w = from.lowerR.x - from.upperL.x + 1, rows = from.lowerR.y - from.upperL.y + 1;
  // The source rectangle is measured in the mirrored picture. In a bitmap 10 wide, columns 2 to 4
  // start at stored column 7 and step back through 6 and 5.
  const std::int32_t col = (flip & 1) ? b->width - 1 - from.upperL.x : from.upperL.x;
  const std::int32_t step = (flip & 1) ? -1 : 1;
  for (std::int32_t j = 0; j < rows; ++j) {
    const std::int32_t row = (flip & 2) ? b->height - 1 - from.upperL.y - j : from.upperL.y + j;
    copy_run(s->pixels + static_cast<std::ptrdiff_t>(to.upperL.y + j) * s->stride + to.upperL.x, b->pixelAt(col, row),
             w, step, rule, s->palette);
  }
}

void gfx_draw_bitmap(GFXSurface* s, const GFXBitmap* b, const IntPoint2& at, std::uint32_t flip) {
  // Needed here because the width and height are read before the callee makes its own test.
  if (b == nullptr) return;
  gfx_draw_bitmap_rect(s, b, IntRect(0, 0, b->width - 1, b->height - 1), at, flip);
}

void gfx_draw_bitmap_scaled(GFXSurface* s, const GFXBitmap* b, const IntPoint2& at, const IntPoint2& size,
                            std::uint32_t flip) {
  if (!usable(s, b) || size.x <= 0 || size.y <= 0) return;
  const IntRect whole(at.x, at.y, at.x + size.x - 1, at.y + size.y - 1);
  s->lastRect = whole;
  IntRect area;
  if (!writable_area(*s, area)) return;
  IntRect from(0, 0, b->width - 1, b->height - 1);
  IntRect to = whole;
  std::int32_t rowCut = 0, colCut = 0;
  if (!gfx_clip_scaled_blit(from, to, area, flip, rowCut, colCut)) return;
  if (s->flags & kSurfClip) s->lastRect = to;
  const Rule rule = copy_rule(*b, s->palette);
  if (rule == Rule::Nothing) return;
  // The scale comes from the full requested size, not the clipped one, so cutting off part of the
  // picture does not stretch the remainder.
  const Mapping mx = mapping(b->width, size.x), my = mapping(b->height, size.y);
  const std::int32_t w = to.lowerR.x - to.upperL.x + 1;
  // The column choice is the same for every row, so it is worked out once. A bitmap 4 wide drawn 8
  // wide with its first 2 pixels clipped starts at offset 2, which is source column 1.
  std::vector<std::int32_t> columns(static_cast<std::size_t>(w));
  for (std::int32_t i = 0; i < w; ++i) {
    // Mirrored rows are walked from their right end.
    const std::int32_t fromStart = (flip & 1) ? whole.lowerR.x - (to.upperL.x + i) : to.upperL.x + i - whole.upperL.x;
    columns[static_cast<std::size_t>(i)] = mx.at(fromStart);
  }
  for (std::int32_t y = to.upperL.y; y <= to.lowerR.y; ++y) {
    const std::int32_t mapped = my.at(y - whole.upperL.y);
    // Rows are mirrored after the mapping. Three rows drawn 2 high use rows 0 and 1 when upright,
    // and rows 2 and 1 when flipped.
    const std::int32_t row = (flip & 2) ? b->height - 1 - mapped : mapped;
    const std::uint8_t* srcRow = b->pixelAt(0, row);
    std::uint8_t* dst = s->pixels + static_cast<std::ptrdiff_t>(y) * s->stride + to.upperL.x;
    for (std::int32_t i = 0; i < w; ++i) put_pixel(dst + i, srcRow[columns[static_cast<std::size_t>(i)]], rule, s->palette);
  }
}

namespace {

// Copies the spans left after the mask clip: U holds the source column (16.16
// with `fixed`), V the source row; `du` the source step per pixel.
void copy_spans(GFXSurface& s, const GFXBitmap& b, Rule rule, std::int32_t du, bool fixed) {
  GFXSpanList& list = gfx_span_list;
  std::int32_t y = list.first_row;
  const std::int32_t lastCol = b.width - 1;
  for (GFXSpan* p = list.first; p != nullptr; p = p->next) {
    // The row must advance before empty spans are skipped, or a fully masked row would shift the
    // rows below it upwards.
    if (p->flags & kSpanNewRow) ++y;
    if (p->flags & kSpanEmpty) continue;
    std::int32_t a = p->x, e = p->x + p->count_m1;
    // A span the mask has cut keeps its original x and has its visible ends in x0 and x1.
    if (p->flags & (kSpanStartClipped | kSpanEndClipped)) {
      a = p->x0;
      e = p->x1;
    }
    a = std::max(a, 0);
    e = std::min(e, s.width - 1);
    if (y < 0 || y >= s.height || a > e) continue;
    // U belongs to the span's original start, so the pixels cut from the left are stepped over.
    // Otherwise the picture would slide sideways at a mask edge.
    const std::int64_t u0 = std::int64_t{p->interp.u.i} + std::int64_t{a - p->x} * du;
    const std::uint8_t* srcRow = b.pixelAt(0, p->interp.v.i);
    std::uint8_t* dst = s.pixels + static_cast<std::ptrdiff_t>(y) * s.stride;
    for (std::int32_t x = a; x <= e; ++x) {
      const std::int64_t u = u0 + std::int64_t{x - a} * du;
      // Keeps fractional steps inside the row. Four columns mirrored over 8 pixels start at 3.0
      // and step by -0.5, so the last lands on -0.5, which the shift rounds down to -1 and the
      // clamp brings back to 0.
      const std::int32_t col = std::clamp(static_cast<std::int32_t>(fixed ? (u >> 16) : u), 0, lastCol);
      put_pixel(dst + x, srcRow[col], rule, s.palette);
    }
  }
}

// One span per destination row, each row's source row in V.
bool blit_spans(const IntRect& to, const std::vector<std::int32_t>& srcRows, const std::vector<std::int32_t>& srcU) {
  const std::int32_t rows = to.lowerR.y - to.upperL.y + 1;
  // The span list has to be set up before it is filled, and a failure here makes the caller draw
  // nothing.
  if (!begin_spans(to.upperL.y, rows)) return false;
  gfx_rect_spans(gfx_span_list, rows, to.upperL.x, to.lowerR.x - to.upperL.x);
  GFXSpan* p = gfx_span_list.base;
  // Relies on the rectangle's spans lying one after another from base in row order, so span j
  // belongs to row j.
  for (std::int32_t j = 0; j < rows; ++j, ++p) {
    p->interp.u.i = srcU[static_cast<std::size_t>(j)];
    p->interp.v.i = srcRows[static_cast<std::size_t>(j)];
  }
  return true;
}

void mask_only(GFXSurface& s) {
  // With no mask flag or no edge list the spans stay whole, and the masked calls draw the clipped
  // rectangle in full.
  if ((s.flags & kSurfMask) && s.edgeList != nullptr) gfx_mask_clip_spans(gfx_span_list, *s.edgeList);
}

}  // namespace

void gfx_draw_bitmap_masked(GFXSurface* s, const GFXBitmap* b, const IntPoint2& at, std::uint32_t flip) {
  if (!usable(s, b)) return;
  IntRect from(0, 0, b->width - 1, b->height - 1);
  IntRect to(at.x, at.y, at.x + b->width - 1, at.y + b->height - 1);
  s->lastRect = to;
  IntRect area;
  if (!writable_area(*s, area) || !gfx_clip_dest_rect(from, to, area)) return;
  if (s->flags & kSurfClip) s->lastRect = to;
  const Rule rule = copy_rule(*b, s->palette);
  if (rule == Rule::Nothing) return;
  const std::int32_t rows = to.lowerR.y - to.upperL.y + 1;
  std::vector<std::int32_t> srcRows(static_cast<std::size_t>(rows)), srcU(static_cast<std::size_t>(rows));
  for (std::int32_t j = 0; j < rows; ++j) {
    srcRows[static_cast<std::size_t>(j)] = (flip & 2) ? b->height - 1 - from.upperL.y - j : from.upperL.y + j;
    // The first source column is the same in each row. When mirrored it counts back from the right
    // edge and pairs with the step of -1 given to copy_spans.
    srcU[static_cast<std::size_t>(j)] = (flip & 1) ? b->width - 1 - from.upperL.x : from.upperL.x;
  }
  if (!blit_spans(to, srcRows, srcU)) return;
  mask_only(*s);
  copy_spans(*s, *b, rule, (flip & 1) ? -1 : 1, false);
}

void gfx_draw_bitmap_scaled_masked(GFXSurface* s, const GFXBitmap* b, const IntPoint2& at, const IntPoint2& size,
                                   std::uint32_t flip) {
  if (!usable(s, b) || size.x <= 0 || size.y <= 0) return;
  const IntRect whole(at.x, at.y, at.x + size.x - 1, at.y + size.y - 1);
  s->lastRect = whole;
  IntRect area;
  IntRect from(0, 0, b->width - 1, b->height - 1);
  IntRect to = whole;
  std::int32_t rowCut = 0, colCut = 0;
  if (!writable_area(*s, area) || !gfx_clip_scaled_blit(from, to, area, flip, rowCut, colCut)) return;
  if (s->flags & kSurfClip) s->lastRect = to;
  const Rule rule = copy_rule(*b, s->palette);
  if (rule == Rule::Nothing) return;
  // Steps are 16.16 fixed point: 10 columns over 4 pixels give 163840, which is 2.5. The shift is
  // done in 64 bits so that wide bitmaps do not overflow.
  const std::int64_t stepX = (std::int64_t{b->width} << 16) / size.x;
  const std::int64_t stepY = (std::int64_t{b->height} << 16) / size.y;
  const std::int32_t rows = to.lowerR.y - to.upperL.y + 1;
  const std::int64_t left = to.upperL.x - whole.upperL.x;
  // Starts at the first visible pixel by skipping the steps clipped on the left; mirrored drawing
  // begins at the last column and moves down.
  const std::int64_t u0 = (flip & 1) ? (std::int64_t{b->width - 1} << 16) - left * stepX : left * stepX;
  std::vector<std::int32_t> srcRows(static_cast<std::size_t>(rows)), srcU(static_cast<std::size_t>(rows));
  for (std::int32_t j = 0; j < rows; ++j) {
    // The row offset is taken from the top of the unclipped picture, so clipping keeps the scale.
    // With 10 rows over 4, offset 3 gives 7.5 and picks row 7.
    const std::int32_t mapped = std::min(static_cast<std::int32_t>(((to.upperL.y - whole.upperL.y + j) * stepY) >> 16),
                                         b->height - 1);
    srcRows[static_cast<std::size_t>(j)] = (flip & 2) ? b->height - 1 - mapped : mapped;
    srcU[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(u0);
  }
  if (!blit_spans(to, srcRows, srcU)) return;
  mask_only(*s);
  copy_spans(*s, *b, rule, static_cast<std::int32_t>((flip & 1) ? -stepX : stepX), true);
}
