/*
 * Turns a quadtree of terrain squares into shaded or textured polygons. The walk goes down through
 * linked blocks and subdivided squares, puts corner points into a shared point buffer and collects
 * a list of squares to draw; rendering then reads those points back and draws up to two triangles
 * per square. Square coordinates are relative to the camera's own square at the current level, so
 * they change with each level. The camera has to be set before the walk, and the walk has to come
 * before rendering. Objects hang on buffer points and are drawn with their squares, and those left
 * over follow at the end.
 */
#include "grid_render.h"

#include <algorithm>
#include <utility>

#include "g_pal.h"
#include "g_poly.h"
#include "g_surfac.h"
#include "g_table.h"
#include "grid_square.h"
#include "kr_cam.h"
#include "kr_gfx.h"
#include "kr_light.h"
#include "kr_mat.h"
#include "kr_part.h"

namespace {

// drawNode passes at most five corners, and the near-plane loop adds at most two vertices for
// each, so ten slots are enough.
constexpr std::int32_t kClipVertices = 10;
// drawNode adds this to the outcode sum when no corner has a side bit, and drawPolygon then turns
// surface clipping off.
constexpr std::uint32_t kNoSideFlag = 0x1000;
constexpr std::uint32_t kClipMaskFlags = 0x60000000;
constexpr std::uint32_t kOneShadePixelHaze = kPolyOneShade | kPolyPixelHaze;
constexpr std::int32_t kFullIntensity = 65535;

// Goes from the last item to the first, so a callback that replaces it receives the list in the
// opposite order to the one drawn here. The flag for left-over objects is ignored.
void default_draw(KrRenderItem** items, std::int32_t count, bool) {
  for (std::int32_t i = count - 1; i >= 0; --i) items[i]->render(8);
}

GFXPalette* surface_palette(GFXSurface* surface) { return surface != nullptr ? surface->getPalette() : nullptr; }

void set_haze_index(std::int32_t level) {
  KrRenderInterface* const ri = kr_current_render_interface();
  if (GFXPalette* palette = surface_palette(ri != nullptr ? ri->getSurface() : nullptr)) palette->hazeIndex = level;
}

// Terrain points need no object transform. The transform belongs to the camera and so outlives a
// draw call, which is why this runs at the start of rendering and again after object callbacks.
// Lighting is prepared once the new transform is in place.
void install_identity() {
  KrCamera* const view = kr_current_camera();
  if (view == nullptr) return;
  FixedTransform identity;
  identity.identity();
  view->setObjectTransform(identity);
  if (KrSceneLighting* lighting = kr_current_scene_lighting()) lighting->prepare();
}

// The normal at unit length in 16.16 by the approximate length.
IntPoint3 unit_normal(const IntPoint3& n) {
  // The floor of 1 keeps a zero normal from dividing by zero, and the 64-bit product keeps the
  // shift by 16 bits from overflowing.
  const std::int32_t length = std::max(m_approx_length3(n.x, n.y, n.z), 1);
  return {static_cast<std::int32_t>(std::int64_t{n.x} * 0x10000 / length),
          static_cast<std::int32_t>(std::int64_t{n.y} * 0x10000 / length),
          static_cast<std::int32_t>(std::int64_t{n.z} * 0x10000 / length)};
}

// Tests the winding of three screen points by a cross product. For (10,10), (0,10), (0,0) it is
// -100, so the triangle faces the viewer; in the opposite order it is 100 and it does not. A zero
// area counts as facing.
bool faces_on_screen(const KrProjectedPoint& a, const KrProjectedPoint& b, const KrProjectedPoint& c) {
  const std::int64_t cross = std::int64_t{a.x - b.x} * (c.y - b.y) - std::int64_t{a.y - b.y} * (c.x - b.x);
  return cross < 1;
}

KrTexCoord mean(const KrTexCoord& a, const KrTexCoord& b) { return {(a.s + b.s) * 0.5f, (a.t + b.t) * 0.5f}; }

}  // namespace

// One vertex of a terrain polygon.
struct GridRender::Corner {
  // Points into the shared buffer and is not owned. The texture position sits beside it because
  // squares that share a point can map it differently.
  const GridBuffer::Point* point;
  KrTexCoord uv;
};

// Picks a material set by distance: the first below the near limit, the last beyond the far one,
// and a linear step between. With 5 sets, limits 100 and 500 and a distance of 300, 200 * 4 / 400
// gives set 2. If far is not above near the middle case is skipped, which also avoids a zero
// divisor. The result is held to the sets the list really has.
std::int32_t grid_material_set(std::int32_t meanDistance, std::int32_t count, std::int32_t nearDistance,
                               std::int32_t farDistance, std::int32_t listSets) {
  std::int32_t index = 0;
  if (meanDistance < nearDistance) index = 0;
  else if (meanDistance <= farDistance && farDistance > nearDistance)
    index = static_cast<std::int32_t>((std::int64_t{meanDistance} - nearDistance) * (count - 1) /
                                      (std::int64_t{farDistance} - nearDistance));
  else index = count - 1;
  return std::clamp(index, 0, std::max(listSets - 1, 0));
}

// Finds the part of a coarser square's texture that one finer square covers, as left, right and
// two t values. With 2 levels, column 6 and row 1, the square is cell (2,1) of a 4 by 4 grid,
// which gives 0.5, 0.75, 0.75, 0.5. The t values fall as rows rise. The mask also wraps negative
// columns properly: -1 becomes 3.
void grid_inherited_texture(std::int32_t levels, std::int32_t column, std::int32_t row, float out[4]) {
  const std::int32_t k = std::clamp(levels, 0, 30);
  const float s = 1.0f / static_cast<float>(1 << k);
  const std::int32_t mask = (1 << k) - 1;
  const float cx = static_cast<float>(column & mask), cy = static_cast<float>(row & mask);
  out[0] = cx * s;
  out[1] = (cx + 1) * s;
  out[2] = 1.0f - cy * s;
  out[3] = 1.0f - (cy + 1) * s;
}

GridRender::GridRender() : drawCallback(default_draw) {
  items.reserve(50);
}

void GridRender::setDrawCallback(DrawCallback callback) {
  // An empty callback is replaced by the default, so the drawing code can call it without a check.
  drawCallback = callback ? std::move(callback) : DrawCallback(default_draw);
}

void GridRender::setCamera(GridCamera* c) {
  camera = c;
  if (buffer != nullptr) buffer->setCamera(c);
  // Collected nodes hold coordinates relative to the old camera's squares and mean nothing under
  // another one. This is also where the list is emptied; walk and render leave it standing.
  nodes.clear();
}

// ---- walk -----------------------------------------------------------------------------

void GridRender::walk(GridFile* f) {
  file = f;
  // The walk appends to the node list, so several files can be walked for one camera. Nodes keep
  // raw pointers to blocks and squares, so the file's data has to stay in place until rendering is
  // over.
  if (file == nullptr || camera == nullptr || buffer == nullptr || !buffer->ready()) return;
  GridBlock* const root = file->getRoot();
  if (root == nullptr || !root->hasDetails()) return;
  block = materialBlock = root;
  materialIndex = -1;
  materialLevel = root->lastLevel;
  level = GridCamera::clampLevel(root->lastLevel);
  shiftLevel = camera->shift + level;
  const IntPoint2& c = camera->details[level].cameraSquare;
  walkBlock(root, file->getOrigin().x - c.x, file->getOrigin().y - c.y);
}

// Enters a block at the square (x, y) of the current level, picks the level to start at and walks
// that detail. The level, block and material state are members, so they are saved here and put
// back for the caller's remaining squares.
void GridRender::walkBlock(GridBlock* b, std::int32_t x, std::int32_t y) {
  if (b == nullptr || !b->hasDetails() || camera->finestRequested > b->lastLevel) return;
  const std::int32_t savedLevel = level, savedShift = shiftLevel;
  GridBlock* const savedBlock = block;
  GridBlock* const savedMaterialBlock = materialBlock;
  const std::int32_t savedMaterialLevel = materialLevel, savedMaterialIndex = materialIndex;
  // Starts no coarser than the coarsest level to be drawn, since coarser squares would only be
  // walked through. A block that ends below that level starts at its own last level.
  std::int32_t start = std::min(camera->coarsestLevel, level);
  if (b->lastLevel >= start) start = std::max(start, b->firstLevel + b->walkDetail);
  else start = b->lastLevel;
  // A block's levels lie at or below the square that holds it.
  start = std::clamp(start, b->firstLevel, std::min(level, b->lastLevel));
  if (start != level) {
    const std::int32_t d = level - start;
    const IntPoint2& from = camera->details[level].cameraSquare;
    const IntPoint2& to = camera->details[start].cameraSquare;
    shiftLevel -= d;
    // Goes to absolute squares, scales, and comes back to relative ones. Two levels down, with
    // camera squares 3 and 13, x of -1 is absolute 2, which becomes 8 and then -5.
    x = wrap::sub(wrap::shl(wrap::add(x, from.x), static_cast<unsigned>(d)), to.x);
    y = wrap::sub(wrap::shl(wrap::add(y, from.y), static_cast<unsigned>(d)), to.y);
  }
  block = b;
  // A block that does not inherit becomes the material source itself. Index -1 means no material
  // until a square names one.
  if (b->inheritMaterials == 0) {
    materialBlock = b;
    materialLevel = start;
    materialIndex = -1;
  }
  level = start;
  const std::int32_t index = start - b->firstLevel;
  if (index >= 0 && index < b->detailCount) walkDetail(b->detail(index), x, y);
  level = savedLevel;
  shiftLevel = savedShift;
  block = savedBlock;
  materialBlock = savedMaterialBlock;
  materialLevel = savedMaterialLevel;
  materialIndex = savedMaterialIndex;
}

// Visits the overlap of the detail with the camera's region, whose column span differs by row.
void GridRender::walkDetail(const GridDetail& detail, std::int32_t x, std::int32_t y) {
  const GridCamera::DetailData& region = camera->details[level];
  if (region.rows() == 0) return;
  const std::int32_t rowLo = std::max(region.firstRow, y);
  const std::int32_t rowHi = std::min(region.firstRow + region.rows() - 1, y + detail.squaresDown() - 1);
  auto visitRow = [&](std::int32_t row) {
    const GridRange<std::int32_t>* span = region.span(row);
    if (span == nullptr) return;
    const std::int32_t colLo = std::max(span->min, x);
    const std::int32_t colHi = std::min(span->max, x + detail.squaresAcross() - 1);
    for (std::int32_t c = colHi; c >= std::max(colLo, 1); --c) visitSquare(detail, c - x, row - y, c, row);
    for (std::int32_t c = colLo; c <= std::min(colHi, 0); ++c) visitSquare(detail, c - x, row - y, c, row);
  };
  // Rows run from both ends towards the camera at 0, so far squares come first. A detail of 4 rows
  // at y = -2 in a region of -3 to 3 is visited as 1, -2, -1, 0. Columns follow the same pattern.
  for (std::int32_t row = rowHi; row >= std::max(rowLo, 1); --row) visitRow(row);
  for (std::int32_t row = rowLo; row <= std::min(rowHi, 0); ++row) visitRow(row);
}

void GridRender::visitSquare(const GridDetail& detail, std::int32_t column, std::int32_t row, std::int32_t x,
                             std::int32_t y) {
  const GridSquare& square = detail.square(column, row);
  // Squares entered here at or below the coarsest level did not come through descend, which would
  // have supplied their points, so the corners go in now.
  if (camera->coarsestLevel >= level) addCorners(square, x, y);
  processSquare(square, x, y);
}

void GridRender::addCorners(const GridSquare& square, std::int32_t x, std::int32_t y) {
  std::int32_t heights[4];
  block->cornerHeights(square, heights);
  buffer->addSquareCorners(x, y, level, heights);
}

void GridRender::processSquare(const GridSquare& square, std::int32_t x, std::int32_t y) {
  const GridRange<std::int32_t>* span = camera->details[level].span(y);
  // descend can produce children outside the region, so the span is tested here as well.
  if (span == nullptr || x < span->min || x > span->max) return;
  if (camera->coarsestLevel == level) addCorners(square, x, y);
  switch (square.kind()) {
    // The linked block takes this square's place, starting from the same coordinates and level.
    case GridLink: walkBlock(file->linkedBlock(*block, square.value()), x, y); break;
    case GridHole: break;
    case GridSubdivided:
      if (refine(x, y)) descend(square, x, y);
      else appendNode(square, x, y);
      break;
    default: appendNode(square, x, y); break;
  }
}

// Decides whether a subdivided square is split. Above the coarsest level it has to be, and at the
// finest requested level it never is. Between them the mean corner distance counts: 100, 120, 140
// and 160 give 130, which is compared with the start of the level's band. A missing corner means
// no split.
bool GridRender::refine(std::int32_t x, std::int32_t y) {
  if (level > camera->coarsestLevel) return true;
  if (level <= camera->finestRequested) return false;
  GridBuffer::Point* corners[4];
  buffer->cornerPoints(x, y, level, corners);
  std::int64_t sum = 0;
  for (const GridBuffer::Point* p : corners) {
    if (p == nullptr) return false;
    sum += p->distance;
  }
  return (sum >> 2) < camera->details[level].bandStart;
}

void GridRender::descend(const GridSquare& square, std::int32_t x, std::int32_t y) {
  const std::int32_t childIndex = level - 1 - block->firstLevel;
  if (level <= 0 || childIndex < 0 || childIndex >= block->detailCount) return;
  const GridDetail& detail = block->detail(childIndex);
  if (square.value() >= detail.quadCount) return;
  const GridQuad& quad = detail.quads[square.value()];
  GridBlock* const savedMaterialBlock = materialBlock;
  const std::int32_t savedMaterialLevel = materialLevel, savedMaterialIndex = materialIndex;
  // A square with its own material hands it down to its children, with the level that tells how
  // far the texture is stretched over them.
  if (square.material < kGridNoMaterial) {
    materialBlock = block;
    materialIndex = square.material;
    materialLevel = level;
  }
  --level;
  --shiftLevel;
  const GridCamera::DetailData& d = camera->details[level];
  // Doubling gives the child position, and the parity corrects for where the finer camera square
  // lies. With camera squares 5 and 11 the parity is 1: x = 2 is absolute 7, its first child is
  // 14, and 2 * 2 - 1 = 3 = 14 - 11.
  x = 2 * x - d.parity[0];
  y = 2 * y - d.parity[1];
  // At the coarsest level itself processSquare adds the corners, and above it no points are
  // needed.
  if (level < camera->coarsestLevel) {
    std::int32_t h[4][4];
    for (int i = 0; i < 4; ++i) block->cornerHeights(quad.square[i], h[i]);
    // The order is the four parent corners, then the midpoints of edges 0-1, 1-2, 2-3 and 3-0,
    // then the centre. For instance h[2][1] is corner 1 of the child at (0,1), which is the
    // parent's corner 1.
    const std::int32_t nine[9] = {h[0][0], h[2][1], h[3][2], h[1][3], h[0][1], h[3][1], h[3][3], h[0][3], h[0][2]};
    buffer->addQuadPoints(x, y, level, nine);
  }
  // Children far from the camera first.
  static constexpr std::int32_t kOrder[4][4][2] = {
      {{1, 1}, {0, 1}, {1, 0}, {0, 0}},
      {{0, 1}, {1, 1}, {0, 0}, {1, 0}},
      {{1, 0}, {0, 0}, {1, 1}, {0, 1}},
      {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
  };
  // Bit 0 is set left of the camera and bit 1 for negative rows. Quadrant 0 therefore begins with
  // child (1,1), the farthest.
  const int quadrant = (x < 0 ? 1 : 0) + (y < 0 ? 2 : 0);
  for (const auto& [i, j] : kOrder[quadrant]) processSquare(quad.square[j * 2 + i], x + i, y + j);
  materialBlock = savedMaterialBlock;
  materialLevel = savedMaterialLevel;
  materialIndex = savedMaterialIndex;
  ++level;
  ++shiftLevel;
}

void GridRender::appendNode(const GridSquare& square, std::int32_t x, std::int32_t y) {
  // Squares coarser than the coarsest level are passed through but not drawn.
  if (level > camera->coarsestLevel) return;
  NodeData node;
  node.block = block;
  node.square = &square;
  node.x = x;
  node.y = y;
  node.level = level;
  node.shiftLevel = shiftLevel;
  // Inherited material state changes as the walk goes on, so it is copied into the node. A square
  // with its own material is read directly in drawNode.
  if (square.material == kGridNoMaterial) {
    node.materialBlock = materialBlock;
    node.materialLevel = materialLevel;
    node.materialIndex = materialIndex;
  }
  nodes.push_back(node);
}

bool GridRender::addObject(const IntPoint2& centre, std::int32_t radius, KrRenderItem* item) {
  const IntRect box(wrap::sub(centre.x, radius), wrap::sub(centre.y, radius), wrap::add(centre.x, radius),
                    wrap::add(centre.y, radius));
  return addObjectBox(box, item);
}

bool GridRender::addObjectBox(const IntRect& box, KrRenderItem* item) {
  return buffer != nullptr && buffer->addObject(box, item);
}

// ---- render ---------------------------------------------------------------------------

void GridRender::render() {
  polygons = 0;
  if (camera == nullptr || buffer == nullptr || kr_current_camera() == nullptr) return;
  install_identity();
  // Nodes were collected far to near, so the forward loop draws distant squares first and the
  // reverse loop draws near ones first.
  if (gridForwardOrder != 0) {
    for (const NodeData& node : nodes) drawNode(node);
  } else {
    for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) drawNode(*node);
  }
  items.clear();
  // Objects that no drawn square reached are gathered here. The drawn mark, shared with
  // drawObjects, keeps an object tied to a square from appearing twice.
  for (std::int32_t i = buffer->objectCount() - 1; i >= 0; --i) {
    GridBuffer::Object& o = buffer->object(i);
    if (o.drawn != 0) continue;
    o.drawn = 1;
    items.push_back(o.item);
  }
  if (items.empty()) return;
  set_haze_index(0);
  drawCallback(items.data(), static_cast<std::int32_t>(items.size()), true);
}

std::int32_t GridRender::materialSet(std::int32_t meanDistance, const KrMaterialList& list) const {
  return grid_material_set(meanDistance, camera->materialSetCount, camera->materialSetNear, camera->materialSetFar,
                           list.getSetCount());
}

// Draws the objects chained to a point that are still undrawn, under one haze level taken from the
// square's mean distance.
void GridRender::drawObjects(const GridBuffer::Point& owner, std::int32_t meanDistance) {
  if (owner.objects == GridBuffer::kNone) return;
  items.clear();
  for (std::int32_t i = owner.objects; i != GridBuffer::kNone && i < buffer->objectCount();) {
    GridBuffer::Object& o = buffer->object(i);
    if (o.drawn == 0) items.push_back(o.item);
    o.drawn = 1;
    i = o.next;
  }
  if (items.empty()) return;
  const std::int32_t h = grid_band_fraction(meanDistance, camera->hazeNear, camera->hazeFar);
  KrRenderInterface* const ri = kr_current_render_interface();
  // The band fraction is 16.16: a maximum haze of 16 and a fraction of 0x8000 give level 8.
  if (const GFXPalette* palette = surface_palette(ri != nullptr ? ri->getSurface() : nullptr))
    set_haze_index(static_cast<std::int32_t>((std::int64_t{palette->getMaxHaze()} * h) >> 16));
  drawCallback(items.data(), static_cast<std::int32_t>(items.size()), false);
  // Items may have set their own transform, and the next square needs the identity again.
  install_identity();
}

// Draws one collected square: rejects it by outcode and facing, finds its material, then sends
// each facing triangle to drawPolygon. Its objects are drawn on the early exits too, except when a
// corner point is missing.
void GridRender::drawNode(const NodeData& node) {
  GridBuffer::SquarePoints pts;
  buffer->squarePoints(node.x, node.y, node.level, pts);
  const GridBuffer::Point* const p0 = pts[0];
  const GridBuffer::Point* const p1 = pts[1];
  const GridBuffer::Point* const p2 = pts[2];
  const GridBuffer::Point* const p3 = pts[3];
  if (p0 == nullptr || p1 == nullptr || p2 == nullptr || p3 == nullptr) return;
  const std::int32_t meanDistance =
      static_cast<std::int32_t>((std::int64_t{p0->distance} + p1->distance + p2->distance + p3->distance) >> 2);
  // A sum is enough, because it is only asked whether the low four bits and the bits above them
  // are zero.
  std::uint32_t flags = static_cast<std::uint32_t>(p0->outcode + p1->outcode + p2->outcode + p3->outcode);
  const std::int32_t side = p0->outcode & ~15;
  const bool sameSides = (p1->outcode & ~15) == side && (p2->outcode & ~15) == side && (p3->outcode & ~15) == side;
  // Four corners with the same side bits lie beyond the same screen edges, so the ground cannot
  // show.
  if ((flags >> 4) != 0 && sameSides) {
    drawObjects(*p0, meanDistance);
    return;
  }
  if ((flags >> 4) == 0) flags |= kNoSideFlag;

  GridSquareGeometry g;
  g.h0 = p0->height, g.h1 = p1->height, g.h2 = p2->height, g.h3 = p3->height;
  g.shift = node.shiftLevel;
  g.size = wrap::shl(1, static_cast<unsigned>(g.shift));
  const IntPoint2& cs = camera->details[node.level].cameraSquare;
  const std::int32_t x0 = wrap::shl(wrap::add(cs.x, node.x), static_cast<unsigned>(g.shift));
  const std::int32_t y0 = wrap::shl(wrap::add(cs.y, node.y), static_cast<unsigned>(g.shift));
  const bool diagonal00 = g.splitKind() == 0;
  IntPoint3 normals[2];
  if (diagonal00) {
    g.normalA(normals[0]);
    g.normalB(normals[1]);
  } else {
    g.normalC(normals[0]);
    g.normalD(normals[1]);
  }
  // The anchor has to lie on both triangles. Split along 0-2 they share corner 0, and split along
  // 1-3 they share corner 3, at x0 + size.
  const IntPoint3 anchor = diagonal00 ? IntPoint3(x0, y0, g.h0) : IntPoint3(wrap::add(x0, g.size), y0, g.h3);
  KrCamera* const view = kr_current_camera();
  bool facing[2];
  // A corner behind the near plane has no usable screen position, so facing is tested in space
  // against the plane of each triangle. Otherwise the screen winding decides.
  if ((flags & 15) != 0) {
    for (int t = 0; t < 2; ++t)
      facing[t] = camera->perspective == 0 || in_front_of_plane(anchor, view->getCameraPosition(), normals[t]);
  } else if (diagonal00) {
    facing[0] = faces_on_screen(p0->projected, p1->projected, p2->projected);
    facing[1] = faces_on_screen(p2->projected, p3->projected, p0->projected);
  } else {
    facing[0] = faces_on_screen(p3->projected, p0->projected, p1->projected);
    facing[1] = faces_on_screen(p1->projected, p2->projected, p3->projected);
  }
  if (!facing[0] && !facing[1]) {
    drawObjects(*p0, meanDistance);
    return;
  }
  // With the clip mask on, objects go before the ground. Their drawn marks make the call at the
  // end do nothing for them.
  if (gridClipMask != 0) drawObjects(*p0, meanDistance);

  const bool own = node.square->material < kGridNoMaterial;
  const GridBlock* const owner = own ? node.block : node.materialBlock;
  const std::int32_t index = own ? node.square->material : node.materialIndex;
  KrMaterialList* const list = owner != nullptr ? owner->materials : nullptr;
  KrMaterial* material = nullptr;
  if (list != nullptr && index >= 0) {
    // The set has to be chosen before getMaterial, which looks the index up in the current set.
    list->setCurrentSet(materialSet(meanDistance, *list));
    material = list->getMaterial(index);
  }
  if (material != nullptr) {
    KrTexCoord uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    if (!own) {
      float st[4];
      grid_inherited_texture(node.materialLevel - node.level, cs.x + node.x, cs.y + node.y, st);
      uv[0] = {st[0], st[2]}, uv[1] = {st[0], st[3]}, uv[2] = {st[1], st[3]}, uv[3] = {st[1], st[2]};
    }
    // This comes before drawPolygon because the render mode is read there.
    if (material->type == KrMaterial::Texture)
      material->setPerspective(meanDistance < camera->perspectiveTextureDistance && camera->perspective != 0);
    const bool haze = p0->haze != 0 || p1->haze != 0 || p2->haze != 0 || p3->haze != 0;
    // Objects drawn earlier may have left their haze level in the palette, while terrain haze is
    // given per vertex.
    set_haze_index(0);
    const GridBuffer::Point* const corner[4] = {p0, p1, p2, p3};
    // Each triangle: three corners with the midpoints of its two square edges.
    static constexpr int kTriangles[2][2][5] = {
        {{0, 4, 1, 5, 2}, {2, 6, 3, 7, 0}},
        {{3, 7, 0, 4, 1}, {1, 5, 2, 6, 3}},
    };
    static constexpr int kEdgeEnds[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    KrSceneLighting* const lighting = kr_current_scene_lighting();
    for (int t = 0; t < 2; ++t) {
      if (!facing[t]) continue;
      Corner polygon[5];
      std::int32_t count = 0;
      for (const int k : kTriangles[diagonal00 ? 0 : 1][t]) {
        if (k < 4) {
          polygon[count++] = {corner[k], uv[k]};
        } else if (pts[k] != nullptr) {
          const int* ends = kEdgeEnds[k - 4];
          polygon[count++] = {pts[k], mean(uv[ends[0]], uv[ends[1]])};
        }
      }
      const std::int32_t intensity =
          lighting != nullptr ? lighting->calcIntensity(KrVertex{anchor, unit_normal(normals[t])}) : kFullIntensity;
      drawPolygon(polygon, count, *material, flags, haze, intensity);
    }
  }
  drawObjects(*p0, meanDistance);
}

// Clips one polygon at the near plane if needed, fills the library's polygon record and calls the
// drawing function for the render mode. The work arrays are static and the record points into
// them, so calls must not overlap.
void GridRender::drawPolygon(const Corner* corners, std::int32_t count, const KrMaterial& material,
                             std::uint32_t flags, bool haze, std::int32_t intensity) {
  static KrProjectedPoint clipped[kClipVertices];
  static GFXPolyVertex* vertices[kClipVertices];
  static GFXTexCoord coords[kClipVertices];
  static GFXTexCoord* coordPointers[kClipVertices];
  static std::int32_t shades[kClipVertices];
  static std::int32_t hazes[kClipVertices];
  static KrTexCoord uv[kClipVertices];

  const std::int32_t mode = material.getRenderMode();
  KrRenderInterface* const ri = kr_current_render_interface();
  GFXSurface* const surface = ri != nullptr ? ri->getSurface() : nullptr;
  const GFXFunctionTable* const table = surface != nullptr ? surface->getFunctionTable() : nullptr;
  KrCamera* const view = kr_current_camera();
  if (mode == 0 || table == nullptr || view == nullptr) return;
  const GFXBitmap* const sheet = mode >= 4 ? material.getTextureBitmap() : nullptr;
  if (mode >= 4 && sheet == nullptr) return;

  std::int32_t n = 0;
  std::uint32_t polygonFlags = 0;
  if ((flags & 15) != 0) {
    const std::int32_t nearDistance = view->getNearDistance();
    // Walks the edges from a to b, adding a cut where an edge crosses the plane and then b if it
    // is in front. The loop ends when fewer than two slots are left.
    for (std::int32_t i = 0; i < count && n + 2 <= kClipVertices; ++i) {
      const Corner& a = corners[(i + count - 1) % count];
      const Corner& b = corners[i];
      const bool aBehind = (a.point->outcode & GridBuffer::kBehind) != 0;
      const bool bBehind = (b.point->outcode & GridBuffer::kBehind) != 0;
      if (aBehind != bBehind) {
        const Corner& back = aBehind ? a : b;
        const Corner& front = aBehind ? b : a;
        const IntPoint3& pa = back.point->position;
        const IntPoint3& pb = front.point->position;
        // The cut is measured from the back point whichever way the edge runs, so polygons sharing
        // the edge get the same rounded point. With near distance 10 and depths 2 and 34, 8 / 32
        // puts it a quarter of the way along.
        const std::int64_t num = std::int64_t{nearDistance} - pa.y, den = std::int64_t{pb.y} - pa.y;
        const IntPoint3 cut(wrap::low32(pa.x + (std::int64_t{pb.x} - pa.x) * num / den), nearDistance,
                            wrap::low32(pa.z + (std::int64_t{pb.z} - pa.z) * num / den));
        view->project(cut, clipped[n]);
        const float t = static_cast<float>(num) / static_cast<float>(den);
        uv[n] = {back.uv.s + (front.uv.s - back.uv.s) * t, back.uv.t + (front.uv.t - back.uv.t) * t};
        ++n;
      }
      if (!bBehind) {
        clipped[n] = b.point->projected;
        uv[n] = b.uv;
        ++n;
      }
    }
    if (n < 3) return;
    // Every vertex carries the triangle's intensity, so clipped and whole
    // polygons shade alike.
    for (std::int32_t i = 0; i < n; ++i) {
      vertices[i] = &clipped[i];
      shades[i] = intensity;
    }
    // Cut points can land off the screen, so clipping stays on. This path leaves the haze flag
    // unset and so passes no haze values.
    surface->setFlag(kSurfClip);
  } else {
    n = count;
    const GFXPalette* const palette = surface->getPalette();
    const std::int32_t hazeBits = palette != nullptr ? palette->hazeBits : 0;
    for (std::int32_t i = 0; i < n; ++i) {
      // Unclipped polygons use the buffer's projected points directly. The cast is there because
      // the polygon record takes non-const pointers.
      vertices[i] = const_cast<KrProjectedPoint*>(&corners[i].point->projected);
      uv[i] = corners[i].uv;
      shades[i] = intensity;
      hazes[i] = wrap::shl(corners[i].point->haze, static_cast<unsigned>(hazeBits));
    }
    if (haze) polygonFlags = kPolyHaze;
    // With no corner outside a side, the surface has nothing to clip. The flag is set again before
    // returning.
    if ((flags & kNoSideFlag) != 0) surface->clearFlag(kSurfClip);
    else surface->setFlag(kSurfClip);
  }
  if (gridClipMask != 0) polygonFlags |= kClipMaskFlags;
  const bool hazed = (polygonFlags & kPolyHaze) != 0;
  const bool perspective = mode >= 7;
  for (std::int32_t i = 0; i < n && mode >= 4; ++i) {
    material.mapUV(uv[i], coords[i]);
    // Perspective drawing takes coordinates multiplied by w, which vary linearly across the
    // screen.
    if (perspective) {
      coords[i].u *= vertices[i]->w;
      coords[i].v *= vertices[i]->w;
    }
    coordPointers[i] = &coords[i];
  }
  GFXPolygon p;
  p.vertices = vertices;
  p.texCoords = coordPointers;
  p.shades = shades;
  p.count = n;
  p.flags = polygonFlags;
  p.hazes = hazed ? hazes : nullptr;
  p.texture = sheet;
  std::uint32_t colour = static_cast<std::uint32_t>(material.paletteIndex) & 0xFF;
  switch (mode) {
    case 1:
      // This mode ignores the light: unhazed it passes the palette colour as it is, and hazed it
      // replaces the shades with one constant.
      if (hazed) {
        p.flags |= kOneShadePixelHaze;
        std::fill_n(shades, n, 0x8000);
      }
      if (table->polyFlat != nullptr) table->polyFlat(surface, &p, colour);
      break;
    case 2:
    case 3:
      // Without haze the light is worked into the colour. With haze it stays in the shades, which
      // the added flags bring into use.
      if (hazed) p.flags |= kOneShadePixelHaze;
      else colour = kr_shaded_colour(ri, material, intensity);
      if (table->polyFlat != nullptr) table->polyFlat(surface, &p, colour);
      break;
    case 4:
      if (table->polyTextured != nullptr) table->polyTextured(surface, &p);
      break;
    case 5:
    case 6:
      if (table->polyTexturedOneShade != nullptr) table->polyTexturedOneShade(surface, &p);
      break;
    // Modes from 7 up come here, the same ones whose coordinates were multiplied by w above.
    default:
      if (table->polyPerspectiveOneShade != nullptr) table->polyPerspectiveOneShade(surface, &p);
      break;
  }
  ++polygons;
  // Later drawing on this surface, such as the objects, expects clipping to be on.
  surface->setFlag(kSurfClip);
}
