#pragma once
// A loaded model: the root of a part tree, the sequence lengths its
// cell-animation parts step through, and the material list its faces use.
// Shapes are loaded once and shared by their instances.

#include <cstdint>
#include <vector>

#include "kr_part.h"

class KrMaterialList;
class GFXPalette;

class KrShape : public KrPartList {
 public:
  KrShape() = default;
  ~KrShape() override;

  // Tests its own sphere when given KR_CLIP_UNTESTED, installs its material
  // list for the call, switches 2-D clipping off when no side is crossed.
  void render(std::int32_t flags) override;
  [[nodiscard]] std::uint32_t getClassId() const override { return KR_CLASS_SHAPE; }
  [[nodiscard]] std::uint32_t getStoredSize() const override;
  [[nodiscard]] std::uint32_t getMemorySize() const override;
  // The part list, then the sequence count (bounded by the chunk) and lengths.
  bool read(StreamIO& stream, void* argument) override;
  bool write(StreamIO& stream, void* argument) const override;
  void dump(std::int32_t detail, std::int32_t indent) const override;
  void renderBounds(std::int32_t flags) override;
  // The shape itself, then its children's parts.
  std::int32_t collectParts(KrPartCollection& list) override;

  [[nodiscard]] std::int32_t getSequenceCount() const { return static_cast<std::int32_t>(sequenceLengths.size()); }
  // Checked: the shape has sequences.
  [[nodiscard]] const std::uint32_t* GetSequenceLengthArray() const;
  // Checked: a list is installed.
  [[nodiscard]] KrMaterialList* GetMaterialList() const;
  [[nodiscard]] KrMaterialList* materialList() const { return materialList_; }
  // Installs a list the shape does not own; returns the previous one.
  KrMaterialList* setMaterialList(KrMaterialList* list);
  [[nodiscard]] bool ownsMaterialList() const { return ownsList_ != 0; }
  void setOwnsMaterialList(bool owns) { ownsList_ = owns ? 1 : 0; }

  std::vector<std::uint32_t> sequenceLengths;  // low 16 bits: cells

 private:
  // Runs draw() with the list installed and the clip flag set for `flags`.
  template <class Draw>
  void withFrameState(std::int32_t flags, Draw draw);

  KrMaterialList* materialList_ = nullptr;
  std::uint8_t ownsList_ = 0;
};

// Loads "name" (".hk2" appended when it has no extension, then ".hks" in
// its place) and the ".hml" of the same stem; null when no file or no shape.
[[nodiscard]] KrShape* kr_load_shape(const char* fileName, GFXPalette* palette);
