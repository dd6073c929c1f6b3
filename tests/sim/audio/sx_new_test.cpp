/*
 * Checks the sound layer with a recording driver, a small volume file and a CD output that only
 * counts. The layer reaches its surroundings through a table of function pointers, here filled
 * with fakes. Tests steer these through globals such as g_openable and g_data_missing, and read
 * the effects from g_open, g_opens and g_played. Effects and speech are switched by writing the
 * wishes and then applying them, while the CD calls work on their own. The volume must be written
 * and closed before it is opened for reading, and the layer closes before volume and backend go.
 */
#include "SX_NEW.h"

#include "VOLUME.h"
#include "platform/cdaudio.h"
#include "platform/clock.h"
#include "sos_module.h"
#include "volstrm.h"
#include "wave.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

namespace {

// A global, because the environment takes plain function pointers, which cannot capture the
// fixture.
VolumeRStream* g_volume = nullptr;
std::set<std::int32_t> g_openable;
std::set<std::int32_t> g_open;
// Counts successful opens and is not lowered on close, so a reopened volume shows up here even
// when g_open looks the same.
std::int32_t g_opens = 0;
bool g_data_missing = false;

// A refused index leaves no trace: it is neither counted nor listed as open.
bool open_fake(std::int32_t index) {
  if (g_openable.count(index) == 0) return false;
  ++g_opens;
  g_open.insert(index);
  return true;
}
void close_fake(std::int32_t index) { g_open.erase(index); }
const void* address_fake(const char* name) { return g_volume->addressByName(name); }
// The volume itself serves as the stream, and an unknown name gives null.
VolumeRStream* stream_fake(const char* name) { return g_volume->findByName(name) != nullptr ? g_volume : nullptr; }
bool data_missing_fake() { return g_data_missing; }
std::uintptr_t window_fake() { return 5; }

// The initialisers are matched by position, so their order must follow the members of
// SoundEnvironment.
const SoundEnvironment kFake{&open_fake, &close_fake, &address_fake, &stream_fake, &data_missing_fake, &window_fake};

// Records what each play asks the CD output to play.
std::vector<std::size_t> g_played;
class CountingOutput final : public platform::CdOutput {
 public:
  void play(std::span<const platform::CdTrack> tracks, std::int64_t) override { g_played.push_back(tracks.size()); }
  void stop() override {}
  // Reporting that nothing has finished keeps a started track current until a test stops it.
  bool finished() override { return false; }
};

class SoundModule : public ::testing::Test {
 protected:
  void SetUp() override {
    // With virtual time, whether a sample is still playing does not depend on how fast the test
    // runs.
    platform::clock_use_virtual(true);
    // The call takes ownership and returns a reference. The pointer kept here is valid until
    // TearDown removes the backend.
    backend = &static_cast<SosRecordBackend&>(sos_use_backend(std::make_unique<SosRecordBackend>()));
    // The random part keeps test processes running at the same time from writing the same file.
    file = (std::filesystem::temp_directory_path() / ("ironvale_sx_new_" + std::to_string(std::random_device{}()) + ".vol")).string();
    VolumeRWStream writer;
    ASSERT_TRUE(writer.createVolume(file, 8, 128));
    // 0x80 is the middle level of unsigned 8-bit samples, so this is silence. Only the two samples
    // below exist; an effect that names another file has nothing to play.
    const std::vector<std::uint8_t> pcm(200, 0x80);
    ASSERT_TRUE(writer.addBytesByName("gearup.wav", VolumeStored, make_wave(11025, 8, 1, pcm)));
    ASSERT_TRUE(writer.addBytesByName("wingman3.wav", VolumeStored, make_wave(11025, 8, 1, pcm)));
    ASSERT_TRUE(writer.closeVolume());
    ASSERT_TRUE(volume.openVolume(file));
    g_volume = &volume;
    g_openable = {VOLUME_SOUNDS, VOLUME_VOICE};
    g_open.clear();
    g_opens = 0;
    g_data_missing = false;
    g_played.clear();
    platform::cd_set_output(std::make_unique<CountingOutput>());
  }
  void TearDown() override {
    // Closing comes first because it still calls the driver and releases volumes, which must exist
    // until then.
    layer.close();
    layer.cdStop();
    platform::cd_set_output(nullptr);
    platform::cd_use_no_drive();
    volume.closeVolume();
    std::filesystem::remove(file);
    sos_use_backend(nullptr);
  }

  // Applying may change the wish: a switch whose volume cannot be opened is set back to false in
  // requested().
  void request(bool effects, bool speech) {
    layer.requested().effects = effects;
    layer.requested().speech = speech;
    layer.applySettings();
  }

  std::string file;
  VolumeRStream volume;
  SosRecordBackend* backend = nullptr;
  // Declared last and so destroyed first, while the volume its fakes refer to still exists.
  SoundLayer layer{kFake};
};

TEST_F(SoundModule, EffectsOnOpensTheDriverAndRegistersTheTable) {
  request(true, false);
  EXPECT_TRUE(layer.effectsApplied());
  EXPECT_EQ(g_open, (std::set<std::int32_t>{VOLUME_SOUNDS}));
  ASSERT_EQ(backend->callsOf("sosDIGIInitDriver").size(), 1u);
  EXPECT_EQ(backend->callsOf("sosDIGIInitDriver")[0].args[1], 0x1A);  // 16-bit 11025 Hz stereo
  EXPECT_EQ(backend->callsOf("sosDIGIInitDriver")[0].args[3], 5);     // the main window
  EXPECT_EQ(layer.manager().getRange(), 21120);
  const SoundHandle gear = layer.manager().play(3);
  EXPECT_FALSE(layer.manager().isDone(gear));
  // Playing an effect whose sample is absent is no error, but what it returns counts as done at
  // once.
  EXPECT_TRUE(layer.manager().isDone(layer.manager().play(2)));  // no sample
  EXPECT_EQ(SFX::referenceCount(), 32);
}

// Each id equals its index in the table, and the driver bits are 1 throughout. A null file name is
// allowed, as entry 7 shows, so code that uses the table must expect one.
TEST_F(SoundModule, EffectTableMatchesTheSampleNames) {
  const SFXProfile* table = sound_effect_table();
  for (std::uint32_t id = 0; id < kEffectCount; ++id) {
    EXPECT_EQ(table[id].id, id);
    EXPECT_EQ(table[id].flags & SFX_DRIVER_MASK, 1u);
  }
  EXPECT_STREQ(table[0].fileName, "engint.wav");
  EXPECT_EQ(table[0].flags, 1u | SFX_LOOPING | SFX_POSITIONAL);
  EXPECT_EQ(table[3].duration, 500u);
  EXPECT_EQ(table[5].duration, 2000u);
  EXPECT_EQ(table[7].fileName, nullptr);
  EXPECT_EQ(table[21].flags, 1u | SFX_LOOPING);
  EXPECT_STREQ(table[30].fileName, "mloop.wav");
}

// Effects and speech share one driver. Turning effects off stops their playback but must not shut
// the driver while speech is on; only the second switch ends it, once.
TEST_F(SoundModule, EffectsOffWhileSpeechStaysKeepsTheDriver) {
  request(true, true);
  ASSERT_TRUE(layer.registerSpeech("wingman3"));
  EXPECT_FALSE(layer.manager().isDone(layer.manager().play(kSpeechEffect)));
  // Clearing the record lets the searches below see only the calls made by the switches that
  // follow.
  backend->clearCalls();
  request(false, true);
  EXPECT_EQ(layer.manager().play(3), SOUND_NONE);
  EXPECT_TRUE(backend->callsOf("sosDIGIUnInitDriver").empty());
  EXPECT_NE(layer.driver().handle(), SOS_NO_DRIVER);
  EXPECT_TRUE(layer.speechApplied());
  request(false, false);
  EXPECT_EQ(backend->callsOf("sosDIGIUnInitDriver").size(), 1u);
  EXPECT_TRUE(g_open.empty());
}

// The first request opens two volumes and the third opens one more, which makes 3. The driver
// starts twice because it was shut when both switches were off.
TEST_F(SoundModule, BothOffAndOnAgainReopensVolumesAndDriver) {
  request(true, true);
  request(false, false);
  request(true, false);
  EXPECT_EQ(g_opens, 3);
  EXPECT_EQ(backend->callsOf("sosDIGIInitDriver").size(), 2u);
  EXPECT_NE(layer.manager().play(3), SOUND_NONE);
  backend->clearCalls();
  layer.applySettings();  // unchanged: nothing happens
  EXPECT_TRUE(backend->calls().empty());
}

// The failure is confined to one switch: effects fall back to off, in the wish as well as in the
// applied state, and speech still works.
TEST_F(SoundModule, AMissingVolumeTurnsItsSwitchOff) {
  g_openable = {VOLUME_VOICE};
  request(true, true);
  EXPECT_FALSE(layer.requested().effects);
  EXPECT_FALSE(layer.effectsApplied());
  EXPECT_TRUE(layer.speechApplied());
  EXPECT_EQ(layer.manager().play(3), SOUND_NONE);
}

// The layer keeps its own copy of the name, so overwriting the caller's string does not change
// what is played.
TEST_F(SoundModule, SpeechNamesAreBoundedCopies) {
  request(false, true);
  std::string line = "wingman3";
  ASSERT_TRUE(layer.registerSpeech(line.c_str()));
  line = "overwritten";
  EXPECT_FALSE(layer.manager().isDone(layer.manager().play(kSpeechEffect)));
  // An overlong name is accepted when registered; it simply finds no sample when played.
  EXPECT_TRUE(layer.registerSpeech(std::string(500, 'x').c_str()));
  EXPECT_TRUE(layer.manager().isDone(layer.manager().play(kSpeechEffect)));
}

// tracks_played is the length of the span given to the output, not a track number.
struct CdCase {
  const char* name;
  std::vector<bool> audio;  // per track
  std::int32_t track;
  bool plays;
  std::size_t tracks_played;
};

// Track numbers include a data track, so on a disc that begins with one the first music is track
// 2. Each successful play hands over exactly one track, even when others follow it.
TEST_F(SoundModule, CdTracksPlayToTheNextOrTheDiscEnd) {
  const CdCase cases[] = {
      {"first of three", {true, true, true}, 1, true, 1},
      {"last track to the end", {true, true, true}, 3, true, 1},
      {"data track 1: track 2 stops before track 3", {false, true, true}, 2, true, 1},
      {"data track 1: the last disc track to the end", {false, true, true}, 3, true, 1},
      {"no such track", {true, true}, 7, false, 0},
      {"beyond a position's range", {true, true}, 300, false, 0},
  };
  for (const CdCase& c : cases) {
    std::vector<platform::CdTrack> disc;
    for (const bool a : c.audio) disc.push_back({a, 1000, {}});
    platform::cd_use_tracks(disc, "DISC");
    g_played.clear();
    // Music has to be enabled before the play call, which is refused otherwise.
    layer.cdMusicEnable(true);
    EXPECT_EQ(layer.cdPlayTrack(c.track), c.plays) << c.name;
    // A refused track leaves no current track and no open device behind.
    EXPECT_EQ(layer.cdTrack(), c.plays ? c.track : -1) << c.name;
    EXPECT_EQ(layer.cdOpen(), c.plays) << c.name;
    EXPECT_EQ(g_played, c.plays ? std::vector<std::size_t>{c.tracks_played} : std::vector<std::size_t>{}) << c.name;
    // Stopping forgets the current track, so the next case does not count as a repeat of this one.
    layer.cdStop();
  }
}

// No drive and no disc both give 0. A disc with one data and one audio track gives 1.
TEST_F(SoundModule, CdTrackCountSkipsADataTrack) {
  EXPECT_EQ(layer.cdTrackCount(), 0);  // no drive
  platform::cd_use_tracks({{false, 0, {}}, {true, 1000, {}}}, "DISC");
  EXPECT_EQ(layer.cdTrackCount(), 1);
  platform::cd_use_tracks({}, std::nullopt);  // no disc
  EXPECT_EQ(layer.cdTrackCount(), 0);
}

TEST_F(SoundModule, CdMusicSwitchAndRepeatedTracks) {
  platform::cd_use_tracks({{true, 1000, {}}, {true, 1000, {}}}, "DISC");
  EXPECT_FALSE(layer.cdPlayTrack(1));  // not enabled
  // With the data missing, the request to enable is refused and the switch stays off; it has to be
  // asked again once the data is back.
  g_data_missing = true;
  layer.cdMusicEnable(true);
  EXPECT_FALSE(layer.cdMusicEnabled());
  g_data_missing = false;
  layer.cdMusicEnable(true);
  EXPECT_TRUE(layer.cdMusicEnabled());
  ASSERT_TRUE(layer.cdPlayTrack(2));
  EXPECT_TRUE(layer.cdPlayTrack(2));  // current: not restarted
  EXPECT_EQ(g_played.size(), 1u);
  layer.cdMusicEnable(true);  // resumes the current track without a restart
  EXPECT_EQ(g_played.size(), 1u);
  layer.cdMusicEnable(false);
  EXPECT_FALSE(layer.cdOpen());
  EXPECT_EQ(layer.cdTrack(), -1);
}

// If the failed track were remembered, the second request would take it for the current one and
// report success with nothing playing.
TEST_F(SoundModule, AFailedCdOpenForgetsTheTrack) {
  layer.cdMusicEnable(true);
  EXPECT_FALSE(layer.cdPlayTrack(2));  // no drive
  EXPECT_EQ(layer.cdTrack(), -1);
  EXPECT_FALSE(layer.cdPlayTrack(2));  // asked again: still not "playing"
}

}  // namespace
