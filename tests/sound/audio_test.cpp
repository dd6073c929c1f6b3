/*
 * Checks the software mixer by itself, then the playback devices built on top of it. The mixer
 * tests start voices and pull frames by hand, so time passes only as frames are requested and each
 * end can be placed on an exact frame. The SDL tests play into a capture file and look for loud
 * samples in it, which requires the SDL variables to be set before a device opens and the device
 * to be closed before the file is read. The memory device renders on request, and the CD test also
 * waits for the notice that a track has ended.
 */
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/cdaudio.h"
#include "wave.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using platform::AudioFormat;
using platform::AudioMixer;
using platform::AudioVoiceSpec;

// Rate, bits and channels in that order. One frame is four bytes, left sample first.
constexpr AudioFormat kStereo16{22050, 16, 2};

// Joins little-endian byte pairs into signed samples. The step through uint16_t keeps the bit
// pattern: 0x38 0xFF becomes 0xFF38, which is -200. An odd last byte is dropped.
[[nodiscard]] std::vector<std::int16_t> samples_of(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::int16_t> out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    out.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8)));
  }
  return out;
}

// Advances the mixer by the given number of frames and returns interleaved samples, so in stereo
// the left side of frame n is at index 2n. Use it with 16-bit output only, since the bytes are
// read in pairs.
[[nodiscard]] std::vector<std::int16_t> mix_frames(AudioMixer& mixer, std::size_t frames) {
  std::vector<std::uint8_t> out(frames * mixer.format().frame_bytes());
  mixer.mix(out);
  return samples_of(out);
}

// Four different values, so an output sample tells which source frame it came from.
const std::vector<std::int16_t> kRamp = {1000, 2000, 3000, 4000};

// Volume runs up to 32767 and pan from 0 to 65535 with the centre at 32768. Panning lowers only
// the far side: at 49152 the left is left with about half, 2000 of 4000, while the right stays at
// 4000.
struct GainCase {
  const char* name;
  std::uint16_t volume_left, volume_right, pan;
  std::int16_t left, right;  // output for an input sample of 4000
};

TEST(AudioMixer, VolumeAndPanScaleEachSide) {
  const GainCase cases[] = {
      {"unit gain, centre", 32767, 32767, 32768, 4000, 4000},
      {"half volume", 16383, 16383, 32768, 1999, 1999},
      {"left volume only", 32767, 0, 32768, 4000, 0},
      {"hard left", 32767, 32767, 0, 4000, 0},
      {"hard right", 32767, 32767, 65535, 0, 4000},
      {"three quarters right", 32767, 32767, 49152, 2000, 4000},
  };
  const std::vector<std::int16_t> one = {4000};
  const std::vector<std::uint8_t> pcm = pcm16_bytes(one);
  for (const GainCase& c : cases) {
    // A new mixer for each case, because a voice from the previous one would be added to the sum.
    AudioMixer mixer(kStereo16);
    AudioVoiceSpec spec{pcm, {22050, 16, 1}, 0, c.volume_left, c.volume_right, c.pan};
    ASSERT_NE(mixer.start(spec), 0u) << c.name;
    const auto out = mix_frames(mixer, 1);
    EXPECT_NEAR(out[0], c.left, 1) << c.name;
    EXPECT_NEAR(out[1], c.right, 1) << c.name;
  }
}

TEST(AudioMixer, ReadsEightBitUnsignedAndStereoSources) {
  AudioMixer mixer(kStereo16);
  // Unsigned samples are centred on 0x80 and scaled by 256: 0xC0 is 192, less 128 gives 64, and 64
  // * 256 is 16384. The mono value goes to both sides.
  const std::vector<std::uint8_t> eight = {0xC0, 0x40, 0x80};  // +64, -64, 0
  ASSERT_NE(mixer.start({eight, {22050, 8, 1}}), 0u);
  EXPECT_EQ(mix_frames(mixer, 3), (std::vector<std::int16_t>{16384, 16384, -16384, -16384, 0, 0}));

  const std::vector<std::int16_t> lr = {100, -200};
  const std::vector<std::uint8_t> pcm = pcm16_bytes(lr);
  // The three frames above used up the first voice, so only the stereo source is heard here.
  ASSERT_NE(mixer.start({pcm, {22050, 16, 2}}), 0u);
  EXPECT_EQ(mix_frames(mixer, 1), (std::vector<std::int16_t>{100, -200}));
}

TEST(AudioMixer, ConvertsRateByRepeatingOrSkippingFrames) {
  const std::vector<std::uint8_t> pcm = pcm16_bytes(kRamp);
  AudioMixer up(kStereo16);
  ASSERT_NE(up.start({pcm, {11025, 16, 1}}), 0u);
  const auto doubled = mix_frames(up, 8);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(doubled[2 * i], kRamp[i / 2]) << i;
  // Eight output frames use up the four source frames exactly, but the voice is dropped only when
  // the next mix finds nothing left to read.
  EXPECT_EQ(up.voice_count(), 1u);
  (void)mix_frames(up, 1);
  EXPECT_EQ(up.voice_count(), 0u);

  AudioMixer down(kStereo16);
  // At twice the output rate every second source frame is skipped, so frames 0 and 2 are heard:
  // 1000 and 3000.
  ASSERT_NE(down.start({pcm, {44100, 16, 1}}), 0u);
  const auto halved = mix_frames(down, 3);
  EXPECT_EQ(halved[0], 1000);
  EXPECT_EQ(halved[2], 3000);
  EXPECT_EQ(halved[4], 0);  // ended after two frames
}

TEST(AudioMixer, LoopsThenReportsTheEndOnce) {
  const std::vector<std::uint8_t> pcm = pcm16_bytes(kRamp);
  AudioMixer mixer(kStereo16);
  // A loop count of 1 means one repeat, so this voice lasts two passes of four frames. Its end is
  // noticed at the ninth.
  const auto once = mixer.start({pcm, {22050, 16, 1}, 1});
  const auto endless = mixer.start({pcm, {22050, 16, 1}, -1});
  const auto stopped = mixer.start({pcm, {22050, 16, 1}, 0});
  // A voice stopped by the caller is not reported as finished; the list below holds only the one
  // that ran out.
  mixer.stop(stopped);
  (void)mix_frames(mixer, 8);
  EXPECT_TRUE(mixer.take_finished().empty());
  (void)mix_frames(mixer, 1);
  EXPECT_EQ(mixer.take_finished(), std::vector<platform::AudioVoiceId>{once});
  EXPECT_TRUE(mixer.playing(endless));
  // Nine frames are done, so the third pass has one behind it. Three more complete the pass at
  // frame 12, and the thirteenth finds the end.
  mixer.set_loops(endless, 0);  // ends with its current pass
  (void)mix_frames(mixer, 3);
  EXPECT_TRUE(mixer.playing(endless));
  (void)mix_frames(mixer, 1);
  EXPECT_EQ(mixer.take_finished(), std::vector<platform::AudioVoiceId>{endless});
  EXPECT_TRUE(mixer.take_finished().empty());
}

TEST(AudioMixer, ClampsTheSumAndWritesEightBitOutput) {
  const std::vector<std::int16_t> loud = {30000};
  const std::vector<std::uint8_t> pcm = pcm16_bytes(loud);
  AudioMixer mixer(kStereo16);
  (void)mixer.start({pcm, {22050, 16, 1}});
  (void)mixer.start({pcm, {22050, 16, 1}});
  // The two voices add up to 60000, which is held at the 16-bit maximum instead of wrapping to a
  // negative value.
  EXPECT_EQ(mix_frames(mixer, 1)[0], 32767);

  AudioMixer eight({22050, 8, 1});
  (void)eight.start({pcm, {22050, 16, 1}});
  std::vector<std::uint8_t> out(2);
  eight.mix(out);
  // Eight-bit output keeps the high byte and moves it to the unsigned centre: 30000 >> 8 is 117,
  // plus 128 is 245.
  EXPECT_EQ(out[0], 0x80 + (30000 >> 8));
  EXPECT_EQ(out[1], 0x80);  // silence after the end
}

TEST(AudioMixer, RefusesUnusableVoices) {
  AudioMixer mixer(kStereo16);
  const std::vector<std::uint8_t> odd = {1, 2, 3};
  // One byte is less than a single 16-bit frame. The two calls below fail on the sample width and
  // on the zero rate, and 0 is the answer for a refused voice.
  EXPECT_EQ(mixer.start({std::span<const std::uint8_t>(odd).first(1), {22050, 16, 1}}), 0u);
  EXPECT_EQ(mixer.start({odd, {22050, 12, 1}}), 0u);
  EXPECT_EQ(mixer.start({odd, {0, 8, 1}}), 0u);
  EXPECT_EQ(mixer.voice_count(), 0u);
}

// The SDL device through SDL's disk driver: what it wrote must not be silence.
TEST(AudioDevice, SdlDiskDriverCapturesTheMix) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("ironvale_audio_" + std::to_string(std::random_device{}()) + ".raw");
  std::filesystem::remove(file);
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  ::setenv("SDL_DISKAUDIODELAY", "1", 1);
  std::vector<std::int16_t> tone(2205);
  // The sign flips every 25 samples, which gives a square wave of 22050 / 50 = 441 Hz.
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = (i / 25) % 2 == 0 ? 12000 : -12000;
  const std::vector<std::uint8_t> pcm = pcm16_bytes(tone);
  // SDL reads the driver variables when audio is opened, so they have to be in place by now.
  ASSERT_TRUE(platform::audio_open(kStereo16, 512, platform::AudioDeviceKind::sdl));
  // The tone lasts 100 ms and the wait below 150 ms, so it loops.
  ASSERT_NE(platform::audio_start({pcm, {22050, 16, 1}, -1}), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // Closing comes before reading, so that the device is no longer writing to the capture.
  platform::audio_close();
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove(file);
  ASSERT_GT(bytes.size(), 1000u);
  const auto mixed = samples_of(bytes);
  EXPECT_TRUE(std::any_of(mixed.begin(), mixed.end(), [](std::int16_t s) { return s > 10000; }));
}

// The sink is a plain function pointer and cannot carry state, so the notices are gathered in a
// global that the test empties before playing.
std::vector<std::uint32_t> g_notices;
void catch_notice(std::uintptr_t, std::uint32_t message, std::uint32_t wparam, std::int32_t) {
  if (message == platform::MM_MCINOTIFY) g_notices.push_back(wparam);
}

// CD music through its own SDL device: the track is heard and its end posts
// the notification.
TEST(AudioDevice, CdMusicPlaysThroughSdlAndNotifiesAtTheEnd) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string unique = std::to_string(std::random_device{}());
  const std::filesystem::path track = dir / ("ironvale_cd_" + unique + ".wav");
  const std::filesystem::path capture = dir / ("ironvale_cd_" + unique + ".raw");
  std::vector<std::int16_t> tone(1100);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = (i / 20) % 2 == 0 ? 9000 : -9000;
  {
    const std::vector<std::uint8_t> wave = make_wave(22050, 16, 1, pcm16_bytes(tone));
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before the track list names it.
    std::ofstream(track, std::ios::binary).write(reinterpret_cast<const char*>(wave.data()),
                                                  static_cast<std::streamsize>(wave.size()));
  }
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
  ::setenv("SDL_DISKAUDIODELAY", "1", 1);
  platform::cd_set_output(platform::make_audio_cd_output());
  platform::cd_use_tracks({{true, 50, track}}, "DISC");
  platform::cd_set_notify_sink(&catch_notice);
  g_notices.clear();
  std::int32_t device = 0;
  ASSERT_EQ(platform::cd_open("cdaudio", device), platform::CD_OK);
  ASSERT_EQ(platform::cd_set_time_format_tmsf(device), platform::CD_OK);
  ASSERT_EQ(platform::cd_play(device, {1}, nullptr, 9), platform::CD_OK);
  // At most 200 turns of 5 ms, about a second, so a lost notice fails the test instead of hanging
  // it.
  for (int turn = 0; turn < 200 && g_notices.empty(); ++turn) {
    platform::cd_service();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Comparing the whole list also fails on a second notice.
  EXPECT_EQ(g_notices, std::vector<std::uint32_t>{platform::MCI_NOTIFY_SUCCESSFUL});
  (void)platform::cd_close(device);
  // Output, sink and track list are shared by the whole process, so they are reset for the tests
  // that follow.
  platform::cd_set_output(nullptr);
  platform::cd_set_notify_sink(nullptr);
  platform::cd_use_no_drive();
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::ifstream in(capture, std::ios::binary);
  const auto mixed = samples_of({std::istreambuf_iterator<char>(in), {}});
  std::filesystem::remove(track);
  std::filesystem::remove(capture);
  EXPECT_TRUE(std::any_of(mixed.begin(), mixed.end(), [](std::int16_t s) { return s > 8000; }));
}

TEST(AudioDevice, MemoryDeviceRendersOnRequestAndClosesTwice) {
  ASSERT_TRUE(platform::audio_open(kStereo16, 256, platform::AudioDeviceKind::memory));
  const std::vector<std::uint8_t> pcm = pcm16_bytes(kRamp);
  const auto voice = platform::audio_start({pcm, {22050, 16, 1}});
  // Nothing is mixed until a render is requested. This takes frame one of four, and the four
  // frames rendered next run past the end, which is what puts the voice on the finished list.
  EXPECT_EQ(samples_of(platform::audio_render(1))[0], 1000);
  (void)platform::audio_render(4);
  EXPECT_EQ(platform::audio_take_finished(), std::vector<platform::AudioVoiceId>{voice});
  platform::audio_close();
  platform::audio_close();
  EXPECT_FALSE(platform::audio_is_open());
  // With no device open a start is refused with 0, just as the mixer refuses a bad voice.
  EXPECT_EQ(platform::audio_start({pcm, {22050, 16, 1}}), 0u);
}

}  // namespace
