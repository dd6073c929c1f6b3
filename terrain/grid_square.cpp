/*
 * Answers height, normal and line questions for one terrain square. setHeights looks up the four
 * corner heights, fillUndefined then replaces missing ones from the parent, and the queries rely
 * on both having been done. A query at a point asks splitKind how the square is divided and works
 * on the plane of one triangle. Points are local to the square, and heights are interpolated in 64
 * bits before the result is cut back to 32.
 */
#include "grid_square.h"

#include "m_plane.h"

std::int32_t gridMorph = 1;
std::uint8_t gridForwardOrder = 1;
std::uint8_t gridClipMask = 0;

namespace {

// Undefined corners hold 0x7fffffff: sums and products of heights are taken
// in 64 bits so that they never overflow.
std::int32_t half_sum(std::int32_t a, std::int32_t b) {
  // The shift rounds down for negative sums too: -3 and 0 give -2, where a division by 2 would
  // give -1.
  return wrap::low32((std::int64_t{a} + b) >> 1);
}

std::int64_t scaled(std::int64_t difference, std::int64_t distance, std::int32_t shift) {
  // The shift stands for a division by the side, so size must equal 1 << shift. A difference of 10
  // at distance 3 with shift 2 gives 30 >> 2 = 7.
  return (difference * distance) >> shift;
}

bool within_exact_range(const IntPoint3& n) {
  // Three squares of 15000 add up to 675000000, which fits a signed 32-bit integer, so the exact
  // length needs no wider type.
  constexpr std::int32_t limit = 15000;
  return n.x >= -limit && n.x <= limit && n.y >= -limit && n.y <= limit && n.z >= -limit && n.z <= limit;
}

}  // namespace

bool grid_scaled_normal(const IntPoint3& n, IntPoint3& out) {
  const std::int32_t length =
      within_exact_range(n)
          ? static_cast<std::int32_t>(int_sqrt(static_cast<std::uint32_t>(n.x * n.x + n.y * n.y + n.z * n.z)))
          : m_approx_length3(n.x, n.y, n.z);
  if (length <= 0) return false;
  // Multiplying before dividing keeps the precision: (300, 0, 400) has length 500 and becomes
  // (1228, 0, 1638). On failure out keeps its old value.
  out.set(wrap::low32(std::int64_t{n.x} * 2048 / length), wrap::low32(std::int64_t{n.y} * 2048 / length),
          wrap::low32(std::int64_t{n.z} * 2048 / length));
  return true;
}

int GridSquareGeometry::splitKind() const {
  // Heights 10, 0, 10, 0 give d = 20, so kind 1 joins the low corners 1 and 3. Equal sums mean
  // that all four corners lie in one plane.
  const std::int64_t d = (std::int64_t{h0} + h2) - (std::int64_t{h1} + h3);
  return d > 0 ? 1 : (d < 0 ? 0 : 2);
}

void GridSquareGeometry::fillUndefined(std::int32_t columnParity, const std::int32_t parent[4]) {
  // A missing corner is the middle of a parent side, and the column's parity tells which side.
  // Corner 0 lies between parent corners 0 and 1 in an even column and between 0 and 3 in an odd
  // one, so the row is not needed.
  const int k = (columnParity & 1) != 0 ? 2 : 0;
  if (h0 == kGridUndefinedHeight) h0 = half_sum(parent[k + 1], parent[0]);
  if (h1 == kGridUndefinedHeight) h1 = half_sum(parent[k], parent[1]);
  if (h2 == kGridUndefinedHeight) h2 = half_sum(parent[k + 1], parent[2]);
  if (h3 == kGridUndefinedHeight) h3 = half_sum(parent[k], parent[3]);
}

void GridSquareGeometry::setHeights(const GridSquare& square, const std::int32_t* table) {
  h0 = table[square.corner[0]];
  h1 = table[square.corner[1]];
  h2 = table[square.corner[2]];
  h3 = table[square.corner[3]];
}

// With z = size, x and y are plain height differences and need no division. Each triangle reads
// them from its two axis-parallel sides: A has corners 0, 1, 2, B 0, 2, 3, C 0, 1, 3 and D 1, 2,
// 3.
void GridSquareGeometry::normalA(IntPoint3& out) const { out.set(wrap::sub(h1, h2), wrap::sub(h0, h1), size); }
void GridSquareGeometry::normalB(IntPoint3& out) const { out.set(wrap::sub(h0, h3), wrap::sub(h3, h2), size); }
void GridSquareGeometry::normalC(IntPoint3& out) const { out.set(wrap::sub(h0, h3), wrap::sub(h0, h1), size); }
void GridSquareGeometry::normalD(IntPoint3& out) const { out.set(wrap::sub(h1, h2), wrap::sub(h3, h2), size); }
void GridSquareGeometry::normalFlat(IntPoint3& out) const { normalA(out); }

// The height starts at the triangle's right-angled corner, here corner 1, and adds the slope along
// both sides. With size 4, h0 = 0, h1 = 8 and h2 = 4, the point (1, 3) gives 8 - 1 - 2 = 5.
std::int32_t GridSquareGeometry::heightA(const IntPoint2& p) const {
  return wrap::low32(h1 + scaled(std::int64_t{h2} - h1, p.x, shift) +
                     scaled(std::int64_t{h0} - h1, std::int64_t{size} - p.y, shift));
}
std::int32_t GridSquareGeometry::heightB(const IntPoint2& p) const {
  return wrap::low32(h3 + scaled(std::int64_t{h0} - h3, std::int64_t{size} - p.x, shift) +
                     scaled(std::int64_t{h2} - h3, p.y, shift));
}
std::int32_t GridSquareGeometry::heightC(const IntPoint2& p) const {
  return wrap::low32(h0 + scaled(std::int64_t{h3} - h0, p.x, shift) + scaled(std::int64_t{h1} - h0, p.y, shift));
}
std::int32_t GridSquareGeometry::heightD(const IntPoint2& p) const {
  return wrap::low32(h2 + scaled(std::int64_t{h1} - h2, std::int64_t{size} - p.x, shift) +
                     scaled(std::int64_t{h3} - h2, std::int64_t{size} - p.y, shift));
}
std::int32_t GridSquareGeometry::heightFlat(const IntPoint2& p) const { return heightC(p); }

// Points on the diagonal go to A or D; intersectSegment must break ties the same way.
GridSquareGeometry::Triangle GridSquareGeometry::triangleAt(const IntPoint2& p) const {
  switch (splitKind()) {
    case 0: return p.x > p.y ? B : A;
    case 1: return std::int64_t{size} - p.x <= p.y ? D : C;
    default: return F;
  }
}

void GridSquareGeometry::normalOf(Triangle t, IntPoint3& out) const {
  switch (t) {
    case A: normalA(out); break;
    case B: normalB(out); break;
    case C: normalC(out); break;
    case D: normalD(out); break;
    case F: normalFlat(out); break;
  }
}

void GridSquareGeometry::normalAt(const IntPoint2& local, IntPoint3& out) const { normalOf(triangleAt(local), out); }

std::int32_t GridSquareGeometry::heightAt(const IntPoint2& local) const {
  switch (triangleAt(local)) {
    case A: return heightA(local);
    case B: return heightB(local);
    case C: return heightC(local);
    case D: return heightD(local);
    case F: break;
  }
  return heightFlat(local);
}

bool GridSquareGeometry::planeHit(Triangle t, const IntSegment3& segment, IntPoint3& out) const {
  IntPoint3 n;
  normalOf(t, n);
  IntPoint3 unit;
  if (!grid_scaled_normal(n, unit)) return false;  // only heights near the 32-bit limits get here
  // The base point has to lie on both triangles, so it is an end of the diagonal.
  const IntPoint3 on = splitKind() == 1 ? IntPoint3(0, size, h1) : IntPoint3(0, 0, h0);
  const IntPlane plane(unit, wrap::neg(unit.dot(on)));
  return plane.intersectSegment(segment, out);
}

bool GridSquareGeometry::intersectSegment(const IntSegment3& segment, IntPoint3& out) const {
  switch (splitKind()) {
    case 0:
      // Two units of slack absorb rounding at the outer sides. The second triangle is checked
      // against the diagonal only, and the single plane not at all, so an accepted hit may lie
      // outside the square and the caller has to bound it.
      if (planeHit(A, segment, out) && out.x > -2 && out.y < size + 2 && out.x <= out.y) return true;
      return planeHit(B, segment, out) && out.x > out.y;
    case 1:
      if (planeHit(C, segment, out) && out.x > -2 && out.y > -2 && std::int64_t{size} - out.x > out.y) return true;
      return planeHit(D, segment, out) && std::int64_t{size} - out.x <= out.y;
    default:
      return planeHit(F, segment, out);
  }
}
