/*
 * Checks how the sound calls are bound to a driver library: loading fills a table of slots, a
 * wrapper then calls through its slot or answers for itself, and a backend records what reaches
 * it. The version word, registered modules, load count and backend are shared by the whole
 * process, so the fixture sets or restores them around each test.
 */
#include "sos.h"
#include "sos_module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

// The last two words both have the top bit set and differ in the low byte, 4 against 3; the tests
// expect another library file only for the Win32s one.
constexpr std::uint32_t kNt = 0x00000004;
constexpr std::uint32_t kWin95 = 0x80000004;
constexpr std::uint32_t kWin32s = 0x80000003;

std::uint32_t g_midi_mode = 0;
std::uint16_t g_midi_record_word = 0;
// The cast to SosProc hides this signature from the compiler, so it has to match the way the
// wrapper calls it.
std::uint32_t fake_midi_detect(std::uint32_t mode, std::uint32_t) {
  g_midi_mode = mode;
  return 0;
}
std::uint32_t fake_midi_init(std::uint16_t* record, std::uint16_t*) {
  g_midi_record_word = record[0];
  return 0;
}
SosProc fake_module(const char* name) {
  if (std::strcmp(name, "sosMIDIDetectInit") == 0) return reinterpret_cast<SosProc>(&fake_midi_detect);
  if (std::strcmp(name, "sosMIDIInitDriver") == 0) return reinterpret_cast<SosProc>(&fake_midi_init);
  return sos_builtin_entry(name);
}

class Binding : public ::testing::Test {
 protected:
  void SetUp() override {
    sos_use_backend(std::make_unique<SosRecordBackend>());
    sound_set_version_word(kNt);
  }
  // Loads are counted, so a test that loaded twice needs as many unloads. Modules are registered
  // again because a test may leave fake_module in place.
  void TearDown() override {
    while (sound_library_load_count() > 0) sound_library_unload();
    sos_register_module("sos9503.dll", &sos_builtin_entry);
    sos_register_module("sos32s03.dll", &sos_builtin_entry);
    sound_set_version_word(kNt);
    sos_use_backend(nullptr);
  }
};

TEST_F(Binding, TableHoldsTheHundredEntryPointsInOrder) {
  // A row with a null slot ends the table and is not counted.
  const SosEntryRow* table = sound_entry_table();
  std::size_t rows = 0;
  while (table[rows].slot != nullptr) ++rows;
  EXPECT_EQ(rows, 100u);
  EXPECT_STREQ(table[0].name, "sosDIGIStreamGetSampleHandle");
  EXPECT_STREQ(table[49].name, "sosDIGIStartSample");
  EXPECT_STREQ(table[99].name, "sosMIDIFlushDigitalPatches");
}

TEST_F(Binding, LoadsAreCountedAndTheLastUnloadEmptiesTheSlots) {
  EXPECT_EQ(sound_library_load(), SOS_OK);
  EXPECT_EQ(sound_library_load(), SOS_OK);
  sound_library_unload();
  EXPECT_EQ(sound_library_load_count(), 1);
  EXPECT_NE(sound_entry_slot("sosDIGIStartSample"), nullptr);
  sound_library_unload();
  EXPECT_EQ(sound_library_load_count(), 0);
  EXPECT_EQ(sound_entry_slot("sosDIGIStartSample"), nullptr);
  sound_library_unload();  // nothing left to drop
  EXPECT_EQ(sound_library_load_count(), 0);
}

TEST_F(Binding, VersionWordPicksTheLibraryFile) {
  struct Case {
    const char* name;
    std::uint32_t version;
    std::uint16_t kind;
    const char* file;
  };
  const Case cases[] = {
      {"NT", kNt, SOS_KIND_NT, "sos9503.dll"},
      {"Windows 95", kWin95, SOS_KIND_NT, "sos9503.dll"},
      {"Win32s", kWin32s, SOS_KIND_WIN32S, "sos32s03.dll"},
  };
  for (const Case& c : cases) {
    sound_set_version_word(c.version);
    // With a null lookup the load fails only if the version word asked for this very file, since
    // the other one is still registered. The kind is set even so, and the count stays 0.
    sos_register_module(c.file, nullptr);
    EXPECT_EQ(sound_library_load(), SOS_ERR_LIBRARY) << c.name;
    EXPECT_EQ(sound_library_kind(), c.kind) << c.name;
    EXPECT_EQ(sound_library_load_count(), 0) << c.name;
    sos_register_module(c.file, &sos_builtin_entry);
    EXPECT_EQ(sound_library_load(), SOS_OK) << c.name;
    sound_library_unload();
  }
}

TEST_F(Binding, UnboundEntryPointsAnswerAnErrorInsteadOfCalling) {
  std::uint16_t driver = 0;
  SosDriverRecord record;
  EXPECT_EQ(sosDIGIInitDriver(&record, &driver), SOS_ERR_NO_ENTRY);  // not loaded
  ASSERT_EQ(sound_library_load(), SOS_OK);
  EXPECT_EQ(sosDIGIInitDriver(&record, &driver), SOS_OK);
  EXPECT_EQ(sosMIDIDetectInit(2, 0), SOS_ERR_NO_ENTRY);  // the module lacks it
}

TEST_F(Binding, NtBuildHandlesPrepareAndMidiCallsItself) {
  sos_register_module("sos9503.dll", &fake_module);
  ASSERT_EQ(sound_library_load(), SOS_OK);
  const std::uint8_t data[4] = {};
  std::uintptr_t prepared = 0;
  // On the NT kind preparing memory just gives back the address as an integer, so the backend sees
  // no call.
  EXPECT_EQ(sosPrepare32Memory(data, 4, &prepared), SOS_OK);
  EXPECT_EQ(prepared, reinterpret_cast<std::uintptr_t>(data));
  EXPECT_EQ(sosUnPrepare32Memory(prepared), SOS_OK);
  auto& backend = static_cast<SosRecordBackend&>(sos_backend());
  EXPECT_TRUE(backend.callsOf("sosPrepare32Memory").empty());
  // The entry receives 1 for the caller's mode 2, and below it finds 1 where the record held 7:
  // the NT path changes both on the way.
  EXPECT_EQ(sosMIDIDetectInit(2, 0), SOS_OK);
  EXPECT_EQ(g_midi_mode, 1u);
  std::uint16_t midi_record[8] = {7};
  std::uint16_t handle = 0;
  EXPECT_EQ(sosMIDIInitDriver(midi_record, &handle), SOS_OK);
  EXPECT_EQ(g_midi_record_word, 1);
}

TEST_F(Binding, Win32sBuildPassesPrepareToTheLibrary) {
  sound_set_version_word(kWin32s);
  ASSERT_EQ(sound_library_load(), SOS_OK);
  const std::uint8_t data[4] = {};
  std::uintptr_t prepared = 0;
  EXPECT_EQ(sosPrepare32Memory(data, 4, &prepared), SOS_OK);
  auto& backend = static_cast<SosRecordBackend&>(sos_backend());
  ASSERT_EQ(backend.callsOf("sosPrepare32Memory").size(), 1u);
  EXPECT_EQ(backend.callsOf("sosPrepare32Memory")[0].args[1], 4);
  const void* pointer = nullptr;
  EXPECT_EQ(sosDIGIGetSamplePointer(1, 1, &pointer), SOS_ERR_NO_ENTRY);
}

TEST_F(Binding, LoggingBackendWritesEachCallAndPassesItOn) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("ironvale_sos_" + std::to_string(std::random_device{}()) + ".log");
  auto inner = std::make_unique<SosRecordBackend>();
  // Ownership moves to the logging backend, so this plain pointer serves to read the recorder and
  // is not used once the backend is replaced.
  SosRecordBackend* record = inner.get();
  record->setResult("sosDIGIStopSample", 3);
  sos_use_backend(sos_make_logging_backend(std::move(inner), file.c_str()));
  ASSERT_EQ(sound_library_load(), SOS_OK);
  EXPECT_EQ(sosDIGIStopSample(1, 2), 3u);
  (void)sosDIGIUserService(1);
  // Both calls are passed on, but sosDIGIUserService leaves no line, so the file holds one.
  EXPECT_EQ(record->calls().size(), 2u);
  sos_use_backend(nullptr);
  std::ifstream in(file);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  std::filesystem::remove(file);
  EXPECT_EQ(lines, std::vector<std::string>{"sosDIGIStopSample 1 2 -> 3"});
}

}  // namespace
