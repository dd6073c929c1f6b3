// The sound module's calls that other modules still have stand-ins for. They
// live apart from SX_NEW.cpp so that the module links beside those stand-ins
// until they are dropped.
#include "REG.h"
#include "SX_NEW.h"

// The program frame's switches (with the frame's stand-ins for now).
SimSwitches& current_switches();

// The frame's switches are the request; a sample volume that cannot be
// opened turns its switch off there too.
void sound_apply_settings() {
  SimSwitches& switches = current_switches();
  SoundRequest& request = sound_layer().requested();
  request.effects = switches.sound;
  request.speech = switches.speech;
  request.directSound = switches.direct_sound;
  sound_layer().applySettings();
  switches.sound = request.effects;
  switches.speech = request.speech;
}

void sound_close() { sound_layer().close(); }
void sound_exit() { sound_layer().close(); }
void sound_service() { sound_layer().manager().update(); }
bool cd_play_track(std::int32_t track) { return sound_layer().cdPlayTrack(track); }
void cd_stop() { sound_layer().cdStop(); }
