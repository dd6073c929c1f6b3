/*
 * Follows a line over the terrain grid and reports whether the ground blocks it. intersect sets up
 * the line and its end cells, step moves from cell to cell, and crossingBlocks tests the edges
 * passed. A block leaves its square in ref and geometry and the crossing in contact, from which
 * hitPoint makes the hit and normal for a negative level. The methods share these members, so a
 * walker handles one line at a time.
 */
#include "grid_walker.h"

#include <algorithm>

namespace {

std::int32_t component(const IntPoint3& p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }

}  // namespace

bool GridLineWalker::loadSquare(const IntPoint2& point) {
  if (file == nullptr || !file->findSquare(point, ref, minLevel)) {
    // Without a current square the edge and hit tests return false, so a line passes freely over
    // places that have no ground.
    ref.square = nullptr;
    return false;
  }
  file->squareGeometry(ref, geometry);
  return true;
}

bool GridLineWalker::loadCell(const std::int32_t cellPos[2]) {
  return loadSquare(IntPoint2(wrap::shl(cellPos[0], static_cast<unsigned>(shift)),
                              wrap::shl(cellPos[1], static_cast<unsigned>(shift))));
}

IntPoint2 GridLineWalker::localOf(const IntPoint2& p) const {
  // Takes the shift of the square found, not that of the walk, so the result also holds for a
  // square larger than a walk cell.
  const unsigned s = static_cast<unsigned>(geometry.shift);
  return IntPoint2(wrap::sub(p.x, wrap::shl(ref.squarePos.x, s)), wrap::sub(p.y, wrap::shl(ref.squarePos.y, s)));
}

bool GridLineWalker::edgeBlocks(const IntPoint3& p, int edge) const {
  if (ref.square == nullptr) return false;
  const IntPoint2 local = localOf(p);
  const std::int32_t size = geometry.size;
  bool on = false;
  std::int32_t from = 0, to = 0, t = 0;
  switch (edge) {
    case 0: on = local.x == 0; from = geometry.h0; to = geometry.h1; t = local.y; break;
    case 1: on = local.x == size; from = geometry.h3; to = geometry.h2; t = local.y; break;
    case 2: on = local.y == size; from = geometry.h1; to = geometry.h2; t = local.x; break;
    default: on = local.y == 0; from = geometry.h0; to = geometry.h3; t = local.x; break;
  }
  // The side test can be exact because pointAt copies the crossed coordinate unrounded. A cell
  // boundary in the interior of a larger square is on no side and does not block.
  if (!on || std::max(from, to) < p.z) return false;
  if (std::min(from, to) >= p.z) return true;
  t = std::clamp(t, 0, size);  // a crossing rounded past the corner
  // Ground level with the line counts as blocking. Heights 0 and 10 on a side of 8 give 5 at t =
  // 4, so a line at z 5 is blocked and one at z 6 is not.
  return from + (std::int64_t{to} - from) * t / size >= p.z;
}

bool GridLineWalker::hitPoint() {
  if (ref.square == nullptr) return false;
  // World start minus local start leaves the square's own corner in world units, even when the
  // line starts far outside the square.
  const IntPoint2 origin(wrap::sub(start.x, localOf(start).x), wrap::sub(start.y, localOf(start).y));
  IntSegment3 local(start, end);
  local.start.x = wrap::sub(local.start.x, origin.x);
  local.start.y = wrap::sub(local.start.y, origin.y);
  local.end.x = wrap::sub(local.end.x, origin.x);
  local.end.y = wrap::sub(local.end.y, origin.y);
  // Near the diagonal both triangles may refuse a crossing by a unit, and the
  // extended plane of the far triangle can take a line that only touches this
  // square where the walk found it under the ground. A line the walk found
  // under the ground then hits at that edge point, on the ground.
  const auto outside = [this](std::int32_t v) { return v < -2 || v > geometry.size + 2; };
  const bool crossed = geometry.intersectSegment(local, hit);
  if (!crossed && !walkBlocked) return false;
  const bool atContact = !crossed || outside(hit.x) || outside(hit.y);
  if (atContact) hit = IntPoint3(localOf(contact), contact.z);
  // A coordinate of size already belongs to the next square, hence size - 1. A contact's z is
  // computed after this clamp because the point may have moved.
  hit.x = std::clamp(hit.x, 0, geometry.size - 1);
  hit.y = std::clamp(hit.y, 0, geometry.size - 1);
  if (atContact) hit.z = geometry.heightAt(hit);
  geometry.normalAt(hit, normal);
  hit.x = wrap::add(hit.x, origin.x);
  hit.y = wrap::add(hit.y, origin.y);
  return true;
}

// Gives the line's coordinate on one axis where it reaches a value on another: from (0, 0) to (10,
// 4), x = 5 gives y = 5 * 4 / 10 = 2. delta[by] must not be 0; step ensures it, as its major axis
// has the larger difference and a minor crossing is computed only while the minor cells differ.
// Both factors can exceed 32 bits, hence the 128-bit product.
std::int32_t GridLineWalker::along(int axis, std::int32_t at, int by) const {
  // Interpolated from the full differences: slopes of halved differences
  // lose the small component of steep or nearly axis-parallel lines.
  const __int128 offset = static_cast<__int128>(std::int64_t{at} - component(start, by)) * delta[axis] / delta[by];
  return wrap::low32(static_cast<std::int64_t>(component(start, axis) + offset));
}

IntPoint3 GridLineWalker::pointAt(int axis, std::int32_t at) const {
  IntPoint3 p(0, 0, 0);
  p.x = axis == 0 ? at : along(0, at, axis);
  p.y = axis == 1 ? at : along(1, at, axis);
  p.z = along(2, at, axis);
  return p;
}

bool GridLineWalker::crossingBlocks(int axis, int sign, std::int32_t boundary) {
  if (ref.square == nullptr) return false;
  const int edge = axis == 0 ? (sign > 0 ? 1 : 0) : (sign > 0 ? 2 : 3);
  contact = pointAt(axis, boundary);
  return edgeBlocks(contact, edge);
}

bool GridLineWalker::step(int major) {
  const int minor = 1 - major;
  const int majorSign = delta[major] >= 0 ? 1 : -1;
  const int minorSign = delta[minor] >= 0 ? 1 : -1;
  const auto boundaryOf = [this](std::int32_t c, int sign) {
    // With shift 4, cell 2 spans 32 to 47: going up it is left at 48, going down at 32.
    return wrap::shl(sign > 0 ? c + 1 : c, static_cast<unsigned>(shift));
  };
  // Each crossing is tested against the square being left, so a block keeps
  // the square in which the line went under the ground.
  loadCell(cell);
  for (;;) {
    const bool last = cell[major] == endCell[major];
    // In the last column the target is the end of the line, where along yields the end's own minor
    // coordinate, so the inner loop can reach endCell before the walk returns.
    const std::int32_t majorTo = last ? component(end, major) : boundaryOf(cell[major], majorSign);
    const std::int32_t minorTo = along(minor, majorTo, major);
    while (cell[minor] != endCell[minor]) {
      const std::int32_t boundary = boundaryOf(cell[minor], minorSign);
      // A point on a boundary belongs to the upper cell, so touching it is a crossing on the way
      // up but not yet on the way down.
      if (minorSign > 0 ? minorTo < boundary : minorTo >= boundary) break;
      if (crossingBlocks(minor, minorSign, boundary)) return true;
      cell[minor] += minorSign;
      loadCell(cell);
    }
    if (last) return false;
    if (crossingBlocks(major, majorSign, majorTo)) return true;
    cell[major] += majorSign;
    loadCell(cell);
  }
}

bool GridLineWalker::intersect(const IntSegment3& segment, std::int32_t level) {
  minLevel = std::clamp(level, 0, kGridMaxLevel);
  ref.square = nullptr;
  start = segment.start;
  end = segment.end;
  hit = end;
  normal.set(0, 0, 0);
  if (file == nullptr) return false;
  shift = file->getShift() + minLevel;
  delta[0] = std::int64_t{end.x} - start.x;
  delta[1] = std::int64_t{end.y} - start.y;
  delta[2] = std::int64_t{end.z} - start.z;
  cell[0] = start.x >> shift;
  cell[1] = start.y >> shift;
  endCell[0] = end.x >> shift;
  endCell[1] = end.y >> shift;
  bool blocked = false;
  // hitPoint reads this flag as well; left over from an earlier walk, it would make a line count
  // as blocked without any crossing.
  walkBlocked = false;
  // A line within one cell crosses no edge, so at level 0 or more it is not blocked.
  if (cell[0] != endCell[0] || cell[1] != endCell[1]) {
    const bool xMajor = (delta[0] < 0 ? -delta[0] : delta[0]) > (delta[1] < 0 ? -delta[1] : delta[1]);
    blocked = walkBlocked = step(xMajor ? 0 : 1);
  }
  if (level >= 0) return blocked;
  if (!blocked) {
    // The end point serves as the contact if the computed crossing falls outside the square.
    contact = end;
    if (!loadSquare(end)) return false;
    if (geometry.heightAt(localOf(end)) < end.z) return false;
  } else if (ref.square == nullptr && !loadCell(cell)) {
    return false;
  }
  return hitPoint();
}
