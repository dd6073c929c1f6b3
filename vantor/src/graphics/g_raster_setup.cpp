// Edge set-ups: find the top vertex, follow the left (prev) and right (next)
// chains down the polygon and call the walker for each stretch of rows.
#include <array>

#include "g_raster_internal.h"
#include "g_raster_walk.h"
#include "raster_math.h"

namespace raster {
namespace {

// Turns a polygon's vertices into one span record per row. load_vertices copies them into a ring
// linked both ways, start_walk finds the rows covered and sets up the first left and right edges,
// run_segment lets the chosen walker emit rows until the nearer edge ends, and finish_walk closes
// the list. Walk carries the edges, the write position and the walker between these steps. Between
// segments an ended edge is replaced: a polygon may need this many times, a triangle at most once.
struct Vert {
  std::int32_t x = 0, y = 0, depth = 0;
  float u = 0, v = 0, w = 0;
  std::int32_t haze = 0, shade = 0;
  Vert* prev = nullptr;
  Vert* next = nullptr;
};

using VertRing = std::array<Vert, kPoolVertices>;

// Fills the work records; false when the count does not fit.
bool load_vertices(const SetupInput& in, VertRing& ring) {
  const GFXPolygon& p = *in.poly;
  const std::int32_t n = p.count;
  if (n < 3 || n > kPoolVertices) return false;
  const std::uint32_t f = in.flags;
  for (std::int32_t i = 0; i < n; ++i) {
    // A field whose flag is clear is not written and keeps an earlier polygon's value, because the
    // callers' ring is static.
    Vert& v = ring[i];
    const GFXPolyVertex& src = *p.vertices[i];
    v.x = src.x;
    v.y = src.y;
    if (f & kPolyPixelHaze) v.depth = p.hazes[i];
    else if (f & kPolyDepth) v.depth = wrap::shl(src.z, 16);
    if (f & kPolyTextured) {
      // 16.16 scale held in a float: a coordinate of 1.5 becomes 98304.
      v.u = static_cast<float>(static_cast<double>(p.texCoords[i]->u) * 65536.0);
      v.v = static_cast<float>(static_cast<double>(p.texCoords[i]->v) * 65536.0);
    }
    if (f & kPolyPerspective) v.w = src.w;
    if ((f & kPolyHaze) && !(f & kPolyPixelHaze)) v.haze = p.hazes[i];
    if (f & kPolyShaded) v.shade = in.shades[i];
    v.prev = &ring[(i + n - 1) % n];
    v.next = &ring[(i + 1) % n];
  }
  return true;
}

void set_edge_position(EdgeSide& e, const Vert& a, const Vert& b, float recip) {
  // Vertex x is in whole pixels: going from 10 to 20 over 4 rows gives a step of 163840, or 2.5
  // pixels per row.
  e.x = wrap::shl(a.x, 16);
  e.dx = scaled_step(sub(wrap::shl(b.x, 16), wrap::shl(a.x, 16)), recip);
}

void set_edge_integers(EdgeSide& e, const Vert& a, const Vert& b, float recip) {
  e.shade = a.shade;
  e.dshade = scaled_step(sub(b.shade, a.shade), recip);
  e.depth = a.depth;
  e.ddepth = scaled_step(sub(b.depth, a.depth), recip);
  e.haze = a.haze;
  e.dhaze = scaled_step(sub(b.haze, a.haze), recip);
}

[[nodiscard]] float float_step(float from, float to, float recip) {
  return static_cast<float>((static_cast<double>(to) - from) * recip);
}

void set_edge_floats(EdgeSide& e, const Vert& a, const Vert& b, float recip) {
  e.u = a.u;
  e.v = a.v;
  e.w = a.w;
  e.du = float_step(a.u, b.u, recip);
  e.dv = float_step(a.v, b.v, recip);
  e.dw = float_step(a.w, b.w, recip);
}

void set_edge(EdgeSide& e, const Vert& a, const Vert& b) {
  // b has to lie below a. Both callers skip flat edges first, so the height is at least 1.
  const float recip = recip_float(b.y - a.y);
  set_edge_position(e, a, b, recip);
  set_edge_integers(e, a, b, recip);
  set_edge_floats(e, a, b, recip);
}

struct Walk {
  EdgeState e;
  const Vert* left_end = nullptr;   // end vertex of the left edge
  const Vert* right_end = nullptr;
  std::int32_t top = 0, bottom = 0;
  GFXEdgeWalker walker = nullptr;
  GFXSpan* out = nullptr;
};

// Top vertex, flat-top chains, first edges. False when every vertex lies on
// one row or the polygon has more rows than the buffer holds.
bool start_walk(const SetupInput& in, GFXSpanList& list, const Vert* top, unsigned table_base, Walk& w) {
  std::int32_t bottom = top->y;
  for (const Vert* v = top->next; v != top; v = v->next) bottom = v->y > bottom ? v->y : bottom;
  // This return also protects the two loops below, which would circle the ring without end if all
  // vertices shared a row.
  if (bottom == top->y) return false;
  // One record stays spare: a capacity of 100 takes at most 99 rows. Subtracting in 64 bits keeps
  // rows that are far apart from overflowing.
  if (static_cast<std::int64_t>(bottom) - top->y > static_cast<std::int64_t>(list.capacity) - 1) return false;
  const Vert* ls = top;
  while (ls->prev->y == top->y) ls = ls->prev;
  const Vert* rs = top;
  while (rs->next->y == top->y) rs = rs->next;
  set_edge(w.e.left, *ls, *ls->prev);
  set_edge(w.e.right, *rs, *rs->next);
  w.left_end = ls->prev;
  w.right_end = rs->next;
  w.e.row = top->y;
  w.e.haze_mean = wrap::sar(add(w.e.left.haze, w.e.right.haze), 1);
  w.e.haze_mean_step = wrap::sar(add(w.e.left.dhaze, w.e.right.dhaze), 1);
  w.e.du_dx = in.du_dx;
  w.e.dv_dx = in.dv_dx;
  w.e.dw_dx = in.dw_dx;
  w.e.bounds = in.bounds;
  w.top = top->y;
  w.bottom = bottom;
  w.walker = span_gen_table[table_base + walker_index(in.flags)];
  w.out = list.base;
  return true;
}

void run_segment(Walk& w) {
  w.e.end_row = w.left_end->y < w.right_end->y ? w.left_end->y : w.right_end->y;
  w.out = w.walker(w.out, w.e);
}

bool finish_walk(const Walk& w, GFXSpanList& list) {
  const std::int32_t rows = w.e.row - w.top;
  if (rows <= 0) return false;
  // depth_prepass starts at first_row and moves down a row at each such flag, so a flag on the
  // first record would put it one row off.
  list.base[0].flags &= ~kSpanNewRow;
  list.base[rows - 1].next = nullptr;
  list.first_row = w.top;
  list.row_count = rows;
  list.first = list.base;
  // With capacity 100 and 40 rows, 59 records remain for splits, taken downwards from index 99 to
  // 41; index 40 stays unused.
  list.free_count = list.capacity - rows - 1;
  list.split = nullptr;
  return true;
}

// Polygon set-ups: replace each ended edge by the next one with height.
void replace_polygon_edge(Walk& w, bool left_side) {
  const Vert*& end = left_side ? w.left_end : w.right_end;
  EdgeSide& side = left_side ? w.e.left : w.e.right;
  const std::int32_t old_end_haze = end->haze;
  const std::int32_t old_step = side.dhaze;
  const Vert* a = end;
  const Vert* b = left_side ? a->prev : a->next;
  // Skips flat edges and any that end at or above the current row, so the next segment has at
  // least one row.
  while (b->y <= w.e.row) {
    a = b;
    b = left_side ? a->prev : a->next;
  }
  set_edge(side, *a, *b);
  end = b;
  // Swaps only this side's half of the mean. If skipped edges took the haze from 8 to 20, the mean
  // rises by 6.
  w.e.haze_mean = add(sub(w.e.haze_mean, wrap::sar(old_end_haze, 1)), wrap::sar(a->haze, 1));
  w.e.haze_mean_step = add(sub(w.e.haze_mean_step, wrap::sar(old_step, 1)), wrap::sar(side.dhaze, 1));
}

bool polygon_setup(const SetupInput& in, GFXSpanList& list, unsigned table_base) {
  static VertRing ring;
  if (!load_vertices(in, ring)) return false;
  const std::int32_t n = in.poly->count;
  Vert* top = &ring[0];
  for (std::int32_t i = 1; i < n; ++i)
    if (ring[i].y < top->y) top = &ring[i];
  Walk w;
  if (!start_walk(in, list, top, table_base, w)) return false;
  for (;;) {
    run_segment(w);
    // Has to come before the replacements: at the bottom row no vertex lies lower, and the search
    // for a next edge would not end.
    if (w.e.row == w.bottom) break;
    if (w.left_end->y == w.e.row) replace_polygon_edge(w, true);
    if (w.right_end->y == w.e.row) replace_polygon_edge(w, false);
  }
  return finish_walk(w, list);
}

// The triangle set-up keeps the running U, V, W and haze mean across the
// edge change and only recomputes their steps.
void replace_triangle_edge(Walk& w, bool left_side) {
  const Vert*& end = left_side ? w.left_end : w.right_end;
  EdgeSide& side = left_side ? w.e.left : w.e.right;
  const Vert& a = *end;
  const Vert& b = left_side ? *a.prev : *a.next;
  const float recip = recip_float(b.y - a.y);
  set_edge_position(side, a, b, recip);
  set_edge_integers(side, a, b, recip);
  // Aims at b from the value reached so far, not from a's own, so the edge arrives at b without a
  // jump at the corner.
  side.du = float_step(side.u, b.u, recip);
  side.dv = float_step(side.v, b.v, recip);
  side.dw = float_step(side.w, b.w, recip);
  end = &b;
  w.e.haze_mean_step = wrap::sar(add(w.e.left.dhaze, w.e.right.dhaze), 1);
}

}  // namespace

bool triangle_setup(const SetupInput& in, GFXSpanList& list) {
  static VertRing ring;
  if (in.poly->count != 3 || !load_vertices(in, ring)) return false;
  Vert* top = &ring[2];
  if (ring[0].y < top->y) top = &ring[0];
  if (ring[1].y < top->y) top = &ring[1];
  Walk w;
  if (!start_walk(in, list, top, 0, w)) return false;
  run_segment(w);
  const bool left_ended = w.left_end->y == w.e.row;
  const bool right_ended = w.right_end->y == w.e.row;
  // If both edges end together the triangle is complete; otherwise the shorter side gets its
  // second edge and the remaining rows are walked.
  if (left_ended != right_ended) {
    replace_triangle_edge(w, left_ended);
    run_segment(w);
  }
  return finish_walk(w, list);
}

bool fast_polygon_setup(const SetupInput& in, GFXSpanList& list) { return polygon_setup(in, list, 0); }

bool generic_setup(const SetupInput& in, GFXSpanList& list) { return polygon_setup(in, list, 24); }

}  // namespace raster
