#pragma once
// The sound-driver library binding: the library file is picked by the system
// version, loaded through the module registry (sos_module.h), and bound entry
// point by entry point into a table of slots; the forwarders below call
// through those slots. Nested loads are counted.

#include <cstddef>
#include <cstdint>

// A bound entry point; each forwarder casts it back to its own type.
using SosProc = void (*)();

// Results.
inline constexpr std::uint32_t SOS_OK = 0;
inline constexpr std::uint32_t SOS_ERR_LIBRARY = 0x390000;    // library file not loadable
inline constexpr std::uint32_t SOS_ERR_NO_ENTRY = 0x390001;   // entry point missing from the library
inline constexpr std::uint16_t SOS_NO_DRIVER = 0xFFFF;

// Library kinds.
inline constexpr std::uint16_t SOS_KIND_WIN32S = 0;
inline constexpr std::uint16_t SOS_KIND_NT = 1;

// Format bits of the driver record.
inline constexpr std::uint16_t SOS_FORMAT_8BIT = 0x01;
inline constexpr std::uint16_t SOS_FORMAT_16BIT = 0x02;
inline constexpr std::uint16_t SOS_FORMAT_MONO = 0x04;
inline constexpr std::uint16_t SOS_FORMAT_STEREO = 0x08;
inline constexpr std::uint16_t SOS_FORMAT_11025 = 0x10;
inline constexpr std::uint16_t SOS_FORMAT_22050 = 0x20;
inline constexpr std::uint16_t SOS_FORMAT_44100 = 0x40;

// The driver record, as a native struct of the fields the system sets or reads.
struct SosDriverRecord {
  std::uint16_t detectMode = 0;        // 2 with DirectSound, else 1
  std::uint16_t supportedFormats = 0;  // filled by detection
  std::uint16_t chosenFormat = 0;
  std::uintptr_t secondWindow = 0;
  std::uintptr_t window = 0;
  std::uint16_t timerRate = 0;   // 120
  std::uint16_t mixAhead = 0;    // 30
  std::uint16_t bufferSkip = 0;  // 1..30
  std::uint16_t bufferSize = 0;  // 512
  std::uint16_t initFlags = 0;   // 1
};

struct SosSampleRecord;
using SosSampleDone = void (*)(SosSampleRecord* record);

// The sample record, as a native struct of the fields the system sets.
struct SosSampleRecord {
  const std::uint8_t* data = nullptr;
  std::uintptr_t preparedHandle = 0;  // Win32s build
  std::uint32_t length = 0;           // bytes
  std::uint32_t sampleHandle = 0;     // low 16 bits from sosDIGIStartSample
  std::uint32_t volume = 0;           // left << 16 | right
  std::int32_t loopCount = 0;         // -1 endless
  std::uint32_t rate = 0;             // Hz
  std::uint32_t bits = 0;             // 8 or 16
  std::uint32_t channels = 0;         // 1 or 2
  std::uint32_t unsignedFlag = 0;     // 0x8000 for 8-bit data
  std::uint32_t pan = 0;              // 0..65535
  std::uint32_t word92 = 0, word96 = 0, word104 = 0;
  SosSampleDone doneCallback = nullptr;  // 95/NT build only
  void* owner = nullptr;
  std::uint32_t handle = 0;  // the owner's handle of the sound
};

// --- binding -----------------------------------------------------------------

// Loads the library (or counts one more load). 0, or SOS_ERR_LIBRARY.
std::uint32_t sound_library_load();
// Drops one load; the last one frees the library and empties every slot.
void sound_library_unload();
// SOS_KIND_WIN32S or SOS_KIND_NT, set at the first load.
[[nodiscard]] std::uint16_t sound_library_kind();
[[nodiscard]] std::int32_t sound_library_load_count();

// The system version word: high bit set and major (low byte) below 4 is
// Win32s. The default reports NT; tests may report another.
void sound_set_version_word(std::uint32_t version);
[[nodiscard]] std::uint32_t sound_version_word();

// The entry-point table: 100 rows in the library's order, then a null row.
struct SosEntryRow {
  SosProc* slot;
  char name[32];
};
[[nodiscard]] const SosEntryRow* sound_entry_table();
// The slot bound for a name; null when unbound or unknown.
[[nodiscard]] SosProc sound_entry_slot(const char* name);

// --- forwarders (the library's arguments, passed on unchanged) ------------------
// Each returns SOS_ERR_NO_ENTRY when its entry point is not bound.

std::uint32_t sosDIGIDetectInit(std::uint32_t mode, std::uint32_t reserved);
std::uint32_t sosDIGIDetectFindFirst(SosDriverRecord* record);
std::uint32_t sosDIGIDetectUnInit();
std::uint32_t sosDIGIInitSystem(std::uint32_t a, std::uint32_t b);
std::uint32_t sosDIGIUnInitSystem();
std::uint32_t sosTIMERInitSystem(std::uint32_t rate);
std::uint32_t sosTIMERUnInitSystem();
std::uint32_t sosDIGIInitDriver(SosDriverRecord* record, std::uint16_t* driver);
std::uint32_t sosDIGIUnInitDriver(std::uint16_t driver);
std::uint32_t sosDIGISetActiveWindow(std::uint16_t driver, std::uintptr_t window);
std::uint32_t sosDIGIUserService(std::uint16_t driver);
std::uint32_t sosDIGISetBufferSkip(std::uint16_t driver, std::uint32_t skip);
std::uint32_t sosDIGIAcquireDriver(std::uint16_t driver);
std::uint32_t sosDIGIReleaseDriver(std::uint16_t driver, std::uint32_t flags);
std::uint32_t sosDIGIStopAllSamples(std::uint16_t driver);
std::uint32_t sosDIGIStartSample(std::uint16_t driver, SosSampleRecord* record, std::uint32_t* sample);
std::uint32_t sosDIGIStopSample(std::uint16_t driver, std::uint16_t sample);
std::uint32_t sosDIGISetLoopCount(std::uint16_t driver, std::uint16_t sample, std::int32_t loops);
std::uint32_t sosDIGISetSampleVolume(std::uint16_t driver, std::uint16_t sample, std::uint32_t volume);
std::uint32_t sosDIGISetSampleRate(std::uint16_t driver, std::uint16_t sample, std::uint32_t rate);
std::uint32_t sosDIGISetPanLocation(std::uint16_t driver, std::uint16_t sample, std::uint32_t pan);
// 95/NT: stores data itself as the prepared handle and returns 0 unbound.
std::uint32_t sosPrepare32Memory(const void* data, std::uint32_t length, std::uintptr_t* prepared);
// 95/NT: returns 0 without calling.
std::uint32_t sosUnPrepare32Memory(std::uintptr_t prepared);
// 95/NT: the record's first word becomes 1 before the call.
std::uint32_t sosMIDIInitDriver(std::uint16_t* record, std::uint16_t* driver);
// 95/NT: passes 1 as the mode.
std::uint32_t sosMIDIDetectInit(std::uint32_t mode, std::uint32_t reserved);
// Calls the library only with the 95/NT build (else SOS_ERR_NO_ENTRY).
std::uint32_t sosDIGIGetSamplePointer(std::uint16_t driver, std::uint16_t sample, const void** data);
