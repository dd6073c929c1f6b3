/*
 * Holds the sound layer behind the global sound functions: an effect manager with its driver, two
 * sample volumes and a CD device. Callers change the requested switches and then call
 * applySettings, which opens volumes, driver and profiles until the applied flags match the
 * request. Speech reuses a single profile that is replaced for a new line, while CD music keeps
 * its own device and current track. One layer lives in a lazily filled slot, so the free functions
 * reach the same state whenever they are called.
 */
#include "SX_NEW.h"

#include "MAIN.h"
#include "VOLUME.h"
#include "platform/cdaudio.h"

#include <optional>

namespace {

constexpr std::uint32_t L = SFX_LOOPING;
constexpr std::uint32_t P = SFX_POSITIONAL;
constexpr std::uint32_t H = HMIDriver::kId;
constexpr std::size_t kSpeechNameLimit = 64;

// Row n holds id n, so an effect number also indexes the table. Rows 2 and 7 have no file name but
// are registered with the rest.
SFXProfile g_effects[kEffectCount] = {
    {0, "engint.wav", H | L | P, 3000},   {1, "engext.wav", H | L | P, 3000},  {2, nullptr, H | L | P, 3000},
    {3, "gearup.wav", H, 500},            {4, "geardn.wav", H, 500},           {5, "tires1.wav", H, 2000},
    {6, "aveng2.wav", H, 3000},           {7, nullptr, H, 3000},               {8, "mmavrk.wav", H, 3000},
    {9, "msidew.wav", H, 3000},           {10, "mrocket.wav", H, 3000},        {11, "ordrls.wav", H, 3000},
    {12, "chaff.wav", H | P, 3000},       {13, "flare.wav", H | P, 3000},      {14, "napalm1.wav", H | P, 3000},
    {15, "napalm2.wav", H | P, 3000},     {16, "fae.wav", H | P, 3000},        {17, "cluster1.wav", H | P, 3000},
    {18, "explo1.wav", H | P, 3000},      {19, "explo2.wav", H | P, 3000},     {20, "explo3.wav", H | P, 3000},
    {21, "irswrn.wav", H | L, 3000},      {22, "lowalt.wav", H | L, 3000},     {23, "aaburst1.wav", H, 3000},
    {24, "aaburst2.wav", H, 3000},        {25, "aaburst3.wav", H, 3000},       {26, "aaburst4.wav", H, 3000},
    {27, "mhit.wav", H, 3000},            {28, "aaadhit.wav", H, 3000},        {29, "chopper.wav", H | L | P, 3000},
    {30, "mloop.wav", H | L | P, 3000},
};

bool open_volume_entry(std::int32_t index) { return open_volume(index); }
void close_volume_entry(std::int32_t index) { close_volume(index); }
// The variable is read at the time of the call, so a window created after the layer was built is
// still found.
std::uintptr_t the_main_window() { return main_window; }

// The slot is a local static, so it exists on first use even when another file's static
// initialiser asks for the layer before this file's own have run.
std::optional<SoundLayer>& layer_slot() {
  static std::optional<SoundLayer> layer;
  return layer;
}

// The objects exist from static initialisation on, as the frame expects.
const bool g_sound_objects_built = (sound_objects_init(), true);

}  // namespace

SoundEnvironment default_sound_environment() {
  return {&open_volume_entry, &close_volume_entry, &find_volume_address, &find_volume_entry, &local_data_missing,
          &the_main_window};
}

SoundLayer::SoundLayer(const SoundEnvironment& environment) : env(environment) {}

SoundLayer::~SoundLayer() { sfx.clear(); }

void SoundLayer::applySettings() {
  if (request.effects == (appliedEffects != 0) && request.speech == (appliedSpeech != 0)) return;
  if (!request.effects && !request.speech) {
    close();
    return;
  }
  // A volume that fails to open clears its own request. The applied flag then ends up 0 as well,
  // and a repeated call with that request returns at the first test.
  if (request.effects) request.effects = env.openVolume(VOLUME_SOUNDS);
  if (request.speech) request.speech = env.openVolume(VOLUME_VOICE);
  (void)sfx.addDriver(&hmi);
  // The driver is opened only when coming from silence. Adding speech while effects already run
  // keeps the open driver, and directSound is not read again until both have been off.
  if ((request.effects || request.speech) && appliedEffects == 0 && appliedSpeech == 0) {
    hmi.setDirectSound(request.directSound);
    const std::uintptr_t window = env.mainWindow();
    sfx.openDrivers(16, 11025, env.address, env.stream, window, window, true);
    (void)sfx.allocate(32, 32);
  }
  // This must come before the applied flags change: registerEffects adds the table only while
  // appliedEffects is still 0.
  registerEffects();
  appliedEffects = request.effects ? 1 : 0;
  appliedSpeech = request.speech ? 1 : 0;
  sfx.setRange(21120);
}

void SoundLayer::registerEffects() {
  if (request.effects && appliedEffects == 0) {
    for (SFXProfile& profile : g_effects) (void)sfx.addProfile(&profile);
  }
  if (!request.effects) {
    for (const SFXProfile& profile : g_effects) (void)sfx.removeProfile(profile.id);
  }
  // The speech profile is only taken away here; registerSpeech adds it when there is a line to
  // speak.
  if (!request.speech) (void)sfx.removeProfile(kSpeechEffect);
}

void SoundLayer::close() {
  // With the flags at 0, the next applySettings opens the driver again. The request itself stays
  // as it was.
  appliedEffects = 0;
  appliedSpeech = 0;
  sfx.clear();
  env.closeVolume(VOLUME_SOUNDS);
  env.closeVolume(VOLUME_VOICE);
}

bool SoundLayer::registerSpeech(const char* line) {
  (void)sfx.removeProfile(kSpeechEffect);
  // The line's name comes from scenario text: kept in owned, bounded storage.
  speechName.assign(line != nullptr ? line : "");
  // The cut comes before the suffix, so the extension survives: a name of 70 characters becomes 64
  // plus 4.
  if (speechName.size() > kSpeechNameLimit) speechName.resize(kSpeechNameLimit);
  speechName += ".wav";
  // Appending may move the string's storage, so the pointer is taken last. It stays valid only
  // until speechName next changes.
  speechProfile.fileName = speechName.c_str();
  return sfx.addProfile(&speechProfile);
}

void SoundLayer::cdStop() {
  if (cdDevice >= 0) {
    (void)platform::cd_stop(cdDevice);
    (void)platform::cd_close(cdDevice);
  }
  cdDevice = -1;
  currentTrack = -1;
}

bool SoundLayer::cdPlayTrack(std::int32_t track) {
  if (musicEnabled == 0) return false;
  if (track == currentTrack) return true;
  // The track is noted before any command runs, so the failure paths below must put it back to -1,
  // directly or through cdStop.
  currentTrack = track;
  std::uint32_t result = platform::CD_OK;
  if (cdDevice < 0) {
    std::int32_t device = -1;
    result = platform::cd_open("cdaudio", device);
    if (result != platform::CD_OK) {
      // Kept, the track would answer "playing" to the next request.
      currentTrack = -1;
      return false;
    }
    cdDevice = device;
    result = platform::cd_set_time_format_tmsf(cdDevice);
    // cdStop leaves the device at -1, which skips the play step and lets the error in result reach
    // the return.
    if (result != platform::CD_OK) cdStop();
  }
  // Positions are disc tracks: a data track 1 counts.
  const std::int32_t count = cdTracks().disc;
  if (cdDevice >= 0) {
    // A position holds an 8-bit track: another number is no track.
    if (track < 1 || track > 99) {
      result = platform::CD_ERR_OUT_OF_RANGE;
    } else {
      const platform::Tmsf from{static_cast<std::uint8_t>(track)};
      // The end is the start of the following track: on a disc of 10, track 3 plays from 3 to 4,
      // while track 10 gets no end. A count of 0 after a failed query also gives no end.
      const platform::Tmsf to{static_cast<std::uint8_t>(track + 1)};
      result = platform::cd_play(cdDevice, from, count > track ? &to : nullptr, env.mainWindow());
    }
    if (result != platform::CD_OK) cdStop();
  }
  return result == platform::CD_OK;
}

SoundLayer::DiscTracks SoundLayer::cdTracks() {
  std::int32_t device = cdDevice;
  // An already open device is used and left open; otherwise one is opened for the queries and
  // closed again below.
  const bool borrowed = device < 0;
  if (borrowed && platform::cd_open("cdaudio", device) != platform::CD_OK) return {};
  DiscTracks tracks;
  std::int32_t count = 0;
  std::int32_t type = 0;
  if (platform::cd_track_count(device, count) == platform::CD_OK && count > 0 &&
      platform::cd_track_type(device, 1, type) == platform::CD_OK) {
    tracks.disc = count;
    // With 12 tracks of which the first is data, disc is 12 and audio is 11.
    tracks.audio = type == platform::MCI_CDA_TRACK_OTHER ? count - 1 : count;
  }
  if (borrowed) (void)platform::cd_close(device);
  return tracks;
}

std::int32_t SoundLayer::cdTrackCount() { return cdTracks().audio; }

void SoundLayer::cdMusicEnable(bool on) {
  musicEnabled = on && !env.localDataMissing() ? 1 : 0;
  if (musicEnabled == 0 || currentTrack < 1) {
    cdStop();
    return;
  }
  (void)cdPlayTrack(currentTrack);
}

bool SoundLayer::cdMusicEnabled() const { return musicEnabled != 0 && !env.localDataMissing(); }

// --- the global objects ---------------------------------------------------------

void sound_objects_init() {
  if (!layer_slot()) layer_slot().emplace(default_sound_environment());
}

void sound_objects_exit() { layer_slot().reset(); }

SoundLayer& sound_layer() {
  (void)g_sound_objects_built;
  // Builds the layer again if it is asked for after sound_objects_exit.
  sound_objects_init();
  return *layer_slot();
}

SFX& sound_effects() { return sound_layer().manager(); }
HMIDriver& sound_driver() { return sound_layer().driver(); }
const SFXProfile* sound_effect_table() { return g_effects; }
void sound_register_effects() { sound_layer().registerEffects(); }
std::int32_t cd_track_count() { return sound_layer().cdTrackCount(); }
void cd_music_enable(bool on) { sound_layer().cdMusicEnable(on); }
bool cd_music_enabled() { return sound_layer().cdMusicEnabled(); }

SoundHandle sound_effect_at(std::uint32_t effect, const IntPoint3& position) {
  SFX& sfx = sound_effects();
  const SoundHandle handle = sfx.obtain(effect);
  // The position is set before the start, so the effect does not begin at another place.
  sfx.setPosition(handle, position);
  (void)sfx.start(handle);
  return handle;
}
