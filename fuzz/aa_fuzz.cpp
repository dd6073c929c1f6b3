// "AA.DAT": read from the working directory as the simulator reads it, then
// a site fires for some steps at objects and at the player placed by the
// rest of the input (scenario positions are not range-checked at load).

#include "fuzz.h"

#include "AA.h"
#include "ACTOR.h"
#include "AMATH.h"
#include "COMBATSTUBS.h"
#include "DUMMY.h"
#include "MAIN.h"
#include "NPC_NPC.h"
#include "SIM.h"
#include "SNARIO.h"
#include "TIME.h"
#include "aa_writer.h"

namespace {

// Two words fill all 32 bits, so a position can lie anywhere in the signed range, negative values
// included.
std::int32_t coordinate(fuzz::Picker& pick) {
  return static_cast<std::int32_t>(pick.word() | pick.word() << 16);
}

IntPoint3 point(fuzz::Picker& pick) {
  IntPoint3 p;
  p.x = coordinate(pick);
  p.y = coordinate(pick);
  p.z = coordinate(pick);
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enter_scratch();
  // Up to AA_FILE_BYTES of the input become the file. A shorter input gives a short file and
  // leaves the picker nothing to read.
  const std::size_t fileBytes = std::min(size, AA_FILE_BYTES);
  (void)fuzz::write_file("AA.DAT", {data, fileBytes});
  // When the loader exits there is no site data to fire with, so the run ends here.
  if (!fuzz::catch_exits([] { aa_load(); })) return 0;

  fuzz::Picker pick({data + fileBytes, size - fileBytes});
  // This state is global and outlives a call. Resetting it, with the random numbers and the clock,
  // makes a result depend on the input alone and not on the inputs run before it.
  world_reset();
  scenario = Scenario{};
  world_objects.assign(6, WorldObject{});
  shape_set.assign(256, ShapeInfo{50, {}, 0});
  standin::combat_reset();
  weapon_init();
  random_reset();
  time_set_base(60);
  time_update(60);
  sim_mission = SimMission{};
  // The remainder keeps Threat within 0 to 2.
  sim_mission.Threat = static_cast<std::int16_t>(pick.byte() % 3);

  WorldObject& site = world_objects[2];
  site.kind = 0x19;
  site.type = 37;
  site.flags = WO_ACTIVE | WO_WEAPONS_FREE;
  site.engagement = WO_AA_MODE;
  site.position = point(pick);
  for (std::size_t i = 3; i < 5; ++i) {
    WorldObject& target = world_objects[i];
    target.type = 5;
    target.flags = WO_ACTIVE;
    target.position = point(pick);
  }
  // These are the indexes of the two objects placed in the loop above; the site itself is object
  // 2.
  scenario.side0_list = {3, 4};
  player_object.position = point(pick);
  (void)aa_fire_value(site.position, player_object.position);
  for (std::int32_t step = 0; step < 40; ++step) aa_engage(site, nullptr);
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  fuzz::Bytes near = aa_encode(demo_aa_values());
  // One byte for Threat (2 % 3 = 2), twelve for the site's point, then the start of the first
  // target's.
  const std::uint8_t placing[] = {2, 0x10, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0, 0x20};
  near.insert(near.end(), std::begin(placing), std::end(placing));
  seeds.push_back({"demo-near", near});
  const fuzz::Bytes plain = aa_encode(demo_aa_values());
  seeds.push_back({"demo", plain});
}
