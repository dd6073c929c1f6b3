#pragma once
// The sound-effect manager: effect profiles, the table of sample references
// that playing an effect hands out by handle, the listener, and the per-frame
// service that pans, attenuates, stops and deletes positional sounds.

#include "m_base.h"

#include <cstdint>

class SFXDriver;
class SFXSampleReference;
class VolumeRStream;

// (generation << 16) | slot index.
using SoundHandle = std::uint32_t;
inline constexpr SoundHandle SOUND_NONE = 0xFFFF0000u;

// Profile flags and reference state bits.
inline constexpr std::uint32_t SFX_DRIVER_MASK = 0x7;
inline constexpr std::uint32_t SFX_PLAYING = 0x400000;
inline constexpr std::uint32_t SFX_DONE = 0x1000000;
inline constexpr std::uint32_t SFX_IDLE = 0x2000000;
inline constexpr std::uint32_t SFX_LOOPING = 0x4000000;
inline constexpr std::uint32_t SFX_POSITIONAL = 0x8000000;
inline constexpr std::uint32_t SFX_STATE_CLEAR = 0xFC3FFFFF;

// An effect: its number, the sample's entry name (null: no sample), flags
// (driver id, looping, positional) and how long a finished reference stays
// available for reuse, in milliseconds.
struct SFXProfile {
  std::uint32_t id;
  const char* fileName;
  std::uint32_t flags;
  std::uint32_t duration;
};

// Entry name -> the entry's bytes in a mapped volume (null when none).
using EntryAddressLookup = const void* (*)(const char* name);
// Entry name -> the open volume that holds it (null when none).
using EntryStreamLookup = VolumeRStream* (*)(const char* name);

class SFX {
 public:
  static constexpr std::int32_t kDriverSlots = 10;

  SFX();
  ~SFX();
  SFX(const SFX&) = delete;
  SFX& operator=(const SFX&) = delete;

  // Adds a driver (not owned); false when one of its id is present or all
  // slots are used.
  bool addDriver(SFXDriver* driver);
  // Closes the driver and frees its slot.
  void removeDriver(SFXDriver* driver);
  [[nodiscard]] SFXDriver* findDriver(std::int32_t id) const;
  // For each driver: setFormat, then open.
  void openDrivers(std::int32_t bits, std::int32_t rate, EntryAddressLookup address, EntryStreamLookup stream,
                   std::uintptr_t window, std::uintptr_t secondWindow, bool stereo);

  // Deletes every reference and makes empty tables of the new sizes; false
  // (both tables freed) when either cannot be made.
  bool allocate(std::int32_t referenceCount, std::int32_t profileCount);
  // Deletes every reference, frees the tables, closes and drops every driver.
  void clear();

  // Registers a profile (not owned), replacing one of the same id; false
  // when no profile slot is free.
  bool addProfile(SFXProfile* profile);
  void addProfiles(std::int32_t count, SFXProfile* table);
  // Stops and deletes every reference of the effect and unregisters it;
  // false when it is not registered.
  bool removeProfile(std::uint32_t id);
  // Distance at which positional sounds fall silent.
  void setRange(std::int32_t distance) { range = distance; }
  [[nodiscard]] std::int32_t getRange() const { return range; }

  // The listener for the next 3-D updates; the side vector follows lazily.
  void setListener(const IntPoint3& position, const IntEulerAngles& angles);
  // Once a frame: services the drivers, updates and expires references.
  void update();
  // Offers a window message to every driver; always 0.
  std::int32_t windowMessage(std::uintptr_t window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam);
  // Pause stops every sound and releases the drivers; resume acquires them.
  void pause();
  void resume();
  [[nodiscard]] bool isActive() const { return active != 0; }

  // A reference for the effect, not started; SOUND_NONE when none can be had.
  [[nodiscard]] SoundHandle obtain(std::uint32_t id);
  SoundHandle play(std::uint32_t id);
  SoundHandle playAt(std::uint32_t id, const IntPoint3& position);
  // The 3-D update of the reference, then its start; false without one.
  bool start(SoundHandle handle);
  void stop(SoundHandle handle);
  void pauseSample(SoundHandle handle);
  void setVolume(SoundHandle handle, float volume);
  void setRate(SoundHandle handle, float factor);
  void setPan(SoundHandle handle, float pan);
  void setLoop(SoundHandle handle, std::int32_t count);
  void setPosition(SoundHandle handle, const IntPoint3& position);
  // True for a finished sound, and for a handle that finds no reference.
  [[nodiscard]] bool isDone(SoundHandle handle) const;
  // 0 for a handle that finds no reference.
  [[nodiscard]] float getVolume(SoundHandle handle) const;
  // The reference of a handle, or null (none handle, stale or out of range).
  [[nodiscard]] SFXSampleReference* lookup(SoundHandle handle) const;

  // Takes the next handle generation (never the none handle's).
  [[nodiscard]] static SoundHandle newGeneration();
  // Tests: restarts the generation counter.
  static void resetGenerations();
  // The reference table shared by all managers (null slots are empty).
  [[nodiscard]] static std::int32_t referenceCount() { return sReferenceCount; }
  [[nodiscard]] static SFXSampleReference* referenceAt(std::int32_t index);
  [[nodiscard]] const IntPoint3& sideVector() const { return side; }

 private:
  void update3D(SFXSampleReference& reference);
  void deleteReferences();
  void freeTables();
  [[nodiscard]] SFXProfile* findProfile(std::uint32_t id) const;
  [[nodiscard]] SoundHandle makeReference(std::int32_t slot, std::uint32_t id);

  IntPoint3 listenerPosition{0, 0, 0};
  IntEulerAngles listenerAngles{0, 0, 0};
  IntPoint3 side{0, 0, 0};
  std::int32_t range = 0;
  std::uint8_t sideReady = 0;
  std::uint8_t active = 1;
  SFXDriver* drivers[kDriverSlots] = {};
  SFXProfile** profiles = nullptr;
  std::int32_t profileCount = 0;

  static SFXSampleReference** sReferences;
  static std::int32_t sReferenceCount;
  static SoundHandle sGeneration;
};
