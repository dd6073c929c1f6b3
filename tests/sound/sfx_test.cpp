/*
 * Checks the sound effect manager from a play request down to the calls that reach the sound
 * library, with a recording backend standing in for that library. Each test writes a small volume
 * of wave entries, and open() connects driver, reference table and profiles before anything is
 * played. A play request goes from profile to reference to volume entry to a library sample. The
 * end of a sample travels back only when sfx.update() services the driver, or through a window
 * message in the Win32s tests. A virtual clock drives expiry, so the tests can step to an exact
 * millisecond.
 */
#include "sfx.h"
#include "sfxdrv.h"
#include "sos_module.h"
#include "wave.h"

#include "platform/audio.h"
#include "platform/clock.h"
#include "volstrm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

constexpr std::uint32_t kHmi = 1;
constexpr std::uintptr_t kWindow = 7;
// Differs from the first window so that swapped arguments show up in the recorded driver start,
// which lists this one first.
constexpr std::uintptr_t kSecondWindow = 8;

// The driver takes plain function pointers for finding entries, so the callbacks reach the current
// fixture's volume through this global.
VolumeRStream* g_volume = nullptr;
const void* entry_address(const char* name) { return g_volume->addressByName(name); }
// The volume itself serves as the stream once it has found the entry; an unknown name gives null.
VolumeRStream* entry_stream(const char* name) { return g_volume->findByName(name) != nullptr ? g_volume : nullptr; }

// Returns two bytes per sample, so tone(1102) is the 2204 bytes that the length checks expect.
[[nodiscard]] std::vector<std::uint8_t> tone(std::size_t count) {
  std::vector<std::int16_t> s(count);
  for (std::size_t i = 0; i < count; ++i) s[i] = static_cast<std::int16_t>(i % 2 == 0 ? 5000 : -5000);
  return pcm16_bytes(s);
}

// A header whose "data" chunk does not start at 36.
[[nodiscard]] std::vector<std::uint8_t> shifted_wave() {
  std::vector<std::uint8_t> w = make_wave(11025, 16, 1, tone(8));
  // An empty LIST chunk of 8 bytes pushes "data" from 36 to 44. The file is still well formed, but
  // not for a reader that expects the plain header.
  w.insert(w.begin() + 36, {'L', 'I', 'S', 'T', 0, 0, 0, 0});
  return w;
}

// Bytes 40 to 43 hold the data size, low byte first, so A0 86 01 00 reads as 0x000186A0, which is
// 100000.
[[nodiscard]] std::vector<std::uint8_t> lying_wave() {
  std::vector<std::uint8_t> w = make_wave(11025, 16, 1, tone(28));  // 56 bytes of samples
  w[40] = 0xA0;
  w[41] = 0x86;
  w[42] = 0x01;  // claims 100000
  return w;
}

// Each row gives the effect number, the volume entry, the flags and the milliseconds an unused
// reference is kept. Row 3 has no entry on purpose, so its references can be created but not
// started.
SFXProfile g_profiles[] = {
    {0, "tone.wav", kHmi, 500},
    {1, "tone.wav", kHmi | SFX_LOOPING | SFX_POSITIONAL, 3000},
    {2, "tone.wav", kHmi | SFX_POSITIONAL, 3000},
    {3, nullptr, kHmi, 3000},
    {4, "big.wav", kHmi, 3000},
};

// Holds one manager, one driver and the volume they read from. Clock, backend, version word,
// DirectSound probe and generation counter are shared by the process, so SetUp puts each of them
// in a known state.
class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::clock_use_virtual(true);
    platform::clock_set_counter(platform::counts_from_ms(50000));
    // The library side takes ownership of the recorder and hands back a reference to it. The
    // pointer kept here goes stale as soon as another backend is installed.
    backend = &static_cast<SosRecordBackend&>(sos_use_backend(std::make_unique<SosRecordBackend>()));
    // Selects the ordinary sample references; Win32sSound replaces this value with 0x80000003.
    sound_set_version_word(0x00000004);
    set_direct_sound_probe(false);
    // Some tests compare whole handle values, so the first reference must start from generation 0.
    SFX::resetGenerations();
    writeVolume();
    g_volume = &volume;
  }
  void TearDown() override {
    // The manager goes first: its driver finds samples through the volume and stops them through
    // the backend, so both must still be there.
    sfx.clear();
    volume.closeVolume();
    std::filesystem::remove(file);
    sos_use_backend(nullptr);
    sound_set_version_word(0x00000004);
  }

  void writeVolume() {
    file = (std::filesystem::temp_directory_path() /
            ("ironvale_sfx_" + std::to_string(std::random_device{}()) + ".vol"))
               .string();
    VolumeRWStream writer;
    ASSERT_TRUE(writer.createVolume(file, 16, 256));
    // ASSERT_TRUE returns from the enclosing function, so this lambda has to return void.
    const auto add = [&writer](const char* name, const std::vector<std::uint8_t>& bytes, VolumeCompression how) {
      ASSERT_TRUE(writer.addBytesByName(name, how, bytes)) << name;
    };
    add("tone.wav", make_wave(11025, 16, 1, tone(1102)), VolumeStored);
    // Ten bytes are two and a half frames of four bytes, which lets the length check show that the
    // rest is cut off.
    add("stereo.wav", make_wave(22050, 16, 2, std::vector<std::uint8_t>(10, 1)), VolumeStored);
    add("eight.wav", make_wave(11025, 8, 2, std::vector<std::uint8_t>(9, 0x80)), VolumeStored);
    add("liar.wav", lying_wave(), VolumeStored);
    std::vector<std::uint8_t> cut = make_wave(11025, 16, 1, tone(8));
    // Forty bytes end just before the data size field, so the header is incomplete.
    cut.resize(40);
    add("short.wav", cut, VolumeStored);
    add("shifted.wav", shifted_wave(), VolumeStored);
    add("packed.wav", make_wave(11025, 16, 1, tone(200)), VolumeLZH);
    add("big.wav", make_wave(11025, 8, 1, std::vector<std::uint8_t>(64000, 0x80)), VolumeStored);
    // One byte less than big.wav; the two lie on either side of the size limit for Win32s samples.
    add("small.wav", make_wave(11025, 8, 1, std::vector<std::uint8_t>(63999, 0x80)), VolumeStored);
    ASSERT_TRUE(writer.closeVolume());
    ASSERT_TRUE(volume.openVolume(file));
  }

  // Opens the driver at 16-bit 11025 Hz stereo with 4 references.
  bool open() {
    // EXPECT is used here because ASSERT cannot return from a function with a bool result.
    EXPECT_TRUE(sfx.addDriver(&driver));
    sfx.openDrivers(16, 11025, &entry_address, &entry_stream, kWindow, kSecondWindow, true);
    // Four slots, so valid slot numbers are 0 to 3.
    EXPECT_TRUE(sfx.allocate(4, 8));
    sfx.addProfiles(static_cast<std::int32_t>(std::size(g_profiles)), g_profiles);
    sfx.setRange(21120);
    // A false result is not a test failure in itself; the test without the library expects it.
    return driver.handle() != SOS_NO_DRIVER;
  }

  // Gives null when the handle no longer leads to a reference, because dynamic_cast passes null
  // through.
  [[nodiscard]] HMISampleReference* reference(SoundHandle h) const {
    return dynamic_cast<HMISampleReference*>(sfx.lookup(h));
  }

  void advanceMs(std::uint32_t ms) { platform::clock_advance_counts(platform::counts_from_ms(ms)); }

  std::string file;
  VolumeRStream volume;
  SosRecordBackend* backend = nullptr;
  HMIDriver driver{&sfx};
  SFX sfx;
};

TEST_F(Sound, OpenDetectsInitialisesAndFillsTheDriverRecord) {
  ASSERT_TRUE(open());
  std::vector<std::string> names;
  for (const auto& c : backend->calls()) names.push_back(c.name);
  // Comparing the whole list fixes the order: detection is closed before the system starts, and
  // the window is made active only once the driver is running.
  EXPECT_EQ(names, (std::vector<std::string>{"sosDIGIDetectInit", "sosDIGIDetectFindFirst", "sosDIGIDetectUnInit",
                                             "sosDIGIInitSystem", "sosTIMERInitSystem", "sosDIGIInitDriver",
                                             "sosDIGISetActiveWindow"}));
  EXPECT_EQ(backend->calls()[0].args, (std::vector<std::int64_t>{1, 0}));
  // mode, format (stereo 11025 Hz 16-bit), windows, 120, 30, skip, 512, 1
  EXPECT_EQ(backend->callsOf("sosDIGIInitDriver")[0].args,
            (std::vector<std::int64_t>{1, 0x1A, kSecondWindow, kWindow, 120, 30, 12, 512, 1}));
  EXPECT_EQ(backend->calls().back().args, (std::vector<std::int64_t>{driver.handle(), kWindow}));
}

TEST_F(Sound, FormatFallsBackToEightBitElevenKilohertz) {
  struct Case {
    const char* name;
    std::uint16_t supported;
    bool opens;
    std::int64_t chosen;
  };
  // The formats are sets of bits. 0x1A is 0x10, 0x08 and 0x02; the mask 0x1D lacks 0x02, so 0x01
  // takes its place and gives 0x19. With 0x15 the 0x08 is missing as well and 0x04 replaces it.
  // 0x6E has neither 0x10 nor 0x01, so nothing is left to choose and opening fails.
  const Case cases[] = {
      {"everything", 0x7F, true, 0x1A},
      {"no 16-bit", 0x1D, true, 0x19},
      {"mono 8-bit only", 0x15, true, 0x15},
      {"no 11025 Hz 8-bit", 0x6E, false, 0},
  };
  for (const Case& c : cases) {
    backend->clearCalls();
    backend->setSupportedFormats(c.supported);
    HMIDriver d(&sfx);
    d.setFormat(16, 11025, true);
    EXPECT_EQ(d.open(kWindow, kSecondWindow, &entry_address, &entry_stream), c.opens) << c.name;
    if (c.opens) {
      EXPECT_EQ(backend->callsOf("sosDIGIInitDriver")[0].args[1], c.chosen) << c.name;
    }
    EXPECT_TRUE(d.close());
  }
  // Each open loaded the library and each close released it, including the one whose open failed.
  EXPECT_EQ(sound_library_load_count(), 0);
}

TEST_F(Sound, OpenFailuresLeaveNoDriverHandle) {
  struct Case {
    const char* name;
    const char* failing;
    std::uint32_t result;
    bool opens;
  };
  const Case cases[] = {
      {"detection", "sosDIGIDetectInit", 5, false},
      {"search", "sosDIGIDetectFindFirst", 5, false},
      {"timer answers 1 in the high word", "sosTIMERInitSystem", 0x10000, true},
      {"timer fails", "sosTIMERInitSystem", 0x20000, false},
      {"driver start", "sosDIGIInitDriver", 9, false},
  };
  for (const Case& c : cases) {
    // A forced result belongs to its recorder, so a new one for each case keeps the previous
    // failure out.
    auto& b = static_cast<SosRecordBackend&>(sos_use_backend(std::make_unique<SosRecordBackend>()));
    b.setResult(c.failing, c.result);
    HMIDriver d(&sfx);
    EXPECT_EQ(d.open(kWindow, kSecondWindow, &entry_address, &entry_stream), c.opens) << c.name;
    EXPECT_EQ(d.handle() != SOS_NO_DRIVER, c.opens) << c.name;
    // Without a driver handle the service must not call the library at all.
    d.service();
    EXPECT_EQ(b.callsOf("sosDIGIUserService").size(), c.opens ? 1u : 0u) << c.name;
    EXPECT_TRUE(d.close());
    EXPECT_FALSE(d.libraryIsLoaded());
  }
}

TEST_F(Sound, DirectSoundIsUsedOnlyWhenTheProbeFindsIt) {
  set_direct_sound_probe(true);
  HMIDriver found(&sfx);
  EXPECT_TRUE(found.usesDirectSound());
  ASSERT_TRUE(found.open(kWindow, kSecondWindow, &entry_address, &entry_stream));
  EXPECT_EQ(backend->callsOf("sosDIGIDetectInit")[0].args[0], 2);
  // The setting can always be switched off, but switching it on again works only while the probe
  // reports DirectSound.
  found.setDirectSound(false);
  EXPECT_FALSE(found.usesDirectSound());
  set_direct_sound_probe(false);
  found.setDirectSound(true);
  EXPECT_FALSE(found.usesDirectSound());
}

TEST_F(Sound, WithoutTheLibraryNothingStartsOrCalls) {
  // A null entry makes loading the library fail.
  sos_register_module("sos9503.dll", nullptr);
  EXPECT_FALSE(open());
  sos_register_module("sos9503.dll", &sos_builtin_entry);
  // The library is registered again, but the driver was never opened. The caller still gets a
  // handle, and its sound counts as done from the start.
  const SoundHandle h = sfx.play(0);
  ASSERT_NE(h, SOUND_NONE);
  EXPECT_TRUE(sfx.isDone(h));
  EXPECT_TRUE(backend->calls().empty());
}

TEST_F(Sound, BufferSkipAcceptsOneToThirty) {
  ASSERT_TRUE(open());
  struct Case {
    std::int32_t skip;
    std::int32_t expected;
    bool calls;
  };
  // The order of the rows matters: 12 is the current value until the row with 30, so the third row
  // shows that setting the same value makes no call.
  const Case cases[] = {{0, 12, false}, {31, 12, false}, {12, 12, false}, {30, 30, true}, {1, 1, true}};
  for (const Case& c : cases) {
    backend->clearCalls();
    driver.setBufferSkip(c.skip);
    EXPECT_EQ(driver.bufferSkip(), c.expected) << c.skip;
    ASSERT_EQ(backend->callsOf("sosDIGISetBufferSkip").size(), c.calls ? 1u : 0u) << c.skip;
    if (c.calls) {
      // Samples are stopped before the skip changes.
      EXPECT_EQ(backend->calls()[0].name, "sosDIGIStopAllSamples");
    }
  }
}

TEST_F(Sound, SampleEntriesAreCheckedAgainstTheirSize) {
  ASSERT_TRUE(open());
  struct Case {
    const char* entry;
    bool prepares;
    std::uint32_t length = 0, bits = 0, channels = 0, rate = 0;
  };
  // The length is capped by the bytes the entry really holds and then cut to whole frames: 9 bytes
  // of two-byte frames give 8, and the claimed 100000 gives 56. Entries with a cut or shifted
  // header, packed entries and missing ones are refused.
  const Case cases[] = {
      {"tone.wav", true, 2204, 16, 1, 11025},
      {"stereo.wav", true, 8, 16, 2, 22050},   // 10 bytes: whole 4-byte frames only
      {"eight.wav", true, 8, 8, 2, 11025},
      {"liar.wav", true, 56, 16, 1, 11025},    // header claims more than the entry holds
      {"short.wav", false},
      {"shifted.wav", false},
      {"packed.wav", false},
      {"missing.wav", false},
  };
  for (const Case& c : cases) {
    SFXProfile profile{9, c.entry, kHmi, 0};
    // Built directly on the driver, so the manager's table and profiles play no part.
    HMISampleReference r(&driver, &profile);
    EXPECT_EQ(r.prepare(), c.prepares) << c.entry;
    if (!c.prepares) continue;
    EXPECT_EQ(r.sampleRecord().length, c.length) << c.entry;
    EXPECT_EQ(r.sampleRecord().bits, c.bits) << c.entry;
    EXPECT_EQ(r.sampleRecord().channels, c.channels) << c.entry;
    EXPECT_EQ(r.sampleRecord().rate, c.rate) << c.entry;
    // Eight-bit wave samples are unsigned and 16-bit ones are signed, and the library has to be
    // told which.
    EXPECT_EQ(r.sampleRecord().unsignedFlag, c.bits == 8 ? 0x8000u : 0u) << c.entry;
    EXPECT_EQ(r.sampleRecord().owner, &sfx);
  }
}

TEST_F(Sound, HandlesCarryGenerationsAndSlots) {
  ASSERT_TRUE(open());
  const SoundHandle first = sfx.play(0);
  EXPECT_EQ(first, 0x00000003u);  // the last free slot, generation 0
  const SoundHandle second = sfx.play(0);  // still playing: a clone
  // The high half is the generation and the low half the slot. Slots are handed out from the end,
  // so the second reference has generation 1 and slot 2.
  EXPECT_EQ(second, 0x00010002u);
  EXPECT_FALSE(sfx.isDone(first));
  EXPECT_FALSE(sfx.isDone(second));
  EXPECT_EQ(backend->playingCount(), 2u);

  backend->finish(reference(first)->sampleHandle());
  EXPECT_FALSE(sfx.isDone(first));  // the notice waits for the service
  sfx.update();
  EXPECT_EQ(sfx.lookup(first), nullptr);  // done: idle, deleted at once
  const SoundHandle third = sfx.play(0);
  // The slot is used again but the generation has moved on, which is how the old handle is
  // recognised as stale.
  EXPECT_EQ(third & 0xFFFF, 3u);
  EXPECT_NE(third, first);
  EXPECT_EQ(sfx.lookup(first), nullptr);  // the slot's newer reference
  EXPECT_NE(sfx.lookup(third), nullptr);
  EXPECT_EQ(sfx.lookup(0x00000010u), nullptr);  // beyond the table
}

TEST_F(Sound, GenerationCounterSkipsTheNoneHandle) {
  SoundHandle last = 0;
  // Generations go up in steps of 0x10000 from 0, so the 65535th call returns 0xFFFE0000. The next
  // step would be 0xFFFF0000; it is passed over and the count starts again at 0.
  for (std::uint32_t i = 0; i < 0xFFFF; ++i) last = SFX::newGeneration();
  EXPECT_EQ(last, 0xFFFE0000u);
  EXPECT_EQ(SFX::newGeneration(), 0u);
}

TEST_F(Sound, UnknownEffectsAndTheNoneHandleDoNothing) {
  ASSERT_TRUE(open());
  backend->clearCalls();
  // An unknown number gives no handle at all, while a known profile without a sample still gets a
  // reference and takes a slot.
  EXPECT_EQ(sfx.play(99), SOUND_NONE);
  EXPECT_EQ(sfx.play(3), 0x00000003u);  // no sample: a reference that cannot start
  EXPECT_TRUE(sfx.isDone(0x00000003u));
  sfx.stop(SOUND_NONE);
  sfx.setVolume(SOUND_NONE, 1.0f);
  sfx.setLoop(SOUND_NONE, 1);
  EXPECT_TRUE(sfx.isDone(SOUND_NONE));
  EXPECT_EQ(sfx.getVolume(SOUND_NONE), 0.0f);
  EXPECT_FALSE(sfx.start(SOUND_NONE));
  EXPECT_TRUE(backend->calls().empty());
}

TEST_F(Sound, FinishedReferencesAreReusedUntilTheyExpire) {
  ASSERT_TRUE(open());
  // obtain() hands out a reference without starting it; play() does both.
  const SoundHandle h = sfx.obtain(0);
  ASSERT_TRUE(sfx.start(h));
  sfx.stop(h);  // not looping: stopped at once, done
  EXPECT_TRUE(sfx.isDone(h));
  EXPECT_EQ(backend->callsOf("sosDIGIStopSample").size(), 1u);
  // The reference is done but not yet expired, so the same handle comes back instead of a clone.
  EXPECT_EQ(sfx.obtain(0), h);  // reused
  // Profile 0 keeps an unused reference for 500 ms: it is still there after 499 and gone one
  // millisecond later.
  advanceMs(499);
  sfx.update();
  EXPECT_NE(sfx.lookup(h), nullptr);
  advanceMs(1);
  sfx.update();
  EXPECT_EQ(sfx.lookup(h), nullptr);
}

// Pan comes from the angle to the side vector: 0 along it, 1 against it and 0.5 straight ahead.
// Volume falls in a line with distance, so 500 of 21120 leaves about 0.976. In the last case
// 2000000000 * -1000 is far outside 32 bits.
TEST_F(Sound, ListenerSidePansAndRangeAttenuates) {
  ASSERT_TRUE(open());
  struct Case {
    const char* name;
    IntPoint3 at;
    float pan, volume;
    bool playing;
  };
  const Case cases[] = {
      {"on the side vector's side", {-500, 0, 0}, 0.0f, 1.0f - 500.0f / 21120, true},
      {"opposite", {500, 0, 0}, 1.0f, 1.0f - 500.0f / 21120, true},
      {"ahead", {0, 500, 0}, 0.5f, 1.0f - 500.0f / 21120, true},
      {"half the range away", {0, 10560, 0}, 0.5f, 0.5f, true},
      {"at the range", {0, 21120, 0}, 0.5f, 0.0f, false},
      {"far beyond, 64-bit dot product", {2000000000, 0, 0}, 1.0f, 0.0f, false},
  };
  for (const Case& c : cases) {
    sfx.setListener({0, 0, 0}, {0, 0, 0});
    const SoundHandle h = sfx.playAt(2, c.at);
    ASSERT_NE(h, SOUND_NONE) << c.name;
    EXPECT_EQ(sfx.sideVector(), IntPoint3(-1000, 0, 0));
    EXPECT_NEAR(reference(h)->pan, c.pan, 1e-4) << c.name;
    EXPECT_NEAR(sfx.getVolume(h), c.volume, 1e-4) << c.name;
    // Full volume is 26214 for each side, and the library takes both sides in one word. Half
    // volume gives 13107 in each half.
    const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(26214.0f * reference(h)->volume));
    EXPECT_EQ(reference(h)->sampleRecord().volume, v << 16 | v) << c.name;
    sfx.update();
    // A sound at zero volume is stopped by the update, so the cases at or beyond the range end
    // here.
    EXPECT_EQ(!sfx.isDone(h), c.playing) << c.name;
    sfx.stop(h);
    // This lets profile 2's reference expire, so the next case starts with a new one instead of
    // reusing this one.
    advanceMs(3000);
    sfx.update();
  }
}

TEST_F(Sound, NewListenerAnglesTurnTheSideVectorAtTheNextUpdate) {
  ASSERT_TRUE(open());
  const SoundHandle h = sfx.playAt(1, {-500, 0, 0});
  EXPECT_NEAR(reference(h)->pan, 0.0f, 1e-4);
  // Angles are 16 bits for a full circle, so 0x8000 is half a turn and the side vector changes
  // sign.
  sfx.setListener({0, 0, 0}, {0, 0, 0x8000});
  EXPECT_EQ(sfx.sideVector(), IntPoint3(-1000, 0, 0));  // lazily
  sfx.update();
  EXPECT_NEAR(sfx.sideVector().x, 1000, 2);
  EXPECT_NEAR(reference(h)->pan, 1.0f, 1e-4);
  const auto pans = backend->callsOf("sosDIGISetPanLocation");
  ASSERT_FALSE(pans.empty());
  // Pan 1.0 reaches the library as 65535, the top of its range.
  EXPECT_EQ(pans.back().args[2], 65535);
}

TEST_F(Sound, StoppingALoopPlaysOutItsPassNearlySilent) {
  ASSERT_TRUE(open());
  const SoundHandle h = sfx.playAt(1, {0, 0, 0});
  EXPECT_EQ(backend->callsOf("sosDIGIStartSample")[0].args[5], -1);  // endless
  backend->clearCalls();
  sfx.stop(h);
  EXPECT_FALSE(sfx.isDone(h));
  const std::uint16_t sample = reference(h)->sampleHandle();
  // A loop count of 0 lets the current pass finish. Until then the reference must stay alive,
  // which is why isDone is still false.
  EXPECT_EQ(backend->callsOf("sosDIGISetLoopCount")[0].args, (std::vector<std::int64_t>{driver.handle(), sample, 0}));
  // The volume drops to 0.001, and 0.001 * 26214 truncates to 26 for each side.
  EXPECT_EQ(backend->callsOf("sosDIGISetSampleVolume")[0].args[2], 26 << 16 | 26);
  EXPECT_TRUE(backend->callsOf("sosDIGIStopSample").empty());
  // If the sound were still positional, this update would bring it back to full volume, as it sits
  // right at the listener.
  sfx.update();  // no longer positional: the volume stays
  EXPECT_NEAR(sfx.getVolume(h), 0.001f, 1e-6);
  backend->finish(sample);
  sfx.update();
  EXPECT_EQ(sfx.lookup(h), nullptr);
}

TEST_F(Sound, DeletingAPlayingLoopStopsItInTheLibrary) {
  ASSERT_TRUE(open());
  (void)sfx.playAt(1, {0, 0, 0});
  ASSERT_EQ(backend->playingCount(), 1u);
  // Removing a profile deletes its references even while they play. The loop would otherwise go on
  // in the library with nothing left to stop it.
  EXPECT_TRUE(sfx.removeProfile(1));
  EXPECT_EQ(backend->playingCount(), 0u);
  EXPECT_EQ(backend->callsOf("sosDIGIStopSample").size(), 1u);
  EXPECT_FALSE(sfx.removeProfile(1));
}

TEST_F(Sound, SettersPassValuesOnWhilePlaying) {
  ASSERT_TRUE(open());
  const SoundHandle h = sfx.obtain(0);
  sfx.setRate(h, 2.0f);
  sfx.setVolume(h, 0.5f);
  EXPECT_TRUE(backend->callsOf("sosDIGISetSampleRate").empty());  // not playing: stored only
  EXPECT_TRUE(backend->callsOf("sosDIGISetSampleVolume").empty());
  ASSERT_TRUE(sfx.start(h));
  // The volume set before the start is used now: 0.5 * 26214 is 13107 for each side.
  EXPECT_EQ(backend->callsOf("sosDIGIStartSample")[0].args[3], 13107 << 16 | 13107);
  sfx.setRate(h, 0.5f);
  sfx.setPan(h, 0.25f);
  sfx.setLoop(h, 3);
  // Values are truncated, not rounded: 11025 * 0.5 is 5512.5 and gives 5512, and the pan 0.25 *
  // 65535 gives 16383.
  EXPECT_EQ(backend->callsOf("sosDIGISetSampleRate")[0].args[2], 5512);
  EXPECT_EQ(backend->callsOf("sosDIGISetPanLocation")[0].args[2], 16383);
  EXPECT_EQ(backend->callsOf("sosDIGISetLoopCount")[0].args[2], 3);
  // Setting a loop count on a sound whose profile does not loop also sets its looping flag.
  EXPECT_NE(reference(h)->state & SFX_LOOPING, 0u);
}

TEST_F(Sound, PauseStopsSoundsAndReleasesTheDriver) {
  ASSERT_TRUE(open());
  const SoundHandle h = sfx.play(0);
  backend->clearCalls();
  sfx.pause();
  // The second pause must not release the driver again; the count below stays at 1.
  sfx.pause();
  EXPECT_TRUE(sfx.isDone(h));
  EXPECT_EQ(backend->callsOf("sosDIGIReleaseDriver").size(), 1u);
  EXPECT_EQ(backend->callsOf("sosDIGIReleaseDriver")[0].args[1], 4096);
  sfx.resume();
  EXPECT_EQ(backend->callsOf("sosDIGIAcquireDriver").size(), 1u);
}

TEST_F(Sound, CloseStopsEverythingAndIsSafeToRepeat) {
  ASSERT_TRUE(open());
  (void)sfx.play(0);
  // Clearing also closes the driver and unloads the library. Another close or clear after that
  // finds nothing to do.
  sfx.clear();
  EXPECT_EQ(sound_library_load_count(), 0);
  EXPECT_EQ(driver.handle(), SOS_NO_DRIVER);
  EXPECT_TRUE(driver.close());
  sfx.clear();
}

// The real mixer behind the library (the memory device under the headless
// backend): a playing effect is heard, and its end reaches the manager only
// through the once-a-frame service.
TEST_F(Sound, SdlBackendMixesAndReportsEndsAtTheService) {
  sos_use_backend(sos_make_sdl_backend());
  // The recorder was replaced just above, so the pointer to it must not be used any more.
  backend = nullptr;
  ASSERT_TRUE(open());
  ASSERT_TRUE(platform::audio_is_open());
  const SoundHandle h = sfx.play(0);
  ASSERT_FALSE(sfx.isDone(h));
  const std::vector<std::uint8_t> mixed = platform::audio_render(256);
  EXPECT_TRUE(std::any_of(mixed.begin(), mixed.end(), [](std::uint8_t b) { return b != 0; }));
  (void)platform::audio_render(2000);
  // 256 and 2000 frames are well past the 1102 of the tone, so the mixer has finished, yet the
  // manager does not know before its next update.
  EXPECT_NE(sfx.lookup(h), nullptr);
  EXPECT_FALSE(sfx.isDone(h));
  sfx.update();
  EXPECT_EQ(sfx.lookup(h), nullptr);
  sfx.clear();
  EXPECT_FALSE(platform::audio_is_open());
}

TEST_F(Sound, NullBackendEndsSamplesByTheirLengthOnTheClock) {
  sos_use_backend(sos_make_null_backend());
  backend = nullptr;
  ASSERT_TRUE(open());
  // 2204 bytes at 22050 bytes per second last 99.95 ms, counted as 99 whole milliseconds.
  const SoundHandle once = sfx.play(0);             // 2204 bytes: 99 ms
  const SoundHandle loop = sfx.playAt(1, {0, 0, 0});  // endless
  advanceMs(98);
  sfx.update();
  EXPECT_NE(sfx.lookup(once), nullptr);
  advanceMs(1);
  sfx.update();
  EXPECT_EQ(sfx.lookup(once), nullptr);
  advanceMs(10000);
  sfx.update();
  EXPECT_FALSE(sfx.isDone(loop));
  advanceMs(50);  // 10149 ms: pass 102 of 99 ms ends at 10197
  sfx.stop(loop);
  // Passes start at multiples of 99 ms and the current one ends at 103 * 99 = 10197. This step
  // reaches 10196, so the loop is still there, and one more millisecond ends it.
  advanceMs(47);
  sfx.update();
  EXPECT_NE(sfx.lookup(loop), nullptr);
  advanceMs(1);
  sfx.update();
  EXPECT_EQ(sfx.lookup(loop), nullptr);
}

// Runs the fixture in the Win32s configuration, where the end of a sample arrives as a window
// message instead of a callback.
class Win32sSound : public Sound {
 protected:
  void SetUp() override {
    Sound::SetUp();
    // This has to follow the base SetUp, which sets the version word itself.
    sound_set_version_word(0x80000003);
  }
  // Stands in for the library's message about a finished sample; the sample handle travels in the
  // high half of lparam.
  void notify(SoundHandle h) {
    const auto lparam = static_cast<std::intptr_t>(std::uint32_t{reference(h)->sampleHandle()} << 16 | 0x2000);
    EXPECT_EQ(sfx.windowMessage(kWindow, SOS_WIN32S_MESSAGE, SOS_WIN32S_SAMPLE_NOTICE, lparam), 0);
  }
};

TEST_F(Win32sSound, SamplesAreCopiedSharedAndReportedByMessage) {
  ASSERT_TRUE(open());
  const SoundHandle h = sfx.play(0);
  auto* first = dynamic_cast<HMISampleReference32s*>(sfx.lookup(h));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(backend->callsOf("sosPrepare32Memory").size(), 1u);
  EXPECT_EQ(first->sampleRecord().doneCallback, nullptr);
  // The owner is the reference itself here, while ordinary samples name the manager.
  EXPECT_EQ(first->sampleRecord().owner, first);
  const SoundHandle second = sfx.play(0);
  // The second reference shares the copy held by the first, so memory was prepared once and only
  // the use count goes up.
  EXPECT_EQ(first->useCount(), 2);
  notify(second);  // others still use the copy: idle
  EXPECT_NE(reference(second)->state & SFX_IDLE, 0u);
  // The update deletes the idle reference, which gives back its share of the copy.
  sfx.update();
  EXPECT_EQ(first->useCount(), 1);
  notify(h);  // the last user: done, kept for reuse
  EXPECT_NE(reference(h)->state & SFX_DONE, 0u);
  sfx.clear();
  // One release for one preparation, although two references used the memory.
  EXPECT_EQ(backend->callsOf("sosUnPrepare32Memory").size(), 1u);
}

TEST_F(Win32sSound, SamplesOf64000BytesCannotBePrepared) {
  ASSERT_TRUE(open());
  SFXProfile big{9, "big.wav", kHmi, 0};
  SFXProfile small{9, "small.wav", kHmi, 0};
  HMISampleReference32s a(&driver, &big);
  HMISampleReference32s b(&driver, &small);
  // 64000 bytes are refused and 63999 accepted, so the size must stay below 64000.
  EXPECT_FALSE(a.prepare());
  EXPECT_TRUE(b.prepare());
}

}  // namespace
