/*
 * Covers the aircraft model record and its loader, the reset of the player's flight, and the
 * engine sound that follows throttle, speed and view. Models reach the shared model_file() either
 * through model_load_file, which checks them, or by direct assignment, which does not; model_reset
 * then starts the player's flight from them. A failed load would end the process, so the fixture
 * turns that exit into an exception and reads the assertion from the recorded message box. The
 * sound test puts a silent driver under the shared effects object and watches the handle and rate
 * of the loop being played.
 */
#include "ENHANCE.h"

#include "TIME.h"
#include "AMATH.h"
#include "SX_NEW.h"
#include "model_writer.h"
#include "platform/msgbox.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Plays nothing; a started reference runs until it is stopped.
class HeldReference : public SFXSampleReference {
 public:
  using SFXSampleReference::SFXSampleReference;
  // The assignment is also the result, so a start is reported as successful every time.
  bool start() override { return playing = true; }
  void stop() override { playing = false; }
  [[nodiscard]] bool isDone() const override { return !playing; }

 private:
  bool playing = false;
};

// The profiles carry this number in their flags, combined with SFX_LOOPING, which ties them to
// HeldDriver.
constexpr std::int32_t kTestDriver = 5;

class HeldDriver : public SFXDriver {
 public:
  explicit HeldDriver(SFX* owner) : SFXDriver(kTestDriver, owner) {}
  // The driver keeps no pointer to the new reference, so its lifetime rests with the caller.
  [[nodiscard]] SFXSampleReference* createReference(SFXProfile* profile) override {
    return new HeldReference(profile);
  }
};

struct Ended : std::runtime_error {
  explicit Ended(std::int32_t c) : std::runtime_error("ended"), code(c) {}
  std::int32_t code;
};

class EnhanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("enhance_test_" + std::to_string(platform::current_process_id()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    // Throwing from the hook unwinds out of the code that asked to exit, so nothing after that
    // point runs and the test can go on.
    platform::set_exit_hook([](std::int32_t code) { throw Ended(code); });
    platform::box_clear_records();
    platform::box_clear_script();
    engine_set_view_query(nullptr);
    time_init();
    time_set_base(256);
    time_update(256);
    random_reset();
  }
  void TearDown() override {
    platform::set_exit_hook(nullptr);
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }
  static void write_bytes(const char* name, const std::vector<std::uint8_t>& bytes) {
    // Binary mode matters on Windows, where text mode would turn each 0x0A byte into two bytes and
    // shift the record.
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Loads name and returns the assert box text, empty when the load went through.
  static std::string load(const char* name) {
    // Old boxes are cleared first, so the last one recorded belongs to this load. An exit without
    // a box returns its own text, which keeps it apart from the empty string of success.
    platform::box_clear_records();
    try {
      model_load_file(name);
    } catch (const Ended& e) {
      EXPECT_EQ(e.code, 0);
      const auto boxes = platform::box_records();
      if (boxes.empty()) return "ended without a box";
      EXPECT_EQ(boxes.back().caption, "System Assert");
      return boxes.back().text;
    }
    return "";
  }

  fs::path old_cwd_;
  fs::path dir_;
};

TEST_F(EnhanceTest, RecordIsDecodedAtItsByteOffsets) {
  ModelFile f = demo_aircraft_model();
  // Four different bytes reveal the byte order: 0x04 must come first, at offset 14, and 0x01 last,
  // at 17.
  f.model.dragX = 0x01020304;
  f.model.dragY = -2;
  f.model.ceiling = 0x00ABCDEF;
  f.model.landingMaxSink = 0x7FFF0001;
  f.model.bankedPullReduction = -300;
  f.positionScale = 0x1234;
  f.gravity = -7;
  const auto bytes = model_encode(f);
  // Joins two bytes, low one first, without a sign. Negative values therefore show as 65536 plus
  // the value: -300 reads as 65236, and the 32-bit -2 as 0xFFFE at 18 followed by 0xFFFF at 20.
  const auto word = [&](std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); };
  EXPECT_EQ(word(2), f.model.stallAngle);
  EXPECT_EQ(word(12), f.model.thrust);
  EXPECT_EQ(bytes[14], 0x04);
  EXPECT_EQ(bytes[17], 0x01);
  EXPECT_EQ(word(18), 0xFFFE);
  EXPECT_EQ(word(20), 0xFFFF);
  EXPECT_EQ(word(86), f.model.rotateSpeed);
  EXPECT_EQ(bytes[100], 0xEF);
  EXPECT_EQ(bytes[102], 0xAB);
  EXPECT_EQ(word(122), 0x10000 - 300);
  EXPECT_EQ(word(126), 0x1234);
  EXPECT_EQ(word(128), 0xFFF9);
  for (const std::size_t unread : {0u, 8u, 54u, 66u, 94u, 98u, 104u, 114u, 124u}) EXPECT_EQ(bytes[unread], 0) << unread;

  ModelFile back;
  ASSERT_TRUE(model_decode(bytes, back));
  EXPECT_EQ(model_encode(back), bytes);
  EXPECT_EQ(back.model.landingMaxSink, 0x7FFF0001);
  EXPECT_EQ(back.gravity, -7);

  ModelFile short_read;
  short_read.gravity = 99;
  // The last word starts at offset 128, so 129 bytes cut gravity in half. The 99 set beforehand
  // shows that a refused decode clears its output and does not leave old values behind.
  EXPECT_FALSE(model_decode(std::span(bytes).first(129), short_read));
  EXPECT_EQ(short_read.gravity, 0);
  EXPECT_EQ(short_read.model.thrust, 0);
}

TEST_F(EnhanceTest, LoadReadsTheFileOrEndsWithTheModuleAssertion) {
  std::string why;
  ASSERT_TRUE(write_model_file("MODEL.DAT", demo_aircraft_model(), why)) << why;
  EXPECT_EQ(load("MODEL.DAT"), "");
  EXPECT_EQ(model_loaded().thrust, demo_aircraft_model().model.thrust);
  EXPECT_EQ(model_file().gravity, demo_aircraft_model().gravity);

  // The line number tells which check fired: 58 for a file that cannot be opened, 60 for a short
  // one, 62 for a bad value, followed by the name of the field.
  EXPECT_EQ(load("NONE.DAT"), "File = ENHANCE\nLine = 58\n");

  const auto bytes = model_encode(demo_aircraft_model());
  write_bytes("SHORT.DAT", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 100));
  EXPECT_EQ(load("SHORT.DAT").rfind("File = ENHANCE\nLine = 60\n", 0), 0u);

  struct Bad {
    const char* word;
    void (*spoil)(AircraftModel&);
  };
  // Zero, negative numbers and 32768, one more than a signed 16-bit word can hold, are all
  // refused.
  const Bad bad[] = {
      {"maxRollRate", [](AircraftModel& m) { m.maxRollRate = 0; }},
      {"maxPitchRate", [](AircraftModel& m) { m.maxPitchRate = 0; }},
      {"dragY", [](AircraftModel& m) { m.dragY = 0; }},
      {"dragX", [](AircraftModel& m) { m.dragX = -1; }},
      {"dragY", [](AircraftModel& m) { m.dragY = 32768; }},
      {"dragZ", [](AircraftModel& m) { m.dragZ = INT32_MIN; }},
  };
  for (const Bad& b : bad) {
    ModelFile f = demo_aircraft_model();
    b.spoil(f.model);
    ASSERT_TRUE(write_model_file("BAD.DAT", f, why)) << why;
    EXPECT_EQ(load("BAD.DAT"), std::string("File = ENHANCE\nLine = 62\n") + b.word) << b.word;
  }
  // A refused file leaves the loaded model alone.
  EXPECT_EQ(model_loaded().maxRollRate, demo_aircraft_model().model.maxRollRate);
}

TEST_F(EnhanceTest, ResetStartsAtRestOrAtTopSpeed) {
  model_file() = demo_aircraft_model();
  FlightObject object;
  FixedRotation rotation{};
  model_bind_player(&object, &rotation);
  model_reset(0);
  EXPECT_EQ(player_flight().velocity, IntPoint3(0, 0, 0));
  EXPECT_EQ(player_flight().object, &object);
  EXPECT_EQ(player_flight().lastLift, FM_NO_FORCE);
  EXPECT_EQ(fm_gravity(), demo_aircraft_model().gravity);
  model_reset(256);
  EXPECT_EQ(player_flight().velocity.y, model_loaded().topSpeed);
  // 30 * 1024 / 10 is 3072, the same top speed that the flight-model tests get from a thrust of
  // 300 and a dragY of 100.
  EXPECT_EQ(model_loaded().topSpeed, 30 * 1024 / 10);
  EXPECT_EQ(model_undamaged().thrust, model_loaded().thrust);

  AircraftModel dragless = demo_aircraft_model().model;
  // Top speed is a quotient over dragY. The loader refuses 0, but fm_init can be handed such a
  // model directly and must then give top speed 0 and a start at rest.
  dragless.dragY = 0;
  FlightState state;
  fm_init(state, &object, &dragless, &rotation, 256);
  EXPECT_EQ(dragless.topSpeed, 0);
  EXPECT_EQ(state.velocity.y, 0);
  // The player's flight outlives this test while object and rotation do not, so the pointers are
  // dropped here.
  model_bind_player(nullptr, nullptr);
}

bool g_interior = true;
bool view_interior() { return g_interior; }

TEST_F(EnhanceTest, EngineSpoolsTowardThrottleAndSpeedAndFollowsTheView) {
  SFX& effects = sound_effects();
  HeldDriver driver(&effects);
  SFXProfile loops[2] = {{0, "engint.wav", kTestDriver | SFX_LOOPING, 3000},
                         {1, "engext.wav", kTestDriver | SFX_LOOPING, 3000}};
  effects.clear();
  ASSERT_TRUE(effects.allocate(8, 4));
  ASSERT_TRUE(effects.addDriver(&driver));
  effects.addProfiles(2, loops);

  model_file() = demo_aircraft_model();
  model_reset(0);
  g_interior = true;
  engine_set_view_query(&view_interior);

  // The first update lands near its target of 4096 * 3/4 = 3072 at once, with 20 allowed either
  // way. The rate check below then expects about 0.5 + 0.5 * 0.75 = 0.875.
  engine_sound_update(256);  // at rest: target 0 + 3/4 of 4096
  EXPECT_LE(std::abs(engine_spool().current - 3072), 20);
  const SoundHandle interior = engine_sound_handle();
  const SFXSampleReference* playing = effects.lookup(interior);
  ASSERT_NE(playing, nullptr);
  EXPECT_EQ(playing->profile->id, 0u);
  EXPECT_FALSE(effects.isDone(interior));
  EXPECT_NEAR(playing->rate, 0.5 + 0.5 * engine_spool().current / 4096.0, 0.002);

  const std::int16_t start = engine_spool().current;
  for (int i = 0; i < 10; ++i) {  // later updates move by at most the seek's rate
    // With the throttle closed the spool may fall by 0 to 128 per update and must never rise; ten
    // updates together have to take off more than 100.
    const std::int16_t before = engine_spool().current;
    engine_sound_update(0);
    EXPECT_LE(engine_spool().current, before);
    EXPECT_GE(engine_spool().current, before - 128);
  }
  EXPECT_LT(engine_spool().current, start - 100);
  EXPECT_EQ(engine_sound_handle(), interior);  // still playing: only moved and re-rated

  g_interior = false;
  engine_sound_update(0);
  EXPECT_TRUE(effects.isDone(interior));
  const SFXSampleReference* exterior = effects.lookup(engine_sound_handle());
  ASSERT_NE(exterior, nullptr);
  EXPECT_EQ(exterior->profile->id, 1u);
  EXPECT_FALSE(effects.isDone(engine_sound_handle()));
  // The driver and the profiles are locals, while the effects object lives on, so it is emptied
  // before they go out of scope.
  effects.clear();
}

TEST_F(EnhanceTest, EngineWithoutTopSpeedDoesNotDivide) {
  ModelFile f = demo_aircraft_model();
  // No thrust means top speed 0, so the speed of 500 has nothing to be divided by and adds
  // nothing. Half throttle alone remains: 3072 / 2 = 1536.
  f.model.thrust = 0;
  model_file() = f;
  model_reset(0);
  player_flight().velocity.y = 500;
  engine_sound_update(128);
  EXPECT_LE(std::abs(engine_spool().current - 1536), 20);
}

}  // namespace
