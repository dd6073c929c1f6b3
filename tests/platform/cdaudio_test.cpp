#include "platform/cdaudio.h"
#include "platform/window.h"

#include "platform/process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Posted {
  std::uintptr_t window;
  std::uint32_t message;
  std::uint32_t wparam;
  std::int32_t lparam;
};
std::vector<Posted> g_posted;

void catch_post(std::uintptr_t window, std::uint32_t message, std::uint32_t wparam, std::int32_t lparam) {
  g_posted.push_back({window, message, wparam, lparam});
}

// Records what it was asked to play; the test says when a play has ended.
struct Recorder {
  std::vector<std::int64_t> lengths;
  std::int64_t offset = -1;
  bool playing = false;
  bool ended = false;
};
Recorder g_out;

class RecordingOutput final : public platform::CdOutput {
 public:
  void play(std::span<const platform::CdTrack> tracks, std::int64_t offset_ms) override {
    g_out.lengths.clear();
    for (const auto& t : tracks) g_out.lengths.push_back(t.length_ms);
    g_out.offset = offset_ms;
    g_out.playing = true;
    g_out.ended = false;
  }
  void stop() override { g_out.playing = false; }
  bool finished() override { return g_out.playing && g_out.ended; }
};

class CdAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_posted.clear();
    g_out = Recorder{};
    platform::cd_set_notify_sink(&catch_post);
    platform::cd_set_output(std::make_unique<RecordingOutput>());
    // A data track, then five audio tracks of 1..5 seconds.
    std::vector<platform::CdTrack> tracks{{false, 0, {}}};
    for (int i = 1; i <= 5; ++i) tracks.push_back({true, i * 1000, {}});
    platform::cd_use_tracks(tracks, "IRONVALE_CD");
    ASSERT_EQ(platform::cd_open("CDAudio", device_), platform::CD_OK);
  }
  void TearDown() override {
    platform::cd_use_no_drive();
    platform::cd_set_output(nullptr);
    platform::cd_set_notify_sink(nullptr);
  }
  std::uint32_t play(std::uint8_t from, std::uint8_t to) {
    const platform::Tmsf a{from, 0, 0, 0};
    const platform::Tmsf b{to, 0, 0, 0};
    return platform::cd_play(device_, a, to == 0 ? nullptr : &b, 77);
  }
  static void end_play() {
    g_out.ended = true;
    platform::cd_service();
  }
  std::int32_t device_ = 0;
};

TEST_F(CdAudioTest, ReportsTheDisc) {
  std::int32_t count = 0;
  ASSERT_EQ(platform::cd_track_count(device_, count), platform::CD_OK);
  EXPECT_EQ(count, 6);
  std::int32_t type = 0;
  ASSERT_EQ(platform::cd_track_type(device_, 1, type), platform::CD_OK);
  EXPECT_EQ(type, platform::MCI_CDA_TRACK_OTHER);
  ASSERT_EQ(platform::cd_track_type(device_, 6, type), platform::CD_OK);
  EXPECT_EQ(type, platform::MCI_CDA_TRACK_AUDIO);
  EXPECT_EQ(platform::cd_track_type(device_, 7, type), platform::CD_ERR_OUT_OF_RANGE);
  EXPECT_EQ(platform::cd_disc_label(), "IRONVALE_CD");
  std::int32_t other = 0;
  EXPECT_EQ(platform::cd_open("avivideo", other), platform::CD_ERR_NO_DEVICE);
  EXPECT_EQ(platform::cd_track_count(device_ + 100, count), platform::CD_ERR_BAD_DEVICE);
}

TEST_F(CdAudioTest, PlayChecksFormatAndRange) {
  EXPECT_EQ(play(2, 0), platform::CD_ERR_BAD_FORMAT);
  ASSERT_EQ(platform::cd_set_time_format_tmsf(device_), platform::CD_OK);
  struct Case {
    std::uint8_t from, to;
    std::uint32_t error;
    std::vector<std::int64_t> lengths;
  };
  const Case cases[] = {
      {2, 3, platform::CD_OK, {1000}},
      {5, 0, platform::CD_OK, {4000, 5000}},           // to the end of the disc
      {1, 3, platform::CD_OK, {1000}},                 // the data track plays nothing
      {0, 0, platform::CD_ERR_OUT_OF_RANGE, {}},
      {7, 0, platform::CD_ERR_OUT_OF_RANGE, {}},
      {3, 3, platform::CD_ERR_OUT_OF_RANGE, {}},
      {3, 8, platform::CD_ERR_OUT_OF_RANGE, {}},
  };
  for (const Case& c : cases) {
    g_out.lengths.clear();
    EXPECT_EQ(play(c.from, c.to), c.error) << int{c.from} << "-" << int{c.to};
    EXPECT_EQ(g_out.lengths, c.lengths) << int{c.from} << "-" << int{c.to};
  }
  const platform::Tmsf inside{2, 1, 2, 15};
  ASSERT_EQ(platform::cd_play(device_, inside, nullptr, 0), platform::CD_OK);
  EXPECT_EQ(g_out.offset, 62200);
}

TEST_F(CdAudioTest, TheMessagePumpAnnouncesAFinishedPlay) {
  ASSERT_EQ(platform::cd_set_time_format_tmsf(device_), platform::CD_OK);
  ASSERT_EQ(play(2, 3), platform::CD_OK);
  g_out.ended = true;
  platform::Message message{};
  (void)platform::peek_message(message, false);
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].message, platform::MM_MCINOTIFY);
}

TEST_F(CdAudioTest, OnlyAPlayThatEndsNotifies) {
  ASSERT_EQ(platform::cd_set_time_format_tmsf(device_), platform::CD_OK);
  platform::cd_service();
  ASSERT_EQ(play(2, 3), platform::CD_OK);
  platform::cd_service();
  EXPECT_TRUE(g_posted.empty());  // still playing
  end_play();
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].window, 77u);
  EXPECT_EQ(g_posted[0].message, platform::MM_MCINOTIFY);
  EXPECT_EQ(g_posted[0].wparam, platform::MCI_NOTIFY_SUCCESSFUL);
  EXPECT_EQ(g_posted[0].lparam, device_);
  platform::cd_service();
  EXPECT_EQ(g_posted.size(), 1u);  // once

  struct Case {
    const char* name;
    void (*interrupt)(std::int32_t device);
  };
  const Case cases[] = {
      {"stop", [](std::int32_t d) { (void)platform::cd_stop(d); }},
      {"close", [](std::int32_t d) { (void)platform::cd_close(d); }},
  };
  for (const Case& c : cases) {
    g_posted.clear();
    ASSERT_EQ(platform::cd_open("cdaudio", device_), platform::CD_OK);
    ASSERT_EQ(platform::cd_set_time_format_tmsf(device_), platform::CD_OK);
    ASSERT_EQ(play(3, 0), platform::CD_OK);
    c.interrupt(device_);
    end_play();
    EXPECT_TRUE(g_posted.empty()) << c.name;
  }

  // A newer play supersedes the first silently; its own end notifies.
  g_posted.clear();
  ASSERT_EQ(platform::cd_open("cdaudio", device_), platform::CD_OK);
  ASSERT_EQ(platform::cd_set_time_format_tmsf(device_), platform::CD_OK);
  ASSERT_EQ(play(2, 0), platform::CD_OK);
  ASSERT_EQ(play(4, 0), platform::CD_OK);
  end_play();
  EXPECT_EQ(g_posted.size(), 1u);
}

TEST(CdAudioBackends, NoDriveAndEmptyDrive) {
  std::int32_t device = 0;
  platform::cd_use_no_drive();
  EXPECT_EQ(platform::cd_open("cdaudio", device), platform::CD_ERR_NO_DEVICE);
  EXPECT_FALSE(platform::cd_disc_label());
  platform::cd_use_tracks({}, "IRONVALE_CD");
  ASSERT_EQ(platform::cd_open("cdaudio", device), platform::CD_OK);
  std::int32_t count = 0;
  EXPECT_EQ(platform::cd_track_count(device, count), platform::CD_ERR_NO_MEDIA);
  EXPECT_FALSE(platform::cd_disc_label());
  platform::cd_use_no_drive();
}

void write_wave(const fs::path& file, std::uint32_t data_bytes) {
  // 8-bit mono at 1000 Hz: one byte a millisecond.
  const std::uint32_t rate = 1000;
  std::ofstream out(file, std::ios::binary);
  const auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i)));
  };
  const auto u16 = [&](std::uint16_t v) {
    out.put(static_cast<char>(v));
    out.put(static_cast<char>(v >> 8));
  };
  out.write("RIFF", 4);
  u32(36 + data_bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate);
  u16(1);
  u16(8);
  out.write("data", 4);
  u32(data_bytes);
  for (std::uint32_t i = 0; i < data_bytes; ++i) out.put('\x80');
}

TEST(CdAudioBackends, FolderIsAVirtualDisc) {
  const fs::path dir = fs::temp_directory_path() / ("cdaudio_test_disc_" + std::to_string(platform::current_process_id()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::create_directories(dir / "Q17_II");  // the data track
  std::ofstream(dir / "notes.txt") << "no track";
  write_wave(dir / "track02.wav", 250);
  write_wave(dir / "TRACK03.WAV", 0);
  std::ofstream(dir / "label.txt") << "IRONVALE_CD\r\n";
  g_posted.clear();
  platform::cd_set_notify_sink(&catch_post);
  platform::cd_use_folder(dir);

  std::int32_t device = 0;
  ASSERT_EQ(platform::cd_open("cdaudio", device), platform::CD_OK);
  std::int32_t count = 0;
  ASSERT_EQ(platform::cd_track_count(device, count), platform::CD_OK);
  EXPECT_EQ(count, 3);
  const std::int32_t expected[] = {platform::MCI_CDA_TRACK_OTHER, platform::MCI_CDA_TRACK_AUDIO,
                                   platform::MCI_CDA_TRACK_AUDIO};
  for (std::int32_t t = 1; t <= 3; ++t) {
    std::int32_t type = 0;
    ASSERT_EQ(platform::cd_track_type(device, t, type), platform::CD_OK);
    EXPECT_EQ(type, expected[t - 1]) << t;
  }
  EXPECT_EQ(platform::cd_disc_label(), "IRONVALE_CD");
  EXPECT_EQ(platform::find_disc_roots("IRONVALE_CD"), std::vector<std::string>{dir.string()});
  EXPECT_TRUE(platform::find_disc_roots("ironvale_cd").empty());
  // The silent output ends a play of an empty track at once.
  ASSERT_EQ(platform::cd_set_time_format_tmsf(device), platform::CD_OK);
  const platform::Tmsf last{3, 0, 0, 0};
  ASSERT_EQ(platform::cd_play(device, last, nullptr, 5), platform::CD_OK);
  platform::cd_service();
  EXPECT_EQ(g_posted.size(), 1u);
  platform::cd_use_no_drive();
  platform::cd_set_notify_sink(nullptr);
  fs::remove_all(dir);
}

}  // namespace
