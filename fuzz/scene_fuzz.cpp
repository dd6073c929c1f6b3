// Scene files ("S<n>.dat": the terrain database's name and its material
// list's): read at a mission start, then the ground asked about as the
// simulation asks it.

#include "mission.h"

#include "SCENE.h"
#include "WORLD.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SceneFileNames names;
  if (scene_file_decode({data, size}, names)) {
    for (const std::string* name : {&names.database, &names.materials}) {
      FUZZ_CHECK(name->size() <= 19);
      FUZZ_CHECK(name->find('\0') == std::string::npos);
    }
    FUZZ_CHECK(names.database.size() + names.materials.size() + 2 <= size);
  }
  fuzz::enter_demo_campaign();
  (void)fuzz::write_file("demo/cmp1/S0.dat", {data, size});
  (void)fuzz::catch_exits([] {
    scene_setup(0);
    const IntPoint3 field{WORLD_OFFSET, WORLD_OFFSET, 200};
    const IntPoint3 north{WORLD_OFFSET, WORLD_OFFSET + 40000, 200};
    (void)ground_height(field);
    (void)ground_is_level(north);
    (void)terrain_line_clear(field, north);
    scene_teardown();
  });
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) { fuzz::campaign_seeds(seeds, {"S0.dat", "S1.dat", "S2.dat"}); }
