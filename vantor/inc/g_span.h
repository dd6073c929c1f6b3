#pragma once
// The span list: the rasterizer's shared description of what to fill, one
// record per row (plus split records), written by the edge walkers, the line
// and rectangle converters, and edited by the mask clips and the depth
// pre-pass before a span filler draws it. Lives only in memory, so pointers
// are native.

#include <cstddef>
#include <cstdint>

// Span record flags.
inline constexpr std::uint32_t kSpanEmpty = 0x04;         // skip: nothing to draw
inline constexpr std::uint32_t kSpanStartClipped = 0x08;  // x0 holds the new first column
inline constexpr std::uint32_t kSpanEndClipped = 0x10;    // x1 holds the new last column
inline constexpr std::uint32_t kSpanNewRow = 0x20;        // begins the next row

// One interpolant word: 16.16 integer on affine paths, float on perspective.
union GFXSpanWord {
  std::int32_t i;
  float f;
};
static_assert(sizeof(GFXSpanWord) == 4);

// The values a split copy carries over unchanged (start values and steps).
struct GFXSpanInterp {
  GFXSpanWord u;      // texture u at x (16.16, or float u*w*65536)
  GFXSpanWord du;     // per-pixel step of u (generic path only)
  GFXSpanWord v;
  GFXSpanWord dv;
  GFXSpanWord w;      // float w at x (perspective)
  GFXSpanWord dw;
  std::int32_t d_depth;  // per-pixel step of the depth channel, 16.16 (generic path only)
  std::int32_t d_shade;  // per-pixel step of the shade level, 16.16 (generic path only)
  std::int32_t depth;    // depth channel or haze at x, 16.16
  std::int32_t shade;    // shade level at x, 16.16
};
static_assert(sizeof(GFXSpanInterp) == 40);

struct GFXSpan {
  std::uint32_t flags;
  std::int32_t x;         // first pixel column
  std::int32_t count_m1;  // pixel count - 1
  GFXSpan* next;          // null after the last record
  std::int32_t x0;        // clipped first column (with kSpanStartClipped)
  std::int32_t x1;        // clipped last column (with kSpanEndClipped)
  GFXSpanInterp interp;
};

// The one span list (header of the span buffer plus the polygon constants the
// fillers read).
struct GFXSpanList {
  std::int32_t first_row = 0;
  std::int32_t row_count = 0;
  std::int32_t capacity = 0;     // records in the buffer
  std::int32_t free_count = 0;   // records still free for splits
  GFXSpan* split = nullptr;      // next record to take for a split (moves down); null after a walk
  GFXSpan* first = nullptr;      // first record of the list
  GFXSpan* base = nullptr;       // the buffer

  // Polygon x-gradients.
  float du_dx = 0.0f;            // texels * 65536 per pixel
  float dv_dx = 0.0f;
  float dw_dx = 0.0f;
  std::int32_t du_dx_fixed = 0;  // du_dx, dv_dx rounded, for the fast affine fillers
  std::int32_t dv_dx_fixed = 0;
  std::int32_t dshade_dx = 0;    // 16.16
  std::int32_t ddepth_dx = 0;

  std::uint32_t colour = 0;              // low 8 bits used
  const std::uint8_t* texture = nullptr;  // texel (0, 0) of a 256x256 sheet
  // Shade row base = shade_map + shade_offset.
  const std::uint8_t* shade_map = nullptr;
  std::ptrdiff_t shade_offset = 0;
  // Translucency map of one level: row for source colour c is
  // translucency_table + translucency_offset + c * 256. Only colours
  // first .. first + count - 1 have rows; others draw the source colour.
  const std::uint8_t* translucency_table = nullptr;
  std::ptrdiff_t translucency_offset = 0;
  std::int32_t translucent_first = 0;
  std::int32_t translucent_count = 0;
  std::int32_t haze_shift = 0;   // 0 without haze, else shade bits + 8
  bool pixel_haze = false;       // spans carry a per-pixel haze step (d_depth)
};

// The process-wide span list (defined with the edge lists, which own the
// buffer); its buffer comes from span_buffer_alloc.
extern GFXSpanList gfx_span_list;

// Allocates the span buffer of `count` records into gfx_span_list: first row 0,
// row count 0, no first span, capacity = free count = count, split = base.
// False when out of memory. (Defined with the edge lists.)
[[nodiscard]] bool span_buffer_alloc(std::int32_t count);
// Frees the span buffer.
void span_buffer_free();

// Routine shapes shared by the polygon, line and rectangle code.
using GFXSpanFiller = void (*)(std::uint8_t* pixels, std::int32_t stride, GFXSpanList& list);
using GFXSpanStepper = void (*)(GFXSpanList& list);

// Span fillers by fill index (flat = 0, translucent flat = 32, fast forms +64).
extern const GFXSpanFiller span_fill_table[128];
// The plain one-pixel-at-a-time forms of the same fillers; the table above
// must write the same bytes (tests and benchmarks compare them).
extern const GFXSpanFiller span_fill_reference_table[128];
// Span-step routines by step index: repair spans after a mask clip (entry 0
// moves x and count only).
extern const GFXSpanStepper span_step_table[32];
