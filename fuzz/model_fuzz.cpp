// "MODEL.DAT": read from the working directory as the simulator reads it at
// start-up, then the aircraft set up at rest or at speed and flown for a few
// hundred steps with the controls the rest of the input gives.

#include "fuzz.h"

#include "ENHANCE.h"
#include "FM.h"
#include "TIME.h"
#include "model_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enter_scratch();
  const std::size_t fileBytes = std::min(size, MODEL_FILE_BYTES);
  (void)fuzz::write_file("MODEL.DAT", {data, fileBytes});
  if (!fuzz::catch_exits([] { model_load(); })) return 0;

  fuzz::Picker pick({data + fileBytes, size - fileBytes});
  FlightObject object;
  object.position = {0, 0, static_cast<std::int32_t>(pick.word()) * 4};
  FixedRotation rotation{};
  model_bind_player(&object, &rotation);
  time_init();
  time_set_base(NOMINAL_FRAME_TICKS);
  time_update(NOMINAL_FRAME_TICKS);
  model_reset(static_cast<std::int16_t>(pick.byte()));
  const std::span<const std::uint8_t> script = pick.rest();
  for (std::size_t step = 0; step < 300; ++step) {
    const std::uint8_t c = script.empty() ? 0 : script[step % script.size()];
    FlightControls controls;
    controls.roll = static_cast<std::int16_t>((c & 3) * 128 - 256);
    controls.pitch = static_cast<std::int16_t>(((c >> 2) & 3) * 128 - 256);
    controls.rudder = static_cast<std::int16_t>(((c >> 4) & 3) - 1);
    controls.throttle = static_cast<std::int16_t>((c >> 6) * 85);
    fm_step(player_flight(), controls);
  }
  model_bind_player(nullptr, nullptr);
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  const auto bytes = model_encode(demo_aircraft_model());
  fuzz::Bytes airborne(bytes.begin(), bytes.end());
  for (const std::uint8_t b : {0x00, 0x02, 0xFF, 0x10, 0x35, 0x9A}) airborne.push_back(b);
  seeds.push_back({"demo-airborne", airborne});
  seeds.push_back({"demo-ground", fuzz::Bytes(bytes.begin(), bytes.end())});
}
