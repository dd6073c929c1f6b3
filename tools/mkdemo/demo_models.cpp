// The demo's models: "shapes.vol" with every vehicle, building, weapon and
// effect the mission shape lists name, their material lists and textures.
// The shapes part (rank 750) adds the texture lists to the same volume.

#include "demo.h"

#include "demo_models.h"

DEMO_WRITER(650, "models") { return demomodels::write_shapes_volume(dir / "shapes.vol", why); }
