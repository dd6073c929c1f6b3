// Two-pass polygon clip (x range, then y range) into static pools.
#include "g_raster_clip.h"

#include "raster_math.h"

namespace raster {
namespace {

// Cuts a polygon to a range on one axis by walking its edges in order. clip_pass classifies each
// edge against both bounds through apply_bound, and PassWriter appends the surviving corners and
// the computed crossing points to the pool. The output is itself a polygon, so a second pass over
// the other axis can take it as input, provided it writes to a different pool.
[[nodiscard]] std::int32_t coord(const GFXPolyVertex& v, bool y_axis) { return y_axis ? v.y : v.x; }

[[nodiscard]] std::int32_t lerp_round(std::int32_t a, std::int32_t b, double t) {
  return round_i32(a + t * (static_cast<double>(b) - a));
}
[[nodiscard]] float lerp_float(float a, float b, double t) {
  return static_cast<float>(a + t * (static_cast<double>(b) - a));
}

// Appends corners with the attributes the flags name. Other attribute arrays keep whatever the
// pool held before, so later code must not read them.
class PassWriter {
 public:
  PassWriter(const GFXPolygon& src, std::uint32_t flags, ClipPool& out) : src_(src), flags_(flags), out_(out) {}

  void copy(std::int32_t i) {
    const std::int32_t k = next_slot();
    out_.vertices[k] = *src_.vertices[i];
    if (flags_ & kPolyTextured) out_.coords[k] = *src_.texCoords[i];
    if (flags_ & kPolyShaded) out_.shades[k] = src_.shades[i];
    if (flags_ & kPolyHaze) out_.hazes[k] = src_.hazes[i];
  }

  // The point at t along from -> to.
  void intersect(std::int32_t from, std::int32_t to, double t) {
    const std::int32_t k = next_slot();
    const GFXPolyVertex& a = *src_.vertices[from];
    const GFXPolyVertex& b = *src_.vertices[to];
    GFXPolyVertex& v = out_.vertices[k];
    v.x = lerp_round(a.x, b.x, t);
    v.y = lerp_round(a.y, b.y, t);
    v.z = (flags_ & kPolyDepth) ? lerp_round(a.z, b.z, t) : a.z;
    v.w = (flags_ & kPolyPerspective) ? lerp_float(a.w, b.w, t) : a.w;
    if (flags_ & kPolyTextured) {
      const GFXTexCoord& ta = *src_.texCoords[from];
      const GFXTexCoord& tb = *src_.texCoords[to];
      out_.coords[k] = {lerp_float(ta.u, tb.u, t), lerp_float(ta.v, tb.v, t)};
    }
    if (flags_ & kPolyShaded) out_.shades[k] = lerp_round(src_.shades[from], src_.shades[to], t);
    if (flags_ & kPolyHaze) out_.hazes[k] = lerp_round(src_.hazes[from], src_.hazes[to], t);
  }

  [[nodiscard]] std::int32_t count() const { return count_; }

 private:
  // There is no bound check: an edge writes at most two corners, so the pool suffices while the
  // source has no more than half its size.
  std::int32_t next_slot() { return count_++; }

  const GFXPolygon& src_;
  const std::uint32_t flags_;
  ClipPool& out_;
  std::int32_t count_ = 0;
};

// What remains of the edge a to b. Both cuts can apply to one edge, and each is measured from its
// own outer end.
struct EdgeCode {
  bool keep = true;
  bool enter = false;  // replace a by the entering point at t_enter
  double t_enter = 0;
  bool leave = false;  // after the start, the leaving point at t_leave from b
  double t_leave = 0;
};

// For ca = -5, cb = 15 and bounds 0 and 10, entering is at 5 / 20 = 0.25 from a, and leaving at -5
// / -20 = 0.25 from b. The division is sound because one end is inside and the other is not, so ca
// and cb differ.
void apply_bound(EdgeCode& c, double ca, double cb, double bound, bool a_in, bool b_in) {
  if (!a_in && !b_in) {
    c.keep = false;
  } else if (!a_in) {
    c.enter = true;
    c.t_enter = (bound - ca) / (cb - ca);
  } else if (!b_in) {
    c.leave = true;
    c.t_leave = (bound - cb) / (ca - cb);
  }
}

}  // namespace

const GFXPolygon& clip_pass(const GFXPolygon& src, std::uint32_t flags, bool y_axis, std::int32_t low,
                            std::int32_t high, ClipPool& out) {
  PassWriter writer(src, flags, out);
  const std::int32_t n = src.count;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t ia = i == 0 ? n - 1 : i - 1;
    const std::int32_t ib = i;
    const double ca = coord(*src.vertices[ia], y_axis);
    const double cb = coord(*src.vertices[ib], y_axis);
    EdgeCode code;
    // The comparison is strict, so a corner on the bound counts as outside. Its crossing point has
    // t = 0 and lands on the same spot, while an edge lying along the bound is dropped.
    apply_bound(code, ca, cb, low, ca > low, cb > low);
    if (code.keep) apply_bound(code, ca, cb, high, ca < high, cb < high);
    if (!code.keep) continue;
    if (code.enter) writer.intersect(ia, ib, code.t_enter);
    else writer.copy(ia);
    if (code.leave) writer.intersect(ib, ia, code.t_leave);
  }
  // Copies colour, flags and texture along with the rest; count and arrays are then redirected to
  // the pool. The count may be 0, which draw_polygon catches by requiring three corners.
  out.poly = src;
  out.poly.count = writer.count();
  out.poly.vertices = out.vertex_ptrs;
  out.poly.texCoords = out.coord_ptrs;
  out.poly.shades = out.shades;
  out.poly.hazes = out.hazes;
  for (std::int32_t k = 0; k < writer.count(); ++k) {
    out.vertex_ptrs[k] = &out.vertices[k];
    out.coord_ptrs[k] = &out.coords[k];
  }
  return out.poly;
}

}  // namespace raster
