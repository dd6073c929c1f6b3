#pragma once
// The player aircraft's flight model: control inputs become roll, pitch and
// yaw rates, the attitude is integrated, lift, side force, thrust, gravity and
// drag are summed in body axes, and the body velocity and world position are
// integrated, with the ground, stalls, spins, overspeed and the ceiling. All
// integer arithmetic on 16-bit angles; every per-step change goes through
// frame_scale, and the fractions dropped are carried between steps.

#include "m_base.h"
#include "m_matrix.h"

#include <cstdint>

// The aircraft's numbers; the first 126 bytes of "MODEL.DAT" (decoded field
// by field by ENHANCE). Angles are 16-bit angles, speeds body-velocity units
// per nominal frame, factors fractions of 1024 unless noted.
struct AircraftModel {
  std::int16_t stallAngle = 0;
  std::int16_t liftFactor = 0;
  std::int16_t sideForceFactor = 0;
  std::int16_t thrust = 0;
  std::int32_t dragX = 0;
  std::int32_t dragY = 0;
  std::int32_t dragZ = 0;
  std::int16_t groundFriction = 0;
  std::int16_t rollAccel = 0;
  std::int16_t rollDecel = 0;
  std::int16_t pitchAccel = 0;
  std::int16_t pitchDecel = 0;
  std::int16_t maxRollRate = 0;
  std::int16_t maxPitchRate = 0;
  std::int16_t yawStability = 0;
  std::int16_t rollAsymmetry = 0;
  std::int16_t rudderRate = 0;
  std::int16_t alphaLimitGain = 0;
  std::int16_t levelRate = 0;
  std::int16_t sideslipBankLimit = 0;
  std::int16_t throttleYawFactor = 0;
  std::int16_t stallEnabled = 0;
  std::int16_t spinThreshold = 0;
  std::int16_t spinRate = 0;
  std::int16_t gearHeight = 0;
  std::int16_t groundPitch = 0;
  std::int32_t landingMaxSpeed = 0;
  std::int32_t landingMaxSink = 0;
  std::int16_t landingMaxRoll = 0;
  std::int16_t landingMaxPitch = 0;
  std::int16_t landingMinPitch = 0;
  std::int16_t groundSettleRate = 0;
  std::int16_t rotateSpeed = 0;
  std::int16_t groundAlphaSpeed = 0;
  std::int16_t groundPitchFriction = 0;
  std::uint16_t word92 = 0;
  std::int16_t overspeed = 0;
  std::int32_t ceiling = 0;
  std::int16_t topSpeed = 0;
  std::int16_t bankYawRight = 0;
  std::int16_t bankYawLeft = 0;
  std::uint16_t word112 = 0;
  std::int16_t turnDrag = 0;
  std::int16_t levelSnap = 0;
  std::int16_t bankedPullReduction = 0;
};

// The part of the player's dynamic object the flight model moves: position
// (z up) and the angles pitch, roll, heading (16-bit angles in 32-bit words).
struct FlightObject {
  IntPoint3 position{0, 0, 0};
  IntEulerAngles angles{0, 0, 0};
};

// The input of one step. roll and pitch run -256..256 (the step shapes them
// in place), throttle 0..256; responseScale 256 is nominal.
struct FlightControls {
  std::int16_t roll = 0;
  std::int16_t pitch = 0;
  std::int16_t rudder = 0;
  std::int16_t throttle = 0;
  std::int16_t responseScale = 256;
  std::int16_t spare1 = 0;
  std::int16_t spare2 = 0;
  std::uint8_t flag = 0;
};

inline constexpr std::uint8_t FM_OUT_OF_CONTROL = 0x01;
inline constexpr std::uint8_t FM_STALL_WARNING = 0x02;
inline constexpr std::uint8_t FM_SPIN = 0x04;
inline constexpr std::uint8_t FM_OVERSPEED_WARNING = 0x08;
inline constexpr std::uint8_t FM_OVERSPEED = 0x10;

inline constexpr std::int16_t FM_NO_FORCE = -32768;  // lastLift / lastSideForce: none yet

struct FlightState {
  FlightObject* object = nullptr;
  AircraftModel* model = nullptr;
  FixedRotation* rotation = nullptr;  // kept equal to the object's angles
  std::int32_t bodySpeedScaled[3] = {};
  std::int32_t worldSpeedScaled[3] = {};
  std::int16_t rollRate = 0;
  std::int16_t pitchRate = 0;
  std::int16_t alpha = 0;
  std::int16_t spare1 = 0;
  std::int16_t rudderState = 0;
  std::int16_t lastLift = FM_NO_FORCE;
  std::int16_t lastSideForce = FM_NO_FORCE;
  std::int32_t velocityCarry[3] = {};
  std::int32_t dragCarry[3] = {};
  std::int16_t lastTurn = 0;
  std::int16_t spare2 = 0;
  IntPoint3 velocity{0, 0, 0};  // body axes: x right, y forward, z up
  IntPoint3 worldVelocity{0, 0, 0};
  std::int32_t positionCarry[3] = {};
  std::uint8_t flags = 0;
  std::uint8_t landingSeverity = 0;  // worst touchdown: 0 clean .. 3 crash
};

// World units moved per 1024 velocity units, and the downward force per step;
// both from "MODEL.DAT", handed over at mission start.
void fm_set_world_constants(std::int16_t position_scale, std::int16_t gravity);
[[nodiscard]] std::int16_t fm_position_scale();
[[nodiscard]] std::int16_t fm_gravity();

// The height of the surface under a point (terrain or an object the aircraft
// stands on). Until one is set the surface is flat at height 0.
using SurfaceHeightFn = std::int32_t (*)(const IntPoint3& point, bool& on_object);
void fm_set_surface_height(SurfaceHeightFn fn);

// One step of the player's flight (twice at half the frame factor when the
// factor is 256 or more). Call once per simulation step.
void fm_step(FlightState& state, FlightControls& controls);
// The integration of one time slice with the model state.model points to;
// fm_step calls it with the step's working copy of the model.
void fm_integrate(FlightState& state, FlightControls& controls);

// world := body in world axes through the state's attitude; body := world in body axes.
[[nodiscard]] IntPoint3 fm_body_to_world(const FixedRotation& rotation, const IntPoint3& body);
[[nodiscard]] IntPoint3 fm_world_to_body(const FixedRotation& rotation, const IntPoint3& world);
// The six scaled speeds from velocity and worldVelocity.
void fm_refresh_scaled_speeds(FlightState& state);
