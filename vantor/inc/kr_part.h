#pragma once
// The part tree of a shape. KrPartBase is every node: an identifier, a
// bounding sphere and box, drawing, storing, searching and collision tests.
// KrPartList owns child parts and forwards to them.

#include <cstdint>
#include <vector>

#include "kr_cam.h"
#include "m_base.h"
#include "m_matrix.h"
#include "persist.h"

// Class ids of the part classes (group 20).
inline constexpr std::uint32_t KR_CLASS_MESH = class_id(20, 40);
inline constexpr std::uint32_t KR_CLASS_PART_LIST = class_id(20, 60);
inline constexpr std::uint32_t KR_CLASS_BSP_PART = class_id(20, 70);
inline constexpr std::uint32_t KR_CLASS_CELL_ANIM_PART = class_id(20, 81);
inline constexpr std::uint32_t KR_CLASS_DETAIL_PART = class_id(20, 90);
inline constexpr std::uint32_t KR_CLASS_SHAPE = class_id(20, 100);
inline constexpr std::uint32_t KR_CLASS_BITMAP_FRAME_PART = class_id(20, 110);
inline constexpr std::uint32_t KR_CLASS_NULL_PART = class_id(20, 120);
// A retired id: how a list stores a child entry that holds no part.
inline constexpr std::uint32_t KR_CLASS_EMPTY_ENTRY = class_id(20, 1);

// Anything the 3-D layer draws. render takes the clip code (KR_CLIP_*, or
// KR_CLIP_UNTESTED when the sphere has not been tested yet).
class KrRenderItem {
 public:
  virtual ~KrRenderItem() = default;
  virtual void render(std::int32_t flags) = 0;
  // Every face's material := table[material] (parts); nothing elsewhere.
  virtual void remapMaterials(const std::int32_t* table) {}
};

class KrPartBase;

// The parts gathered for a collision test; nothing is written past capacity.
struct KrPartCollection {
  static constexpr std::int32_t kCapacity = 100;
  std::int32_t count = 0;
  KrPartBase* parts[kCapacity]{};
  // Appends; false when full.
  bool add(KrPartBase* part);
};

struct KrSphere {
  IntPoint3 centre;
  std::int32_t radius;
};

class KrPartBase : public KrRenderItem, public ClassItem {
 public:
  KrPartBase() = default;

  [[nodiscard]] std::uint32_t getClassId() const override { return 0; }
  [[nodiscard]] std::uint32_t getStoredSize() const override { return 24; }
  [[nodiscard]] std::uint32_t getMemorySize() const override { return sizeof(KrPartBase); }
  bool read(StreamIO& stream, void* argument) override;
  bool write(StreamIO& stream, void* argument) const override;
  void dump(std::int32_t detail, std::int32_t indent) const override;

  // This part when it carries the id, else null.
  [[nodiscard]] virtual KrPartBase* findPart(std::int32_t id);
  // The address of the child entry holding the part with the id (lists only).
  [[nodiscard]] virtual KrPartBase** findPartSlot(std::int32_t id) { return nullptr; }
  virtual void computeBounds();
  // The bounding box in palette colour 0; with flags, only when wholly in view.
  virtual void renderBounds(std::int32_t flags);
  // Appends the drawable parts; returns how many were appended.
  virtual std::int32_t collectParts(KrPartCollection& list);
  // Approximate distance between the sphere's centre (through T) and fCenter
  // against the two radii.
  [[nodiscard]] virtual bool intersectsSphere(const FixedTransform& t, const KrSphere& sphere) const;
  // The other box (min corner through T, edges along T's rows) against the bounds.
  [[nodiscard]] virtual bool intersectsBox(const FixedTransform& t, const IntBox3& box) const;
  [[nodiscard]] virtual bool intersects(const FixedTransform& t, const KrPartBase& other) const;

  // Every part draws with its owner's object transform.
  void selectTransform() const {}

  [[nodiscard]] std::int32_t getRadius() const { return fRadius; }
  [[nodiscard]] const IntPoint3& getCenter() const { return fCenter; }
  [[nodiscard]] const IntBox3& getBounds() const { return bounds; }
  [[nodiscard]] std::int32_t getId() const { return fIDnumber; }

  std::int32_t fTransform = -1;
  std::int32_t fIDnumber = 0;
  std::int32_t fRadius = 0;
  IntPoint3 fCenter{0, 0, 0};
  IntBox3 bounds{IntPoint3(0, 0, 0), IntPoint3(0, 0, 0)};

 protected:
  // The base dump's field lines.
  void dumpBase(std::int32_t detail, std::int32_t indent) const;
};

class KrPartList : public KrPartBase {
 public:
  KrPartList() = default;
  ~KrPartList() override;

  void render(std::int32_t flags) override;
  void remapMaterials(const std::int32_t* table) override;
  [[nodiscard]] std::uint32_t getClassId() const override { return KR_CLASS_PART_LIST; }
  [[nodiscard]] std::uint32_t getStoredSize() const override;
  [[nodiscard]] std::uint32_t getMemorySize() const override;
  // Base fields, the child count (bounded by the chunk) and the children; a
  // child that does not load is a null entry. Lists nest at most kMaxDepth deep.
  bool read(StreamIO& stream, void* argument) override;
  bool write(StreamIO& stream, void* argument) const override;
  void dump(std::int32_t detail, std::int32_t indent) const override;
  [[nodiscard]] KrPartBase* findPart(std::int32_t id) override;
  [[nodiscard]] KrPartBase** findPartSlot(std::int32_t id) override;
  void computeBounds() override;
  std::int32_t collectParts(KrPartCollection& list) override;

  [[nodiscard]] std::int32_t getNumParts() const { return static_cast<std::int32_t>(children_.size()); }
  // The i-th child entry, by reference so a caller can replace the child.
  [[nodiscard]] KrPartBase*& getPart(std::int32_t i) { return children_[static_cast<std::size_t>(i)]; }
  [[nodiscard]] KrPartBase* getPart(std::int32_t i) const { return children_[static_cast<std::size_t>(i)]; }
  // Takes ownership (writers and tests).
  void addPart(KrPartBase* part) { children_.push_back(part); }

  static constexpr std::int32_t kMaxDepth = 32;

 protected:
  // The list's own dump lines (after the base).
  void dumpList(std::int32_t detail, std::int32_t indent) const;
  // Size of base, count and child chunks; 0 when any child's is open.
  [[nodiscard]] std::uint32_t listStoredSize() const;

  std::vector<KrPartBase*> children_;
};

// True when the stream has not read past the end of the chunk being loaded:
// a part whose data run over its chunk's stated size is corrupt.
[[nodiscard]] bool kr_read_within_chunk(const StreamIO& stream);

// The factories of the part classes: a new part read from the stream, or
// none when its data are bad or overrun its chunk.
template <class Part>
[[nodiscard]] ClassItem* kr_make_part(StreamIO& stream, void* argument) {
  Part* const part = new Part;
  if (part->read(stream, argument) && kr_read_within_chunk(stream)) return part;
  delete part;
  return nullptr;
}
