// The demo aircraft: "MODEL.DAT" in the working directory.

#include "demo.h"

#include "SIM.h"
#include "model_writer.h"

DEMO_WRITER(600, "flight") {
  // The flight model's ground contact must agree with the simulation's: the
  // aircraft rests on its wheels at the wheel height.
  ModelFile model = demo_aircraft_model();
  model.model.gearHeight = WHEEL_HEIGHT;
  return write_model_file(dir / "MODEL.DAT", model, why);
}
