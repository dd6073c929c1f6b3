// The demo aircraft: "MODEL.DAT" in the working directory.

#include "demo.h"

#include "model_writer.h"

DEMO_WRITER(600, "flight") { return write_model_file(dir / "MODEL.DAT", demo_aircraft_model(), why); }
