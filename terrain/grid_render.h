#pragma once
// Draws the terrain of one view. The walk descends the database's block
// quadtree back to front, refines squares by distance and records the squares
// to draw; render draws each as two polygons with the points of finer
// neighbours inserted on its edges (so no gap opens between levels),
// textured, lit and hazed, and hands each square's objects to the draw
// callback right after it. Objects no square took come last, final = true.
// Per frame: setCamera, walk, addObject for each object, render, with the
// render interface, camera and scene lighting locked.

#include <cstdint>
#include <functional>
#include <vector>

#include "grid_buffer.h"
#include "grid_camera.h"
#include "grid_file.h"

class KrRenderItem;

class GridRender {
 public:
  // Draws count items; final is true for the objects that no square took.
  using DrawCallback = std::function<void(KrRenderItem** items, std::int32_t count, bool final)>;

  struct NodeData {
    GridBlock* block = nullptr;
    const GridSquare* square = nullptr;
    GridBlock* materialBlock = nullptr;  // the inherited material, for a square without one
    std::int32_t materialLevel = 0;
    std::int32_t materialIndex = -1;
    std::int32_t x = 0, y = 0;  // relative to the camera square of the level
    std::int32_t level = 0;
    std::int32_t shiftLevel = 0;
  };

  GridRender();

  void setBuffer(GridBuffer* b) { buffer = b; }
  // Null restores the default: every item rendered, last to first, flags 8.
  void setDrawCallback(DrawCallback callback);
  // Prepares the buffer for the camera's region; the nodes are emptied.
  void setCamera(GridCamera* c);
  // Records the squares to draw (the camera must be updated first).
  void walk(GridFile* f);
  // Attaches an item to the square it must follow (see GridBuffer::addObject).
  bool addObject(const IntPoint2& centre, std::int32_t radius, KrRenderItem* item);
  bool addObjectBox(const IntRect& box, KrRenderItem* item);
  void render();

  [[nodiscard]] const std::vector<NodeData>& nodeList() const { return nodes; }
  // Polygons given to the rasterizer by the last render.
  [[nodiscard]] std::int32_t polygonCount() const { return polygons; }

 private:
  struct Corner;

  void walkBlock(GridBlock* b, std::int32_t x, std::int32_t y);
  void walkDetail(const GridDetail& detail, std::int32_t x, std::int32_t y);
  void visitSquare(const GridDetail& detail, std::int32_t column, std::int32_t row, std::int32_t x, std::int32_t y);
  void processSquare(const GridSquare& square, std::int32_t x, std::int32_t y);
  [[nodiscard]] bool refine(std::int32_t x, std::int32_t y);
  void descend(const GridSquare& square, std::int32_t x, std::int32_t y);
  void appendNode(const GridSquare& square, std::int32_t x, std::int32_t y);
  void addCorners(const GridSquare& square, std::int32_t x, std::int32_t y);

  void drawNode(const NodeData& node);
  void drawObjects(const GridBuffer::Point& owner, std::int32_t meanDistance);
  void drawPolygon(const Corner* corners, std::int32_t count, const KrMaterial& material, std::uint32_t flags,
                   bool haze, std::int32_t intensity);
  [[nodiscard]] std::int32_t materialSet(std::int32_t meanDistance, const KrMaterialList& list) const;

  GridCamera* camera = nullptr;
  GridBuffer* buffer = nullptr;
  DrawCallback drawCallback;
  std::vector<NodeData> nodes;
  std::vector<KrRenderItem*> items;
  GridFile* file = nullptr;
  GridBlock* block = nullptr;
  GridBlock* materialBlock = nullptr;
  std::int32_t materialLevel = 0;
  std::int32_t materialIndex = -1;
  std::int32_t level = 0;
  std::int32_t shiftLevel = 0;
  std::int32_t polygons = 0;
};

// The material set of a mean distance: sets spread evenly over the band, the
// index kept within the list's sets (exposed for tests).
[[nodiscard]] std::int32_t grid_material_set(std::int32_t meanDistance, std::int32_t count, std::int32_t nearDistance,
                                             std::int32_t farDistance, std::int32_t listSets);
// Texture coordinates (s low, s high, t low, t high) of a square that takes
// its material from the ancestor `levels` levels up, at world square column
// and row (exposed for tests).
void grid_inherited_texture(std::int32_t levels, std::int32_t column, std::int32_t row, float out[4]);
