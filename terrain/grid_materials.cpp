// The hand-off from terrain squares to the 3-D library's material lists.

#include "grid_file.h"
#include "kr_mat.h"

KrMaterial* grid_material(const KrMaterialList* list, std::int32_t index) {
  return list != nullptr ? list->getMaterial(index) : nullptr;
}
