#pragma once
// A placed shape: its own placement (KrContext), animation state and,
// optionally, a material list that replaces the shape's while it is drawn.

#include <cstdint>
#include <memory>

#include "kr_cell.h"
#include "kr_base.h"
#include "kr_shape.h"

class KrShapeInstance : public KrRenderItem {
 public:
  // The shape is not owned (checked: not null).
  KrShapeInstance(KrShape* shape, bool usesContext);
  ~KrShapeInstance() override;
  KrShapeInstance(const KrShapeInstance&) = delete;
  KrShapeInstance& operator=(const KrShapeInstance&) = delete;

  // Nothing for KR_CLIP_CULL; otherwise sets the cell state, the override
  // and (with a context) the object transform, and draws the shape. The
  // shape's own list and owns flag are always put back.
  void render(std::int32_t flags) override;
  void renderBounds(std::int32_t flags);

  // A new shape: a fresh cell state when it has sequences, no override.
  void setShape(KrShape* shape);
  [[nodiscard]] KrShape* GetShape() const;
  [[nodiscard]] KrCellState* getCellState() const { return cellState_.get(); }
  void setOverride(KrMaterialList* list) { override_ = list; }
  [[nodiscard]] KrMaterialList* getOverride() const { return override_; }
  [[nodiscard]] KrContext& context() { return context_; }
  void setDir(std::int32_t first, std::int32_t second, std::int32_t third);
  void moveDir(const IntEulerAngles& delta);
  [[nodiscard]] bool usesContext() const { return usesContext_ != 0; }

  // True when some part of a touches some part of b (transforms: object to
  // world). The pair found is stored when asked for.
  struct Pair {
    KrPartBase* a;
    KrPartBase* b;
  };
  [[nodiscard]] static bool collide(KrShapeInstance& a, const FixedTransform& ta, KrShapeInstance& b,
                                    const FixedTransform& tb, Pair* pair = nullptr);

 private:
  void prepareDraw();
  void collect(KrPartCollection& list);

  KrShape* shape_ = nullptr;
  std::unique_ptr<KrCellState> cellState_;
  KrMaterialList* override_ = nullptr;
  KrContext context_;
  std::uint8_t usesContext_ = 0;
};
