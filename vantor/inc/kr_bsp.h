#pragma once
// Part lists that choose which children to draw: in back-to-front order by
// node planes (BSP), the one the animation state selects (cell animation),
// or one by the object's size on the screen (levels of detail).

#include <cstdint>
#include <vector>

#include "kr_part.h"

// A BSP reference: bit 31 empty, bit 30 a child (low 30 bits), else a node.
inline constexpr std::uint32_t KR_BSP_EMPTY = 0x80000000u;
inline constexpr std::uint32_t KR_BSP_CHILD = 0x40000000u;

struct KrBSPNode {
  IntPoint3 normal;
  std::int32_t coeff;
  std::uint32_t front;
  std::uint32_t back;
};

class KrBSPPart : public KrPartList {
 public:
  // Draws the side away from the camera first (e >= 0: back, then front).
  void render(std::int32_t flags) override;
  [[nodiscard]] std::uint32_t getClassId() const override { return KR_CLASS_BSP_PART; }
  [[nodiscard]] std::uint32_t getStoredSize() const override;
  [[nodiscard]] std::uint32_t getMemorySize() const override;
  // Refuses references outside the nodes or children, and node graphs that
  // are not a tree below node 0.
  bool read(StreamIO& stream, void* argument) override;
  bool write(StreamIO& stream, void* argument) const override;
  void dump(std::int32_t detail, std::int32_t indent) const override;

  std::vector<KrBSPNode> nodes;
  std::vector<std::int32_t> transforms;  // one per node, -1

 private:
  [[nodiscard]] bool validReferences() const;
};

class KrCellAnimPart : public KrPartList {
 public:
  // Draws the child of the current cell of sequence AnimSequence; nothing
  // without a cell state or for a cell outside the list.
  void render(std::int32_t flags) override;
  [[nodiscard]] std::uint32_t getClassId() const override { return KR_CLASS_CELL_ANIM_PART; }
  [[nodiscard]] std::uint32_t getStoredSize() const override;
  [[nodiscard]] std::uint32_t getMemorySize() const override;
  // Refuses cells that name no child.
  bool read(StreamIO& stream, void* argument) override;
  bool write(StreamIO& stream, void* argument) const override;
  void dump(std::int32_t detail, std::int32_t indent) const override;
  std::int32_t collectParts(KrPartCollection& list) override;

  // The child the current cell state selects, or null.
  [[nodiscard]] KrPartBase* selectedChild() const;

  std::int32_t AnimSequence = 0;
  std::vector<std::int32_t> cells;
};

class KrDetailPart : public KrPartList {
 public:
  // Child i where i thresholds are passed by the projected size times the
  // detail scale (child 0 least detailed).
  void render(std::int32_t flags) override;
  [[nodiscard]] std::uint32_t getClassId() const override { return KR_CLASS_DETAIL_PART; }
  [[nodiscard]] std::uint32_t getStoredSize() const override;
  [[nodiscard]] std::uint32_t getMemorySize() const override;
  bool read(StreamIO& stream, void* argument) override;
  bool write(StreamIO& stream, void* argument) const override;
  void dump(std::int32_t detail, std::int32_t indent) const override;
  // Collisions use the least detailed level.
  std::int32_t collectParts(KrPartCollection& list) override;

  // The level for the current camera position.
  [[nodiscard]] std::int32_t chooseLevel() const;

  std::vector<std::int32_t> fpSizeList;  // one per child
};

// 16.16, initially 1.0; from the player's detail preference.
void kr_set_detail_scale(std::int32_t scale);
[[nodiscard]] std::int32_t kr_get_detail_scale();
