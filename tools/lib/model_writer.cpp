/*
 * Supplies a complete set of flight numbers for a demo aircraft and stores such a set on disk in
 * its encoded form. The two functions are independent, so a caller can change fields of the demo
 * model before writing it.
 */
#include "model_writer.h"

#include <fstream>

ModelFile demo_aircraft_model() {
  ModelFile f;
  AircraftModel& m = f.model;
  m.stallAngle = 3000;  // about 16 degrees
  m.liftFactor = 100;
  m.sideForceFactor = 300;
  m.thrust = 30;  // top speed 3072 with dragY 10
  m.dragX = 600;
  m.dragY = 10;
  m.dragZ = 600;
  m.groundFriction = 40;
  m.rollAccel = 1200;
  m.rollDecel = 800;
  m.pitchAccel = 800;
  m.pitchDecel = 400;
  m.maxRollRate = 1500;
  m.maxPitchRate = 600;
  m.yawStability = 400;
  m.rollAsymmetry = 3;
  m.rudderRate = 20;
  m.alphaLimitGain = 50;
  m.levelRate = 80;
  m.sideslipBankLimit = 5461;
  m.throttleYawFactor = 0;
  m.stallEnabled = 1;
  m.spinThreshold = 0;
  m.spinRate = 1000;
  m.gearHeight = 20;
  m.groundPitch = 0;
  m.landingMaxSpeed = 1800;
  m.landingMaxSink = 300;
  m.landingMaxRoll = 2000;
  m.landingMaxPitch = 3000;
  m.landingMinPitch = -1000;
  m.groundSettleRate = 200;
  m.rotateSpeed = 600;
  m.groundAlphaSpeed = 900;
  m.groundPitchFriction = 0;
  m.overspeed = 3600;
  m.ceiling = 30000;
  // Repeats the speed that thrust and dragY balance at, so a change to either of those needs a new
  // value here.
  m.topSpeed = 3072;
  m.bankYawRight = 55;
  m.bankYawLeft = 55;
  m.turnDrag = 20;
  m.levelSnap = 100;
  m.bankedPullReduction = 0;
  f.positionScale = 16;
  f.gravity = 16;
  return f;
}

// Replaces an existing file. On failure, why names the path and tells whether creating or writing
// failed; on success it is left untouched.
bool write_model_file(const std::filesystem::path& path, const ModelFile& file, std::string& why) {
  const auto bytes = model_encode(file);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    why = "cannot create " + path.string();
    return false;
  }
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    why = "cannot write " + path.string();
    return false;
  }
  return true;
}
