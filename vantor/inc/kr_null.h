#pragma once
// Leaf parts without geometry: the null part (a mount point, a marker, an
// empty animation cell) and the bitmap frame (a camera-facing sprite of one
// texture rectangle anchored at the object's origin).

#include <cstdint>

#include "kr_part.h"

class KrNullPart : public KrPartBase {
 public:
  void render(std::int32_t flags) override {}
  [[nodiscard]] std::uint32_t getClassId() const override { return KR_CLASS_NULL_PART; }
  [[nodiscard]] std::uint32_t getMemorySize() const override { return sizeof(KrNullPart); }
  void dump(std::int32_t detail, std::int32_t indent) const override { ClassItem::dump(detail, indent); }
};

class KrBitmapFramePart : public KrPartBase {
 public:
  // A texture material's rectangle facing the camera, drawn unlit; nothing
  // for other materials, a missing texture, or a centre not beyond near.
  void render(std::int32_t flags) override;
  [[nodiscard]] std::uint32_t getClassId() const override { return KR_CLASS_BITMAP_FRAME_PART; }
  [[nodiscard]] std::uint32_t getStoredSize() const override { return 24 + 20; }
  [[nodiscard]] std::uint32_t getMemorySize() const override { return sizeof(KrBitmapFramePart); }
  // Stored after the base: mat, x-offset, y-offset, scale, squish.
  bool read(StreamIO& stream, void* argument) override;
  bool write(StreamIO& stream, void* argument) const override;
  void dump(std::int32_t detail, std::int32_t indent) const override;
  void computeBounds() override;

  std::int32_t mat = 0;
  std::int32_t scale = 0;     // 16.16 world units per texel
  std::int32_t xOffset = 0;   // texels left of the anchor
  std::int32_t yOffset = 0;   // texels above the anchor
  std::int32_t squish = 0;    // keep upright against roll, squash with pitch
};
