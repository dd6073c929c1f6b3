// WAVE files: a sound effect's entry in a sound volume, prepared as the
// sound library prepares it and mixed for some buffers at its own rate and
// looped; and a track of the virtual product CD, timed and played.

#include "fuzz.h"

#include "sfx.h"
#include "sfxdrv.h"
#include "sos_module.h"
#include "wave.h"

#include <platform/audio.h>
#include <platform/cdaudio.h>

#include <filesystem>

namespace {

// Runs the input through the sound driver as a volume entry, mixing the prepared sample, and then
// offers it as a track in a CD folder. The driver's lookup callbacks receive only a name, so
// effect() puts its volume in this global before opening the drivers and clears it once they are
// gone.
VolumeRStream* g_volume = nullptr;
const void* entry_address(const char* name) { return g_volume->addressByName(name); }
VolumeRStream* entry_stream(const char* name) { return g_volume->findByName(name) != nullptr ? g_volume : nullptr; }

// The name must equal the entry name the target writes, since the lookups go by it.
SFXProfile g_profiles[] = {{0, "FUZZ.WAV", 1, 500}};

void mix(const SosSampleRecord& record) {
  platform::AudioMixer mixer(platform::AudioFormat{22050, 16, 2});
  platform::AudioVoiceSpec spec;
  // A null data pointer gives an empty span, whatever length the record states.
  spec.data = std::span<const std::uint8_t>(record.data, record.data != nullptr ? record.length : 0);
  spec.format.rate = record.rate;
  spec.format.bits = record.bits;
  spec.format.channels = record.channels;
  spec.loops = 2;
  const platform::AudioVoiceId voice = mixer.start(spec);
  // 512 frames of 4 bytes: two channels of 16 bits.
  std::vector<std::uint8_t> out(4 * 512);
  for (int i = 0; i < 4; ++i) {
    mixer.mix(out);
    // Changes the rate between buffers; the added 1 keeps it above zero, so 11025 becomes 5513 and
    // 0 becomes 1.
    if (i == 1) mixer.set_rate(voice, record.rate / 2 + 1);
  }
}

void effect(const fuzz::Placed& placed) {
  VolumeRStream volume;
  if (!volume.openVolume(placed.volume)) return;
  g_volume = &volume;
  SosRecordBackend& backend =
      static_cast<SosRecordBackend&>(sos_use_backend(std::make_unique<SosRecordBackend>()));
  (void)backend;
  {
    // The block destroys the driver and then sfx before the backend is replaced and g_volume
    // cleared.
    SFX sfx;
    HMIDriver driver(&sfx);
    (void)sfx.addDriver(&driver);
    sfx.openDrivers(16, 11025, &entry_address, &entry_stream, 7, 8, true);
    if (sfx.allocate(2, 4)) {
      sfx.addProfiles(1, g_profiles);
      HMISampleReference reference(&driver, &g_profiles[0]);
      if (reference.prepare()) {
        const SosSampleRecord& record = reference.sampleRecord();
        FUZZ_CHECK(record.data != nullptr && std::int64_t{record.length} <= volume.sizeByName("FUZZ.WAV"));
        mix(record);
      }
    }
    sfx.clear();
  }
  sos_use_backend(nullptr);
  g_volume = nullptr;
}

void cd_track(std::span<const std::uint8_t> input) {
  const std::filesystem::path folder = fuzz::scratch_path("cd");
  // The folder must exist before write_file, because an ofstream creates no directories.
  std::filesystem::create_directories(folder);
  (void)fuzz::write_file("cd/01.wav", input);
  platform::cd_use_folder(folder);
  std::int32_t device = 0;
  if (platform::cd_open("cdaudio", device) == 0) {
    std::int32_t count = 0;
    (void)platform::cd_track_count(device, count);
    (void)platform::cd_close(device);
  }
  // Detaches the folder so that the next input's effect() starts without it.
  platform::cd_use_no_drive();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Mapped in place: sample entries are stored uncoded.
  fuzz::Placed placed;
  placed.entry = "FUZZ.WAV";
  placed.volume = fuzz::write_volume("sounds.vol", placed.entry, VolumeStored, {data, size});
  if (!placed.volume.empty()) effect(placed);
  cd_track({data, size});
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  const std::int16_t tone[] = {0, 4000, -4000, 12000, -12000, 300};
  seeds.push_back({"mono16", make_wave(11025, 16, 1, pcm16_bytes(tone))});
  // Six bytes in two 8-bit channels make three frames.
  const std::uint8_t bytes[] = {0x80, 0x90, 0x70, 0xFF, 0x00, 0x80};
  seeds.push_back({"stereo8", make_wave(22050, 8, 2, bytes)});
}
