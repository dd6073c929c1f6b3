/*
 * Keeps the program's one sound output: a mixer that either an SDL device drains from its own
 * thread or, for the memory kind, the caller drains through audio_render. The voice functions
 * share one pattern: do nothing while closed, else take the device lock and pass the call to the
 * mixer. A successful audio_open has to come first, and a second open closes the first. A non-null
 * mixer is what marks the output as open.
 */
#include "platform/audio.h"
#include "platform/backend.h"

#include <SDL.h>

#include <memory>

namespace platform {
namespace {

// sdl_id stays 0 for the memory kind, which also makes Lock and audio_pause do nothing there.
struct Device {
  AudioDeviceKind kind = AudioDeviceKind::memory;
  SDL_AudioDeviceID sdl_id = 0;
  bool audio_started = false;  // this module started SDL's audio subsystem
  std::unique_ptr<AudioMixer> mixer;
};

// Never destroyed: sound is closed during static destruction too.
Device& device() {
  static Device* d = new Device;
  return *d;
}

// Holds the SDL device lock (the mixing thread) for one call.
class Lock {
 public:
  Lock() {
    if (device().sdl_id != 0) SDL_LockAudioDevice(device().sdl_id);
  }
  ~Lock() {
    if (device().sdl_id != 0) SDL_UnlockAudioDevice(device().sdl_id);
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

void SDLCALL fill(void* user, Uint8* stream, int length) {
  auto* mixer = static_cast<AudioMixer*>(user);
  mixer->mix(std::span<std::uint8_t>(stream, static_cast<std::size_t>(length)));
}

// Only 8 and 16 bits get here, since audio_open refuses the rest; 8-bit samples are unsigned and
// 16-bit ones signed little-endian, as the mixer writes them.
[[nodiscard]] SDL_AudioFormat sdl_format(std::uint32_t bits) { return bits == 8 ? AUDIO_U8 : AUDIO_S16LSB; }

// The mixer must exist before this call, because the callback gets a bare pointer to it and may
// run as soon as the device is unpaused.
[[nodiscard]] bool open_sdl(Device& d, const AudioFormat& format, std::uint32_t buffer_frames) {
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    d.audio_started = true;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(format.rate);
  want.format = sdl_format(format.bits);
  want.channels = static_cast<Uint8>(format.channels);
  want.samples = static_cast<Uint16>(buffer_frames);
  want.callback = &fill;
  want.userdata = d.mixer.get();
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts from our format to the hardware's.
  d.sdl_id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (d.sdl_id == 0) return false;
  SDL_PauseAudioDevice(d.sdl_id, 0);
  return true;
}

}  // namespace

bool audio_open(const AudioFormat& format, std::uint32_t buffer_frames) {
  // Without a display backend the sound goes to memory, so no audio hardware is needed.
  return audio_open(format, buffer_frames, is_headless() ? AudioDeviceKind::memory : AudioDeviceKind::sdl);
}

bool audio_open(const AudioFormat& format, std::uint32_t buffer_frames, AudioDeviceKind kind) {
  // Closing comes before the checks, so a refused format also leaves the output closed, not the
  // old one running.
  audio_close();
  // SDL takes the buffer length as a 16-bit number, hence the limit of 0xFFFF frames.
  if ((format.bits != 8 && format.bits != 16) || (format.channels != 1 && format.channels != 2) ||
      format.rate == 0 || buffer_frames == 0 || buffer_frames > 0xFFFF) {
    return false;
  }
  Device& d = device();
  d.kind = kind;
  d.mixer = std::make_unique<AudioMixer>(format);
  if (kind == AudioDeviceKind::sdl && !open_sdl(d, format, buffer_frames)) {
    // Undoes a half-made open: the mixer is dropped, and the SDL audio subsystem is shut down if
    // open_sdl had started it.
    audio_close();
    return false;
  }
  return true;
}

// May be called when nothing is open. The device goes first, as closing it ends the callback that
// uses the mixer; only then is the mixer freed.
void audio_close() {
  Device& d = device();
  if (d.sdl_id != 0) {
    // After SDL_Quit the id is already gone; closing it again is not safe.
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_CloseAudioDevice(d.sdl_id);
    d.sdl_id = 0;
  }
  // The subsystem is shut down only if this module started it, so other users of SDL audio keep
  // theirs.
  if (d.audio_started) {
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    d.audio_started = false;
  }
  d.mixer.reset();
}

bool audio_is_open() { return device().mixer != nullptr; }

AudioFormat audio_format() { return audio_is_open() ? device().mixer->format() : AudioFormat{}; }

// Returns 0, which is no voice's id, when the output is closed or the mixer refuses the spec. The
// samples are not copied: the caller keeps them alive until the voice has ended or been stopped.
AudioVoiceId audio_start(const AudioVoiceSpec& spec) {
  if (!audio_is_open()) return 0;
  const Lock lock;
  return device().mixer->start(spec);
}

void audio_stop(AudioVoiceId voice) {
  if (!audio_is_open()) return;
  const Lock lock;
  device().mixer->stop(voice);
}

void audio_stop_all() {
  if (!audio_is_open()) return;
  const Lock lock;
  device().mixer->stop_all();
}

void audio_set_volume(AudioVoiceId voice, std::uint16_t left, std::uint16_t right) {
  if (!audio_is_open()) return;
  const Lock lock;
  device().mixer->set_volume(voice, left, right);
}

void audio_set_pan(AudioVoiceId voice, std::uint16_t pan) {
  if (!audio_is_open()) return;
  const Lock lock;
  device().mixer->set_pan(voice, pan);
}

void audio_set_rate(AudioVoiceId voice, std::uint32_t rate) {
  if (!audio_is_open()) return;
  const Lock lock;
  device().mixer->set_rate(voice, rate);
}

void audio_set_loops(AudioVoiceId voice, std::int32_t loops) {
  if (!audio_is_open()) return;
  const Lock lock;
  device().mixer->set_loops(voice, loops);
}

bool audio_playing(AudioVoiceId voice) {
  if (!audio_is_open()) return false;
  const Lock lock;
  return device().mixer->playing(voice);
}

// Hands over the ids of voices that ran to their end since the last call; each is reported once.
std::vector<AudioVoiceId> audio_take_finished() {
  if (!audio_is_open()) return {};
  const Lock lock;
  return device().mixer->take_finished();
}

void audio_pause(bool paused) {
  if (device().sdl_id != 0) SDL_PauseAudioDevice(device().sdl_id, paused ? 1 : 0);
}

// Mixes the next frames on the caller's thread and so moves every voice on; 100 frames of 16-bit
// stereo give 400 bytes. With an SDL device the result is empty, as there the callback does the
// mixing.
std::vector<std::uint8_t> audio_render(std::uint32_t frames) {
  Device& d = device();
  if (!d.mixer || d.kind != AudioDeviceKind::memory) return {};
  std::vector<std::uint8_t> out(std::size_t{frames} * d.mixer->format().frame_bytes());
  d.mixer->mix(out);
  return out;
}

}  // namespace platform
