/*
 * Works out which squares of each level a camera needs. The setters hold level bands, heights and
 * ranges, and update or updateOrtho then finds the camera's square per level and the visible
 * region. For perspective, an octagon around the camera is clipped by GridFrustum, and for ortho
 * the world viewport is used directly. grid_scan_polygon turns the outline into one column span
 * per row at the finest level, and deriveCoarser halves those spans level by level. Camera squares
 * have to be current before that last step, since it uses their offsets.
 */
#include "grid_camera.h"

#include <algorithm>
#include <cmath>

#include "grid_square.h"
#include "kr_cam.h"
#include "kr_persp.h"
#include "m_fixed.h"
#include "m_matrix.h"

namespace {

constexpr std::int32_t kCos45 = 46340;  // 16.16

// Camera axes to world axes: the transpose of the world-to-camera rotation.
IntPoint3 to_world(const FixedRotation& cameraToWorld, std::int32_t x, std::int32_t y, std::int32_t z) {
  IntPoint3 out;
  rotation_apply(IntPoint3(x, y, z), cameraToWorld, out);
  return out;
}

// The offset is minus the dot product of normal and point, so the point itself evaluates to 0. If
// no normal can be made from the direction, a zero normal is used.
IntPlane plane_through(const IntPoint3& direction, const IntPoint3& point) {
  IntPoint3 n;
  if (!grid_scaled_normal(direction, n)) n.set(0, 0, 0);
  return IntPlane(n, wrap::neg(IntPlane(n, 0).dot(point)));
}

IntPoint3 negated(IntPoint3 p) {
  p.negate();
  return p;
}

// One convex chain of the row scan: the edge from a to b, x stepped in 16.16.
struct Chain {
  const IntPoint2* points;
  std::int32_t count;
  std::int32_t direction;  // +1 forward, -1 backward
  // Both start at the lowest vertex, so the first call of reach moves the chain on to its first
  // real edge.
  std::int32_t a, b;
  std::int32_t x = 0, step = 0;

  // Adding count keeps the backward chain from going negative: from 0 with count 4 it is (0 - 1 +
  // 4) % 4 = 3.
  [[nodiscard]] std::int32_t next(std::int32_t i) const { return (i + direction + count) % count; }
  void beginEdge() {
    const IntPoint2& p0 = points[a];
    const IntPoint2& p1 = points[b];
    const std::int32_t dy = p1.y - p0.y;
    // A level edge covers no rows, so its step is 0 instead of a division by zero.
    step = dy > 0 ? static_cast<std::int32_t>((std::int64_t{p1.x - p0.x} << 16) / dy) : 0;
    // One step is taken off because the scan adds it before reading, and 65535 makes the later >>
    // 16 round up. An edge from (2, 0) to (5, 2) has step 1.5 and reads 2 in row 0 and 4 in row 1.
    x = wrap::add(wrap::sub(wrap::shl(p0.x, 16), step), 65535);
  }
  // Moves on to the edge that holds row, never past the lowest vertex at maxY.
  void reach(std::int32_t row, std::int32_t maxY) {
    // Level edges are passed over in the same call, and count bounds the number of moves.
    for (std::int32_t guard = 0; guard < count && row >= points[b].y && points[b].y < maxY; ++guard) {
      a = b;
      b = next(b);
      beginEdge();
    }
  }
};

}  // namespace

// ---- frustum --------------------------------------------------------------------------

GridFrustum::GridFrustum(const KrPerspectiveCamera& camera, std::int32_t m, std::int32_t d)
    : margin(m), distance(d) {
  const IntRect& w = camera.getWorldViewport();
  const std::int32_t hw = (w.lowerR.x - w.upperL.x) / 2;
  const std::int32_t hh = (w.upperL.y - w.lowerR.y) / 2;
  const double reciprocal = 1.0 / static_cast<double>(camera.getFocalLength());
  // Half the view's width at distance d. With hw 320, focal length 640 and d 10000 this is 5000.
  const std::int32_t ex = wrap::round_to_int(static_cast<double>(std::int64_t{hw} * d) * reciprocal);
  const std::int32_t ey = wrap::round_to_int(static_cast<double>(std::int64_t{hh} * d) * reciprocal);
  FixedRotation r = camera.getWorldToCamera().rotation;
  // Transposing a rotation inverts it, which turns camera axes into world axes. The vectors below
  // use x for right, y for ahead and z for up.
  r.transpose();
  const IntPoint3 up = to_world(r, 0, 0, m);
  const IntPoint3 right = to_world(r, m, 0, 0);
  const IntPoint3 behind = to_world(r, 0, -m, 0);
  const IntPoint3 ahead = to_world(r, 0, d, 0);
  // Planes face inwards. The near plane lies the margin behind the eye, and the side planes are
  // likewise moved out by it, so squares that are partly in view are not lost.
  planes[Near] = plane_through(ahead, behind);
  planes[Far] = plane_through(negated(ahead), ahead);
  // The normal (0, ey, -d) keeps points with z up to y * ey / d, measured from the shifted point.
  planes[Top] = plane_through(to_world(r, 0, ey, -d), up);
  planes[Bottom] = plane_through(to_world(r, 0, ey, d), negated(up));
  planes[Left] = plane_through(to_world(r, d, ex, 0), negated(right));
  planes[Right] = plane_through(to_world(r, -d, ex, 0), right);
}

std::int32_t GridFrustum::clip(IntPoint3* points, std::int32_t count, std::int32_t heightMin,
                               std::int32_t heightMax) const {
  static constexpr Plane kOrder[] = {Left, Right, Top, Bottom, Far, Near};
  IntPoint3 a[kMaxVertices], b[kMaxVertices], scrap[kMaxVertices];
  count = std::min(count, kMaxVertices);
  // The planes are relative to the eye, so origin is taken off here and added back at the end.
  for (std::int32_t i = 0; i < count; ++i) a[i] = IntPoint3(points[i].x - origin.x, points[i].y - origin.y, points[i].z - origin.z);
  for (const Plane p : kOrder) {
    if ((planeMask & (1u << (p + 1))) == 0 || count == 0) continue;
    IntPlane widened = planes[p];
    // The polygon is flat, but terrain above it may lie anywhere from heightMin to heightMax. Each
    // plane is tested at the height that favours keeping the point: the highest if the normal
    // points up, the lowest if it points down.
    if (widened.nz > 0) widened.d = wrap::add(widened.d, wrap::mul(heightMax, widened.nz));
    else if (widened.nz < 0) widened.d = wrap::sub(widened.d, wrap::mul(heightMin, widened.nz));
    const IntPolygon input{count, a, kMaxVertices};
    IntPolygon front{0, b, kMaxVertices};
    IntPolygon back{0, scrap, kMaxVertices};
    if (count + 2 > kMaxVertices) return 0;  // a convex octagon never gets here
    (void)widened.splitPolygon(input, front, back);
    count = front.count;
    // What lies in front becomes the input for the next plane, and the part behind is dropped.
    std::copy_n(b, count, a);
  }
  for (std::int32_t i = 0; i < count; ++i) points[i] = IntPoint3(a[i].x + origin.x, a[i].y + origin.y, a[i].z + origin.z);
  return count;
}

// ---- row scan -------------------------------------------------------------------------

void grid_scan_polygon(const IntPoint2* points, std::int32_t count, std::int32_t& firstRow,
                       std::vector<GridRange<std::int32_t>>& spans) {
  spans.clear();
  if (count < 3) return;
  std::int32_t low = 0, high = 0;
  for (std::int32_t i = 1; i < count; ++i) {
    if (points[i].y < points[low].y) low = i;
    if (points[i].y > points[high].y) high = i;
  }
  firstRow = points[low].y;
  const std::int32_t maxY = points[high].y;
  // A polygon without any height sets firstRow but yields no spans.
  if (firstRow == maxY) return;
  Chain forward{points, count, 1, low, low};
  Chain backward{points, count, -1, low, low};
  for (std::int32_t row = firstRow; row <= maxY; ++row) {
    // The points must run so that the forward chain from the lowest vertex is the left side. Both
    // callers list them clockwise with y up.
    forward.reach(row, maxY);
    backward.reach(row, maxY);
    forward.x = wrap::add(forward.x, forward.step);
    backward.x = wrap::add(backward.x, backward.step);
    // Bounds are rounded up, and the left one is widened by a square: edges at 2 and 5 give the
    // span 1 to 5.
    spans.push_back({(forward.x >> 16) - 1, backward.x >> 16});
  }
}

// ---- camera ---------------------------------------------------------------------------

const GridRange<std::int32_t>* GridCamera::DetailData::span(std::int32_t row) const {
  const std::int32_t i = row - firstRow;
  // Null for a row outside the region, so callers may ask for any row.
  return i >= 0 && i < rows() ? &spans[static_cast<std::size_t>(i)] : nullptr;
}

// Levels index details, so values from outside are brought into range here.
std::int32_t GridCamera::clampLevel(std::int32_t level) { return std::clamp(level, 0, kLevels - 1); }

void GridCamera::setTerrain(std::int32_t worldShift, std::int32_t minLevel, std::int32_t maxLevel,
                            std::int32_t minHeight, std::int32_t maxHeight) {
  shift = worldShift;
  levelMin = clampLevel(minLevel);
  levelMax = clampLevel(maxLevel);
  heightMin = minHeight;
  heightMax = maxHeight;
}

void GridCamera::setLevelDistances(std::int32_t count, const std::int32_t* table) {
  for (std::int32_t k = 0; k < kLevels; ++k) {
    DetailData& d = details[k];
    // Bands join without gaps. The table {1000, 3000} gives level 0 the band 0 to 1000, level 1
    // the band 1000 to 3000, and level 2 starts at 3000. An empty table marks level 0 as unset,
    // which setViewDistance tests.
    d.bandStart = k == 0 ? (count == 0 ? kUnset : 0) : details[k - 1].bandEnd;
    d.bandEnd = k < count ? table[k] : kUnset;
  }
}

void GridCamera::setLevelAltitudes(std::int32_t count, const std::int32_t* table) {
  for (std::int32_t k = 0; k < kLevels; ++k) details[k].altitude = k < count ? table[k] : kUnset;
}

void GridCamera::setViewDistance(std::int32_t d) {
  viewDistance = d;
  if (details[0].bandStart == kUnset) return;
  coarsestLevel = 0;
  for (std::int32_t k = 0; k < kLevels; ++k) {
    // The first band that reaches the view distance sets the coarsest level: with bands ending at
    // 1000 and 3000, a distance of 2500 gives level 1. The band distances must therefore be set
    // before this call.
    if (details[k].bandEnd >= d) {
      coarsestLevel = k;
      return;
    }
  }
}

void GridCamera::setHazeRange(std::int32_t nearDistance, std::int32_t farDistance) {
  hazeNear = nearDistance;
  hazeFar = farDistance;
}

void GridCamera::setMaterialSetRange(std::int32_t count, std::int32_t nearDistance, std::int32_t farDistance) {
  materialSetCount = count;
  materialSetNear = nearDistance;
  materialSetFar = farDistance;
}

void GridCamera::setLevelRange(const GridRange<std::int32_t>& range) {
  finestRequested = clampLevel(range.min);
  coarsestLevel = clampLevel(range.max);
  const std::int32_t top = std::max(coarsestLevel, levelMax);
  // Camera squares depend on position, shift and the level range, so an unchanged range needs no
  // new ones. The spans are not touched here and follow with the next update.
  if (finestRequested == finestLevel && top == topLevel) return;
  finestLevel = finestRequested;
  topLevel = top;
  computeSquares();
}

void GridCamera::applyFinestRule() {
  // Once altitudes are given, the requested finest level is replaced by 0.
  if (details[0].altitude == kUnset) return;
  finestRequested = 0;
  coarsestLevel = std::max(coarsestLevel, 0);
}

void GridCamera::computeSquares() {
  if (shift < 0) return;
  for (std::int32_t level = finestLevel; level <= topLevel; ++level) {
    DetailData& d = details[level];
    const unsigned s = static_cast<unsigned>(shift + level);
    // The arithmetic shift rounds down, so position -1 lies in square -1 and not in square 0.
    d.cameraSquare.set(wrap::sar(position.x, s), wrap::sar(position.y, s));
    // The low bit tells which half of the coarser square the camera is in, and it is right for
    // negative squares too: -3 & 1 is 1.
    d.parity[0] = d.cameraSquare.x & 1;
    d.parity[1] = d.cameraSquare.y & 1;
  }
}

void GridCamera::copyViewport(const KrCamera& camera) {
  const IntRect& v = camera.getScreenViewport();
  // Order is left, top, right, bottom, as GridBuffer::finish expects when it sets outcodes.
  viewport[0] = v.upperL.x;
  viewport[1] = v.upperL.y;
  viewport[2] = v.lowerR.x;
  viewport[3] = v.lowerR.y;
}

void GridCamera::update(const KrCamera& camera, const IntPoint3& where, const IntPoint3& towards) {
  position = where;
  direction = towards;
  copyViewport(camera);
  perspective = 1;
  // Comes before finestLevel is copied, so that the altitude rule takes effect in the same update.
  applyFinestRule();
  finestLevel = finestRequested;
  topLevel = std::max(coarsestLevel, levelMax);
  computeSquares();
  perspectiveRegion(camera);
}

void GridCamera::updateOrtho(const KrCamera& camera, const IntPoint3& where) {
  position = where;
  copyViewport(camera);
  perspective = 0;
  coarsestLevel = levelMax;
  applyFinestRule();
  computeSquares();
  orthoRegion(camera);
}

void GridCamera::perspectiveRegion(const KrCamera& camera) {
  // Any other kind of camera leaves the region as it was.
  const auto* const view = dynamic_cast<const KrPerspectiveCamera*>(&camera);
  if (view == nullptr || shift < 0) return;
  const std::int32_t d = viewDistance;
  // The octagon's corners lie on a circle of radius d, so the slanted ones need d * 0.7071 on both
  // axes: 7070 for a distance of 10000.
  const std::int32_t a = fixed_mul(d, kCos45);
  // Points are relative to the camera, so the ground at height 0 lies position.z below it.
  const std::int32_t z = wrap::neg(position.z);
  IntPoint3 octagon[GridFrustum::kMaxVertices] = {{-a, a, z}, {0, d, z}, {a, a, z},   {d, 0, z},
                                                  {a, -a, z}, {0, -d, z}, {-a, -a, z}, {-d, 0, z}};
  const std::int32_t s = shift + finestLevel;
  // The margin is 1 << (s + 1), two finest squares wide.
  GridFrustum frustum(*view, wrap::shl(1, static_cast<unsigned>(s + 1)), d);
  // Clears bit 2, which makes clip leave out the plane whose enum value is 1.
  frustum.planeMask = 0xFFFFFFFBu;
  const std::int32_t count = frustum.clip(octagon, 8, heightMin, heightMax);
  if (count == 0) return;
  // Half a square, so the shift below rounds to the nearest corner: with s = 9, 300 becomes 556 >>
  // 9 = 1, while 200 becomes 0.
  const std::int32_t r = s >= 2 ? 1 << (s - 1) : 0;
  IntPoint2 squares[GridFrustum::kMaxVertices];
  for (std::int32_t i = 0; i < count; ++i)
    squares[i].set(wrap::sar(wrap::add(octagon[i].x, r), static_cast<unsigned>(s)),
                   wrap::sar(wrap::add(octagon[i].y, r), static_cast<unsigned>(s)));
  scanFinest(squares, count);
  deriveCoarser();
}

void GridCamera::orthoRegion(const KrCamera& camera) {
  if (shift < 0) return;
  const unsigned s = static_cast<unsigned>(shift + finestLevel);
  const std::int32_t q = wrap::shl(1, s);
  const IntRect& w = camera.getWorldViewport();
  // The window grows by one square on each side. The upper edge adds q because y points up, and
  // for s = 9 a left edge at 1000 gives 488 >> 9 = 0.
  const std::int32_t x0 = wrap::sar(wrap::sub(w.upperL.x, q), s), y0 = wrap::sar(wrap::add(w.upperL.y, q), s);
  const std::int32_t x1 = wrap::sar(wrap::add(w.lowerR.x, q), s), y1 = wrap::sar(wrap::sub(w.lowerR.y, q), s);
  // Clockwise with y up, as grid_scan_polygon needs it.
  const IntPoint2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  scanFinest(corners, 4);
  deriveCoarser();
}

void GridCamera::scanFinest(const IntPoint2* points, std::int32_t count) {
  DetailData& d = details[finestLevel];
  grid_scan_polygon(points, count, d.firstRow, d.spans);
}

void GridCamera::deriveCoarser() {
  // Each level is made from the one below it, so the order has to be finest first.
  for (std::int32_t level = finestLevel + 1; level <= topLevel; ++level) {
    const DetailData& f = details[level - 1];
    DetailData& c = details[level];
    // Spans are relative to each level's own camera square, and this offset converts between them.
    // It is 0 or 1: for finer square 43 and coarser square 21 it is 1, and the finer column -3
    // becomes (-3 + 1) >> 1 = -1.
    const std::int32_t ox = f.cameraSquare.x - 2 * c.cameraSquare.x;
    const std::int32_t oy = f.cameraSquare.y - 2 * c.cameraSquare.y;
    c.spans.clear();
    // An empty level leaves the coarser ones empty as well.
    if (f.rows() == 0) continue;
    c.firstRow = (f.firstRow + oy) >> 1;
    const std::int32_t lastRow = (f.firstRow + oy + f.rows() - 1) >> 1;
    for (std::int32_t row = c.firstRow; row <= lastRow; ++row) {
      // Index of the first of the two finer rows under this coarse row. If the region starts on
      // the upper one it is -1, as with firstRow -3 and oy 0, and that single row at index 0 is
      // used alone.
      const std::int32_t i = 2 * row - f.firstRow - oy;
      GridRange<std::int32_t> span = f.spans[static_cast<std::size_t>(i < 0 ? i + 1 : i)];
      // The union of both finer rows is needed, otherwise squares seen in only one of them would
      // have no parent.
      if (i >= 0 && i + 1 < f.rows()) {
        const GridRange<std::int32_t>& next = f.spans[static_cast<std::size_t>(i + 1)];
        span.min = std::min(span.min, next.min);
        span.max = std::max(span.max, next.max);
      }
      // The left bound rounds down and the right bound rounds up, so the finer span stays covered:
      // -3 to 5 with ox 0 becomes -2 to 3.
      c.spans.push_back({(span.min + ox) >> 1, (span.max + ox + 1) >> 1});
    }
  }
}
