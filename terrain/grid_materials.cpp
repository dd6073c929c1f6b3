// The hand-off from terrain squares to the 3-D library's material lists.

#include "grid_file.h"

// Waits for the material lists of the 3-D library: no square has a material yet.
KrMaterial* grid_material(const KrMaterialList*, std::int32_t) { return nullptr; }
