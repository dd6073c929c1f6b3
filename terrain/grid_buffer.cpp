/*
 * Turns the squares of a camera's region into shared, projected vertices. setCamera must come
 * first: it lays out the cell grid and each level's steps in camera space, and until it succeeds
 * the adding methods do nothing. Corners then have to exist before addQuadPoints can split a
 * square, and the terrain must be in place before addObject can find a square to hang an item on.
 * All of them reach points through cellIndex and pointAt, and a point that already exists is
 * reused rather than rebuilt.
 */
#include "grid_buffer.h"

#include <algorithm>

#include "grid_square.h"
#include "kr_cam.h"
#include "kr_light.h"
#include "m_fixed.h"
#include "m_matrix.h"

namespace {

constexpr std::int32_t kFullHaze = 65535;
constexpr std::int32_t kMorphEndFactor = 0x18000;  // 1.5 in 16.16
// Keeps 1 << (shift + level) positive in 32 bits.
constexpr std::int32_t kMaxWorldShift = 30;
// Upper bound on the walk in addObject, so that it ends whatever the box and the grid look like.
constexpr std::int32_t kMaxProbeSteps = 4096;

IntPoint3 sum(const IntPoint3& a, const IntPoint3& b) {
  return {wrap::add(a.x, b.x), wrap::add(a.y, b.y), wrap::add(a.z, b.z)};
}

IntPoint3 scaled(const IntPoint3& v, std::int32_t n) {
  return {wrap::mul(v.x, n), wrap::mul(v.y, n), wrap::mul(v.z, n)};
}

std::int32_t length_of(const IntPoint3& p) { return m_approx_length3(p.x, p.y, p.z); }

}  // namespace

// The two early returns leave only to > from for the division. In the band 100..200 the value 150
// gives (50 << 16) / 100 = 32768. The shift is done in 64 bits because a long distance would
// overflow 32.
std::int32_t grid_band_fraction(std::int32_t value, std::int32_t from, std::int32_t to) {
  if (value <= from) return 0;
  if (value >= to) return kFullHaze;
  const std::int64_t f = ((std::int64_t{value} - from) << 16) / (std::int64_t{to} - from);
  return static_cast<std::int32_t>(std::min<std::int64_t>(f, kFullHaze));
}

// These are reservations, not limits, and negative maxima count as 0.
GridBuffer::GridBuffer(std::int32_t maximumPoints, std::int32_t maximumObjects) {
  points.reserve(static_cast<std::size_t>(std::max(maximumPoints, 0)));
  usedCells.reserve(static_cast<std::size_t>(std::max(maximumPoints, 0)));
  objects.reserve(static_cast<std::size_t>(std::max(maximumObjects, 0)));
  cells.reserve(6000);
}

bool GridBuffer::levelInFrame(std::int32_t l) const {
  return krCamera != nullptr && l >= finestLevel && l <= coarsestLevel;
}

void GridBuffer::setCamera(GridCamera* gridCamera) {
  camera = gridCamera;
  krCamera = nullptr;
  points.clear();
  objects.clear();
  // Clearing just the cells used last frame costs time by the number of points, not by the size of
  // the grid. It works because newPoint records each cell it fills.
  for (const std::int32_t c : usedCells) cells[static_cast<std::size_t>(c)] = 0;
  usedCells.clear();
  // With no size and no krCamera, any early return below leaves the buffer not ready instead of
  // half set up.
  width = height = 0;
  if (camera == nullptr) return;
  finestLevel = GridCamera::clampLevel(camera->finestRequested);
  coarsestLevel = std::max(finestLevel, GridCamera::clampLevel(camera->coarsestLevel));
  shift = camera->shift;
  std::copy_n(camera->viewport, 4, viewport);
  KrCamera* const view = kr_current_camera();
  if (view == nullptr || shift < 0 || shift + coarsestLevel > kMaxWorldShift) return;

  const GridCamera::DetailData& top = camera->details[coarsestLevel];
  if (top.rows() == 0) return;
  // The grid is a rectangle, so it takes the widest extent over all rows of the coarsest level.
  std::int32_t minX = top.spans.front().min, maxX = top.spans.front().max;
  for (const GridRange<std::int32_t>& s : top.spans) {
    minX = std::min(minX, s.min);
    maxX = std::max(maxX, s.max);
  }
  const std::int32_t bigK = coarsestLevel - finestLevel;
  // Columns minX to maxX plus one for the far corners, counted in finest cells. With minX -3, maxX
  // 4 and bigK 2 this is 9 << 2 = 36.
  width = (maxX + 2 - minX) << bigK;
  height = (top.rows() + 1) << bigK;
  const std::size_t total = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // A grid of unchanged size is already all zero, since the used cells were cleared above.
  if (cells.size() != total) cells.assign(total, 0);

  // Set only after all checks have passed, because levelInFrame and findCell take it as the sign
  // of a valid frame.
  krCamera = view;
  FixedTransform identity;
  identity.identity();
  krCamera->setObjectTransform(identity);
  if (KrSceneLighting* lighting = kr_current_scene_lighting()) lighting->prepare();
  const FixedTransform& toCamera = krCamera->getWorldToCamera();
  // The world's z axis at length 1.0 in 16.16, so raised can lift a point by multiplying with its
  // height.
  rotation_apply(IntPoint3(0, 0, 0x10000), toCamera.rotation, up);
  for (std::int32_t l = finestLevel; l <= coarsestLevel; ++l) {
    Level& level = levels[l];
    const std::int32_t s = shift + l;
    const std::int32_t size = 1 << s;
    level.k = l - finestLevel;
    level.cell = 1 << level.k;
    rotation_apply(IntPoint3(size, 0, 0), toCamera.rotation, level.stepX);
    rotation_apply(IntPoint3(0, size, 0), toCamera.rotation, level.stepY);
    // Masking with -size rounds down to a multiple of size, for negative positions too: -100 &
    // -512 is -512. The origin is thus the camera square's (x0, y0) corner at height 0.
    transform_apply(IntPoint3(camera->position.x & -size, camera->position.y & -size, 0), toCamera, level.origin);
    level.cameraSquare = camera->details[l].cameraSquare;
    // Distance in finest cells from this level's camera square to the grid's left edge. With minX
    // -3, a coarsest camera square of 10 and bigK 2, the edge is at 7 << 2 = 28. A finest camera
    // square of 42 then gives 28 - 42 = -14, so x = 0 lands in column 14.
    level.columnOrigin = wrap::sub(wrap::shl(wrap::add(minX, top.cameraSquare.x), static_cast<unsigned>(bigK)),
                                   wrap::shl(level.cameraSquare.x, static_cast<unsigned>(level.k)));
    level.rowOrigin = wrap::sub(wrap::shl(wrap::add(top.firstRow, top.cameraSquare.y), static_cast<unsigned>(bigK)),
                                wrap::shl(level.cameraSquare.y, static_cast<unsigned>(level.k)));
    const GridCamera::DetailData& band = camera->details[l];
    // Morphing is complete three quarters of a square before the band ends. For size 1024 and
    // bandEnd 8000 that is 8000 - 768 = 7232, and with bandStart 4000 it starts halfway, at 5616.
    level.morphEnd = wrap::sub(band.bandEnd, fixed_mul(size / 2, kMorphEndFactor));
    level.morphStart = wrap::low32((std::int64_t{band.bandStart} + level.morphEnd) >> 1);
    level.morphRange = wrap::sub(level.morphEnd, level.morphStart);
  }
}

std::int32_t GridBuffer::cellIndex(std::int32_t l, std::int32_t x, std::int32_t y, std::int32_t dx,
                                   std::int32_t dy) const {
  if (!levelInFrame(l)) return kNone;
  const Level& level = levels[l];
  // x and y count squares of level l, while dx and dy count finest cells. This is how points of
  // different levels at the same place meet in one cell.
  const std::int64_t column = (std::int64_t{x} << level.k) - level.columnOrigin + dx;
  const std::int64_t row = (std::int64_t{y} << level.k) - level.rowOrigin + dy;
  if (column < 0 || row < 0 || column >= width || row >= height) return kNone;
  return static_cast<std::int32_t>(row * width + column);
}

GridBuffer::Point* GridBuffer::pointAt(std::int32_t cell) {
  if (cell == kNone) return nullptr;
  const std::int32_t i = cells[static_cast<std::size_t>(cell)];
  // Cells store index + 1 so that 0 can mean empty: a cell holding 7 refers to points[6].
  return i == 0 ? nullptr : &points[static_cast<std::size_t>(i - 1)];
}

// The cell must be valid and empty, which both callers check. Adding may move the points, so
// pointers obtained earlier must not be used afterwards.
std::int32_t GridBuffer::newPoint(std::int32_t cell, const IntPoint3& base, std::int32_t h) {
  Point p;
  p.base = base;
  p.height = h;
  points.push_back(p);
  cells[static_cast<std::size_t>(cell)] = static_cast<std::int32_t>(points.size());
  usedCells.push_back(cell);
  return static_cast<std::int32_t>(points.size()) - 1;
}

IntPoint3 GridBuffer::baseOf(const Level& l, std::int32_t x, std::int32_t y) const {
  return sum(l.origin, sum(scaled(l.stepX, x), scaled(l.stepY, y)));
}

IntPoint3 GridBuffer::raised(const IntPoint3& base, std::int32_t h) const {
  return sum(base, IntPoint3(fixed_mul(up.x, h), fixed_mul(up.y, h), fixed_mul(up.z, h)));
}

void GridBuffer::finish(Point& p) const {
  p.position = raised(p.base, p.height);
  // A new point has distance 0, so it is measured here from its raised position.
  if (p.distance == 0) p.distance = length_of(p.position);
  p.haze = grid_band_fraction(p.distance, camera->hazeNear, camera->hazeFar);
  // y is the depth axis. A point nearer than the near distance is not projected, so its projected
  // fields hold nothing useful and kBehind is its whole outcode.
  if (p.position.y < krCamera->getNearDistance()) {
    p.outcode = kBehind;
    return;
  }
  krCamera->project(p.position, p.projected);
  p.outcode = 0;
  // The viewport includes its left and top edges and excludes the right and bottom ones. Bits add
  // up: right of and below the view is 32 + 128 = 160.
  if (p.projected.x < viewport[0]) p.outcode += kLeft;
  if (p.projected.x >= viewport[2]) p.outcode += kRight;
  if (p.projected.y < viewport[1]) p.outcode += kAbove;
  if (p.projected.y >= viewport[3]) p.outcode += kBelow;
}

void GridBuffer::addSquareCorners(std::int32_t x, std::int32_t y, std::int32_t l, const std::int32_t heights[4]) {
  static constexpr std::int32_t kDx[4] = {0, 0, 1, 1};
  static constexpr std::int32_t kDy[4] = {0, 1, 1, 0};
  if (!levelInFrame(l)) return;
  const Level& level = levels[l];
  std::int32_t cell[4];
  for (int i = 0; i < 4; ++i) {
    // All four cells are checked before any point is made, so a square that sticks out of the grid
    // adds nothing.
    cell[i] = cellIndex(l, x, y, kDx[i] * level.cell, kDy[i] * level.cell);
    if (cell[i] == kNone) return;
  }
  // Start at the corner nearest the camera and go round, each new corner one
  // step from a neighbour, so every quadrant builds the same bases.
  const int start = x >= 0 ? (y >= 0 ? C00 : C01) : (y >= 0 ? C10 : C11);
  for (int n = 0; n < 4; ++n) {
    const int i = (start + n) & 3;
    // A corner made by a neighbouring square keeps its height, and the one passed in here is
    // ignored.
    if (pointAt(cell[i]) != nullptr) continue;
    IntPoint3 base = baseOf(level, x + kDx[i], y + kDy[i]);
    // The previous and the next corner are the two that share an edge with this one, so the
    // correction is a single step along one axis.
    for (const int j : {(i + 3) & 3, (i + 1) & 3}) {
      const Point* neighbour = pointAt(cell[j]);
      if (neighbour == nullptr) continue;
      base = sum(neighbour->base, sum(scaled(level.stepX, kDx[i] - kDx[j]), scaled(level.stepY, kDy[i] - kDy[j])));
      break;
    }
    finish(points[static_cast<std::size_t>(newPoint(cell[i], base, heights[i]))]);
  }
}

std::int32_t GridBuffer::morphed(const Level& l, const IntPoint3& base, std::int32_t h, std::int64_t coarse) const {
  // coarse is the sum of two corner heights, so half of it is the height of the coarser surface at
  // this point.
  const std::int32_t mean = wrap::low32(coarse >> 1);
  // An undefined midpoint falls back to the coarser surface.
  if (h == kGridUndefinedHeight) return mean;
  if (gridMorph == 0) return h;
  const std::int32_t distance = length_of(raised(base, h));
  if (distance > l.morphEnd) return mean;
  if (distance <= l.morphStart) return h;
  const std::int32_t f = grid_band_fraction(distance, l.morphStart, l.morphEnd);
  // With h = 100, mean = 60 and a fraction of 32768 the result is 100 - 20 = 80.
  return wrap::add(h, fixed_mul(wrap::sub(mean, h), f));
}

void GridBuffer::addMidpoint(std::int32_t l, std::int32_t cell, std::int32_t from, const IntPoint3& step,
                             std::int32_t h, std::int64_t coarse) {
  // The square across the edge may have made this midpoint already, and sharing it keeps the edge
  // closed.
  if (cell == kNone || pointAt(cell) != nullptr) return;
  const IntPoint3 base = sum(pointAt(from)->base, step);
  const Level& level = levels[l];
  const std::int32_t i = newPoint(cell, base, morphed(level, base, h, coarse));
  finish(points[static_cast<std::size_t>(i)]);
}

void GridBuffer::addQuadPoints(std::int32_t x, std::int32_t y, std::int32_t childLevel, const std::int32_t heights[9]) {
  if (!levelInFrame(childLevel)) return;
  const Level& child = levels[childLevel];
  const std::int32_t c = child.cell, c2 = 2 * child.cell;
  const std::int32_t k00 = cellIndex(childLevel, x, y, 0, 0), k01 = cellIndex(childLevel, x, y, 0, c2);
  const std::int32_t k11 = cellIndex(childLevel, x, y, c2, c2), k10 = cellIndex(childLevel, x, y, c2, 0);
  const Point* p00 = pointAt(k00);
  const Point* p01 = pointAt(k01);
  const Point* p11 = pointAt(k11);
  const Point* p10 = pointAt(k10);
  // Without all four corners there is no coarser surface to start from, so nothing is added.
  if (p00 == nullptr || p01 == nullptr || p11 == nullptr || p10 == nullptr) return;
  // Heights are copied out because addMidpoint can move the points and leave p00 to p10 dangling.
  // They are 64-bit so that the sums below cannot overflow.
  const std::int64_t h00 = p00->height, h01 = p01->height, h11 = p11->height, h10 = p10->height;
  addMidpoint(childLevel, cellIndex(childLevel, x, y, 0, c), k00, child.stepY, heights[4], h00 + h01);
  addMidpoint(childLevel, cellIndex(childLevel, x, y, c, c2), k01, child.stepX, heights[5], h01 + h11);
  addMidpoint(childLevel, cellIndex(childLevel, x, y, c2, c), k10, child.stepY, heights[6], h10 + h11);
  addMidpoint(childLevel, cellIndex(childLevel, x, y, c, 0), k00, child.stepX, heights[7], h00 + h10);
  // The centre starts on the lower of the two diagonals. Heights 10 and 30 against 50 and 20 give
  // sums of 40 and 70, so it starts at 20.
  const std::int64_t diagonal = h00 + h11 <= h01 + h10 ? h00 + h11 : h01 + h10;
  addMidpoint(childLevel, cellIndex(childLevel, x, y, c, c), k00, sum(child.stepX, child.stepY), heights[8],
              diagonal);
}

void GridBuffer::cornerPoints(std::int32_t x, std::int32_t y, std::int32_t l, Point* out[4]) {
  const std::int32_t c = levelInFrame(l) ? levels[l].cell : 0;
  out[C00] = pointAt(cellIndex(l, x, y, 0, 0));
  out[C01] = pointAt(cellIndex(l, x, y, 0, c));
  out[C11] = pointAt(cellIndex(l, x, y, c, c));
  out[C10] = pointAt(cellIndex(l, x, y, c, 0));
}

void GridBuffer::squarePoints(std::int32_t x, std::int32_t y, std::int32_t l, SquarePoints& out) {
  cornerPoints(x, y, l, out);
  const std::int32_t c = levelInFrame(l) ? levels[l].cell : 0;
  // A finest square is one cell wide, so half of it is 0 and it has no cells for midpoints.
  // Without this test the slots would repeat corners.
  const std::int32_t h = c >> 1;
  const bool finest = h == 0;
  out[4] = finest ? nullptr : pointAt(cellIndex(l, x, y, 0, h));
  out[5] = finest ? nullptr : pointAt(cellIndex(l, x, y, h, c));
  out[6] = finest ? nullptr : pointAt(cellIndex(l, x, y, c, h));
  out[7] = finest ? nullptr : pointAt(cellIndex(l, x, y, h, 0));
}

bool GridBuffer::findCell(const IntPoint2& at, Found& out) const {
  if (krCamera == nullptr) return false;
  // Going from finest to coarsest finds the smallest square that has been built at this position.
  for (std::int32_t l = finestLevel; l <= coarsestLevel; ++l) {
    const Level& level = levels[l];
    const unsigned s = static_cast<unsigned>(shift + l);
    const IntPoint2 square(wrap::sub(wrap::sar(at.x, s), level.cameraSquare.x),
                           wrap::sub(wrap::sar(at.y, s), level.cameraSquare.y));
    const std::int32_t cell = cellIndex(l, square.x, square.y, 0, 0);
    if (cell == kNone) return false;
    const std::int32_t far = cellIndex(l, square.x, square.y, level.cell, level.cell);
    if (far == kNone) return false;
    const std::int32_t corners[4] = {cell, cellIndex(l, square.x, square.y, 0, level.cell), far,
                                     cellIndex(l, square.x, square.y, level.cell, 0)};
    // A square counts as present when its four corners have points, whichever square added them.
    if (std::all_of(corners, corners + 4, [&](std::int32_t k) { return k != kNone && cells[static_cast<std::size_t>(k)] != 0; })) {
      out = Found{cell, l, square};
      return true;
    }
  }
  return false;
}

bool GridBuffer::addObject(const IntRect& box, KrRenderItem* item) {
  Object record;
  record.item = item;
  // The record is stored before the search, so an item that finds no square is still in the list
  // with drawn at 0.
  objects.push_back(record);
  const std::int32_t index = static_cast<std::int32_t>(objects.size()) - 1;
  IntPoint2 probe(wrap::low32((std::int64_t{box.upperL.x} + box.lowerR.x) / 2),
                  wrap::low32((std::int64_t{box.upperL.y} + box.lowerR.y) / 2));
  Found found;
  if (!findCell(probe, found)) return false;
  // Directions already ruled out: after a step towards higher x, going back towards lower x is
  // barred, so the walk cannot swing to and fro.
  std::uint32_t excluded = 0;
  for (std::int32_t step = 0; step < kMaxProbeSteps; ++step) {
    const Level& level = levels[found.level];
    std::uint32_t toward = 0;
    // A square left of the camera's has to move towards higher x to come nearer, which is bit 8.
    // Bit 4 is lower x, bit 1 higher y and bit 2 lower y.
    if (found.square.x < 0) toward |= 8;
    if (found.square.x > 0) toward |= 4;
    if (found.square.y < 0) toward |= 1;
    if (found.square.y > 0) toward |= 2;
    toward &= ~excluded;
    if (toward == 0) break;
    const unsigned s = static_cast<unsigned>(shift + found.level);
    const std::int64_t x0 = std::int64_t{level.cameraSquare.x + found.square.x} << s;
    const std::int64_t y0 = std::int64_t{level.cameraSquare.y + found.square.y} << s;
    const std::int64_t x1 = x0 + (std::int64_t{1} << s), y1 = y0 + (std::int64_t{1} << s);
    bool moved = false;
    // A step is taken only if the box reaches past that edge. For a square covering 1024 to 1536
    // and a box ending at 1700, the probe moves to 1537.
    if ((toward & 8) != 0 && box.lowerR.x > x1) {
      probe.x = wrap::low32(x1 + 1), excluded |= 4, moved = true;
    } else if ((toward & 4) != 0 && box.upperL.x < x0) {
      probe.x = wrap::low32(x0 - 1), excluded |= 8, moved = true;
    }
    if ((toward & 1) != 0 && box.lowerR.y > y1) {
      probe.y = wrap::low32(y1 + 1), excluded |= 2, moved = true;
    } else if ((toward & 2) != 0 && box.upperL.y < y0) {
      probe.y = wrap::low32(y0 - 1), excluded |= 1, moved = true;
    }
    Found next;
    // If the next position has no square, the last one found keeps the item.
    if (!moved || !findCell(probe, next)) break;
    found = next;
  }
  // findCell accepts only squares whose corners have points, so the cell is not 0 here and the
  // index is valid.
  Point& owner = points[static_cast<std::size_t>(cells[static_cast<std::size_t>(found.cell)] - 1)];
  // The item goes to the front of the list, so the one added last comes first.
  objects[static_cast<std::size_t>(index)].next = owner.objects;
  owner.objects = index;
  return true;
}
