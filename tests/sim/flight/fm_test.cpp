/*
 * Drives the flight model step by step and compares speed, position, stall flags, lift and landing
 * severity with worked-out values. Most tests build a Flight, which owns a model copy, an object,
 * a rotation and a state, then call step with controls; inert_model removes the forces so that a
 * test can switch on just the one it measures. The time factor, world constants, surface height
 * and random sequence are shared by all flights, so they are set before stepping. The last test
 * sends scripted keys through the input poll into the player's flight and compares a hash of the
 * whole run.
 */
#include "ENHANCE.h"
#include "FM.h"

#include "AMATH.h"
#include "INPUT.h"
#include "MAIN.h"
#include "TIME.h"
#include "model_writer.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/joystick.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

// The base stays at 256, so a factor of 256 is one full step and 128 half of one.
void set_factor(std::int16_t factor) {
  time_set_base(256);
  time_update(factor);
}

// One aircraft in flight or on the ground, over a copy of a model.
struct Flight {
  // A copy of its own is needed because fm_init writes topSpeed into the model it is given. The
  // state in turn keeps the address of object, so a Flight must stay where it was built: a copy of
  // it would go on moving the first one's object.
  AircraftModel model;
  FlightObject object;
  FixedRotation rotation{};
  FlightState state;

  Flight(const ModelFile& file, IntPoint3 position, IntEulerAngles angles, std::int16_t throttle) : model(file.model) {
    // These constants are global, and the Flight built last decides them for all. Tests that step
    // two flights side by side therefore build both from the same file.
    fm_set_world_constants(file.positionScale, file.gravity);
    object.position = position;
    object.angles = angles;
    fm_init(state, &object, &model, &rotation, throttle);
  }
  // Sets the body velocity (and the world one to match).
  void fly_at(IntPoint3 body) {
    state.velocity = body;
    state.worldVelocity = fm_body_to_world(rotation, body);
  }
  void step(FlightControls controls) { fm_step(state, controls); }
};

// A model with every force off; tests switch on what they look at.
ModelFile inert_model() {
  ModelFile f = demo_aircraft_model();
  AircraftModel& m = f.model;
  m.liftFactor = 0;
  m.thrust = 0;
  m.dragX = m.dragY = m.dragZ = 0;
  m.pitchAccel = m.pitchDecel = 0;
  m.rollAccel = m.rollDecel = 0;
  m.yawStability = 0;
  f.gravity = 0;
  // At this scale and a factor of 256, a velocity of 1 moves the aircraft one position unit per
  // step, which lets the tests add up distances directly.
  f.positionScale = 1024;
  return f;
}

class FlightModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    time_init();
    random_reset();
    set_factor(256);
    // Without a height function the ground lies at 0, so an aircraft on its wheels has z equal to
    // gearHeight.
    fm_set_surface_height(nullptr);
  }
};

TEST_F(FlightModelTest, FullAndHalfThrottleHoldTheirSteadySpeed) {
  ModelFile file = inert_model();
  file.model.thrust = 300;
  file.model.dragY = 100;
  for (const std::int16_t throttle : {std::int16_t{256}, std::int16_t{128}}) {
    Flight f(file, {0, 0, 10000}, {0, 0, 0}, throttle);
    // Thrust and drag balance here: 300 * 256 * 4 / 100 = 3072 at full throttle, 1536 at half.
    // fm_init already starts at this speed, so fifty steps must neither add to it nor take from
    // it.
    const std::int32_t steady = 300 * throttle * 4 / 100;
    EXPECT_EQ(f.state.velocity.y, steady) << throttle;
    for (int i = 0; i < 50; ++i) f.step({.throttle = throttle});
    EXPECT_EQ(f.state.velocity.y, steady) << throttle;
    EXPECT_EQ(f.object.position.y, 50 * steady) << throttle;
    EXPECT_EQ(f.object.position.z, 10000) << throttle;
  }
  EXPECT_EQ(Flight(file, {0, 0, 10000}, {0, 0, 0}, 0).state.velocity.y, 0);
  Flight top(file, {0, 0, 10000}, {0, 0, 0}, 256);
  EXPECT_EQ(top.model.topSpeed, 3072);
}

TEST_F(FlightModelTest, FreeFallGainsGravityEachStepAndFallsByTheMeanSpeed) {
  ModelFile file = inert_model();
  file.gravity = 16;
  // The file loader refuses a pitch rate of 0; it can be used here because the model goes straight
  // to fm_init.
  file.model.maxPitchRate = 0;
  Flight f(file, {0, 0, 1000000}, {0, 0, 0}, 0);
  for (std::int32_t n = 1; n <= 20; ++n) {
    f.step({});
    EXPECT_EQ(f.state.worldVelocity.z, -16 * n);
    // Step n falls by the mean of its old and new speed, 16n - 8. After three steps that is 8 + 24
    // + 40 = 72, or 8 * 3 * 3.
    EXPECT_EQ(f.object.position.z, 1000000 - 8 * n * n);
  }
  EXPECT_EQ(f.object.position.x, 0);
  EXPECT_EQ(f.object.position.y, 0);
}

TEST_F(FlightModelTest, ParkedAircraftDoesNotCreepUpToThrottle40) {
  const ModelFile file = demo_aircraft_model();
  const IntPoint3 parked{500, -700, file.model.gearHeight};
  for (const std::int16_t throttle : {std::int16_t{0}, std::int16_t{40}}) {
    // The flight is built with throttle 0 so that it starts at rest; fm_init would otherwise give
    // it the steady speed of the throttle. The throttle under test comes in with the steps.
    Flight f(file, parked, {0, 0, 0x1234}, 0);
    for (int i = 0; i < 100; ++i) f.step({.throttle = throttle});
    EXPECT_EQ(f.object.position, parked) << throttle;
    EXPECT_EQ(f.state.velocity, IntPoint3(0, 0, 0)) << throttle;
  }
  Flight rolling(file, parked, {0, 0, 0}, 0);
  // One unit above 40 is enough to get it rolling, and ten steps are too few to leave the ground.
  for (int i = 0; i < 10; ++i) rolling.step({.throttle = 41});
  EXPECT_GT(rolling.state.velocity.y, 0);
  EXPECT_GT(rolling.object.position.y, parked.y);
  EXPECT_EQ(rolling.object.position.z, parked.z);
}

TEST_F(FlightModelTest, StallWarnsInOneStepAndTakesControlInTheNext) {
  // A larger factor is split into several passes, so the warning and the loss of control could
  // both fall within a single fm_step call.
  set_factor(128);  // one integration per step
  ModelFile file = inert_model();
  file.model.maxPitchRate = 0;
  Flight f(file, {0, 0, 20000}, {0, 0, 0}, 0);
  f.fly_at({0, 1000, -400});  // alpha about 21.8 degrees, stall at 16.5
  f.step({});
  EXPECT_EQ(f.state.flags & (FM_STALL_WARNING | FM_OUT_OF_CONTROL), FM_STALL_WARNING);
  f.step({});
  EXPECT_EQ(f.state.flags & (FM_STALL_WARNING | FM_OUT_OF_CONTROL), FM_OUT_OF_CONTROL);

  Flight warned(file, {0, 0, 20000}, {0, 0, 0}, 0);
  // 250 down against 1000 forward is about 14.0 degrees, between three quarters of the stall angle
  // (12.4) and the stall itself (16.5). The second step shows that a warning alone does not grow
  // into a loss of control.
  warned.fly_at({0, 1000, -250});  // above three quarters of the stall angle only
  warned.step({});
  warned.step({});
  EXPECT_EQ(warned.state.flags & (FM_STALL_WARNING | FM_OUT_OF_CONTROL), FM_STALL_WARNING);
}

TEST_F(FlightModelTest, CeilingThinsLiftToNothing) {
  struct Case {
    const char* name;
    std::int32_t ceiling;
    std::int32_t z;
    bool lift;
  };
  // Lift is still there at the ceiling and gone 750 above it. The last case lies 70000 further up,
  // more than 16 bits can hold, to show that lift does not come back at a great height.
  const Case cases[] = {
      {"no ceiling", 0, 200000, true},
      {"below the thin air", 30000, 30000 - 3346, true},
      {"at the ceiling", 30000, 30000, true},
      {"at ceiling + 750", 30000, 30750, false},
      {"far above", 30000, 30750 + 70000, false},
  };
  for (const Case& c : cases) {
    ModelFile file = inert_model();
    file.model.liftFactor = 80;
    file.model.ceiling = c.ceiling;
    Flight f(file, {0, 0, c.z}, {0, 0, 0}, 0);
    f.fly_at({0, 1500, 0});
    f.step({});
    EXPECT_EQ(f.state.lastLift != FM_NO_FORCE, c.lift) << c.name;
    if (c.lift) {
      EXPECT_GT(f.state.lastLift, 0) << c.name;
    }
  }
  // Half way into the thin air the lift is smaller than below it.
  ModelFile file = inert_model();
  file.model.liftFactor = 80;
  file.model.ceiling = 30000;
  Flight low(file, {0, 0, 20000}, {0, 0, 0}, 0);
  // 29000 is above 26654, the table's height below the thin air, and under 30750, where lift ends;
  // 20000 is clear of both.
  Flight thin(file, {0, 0, 30000 - 1000}, {0, 0, 0}, 0);
  low.fly_at({0, 1500, 0});
  thin.fly_at({0, 1500, 0});
  low.step({});
  thin.step({});
  EXPECT_LT(thin.state.lastLift, low.state.lastLift);
}

TEST_F(FlightModelTest, TouchdownSeverityFollowsSinkSpeedAndAttitude) {
  struct Case {
    const char* name;
    std::int32_t speed;
    std::int32_t sink;
    std::int32_t roll;
    std::int32_t pitch;
    std::uint8_t severity;
  };
  // landingMaxSpeed 1800, landingMaxSink 300, roll 2000, pitch -1000..3000.
  const Case cases[] = {
      {"clean", 1200, 200, 0, 0, 0},
      {"firm", 1200, 500, 0, 0, 1},
      {"hard", 1200, 1000, 0, 0, 2},
      {"crash by sink", 1200, 1300, 0, 0, 3},
      {"too fast", 2000, 100, 0, 0, 3},
      {"banked and slow", 800, 100, 3000, 0, 1},
      {"banked", 1500, 100, 3000, 0, 2},
      {"nose down", 800, 100, 0, -1500, 1},
      {"nose high", 1500, 100, 0, 3500, 2},
  };
  for (const Case& c : cases) {
    const ModelFile file = inert_model();
    // It starts 10 above wheel contact and the smallest sink is 100 per step, so a single step
    // reaches the ground in each case.
    Flight f(file, {0, 0, file.model.gearHeight + 10}, {c.pitch, c.roll, 0}, 0);
    // Speed and sink are meant along the world axes, but fly_at takes body axes. With a roll of
    // 3000 or a pitch of 3500 the two differ, and without the conversion the sink would not be the
    // one in the table.
    f.fly_at(fm_world_to_body(f.rotation, IntPoint3(0, c.speed, -c.sink)));
    f.step({});
    EXPECT_EQ(f.object.position.z, file.model.gearHeight) << c.name;
    EXPECT_EQ(f.state.landingSeverity, c.severity) << c.name;
    EXPECT_GE(f.state.worldVelocity.z, 0) << c.name;
  }
}

TEST_F(FlightModelTest, OneStepAtALargeFactorEqualsTwoAtHalfOfIt) {
  const ModelFile file = demo_aircraft_model();
  const FlightControls controls{.roll = 120, .pitch = -60, .rudder = 30, .throttle = 200};
  Flight one(file, {1000, 2000, 8000}, {0x0300, 0x0800, 0x4000}, 200);
  Flight two(file, {1000, 2000, 8000}, {0x0300, 0x0800, 0x4000}, 200);
  for (int i = 0; i < 30; ++i) {
    // Both flights have to draw the same random numbers, so the sequence restarts before each of
    // them. The second reset is not repeated between the two half steps, because the long step
    // also runs on through one sequence.
    random_reset();
    set_factor(300);
    FlightControls a = controls;
    const std::int16_t base = time_base();
    const std::int16_t elapsed = time_last_elapsed();
    fm_step(one.state, a);
    // fm_step works through the 300 as two passes of 150. The shared clock values have to read as
    // before afterwards, since other code uses them in the same frame.
    EXPECT_EQ(time_factor(), 300);
    EXPECT_EQ(time_base(), base);
    EXPECT_EQ(time_last_elapsed(), elapsed);
    random_reset();
    set_factor(150);
    FlightControls b = controls;
    fm_step(two.state, b);
    // Controls are set afresh, so whatever the first call may do to them cannot reach the second.
    b = controls;
    fm_step(two.state, b);
  }
  EXPECT_EQ(one.object.position, two.object.position);
  EXPECT_EQ(one.object.angles, two.object.angles);
  EXPECT_EQ(one.state.velocity, two.state.velocity);
  EXPECT_EQ(one.state.rollRate, two.state.rollRate);
  // Guards against an empty success, as two aircraft that never moved would be equal too.
  EXPECT_NE(one.object.position, IntPoint3(1000, 2000, 8000));
}

// A pilot who holds a pitch attitude and a bank with proportional inputs.
struct Pilot {
  std::int32_t pitch = 0;
  std::int32_t bank = 0;
  std::int16_t throttle = 0;
  [[nodiscard]] FlightControls controls(const FlightObject& o) const {
    // Half of the error, held within 200 either way: 2500 wanted at 0 gives 200, and at 2300 gives
    // 100. The input thus fades out near the target.
    const auto toward = [](std::int32_t want, std::int32_t have) {
      return static_cast<std::int16_t>(std::clamp((want - have) / 2, -200, 200));
    };
    return {.roll = toward(bank, o.angles.roll), .pitch = toward(pitch, o.angles.pitch), .throttle = throttle};
  }
};

TEST_F(FlightModelTest, DemoAircraftTakesOffClimbsTurnsAndLands) {
  const ModelFile file = demo_aircraft_model();
  Flight f(file, {0, 0, file.model.gearHeight}, {0, 0, 0}, 0);
  Pilot pilot{.throttle = 256};
  std::int32_t airborne_at = -1;
  std::int32_t touchdown_at = -1;
  std::int32_t highest = 0;
  for (std::int32_t i = 0; i < 4000 && touchdown_at < 0; ++i) {
    if (i == 70) pilot.pitch = 2500;                         // rotate and climb
    if (i == 200) pilot.bank = 8000;                          // turn
    if (i == 300) pilot.bank = 0;
    // The whole pilot is replaced, so the bank also goes back to 0.
    if (i == 350) pilot = {.pitch = -1500, .throttle = 60};   // descend
    // A shallower nose near the ground lowers the sink, which the severity of 0 demanded below
    // depends on.
    if (i > 350 && f.object.position.z < 100) pilot.pitch = -400;  // flatter final
    f.step(pilot.controls(f.object));
    const bool on_ground = f.object.position.z <= file.model.gearHeight;
    if (airborne_at < 0 && !on_ground) airborne_at = i;
    // Contact counts only after take-off and once the descent has begun. If either never happens,
    // touchdown_at stays -1 and the loop stops at 4000 steps.
    if (airborne_at >= 0 && i > 350 && on_ground) touchdown_at = i;
    highest = std::max(highest, f.object.position.z);
  }
  EXPECT_GT(airborne_at, 70);
  EXPECT_LT(airborne_at, 150);
  EXPECT_GT(highest, 1000);
  EXPECT_GT(touchdown_at, 0);
  EXPECT_EQ(f.state.landingSeverity, 0);
  EXPECT_NE(f.object.angles.heading, 0);  // the turn changed the course
  // Idle on the runway the aircraft rolls out and stops.
  for (int i = 0; i < 1000; ++i) f.step({});
  EXPECT_EQ(f.state.velocity, IntPoint3(0, 0, 0));
  EXPECT_EQ(f.object.position.z, file.model.gearHeight);
}

TEST_F(FlightModelTest, TinyBetaMakesNoSideForce) {
  ModelFile file = inert_model();
  Flight f(file, {0, 0, 20000}, {0, 0, 0}, 0);
  // 2 against 1000 is about 0.1 degree of slip. The second flight has 100 against 1000, about 5.7
  // degrees, and the force pushes back against the slip, hence the negative sign.
  f.fly_at({2, 1000, 0});  // well under one degree
  f.step({});
  EXPECT_EQ(f.state.lastSideForce, FM_NO_FORCE);
  Flight slipping(file, {0, 0, 20000}, {0, 0, 0}, 0);
  slipping.fly_at({100, 1000, 0});
  slipping.step({});
  EXPECT_LT(slipping.state.lastSideForce, 0);
}

// The pending key of a key press, as the simulator's window procedure keeps it.
platform::LRESULT keys_proc(platform::HWND window, std::uint32_t message, platform::WPARAM wparam,
                            platform::LPARAM lparam) {
  // Only the latest key is kept for the next poll, and the message still goes on to the default
  // procedure.
  if (message == platform::WM_KEYDOWN) set_pending_key(static_cast<std::int16_t>(wparam));
  return platform::def_window_proc(window, message, wparam, lparam);
}

struct RunResult {
  std::uint64_t hash = 0;
  std::int32_t highest = 0;
  // Stays -1 when the aircraft never leaves the ground.
  std::int32_t lift_off_frame = -1;
  FlightObject end;
};

// A headless flight of the demo aircraft: scripted keys through the input
// poll, the frame record turned into controls as the simulation step does,
// one flight-model step per frame at the nominal frame factor.
RunResult scripted_run(std::int32_t frames) {
  using platform::InputEvent;
  using platform::InputKind;
  (void)platform::use_backend(platform::Backend::headless);
  // The function runs twice in one process, so windows, script, frame counter and joystick all
  // return to a known start; a leftover from the first run would change the hash of the second.
  platform::reset_windows_for_tests();
  platform::clear_input_script();
  platform::clock_reset_frame_number();
  platform::joystick_fake_disconnect();
  (void)platform::register_window_class("WrapperClass", &keys_proc);
  main_window = platform::create_window("WrapperClass", "Ironvale", 0, {0, 0, 640, 480});
  input_reset_for_tests();
  input_start();
  (void)take_pending_key();
  random_reset();
  time_init();
  time_set_base(NOMINAL_FRAME_TICKS);
  time_update(NOMINAL_FRAME_TICKS);
  fm_set_surface_height(nullptr);

  const auto press = [](std::uint64_t from, std::uint64_t to, std::int32_t vk) {
    // The first member of an event is the frame at which it falls due, counted by the clock that
    // was reset above.
    platform::script_input({InputEvent{from, InputKind::key_down, vk, 0}, InputEvent{to, InputKind::key_up, vk, 0}});
  };
  press(1, 2, '9');                  // full throttle
  press(80, 110, platform::VK_DOWN);  // stick back: rotate and climb
  press(200, 215, platform::VK_RIGHT);
  press(260, 275, platform::VK_LEFT);
  press(300, 301, '5');

  model_file() = demo_aircraft_model();
  FlightObject object;
  object.position = {0, 0, model_loaded().gearHeight};
  FixedRotation rotation{};
  model_bind_player(&object, &rotation);
  model_reset(0);
  // Indexed by key - '1': '9' gives 256 and '5' gives 160. A frame without a digit key leaves the
  // throttle as it was.
  constexpr std::int16_t kThrottleKeys[9] = {0, 43, 86, 128, 160, 184, 208, 232, 256};
  std::int16_t throttle = 0;
  RunResult out;
  out.hash = 1469598103934665603ull;
  for (std::int32_t frame = 0; frame < frames; ++frame) {
    // The frame number moves on before the poll, so the events due in this frame are there to be
    // read.
    platform::clock_frame_hook();
    std::uint8_t key = 0, buttons = 0;
    std::int16_t x = 0, y = 0;
    input_poll(key, buttons, x, y);
    if (key >= '1' && key <= '9') throttle = kThrottleKeys[key - '1'];
    // A held arrow key gives 127, which becomes 254 here.
    FlightControls controls{.roll = static_cast<std::int16_t>(x * 2), .pitch = static_cast<std::int16_t>(y * 2),
                            .throttle = throttle};
    fm_step(player_flight(), controls);
    const FlightState& st = player_flight();
    char line[160];
    // Ten signed numbers of up to 11 characters, one unsigned of up to 10 and ten spaces make 130,
    // which fits the buffer.
    std::snprintf(line, sizeof line, "%d %d %d %d %d %d %d %d %d %d %u", frame, object.position.x, object.position.y,
                  object.position.z, object.angles.pitch, object.angles.roll, object.angles.heading, st.velocity.x,
                  st.velocity.y, st.velocity.z, st.flags);
    // Each character is mixed in and multiplied onward, so a difference in one number of one frame
    // carries through to the final hash.
    for (const char* c = line; *c != 0; ++c) out.hash = (out.hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
    out.highest = std::max(out.highest, object.position.z);
    if (out.lift_off_frame < 0 && object.position.z > model_loaded().gearHeight) out.lift_off_frame = frame;
  }
  out.end = object;
  // The player's flight would otherwise keep pointing at the two locals after the return.
  model_bind_player(nullptr, nullptr);
  platform::reset_windows_for_tests();
  main_window = 0;
  return out;
}

TEST(ScriptedRunTest, HeadlessFlightUnderScriptedKeysIsDeterministic) {
  const RunResult first = scripted_run(400);
  const RunResult second = scripted_run(400);
  EXPECT_EQ(first.hash, second.hash);
  EXPECT_EQ(first.end.position, second.end.position);
  // The stick is pulled back at frame 80, so lifting off earlier would mean that the aircraft flew
  // without being rotated.
  EXPECT_GT(first.lift_off_frame, 80);
  EXPECT_LT(first.lift_off_frame, 140);
  EXPECT_GT(first.highest, 500);
  EXPECT_NE(first.end.angles.heading, 0);
  // The trace of the demo aircraft under this script; integer-only, so it is
  // the same in every build. A change means the flight itself changed.
  EXPECT_EQ(first.hash, 0xacd4fd8836911f88ull);
  EXPECT_EQ(first.end.position, IntPoint3(958, 11581, 2247));
}

}  // namespace
