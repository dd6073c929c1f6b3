#pragma once
// The player aircraft's data and engine: "MODEL.DAT", the flight state's
// set-up at mission start, the engine spool that follows throttle and
// airspeed, and the engine sound whose playback rate follows the spool.

#include "FM.h"
#include "SEEK.h"
#include "sfx.h"

#include <array>
#include <cstdint>
#include <span>

inline constexpr std::size_t AIRCRAFT_MODEL_BYTES = 126;
inline constexpr std::size_t MODEL_FILE_BYTES = 130;  // the model, positionScale, gravity

// The whole of "MODEL.DAT" as the simulator reads it.
struct ModelFile {
  AircraftModel model;
  std::int16_t positionScale = 1024;
  std::int16_t gravity = 0;
};

// Decodes the first 130 bytes, little-endian, field by field. False (out left
// default) when fewer bytes are given.
bool model_decode(std::span<const std::uint8_t> bytes, ModelFile& out);
// The 130 bytes of a file; the words the simulator does not read are 0.
[[nodiscard]] std::array<std::uint8_t, MODEL_FILE_BYTES> model_encode(const ModelFile& file);
// Null when the flight model can use the model, else the word that would
// divide by zero ("maxRollRate", "maxPitchRate", "dragY") or is a drag the
// flight model cannot carry ("dragX", "dragY", "dragZ": negative, or dragY
// past 32767).
[[nodiscard]] const char* model_unusable_word(const AircraftModel& model);

// Reads "MODEL.DAT" from the working directory. A missing, short or unusable
// file ends the simulator with the "System Assert" box. Call once at start.
void model_load();
// The same for a named file (tests).
void model_load_file(const char* name);

// The player's object and attitude matrix the flight state moves; until the
// world binds its own, module-owned records stand in.
void model_bind_player(FlightObject* object, FixedRotation* rotation);
// Start of a mission: the undamaged copy, the world constants, fm_init and
// the engine spool. throttle 0..256.
void model_reset(std::int16_t throttle);
// Sets up the flight state over object, model and rotation at rest or at the
// steady speed of throttle (0..256); writes the model's topSpeed.
void fm_init(FlightState& state, FlightObject* object, AircraftModel* model, FixedRotation* rotation,
             std::int16_t throttle);

// Spool record cleared with maxRate 128, shift 3; takes the model's topSpeed.
void engine_spool_init();
// Once per simulation step: keeps the engine loop of the current view kind
// playing at the player's position and sets its rate from the spool.
void engine_sound_update(std::int16_t throttle);
// Tells the engine whether the camera is in an interior view (modes 0-2);
// until the views are built, the cockpit is assumed.
void engine_set_view_query(bool (*is_interior)());

// Module state, for the frame, the damage model and tests.
[[nodiscard]] AircraftModel& model_loaded();
[[nodiscard]] const AircraftModel& model_undamaged();
[[nodiscard]] ModelFile& model_file();
[[nodiscard]] FlightState& player_flight();
[[nodiscard]] const SeekState& engine_spool();
[[nodiscard]] SoundHandle engine_sound_handle();
