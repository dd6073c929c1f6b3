#pragma once
// Regions as sorted horizontal runs per row: the drawing mask of the masked
// functions and the rasterizer, with span clipping against it.

#include <cstdint>
#include <string_view>

#include "m_base.h"

class GFXSurface;
struct GFXSpanList;

struct GFXMaskRun {
  std::int32_t x0, x1;  // inclusive
  GFXMaskRun* next;     // null at the row's end
};

class GFXEdgeList {
 public:
  GFXEdgeList() = default;
  // Storage for rows row heads and spans runs; none when memory runs out.
  GFXEdgeList(std::int32_t rows, std::int32_t spans);
  ~GFXEdgeList();
  GFXEdgeList(const GFXEdgeList&) = delete;
  GFXEdgeList& operator=(const GFXEdgeList&) = delete;

  // All heads null, every run free; a borrowed sub-region is given up (no rows).
  void reset();
  // Region of pixels equal to key in a locked 8-bit surface; false when the pool runs out.
  bool buildFromBitmap(const GFXSurface& s, std::uint8_t key);
  // Sub-region cut to rect in out (borrowing this list's spare rows and runs).
  bool intersectRect(GFXEdgeList& out, const IntRect& rect);
  bool snapshot();
  void restore();
  [[nodiscard]] static GFXEdgeList* load(std::string_view name);
  bool readFile(std::string_view name);
  // Writes the edge-list file form.
  bool writeFile(std::string_view name) const;

  [[nodiscard]] std::int32_t firstRow() const { return firstRowY; }
  [[nodiscard]] std::int32_t rowCount() const { return rows; }
  [[nodiscard]] GFXMaskRun* row(std::int32_t y) const;
  [[nodiscard]] std::int32_t freeRuns() const;
  [[nodiscard]] std::int32_t rowsInUse() const { return rowsUsed; }
  // The head slot of described row i (0-based), for in-place editing.
  [[nodiscard]] GFXMaskRun** rowLink(std::int32_t i) const { return heads + i; }
  // Takes a run from the free list (null when none) / gives one back.
  GFXMaskRun* takeRun();
  void giveRun(GFXMaskRun* r);

 private:
  void freeStorage();
  std::int32_t firstRowY = 0;
  std::int32_t rows = 0;
  std::int32_t runCapacity = 0;
  GFXMaskRun* freeList = nullptr;
  GFXMaskRun** heads = nullptr;
  GFXMaskRun* pool = nullptr;
  std::int32_t rowCapacity = 0;
  std::int32_t rowsUsed = 0;
  std::int32_t* snap = nullptr;
  std::int32_t snapWords = 0;
  bool ownsStorage = true;
  GFXEdgeList* lender = nullptr;  // sub-regions take runs from their lender
};

// Clips the span list against the mask (split records from the buffer's end).
void gfx_mask_clip_spans(GFXSpanList& list, GFXEdgeList& mask);
// Same, and removes the drawn pixels from the mask.
void gfx_mask_consume_spans(GFXSpanList& list, GFXEdgeList& mask);
