/*
 * Loads and checks the aircraft model file, sets up the player's flight state from it and drives
 * the engine sound. The data goes from file bytes through model_decode into the module's model
 * record, which model_reset hands to fm_init by pointer. The engine spool then chases a blend of
 * throttle and the airspeed in that flight state, and its value sets the playback rate. Load the
 * model and bind the player before model_reset, and reset before the first engine update.
 */
#include "ENHANCE.h"

#include "AMATH.h"
#include "MAIN.h"
#include "SX_NEW.h"
#include "filstrm.h"

#include <cstdlib>

namespace {

// Lines the module assertion reports.
constexpr std::int32_t kLineOpen = 58;
constexpr std::int32_t kLineRead = 60;
constexpr std::int32_t kLineUnusable = 62;

constexpr std::int16_t kSpoolTop = 4096;
constexpr std::int16_t kSpoolNear = 20;
constexpr std::uint32_t kEffectEngineInterior = 0;
constexpr std::uint32_t kEffectEngineExterior = 1;

ModelFile g_file;
AircraftModel g_undamaged;
FlightState g_flight;
FlightObject g_own_object;
FixedRotation g_own_rotation{};
FlightObject* g_object = &g_own_object;
FixedRotation* g_rotation = &g_own_rotation;
SeekState g_spool;
std::int16_t g_top_speed_copy = 0;
bool g_first_update = false;
SoundHandle g_engine = SOUND_NONE;
bool g_engine_interior = true;

bool cockpit_view() { return true; }
bool (*g_view_is_interior)() = &cockpit_view;

// Visits every field the simulator reads with its byte offset in the file.
template <typename Model, typename Visit>
void model_fields(Model& f, Visit&& at) {
  // Decoding and encoding share this one list, so the two cannot drift apart. Each offset must
  // match the file and the width follows from the member's type; changing a member's type changes
  // how many bytes are read and written. Offsets not listed are skipped on reading.
  auto& m = f.model;
  at(2, m.stallAngle);
  at(4, m.liftFactor);
  at(6, m.sideForceFactor);
  at(12, m.thrust);
  at(14, m.dragX);
  at(18, m.dragY);
  at(22, m.dragZ);
  at(26, m.groundFriction);
  at(28, m.rollAccel);
  at(30, m.rollDecel);
  at(32, m.pitchAccel);
  at(34, m.pitchDecel);
  at(36, m.maxRollRate);
  at(38, m.maxPitchRate);
  at(40, m.yawStability);
  at(42, m.rollAsymmetry);
  at(44, m.rudderRate);
  at(46, m.alphaLimitGain);
  at(48, m.levelRate);
  at(50, m.sideslipBankLimit);
  at(52, m.throttleYawFactor);
  at(56, m.stallEnabled);
  at(58, m.spinThreshold);
  at(60, m.spinRate);
  at(62, m.gearHeight);
  at(64, m.groundPitch);
  at(70, m.landingMaxSpeed);
  at(74, m.landingMaxSink);
  at(78, m.landingMaxRoll);
  at(80, m.landingMaxPitch);
  at(82, m.landingMinPitch);
  at(84, m.groundSettleRate);
  at(86, m.rotateSpeed);
  at(88, m.groundAlphaSpeed);
  at(90, m.groundPitchFriction);
  at(92, m.word92);
  at(96, m.overspeed);
  at(100, m.ceiling);
  at(106, m.topSpeed);
  at(108, m.bankYawRight);
  at(110, m.bankYawLeft);
  at(112, m.word112);
  at(118, m.turnDrag);
  at(120, m.levelSnap);
  at(122, m.bankedPullReduction);
  at(126, f.positionScale);
  at(128, f.gravity);
}

// Bytes are gathered unsigned, lowest first, and the final cast restores the sign: F0 FF read as a
// 16-bit value becomes -16. The 32-bit accumulator limits T to four bytes.
template <typename T>
[[nodiscard]] T read_le(std::span<const std::uint8_t> bytes, std::size_t offset) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= std::uint32_t{bytes[offset + i]} << (8 * i);
  return static_cast<T>(v);
}

template <typename T>
void write_le(std::span<std::uint8_t> bytes, std::size_t offset, T value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Below the throttle's share the target lies three quarters of the way up to it: speed 1000 and
// throttle 2000 give 1750. Above it, only 5/16 of the surplus counts: speed 2000 and throttle 1000
// give 1312. With both parts in 0..4096 the products stay within 16 bits.
[[nodiscard]] std::int16_t spool_target(std::int16_t speed_part, std::int16_t throttle_part) {
  if (speed_part < throttle_part) {
    return wrap::add16(speed_part, wrap::mul16(3, wrap::sub16(throttle_part, speed_part)) >> 2);
  }
  return wrap::add16(throttle_part, wrap::mul16(5, wrap::sub16(speed_part, throttle_part)) >> 4);
}

void keep_engine_loop_playing() {
  const bool interior = g_view_is_interior();
  // Interior and exterior views use different effects, so a change of view stops the old sound and
  // drops its handle before another is obtained.
  if (interior != g_engine_interior) {
    sound_effects().stop(g_engine);
    g_engine = SOUND_NONE;
    g_engine_interior = interior;
  }
  SFX& effects = sound_effects();
  if (effects.isDone(g_engine)) {
    g_engine = effects.obtain(interior ? kEffectEngineInterior : kEffectEngineExterior);
    effects.setPosition(g_engine, g_object->position);
    (void)effects.start(g_engine);
  } else {
    effects.setPosition(g_engine, g_object->position);
  }
}

}  // namespace

bool model_decode(std::span<const std::uint8_t> bytes, ModelFile& out) {
  out = ModelFile{};
  if (bytes.size() < MODEL_FILE_BYTES) return false;
  ModelFile read;
  model_fields(read, [&](std::size_t offset, auto& field) {
    field = read_le<std::remove_reference_t<decltype(field)>>(bytes, offset);
  });
  out = read;
  return true;
}

std::array<std::uint8_t, MODEL_FILE_BYTES> model_encode(const ModelFile& file) {
  std::array<std::uint8_t, MODEL_FILE_BYTES> bytes{};
  model_fields(file, [&](std::size_t offset, const auto& field) { write_le(std::span(bytes), offset, field); });
  return bytes;
}

const char* model_unusable_word(const AircraftModel& model) {
  if (model.maxRollRate == 0) return "maxRollRate";
  if (model.maxPitchRate == 0) return "maxPitchRate";
  if (model.dragY == 0) return "dragY";
  // Drag is a fraction of 1024 taken off the speed: a negative one, or a
  // forward one past the 16 bits the flight model reads, pushes instead.
  if (model.dragX < 0) return "dragX";
  // The flight model reads dragY through 16 bits, where 40000 would turn into -25536.
  if (model.dragY < 0 || model.dragY > 32767) return "dragY";
  if (model.dragZ < 0) return "dragZ";
  return nullptr;
}

void model_load_file(const char* name) {
  FileRStream stream;
  (void)stream.open(name);
  if (stream.getStatus() != StreamIO::Ok) assertvm_fail("ENHANCE", kLineOpen, "");
  std::array<std::uint8_t, MODEL_FILE_BYTES> bytes{};
  const bool whole = stream.read(static_cast<std::uint32_t>(bytes.size()), bytes.data());
  stream.close();
  // Decoded into a local record so that the module's model is replaced only after the length and
  // usability checks.
  ModelFile read;
  if (!whole || !model_decode(bytes, read)) assertvm_fail("ENHANCE", kLineRead, name);
  if (const char* word = model_unusable_word(read.model); word != nullptr) {
    assertvm_fail("ENHANCE", kLineUnusable, word);
  }
  g_file = read;
}

void model_load() { model_load_file("MODEL.DAT"); }

// fm_init stores these pointers in the flight state, so a new binding reaches the flight model at
// the next model_reset, while the engine sound follows it at once. The caller keeps ownership and
// must keep both records alive.
void model_bind_player(FlightObject* object, FixedRotation* rotation) {
  g_object = object != nullptr ? object : &g_own_object;
  g_rotation = rotation != nullptr ? rotation : &g_own_rotation;
}

void model_reset(std::int16_t throttle) {
  // Copied before fm_init writes topSpeed, so the copy keeps the value the record held until then.
  // The spool comes last because it reads the topSpeed that fm_init computes.
  g_undamaged = g_file.model;
  fm_set_world_constants(g_file.positionScale, g_file.gravity);
  fm_init(g_flight, g_object, &g_file.model, g_rotation, throttle);
  engine_spool_init();
}

void fm_init(FlightState& state, FlightObject* object, AircraftModel* model, FixedRotation* rotation,
             std::int16_t throttle) {
  state = FlightState{};
  state.object = object;
  state.model = model;
  state.rotation = rotation;
  rotation->setAngles(object->angles);
  if (model->dragY != 0) {
    // The steady speed is where forward drag, dragY/1024 of the speed, equals thrust x
    // throttle/256. Thrust 100, throttle 256 and dragY 50 give 102400 / 50 = 2048, and 2048 x 50 /
    // 1024 is 100 again.
    const std::int32_t push = std::int32_t{model->thrust} * wrap::mul16(throttle, 4);
    state.velocity.y = wrap::low16(wrap::div(push, model->dragY));
    model->topSpeed = wrap::low16(wrap::div(std::int32_t{model->thrust} * 1024, model->dragY));
  } else {
    // No forward drag means no top speed; such a model is refused at load.
    model->topSpeed = 0;
  }
  state.worldVelocity = fm_body_to_world(*rotation, state.velocity);
  fm_refresh_scaled_speeds(state);
}

void engine_spool_init() {
  g_top_speed_copy = g_file.model.topSpeed;
  g_spool = SeekState{};
  g_spool.maxRate = 128;
  g_spool.shift = 3;
  seek_value2_init(g_spool);
  g_first_update = true;
}

void engine_sound_update(std::int16_t throttle) {
  keep_engine_loop_playing();
  // interpolate16 gives 0 for a top speed of 0 instead of dividing by it.
  const std::int16_t speed_part = interpolate16(wrap::low16(g_flight.velocity.y), 0, g_top_speed_copy, 0, kSpoolTop);
  const std::int16_t throttle_part = wrap::mul16(throttle, 16);
  g_spool.target = spool_target(speed_part, throttle_part);
  (void)seek_value2(g_spool);
  // On the first update after a reset the spool is run on until it is within 20 of its target, so
  // the engine does not audibly wind up from zero. The guard bounds the loop if the target is not
  // reached.
  for (std::int32_t guard = 0; g_first_update && guard < kSpoolTop; ++guard) {
    if (std::abs(std::int32_t{g_spool.target} - g_spool.current) <= kSpoolNear) break;
    (void)seek_value2(g_spool);
  }
  // Spool 0 gives 0.5, 2048 gives 0.75 and 4096 gives 1.0 as the playback rate.
  const std::int32_t rate = 500 + ((std::int32_t{g_spool.current} * 500) >> 12);
  sound_effects().setRate(g_engine, static_cast<float>(rate * 0.001));
  g_first_update = false;
}

void engine_set_view_query(bool (*is_interior)()) {
  g_view_is_interior = is_interior != nullptr ? is_interior : &cockpit_view;
}

// This is the record the flight state points to after model_reset, so changes made through the
// reference act on the next fm_step, except in the fields fm_step overrides.
AircraftModel& model_loaded() { return g_file.model; }
const AircraftModel& model_undamaged() { return g_undamaged; }
ModelFile& model_file() { return g_file; }
FlightState& player_flight() { return g_flight; }
const SeekState& engine_spool() { return g_spool; }
SoundHandle engine_sound_handle() { return g_engine; }
