/*
 * An instance draws a shape it does not own, adding its own cell state, an optional transform and
 * an optional material override. Before drawing, it makes these current and then hands over to the
 * shape. Two instances can also be tested for collision, by the whole shapes first and then part
 * against part. The current cell state is shared by all instances, so an instance withdraws its
 * own before freeing it.
 */
#include "kr_sinst.h"

#include "v_assert.h"

namespace {

constexpr const char* kInstanceHeader = "..\\vantor\\inc\\kr_sinst";

// Puts a shape's own material list and owns flag back when the override ends.
class OverrideScope {
 public:
  // A null list makes the scope do nothing, so the shape keeps its own materials.
  OverrideScope(KrShape& shape, KrMaterialList* list) : shape_(shape), active_(list != nullptr) {
    if (!active_) return;
    // Read before the swap, because setMaterialList clears the flag. It stays clear during the
    // override, so the shape does not own the borrowed list.
    owns_ = shape.ownsMaterialList();
    own_ = shape.setMaterialList(list);
  }
  ~OverrideScope() {
    if (!active_) return;
    // The list goes back first; in the other order setMaterialList would wipe the restored flag.
    shape_.setMaterialList(own_);
    shape_.setOwnsMaterialList(owns_);
  }
  OverrideScope(const OverrideScope&) = delete;
  OverrideScope& operator=(const OverrideScope&) = delete;

 private:
  KrShape& shape_;
  bool active_;
  bool owns_ = false;
  KrMaterialList* own_ = nullptr;
};

}  // namespace

KrShapeInstance::KrShapeInstance(KrShape* shape, bool usesContext) {
  setShape(shape);
  usesContext_ = usesContext ? 1 : 0;
}

KrShapeInstance::~KrShapeInstance() {
  // Without this the global pointer would outlive the state that cellState_ frees.
  if (cellState_ != nullptr && kr_current_cell_state() == cellState_.get()) kr_set_current_cell_state(nullptr);
}

void KrShapeInstance::setShape(KrShape* shape) {
  vantor_check(shape != nullptr, kInstanceHeader, 208, "KrShapeInstance::setShape: null shape pointer");
  shape_ = shape;
  // The old state is withdrawn before it is freed. A shape without sequences then leaves
  // cellState_ null, and any material override ends with the change of shape.
  if (cellState_ != nullptr && kr_current_cell_state() == cellState_.get()) kr_set_current_cell_state(nullptr);
  cellState_.reset();
  if (shape != nullptr && shape->getSequenceCount() > 0)
    cellState_ = std::make_unique<KrCellState>(shape->getSequenceCount(), shape->sequenceLengths.data());
  override_ = nullptr;
}

KrShape* KrShapeInstance::GetShape() const {
  vantor_check(shape_ != nullptr, kInstanceHeader, 232, "KrShapeInstance::GetShape: null shape pointer");
  return shape_;
}

void KrShapeInstance::setDir(std::int32_t first, std::int32_t second, std::int32_t third) {
  vantor_check(usesContext_ != 0, kInstanceHeader, 281, "KrShapeInstance::setDir: shape instance does not use context");
  context_.setDir(first, second, third);
}

void KrShapeInstance::moveDir(const IntEulerAngles& delta) {
  vantor_check(usesContext_ != 0, kInstanceHeader, 260,
               "KrShapeInstance::moveDir: shape instance does not use context");
  context_.moveDir(delta);
}

void KrShapeInstance::prepareDraw() {
  // An instance without sequences leaves the current cell state as it was.
  if (cellState_ != nullptr) kr_set_current_cell_state(cellState_.get());
  if (usesContext_ != 0) kr_current_camera()->setObjectTransform(context_.getTransform());
}

void KrShapeInstance::render(std::int32_t flags) {
  if (flags == KR_CLIP_CULL || shape_ == nullptr) return;
  // Must stay in scope until the shape has drawn, as its destructor puts the shape's own materials
  // back.
  const OverrideScope scope(*shape_, override_);
  prepareDraw();
  shape_->render(flags);
}

void KrShapeInstance::renderBounds(std::int32_t flags) {
  if (flags == KR_CLIP_CULL || shape_ == nullptr) return;
  prepareDraw();
  shape_->renderBounds(flags);
}

void KrShapeInstance::collect(KrPartCollection& list) {
  if (cellState_ != nullptr) kr_set_current_cell_state(cellState_.get());
  // Starts the collection afresh, so a null shape yields an empty one.
  list.count = 0;
  if (shape_ != nullptr) shape_->collectParts(list);
}

// Finds the first pair of touching parts. The matrix m leads from b's space through the common
// space into a's, which is the direction intersects expects; pair may be null if only the answer
// matters.
bool KrShapeInstance::collide(KrShapeInstance& a, const FixedTransform& ta, KrShapeInstance& b,
                              const FixedTransform& tb, Pair* pair) {
  FixedTransform toA = ta;
  toA.invert();
  FixedTransform m;
  transform_multiply(tb, toA, m);
  KrPartCollection partsA, partsB;
  a.collect(partsA);
  b.collect(partsB);
  if (partsA.count == 0 || partsB.count == 0) return false;
  // Entry 0 is the shape itself, so this rejects distant shapes before the pair loop. With 4 and 3
  // entries the loop has at most 3 * 2 = 6 pairs to try.
  if (!partsA.parts[0]->intersects(m, *partsB.parts[0])) return false;
  for (std::int32_t i = 1; i < partsA.count; ++i) {
    for (std::int32_t j = 1; j < partsB.count; ++j) {
      if (!partsA.parts[i]->intersects(m, *partsB.parts[j])) continue;
      if (pair != nullptr) *pair = Pair{partsA.parts[i], partsB.parts[j]};
      return true;
    }
  }
  return false;
}
