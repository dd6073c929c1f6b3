#pragma once
// Sound output devices and the sample references they make: the abstract
// driver and reference, and their forms on the sound-driver library (the
// Win32s form keeps its own copy of the data and hears of finished samples
// by window message). Samples are canonical WAVE entries played in place
// from a mapped volume.

#include "sfx.h"
#include "sos.h"

#include <cstdint>

// Window message of the Win32s library's notices.
inline constexpr std::uint32_t SOS_WIN32S_MESSAGE = 0xA000;
inline constexpr std::uintptr_t SOS_WIN32S_SAMPLE_NOTICE = 0xA003;
inline constexpr std::uint32_t SOS_WIN32S_SAMPLE_DONE = 0x2000;

class SFXSampleReference {
 public:
  explicit SFXSampleReference(SFXProfile* profile);
  virtual ~SFXSampleReference() = default;
  SFXSampleReference(const SFXSampleReference&) = delete;
  SFXSampleReference& operator=(const SFXSampleReference&) = delete;

  // Starts the sound; true when it plays.
  virtual bool start() { return false; }
  virtual void stop() {}
  virtual void pause() {}
  // True when not playing.
  [[nodiscard]] virtual bool isDone() const { return true; }
  // Store the value; the library forms pass it on while playing.
  virtual void setLoop(std::int32_t count) { loopCount = count; }
  virtual void setVolume(float v) { volume = v; }
  virtual void setRate(float factor) { rate = factor; }
  virtual void setPan(float p) { pan = p; }
  // A new reference sharing this one's sample; null when it cannot be made.
  [[nodiscard]] virtual SFXSampleReference* clone() { return nullptr; }

  // Moves the state to one of SFX_PLAYING, SFX_DONE, SFX_IDLE.
  void setState(std::uint32_t bit) { state = (state & SFX_STATE_CLEAR) | bit; }

  float volume = 1.0f;
  float rate = 0.0f;
  float pan = 0.5f;
  IntPoint3 position{0, 0, 0};
  SoundHandle handle;
  SFXProfile* profile;
  std::uint32_t state;
  std::int32_t loopCount;
  std::uint32_t expiry;
};

class SFXDriver {
 public:
  SFXDriver(std::int32_t id, SFX* owner);
  virtual ~SFXDriver() = default;
  SFXDriver(const SFXDriver&) = delete;
  SFXDriver& operator=(const SFXDriver&) = delete;

  // Stores the windows and lookups; the library form then opens the device.
  virtual bool open(std::uintptr_t window, std::uintptr_t secondWindow, EntryAddressLookup address,
                    EntryStreamLookup stream);
  virtual bool close() { return false; }
  virtual bool setFormat(std::int32_t newBits, std::int32_t newRate, bool newStereo);
  virtual void acquire() {}
  virtual void release() {}
  [[nodiscard]] virtual SFXSampleReference* createReference(SFXProfile* profile) { return nullptr; }
  // Once a frame.
  virtual void service() {}
  virtual bool windowMessage(std::uintptr_t window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) {
    return false;
  }

  [[nodiscard]] std::int32_t getId() const { return id; }
  [[nodiscard]] SFX* getOwner() const { return owner; }
  [[nodiscard]] EntryAddressLookup addressLookup() const { return entryAddress; }
  [[nodiscard]] EntryStreamLookup streamLookup() const { return entryStream; }

 protected:
  std::int32_t id;
  std::int32_t rate = 0;
  std::int32_t bits = 16;
  std::int32_t stereo = 1;
  std::uintptr_t window = 0;
  std::uintptr_t secondWindow = 0;
  EntryAddressLookup entryAddress = nullptr;
  EntryStreamLookup entryStream = nullptr;
  SFX* owner;
};

// Whether DirectSound output would be used; false on this system. Tests may
// answer otherwise. Touches no device.
[[nodiscard]] bool probe_direct_sound();
void set_direct_sound_probe(bool answer);

class HMIDriver : public SFXDriver {
 public:
  static constexpr std::int32_t kId = 1;

  explicit HMIDriver(SFX* owner);
  ~HMIDriver() override;

  // Asks for DirectSound; it is used only when the probe finds it.
  void setDirectSound(bool wanted);
  // 1..30; another value, or the current one, is ignored.
  void setBufferSkip(std::int32_t skip);
  [[nodiscard]] std::int32_t bufferSkip() const { return skip; }
  [[nodiscard]] bool usesDirectSound() const { return useDirectSound != 0; }
  [[nodiscard]] std::uint16_t handle() const { return driverHandle; }
  [[nodiscard]] bool libraryIsLoaded() const { return libraryLoaded != 0; }
  [[nodiscard]] const SosDriverRecord& record() const { return driverRecord; }

  bool open(std::uintptr_t window, std::uintptr_t secondWindow, EntryAddressLookup address,
            EntryStreamLookup stream) override;
  // Stops everything and lets the library go; safe to repeat.
  bool close() override;
  bool setFormat(std::int32_t newBits, std::int32_t newRate, bool newStereo) override;
  void acquire() override;
  void release() override;
  [[nodiscard]] SFXSampleReference* createReference(SFXProfile* profile) override;
  void service() override;
  bool windowMessage(std::uintptr_t window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) override;

 private:
  [[nodiscard]] bool probeDirectSound() const { return probe_direct_sound(); }
  [[nodiscard]] std::uint16_t chooseFormat() const;

  std::uint8_t useDirectSound = 0;
  std::uint8_t libraryLoaded = 0;
  std::uint16_t driverHandle = SOS_NO_DRIVER;
  std::int32_t skip = 12;
  SosDriverRecord driverRecord;
};

class HMISampleReference : public SFXSampleReference {
 public:
  HMISampleReference(HMIDriver* driver, SFXProfile* profile);
  ~HMISampleReference() override;

  bool start() override;
  void stop() override;
  void pause() override { stop(); }
  [[nodiscard]] bool isDone() const override { return (state & SFX_PLAYING) == 0; }
  void setLoop(std::int32_t count) override;
  void setVolume(float v) override;
  void setRate(float factor) override;
  void setPan(float p) override;
  [[nodiscard]] SFXSampleReference* clone() override;
  // Finds the entry and fills the sample record; false for a missing,
  // compressed or malformed WAVE entry.
  virtual bool prepare();

  [[nodiscard]] std::uint16_t sampleHandle() const { return static_cast<std::uint16_t>(record.sampleHandle); }
  [[nodiscard]] const SosSampleRecord& sampleRecord() const { return record; }

  // The library's done callback (95/NT build).
  static void sampleDone(SosSampleRecord* record);

 protected:
  // The driver can still reach the library.
  [[nodiscard]] bool driverReady() const;
  // Copies the sample of other for a clone.
  void copySample(const HMISampleReference& other);
  // Ends the sound at once, looping or not.
  void hardStop();

  HMIDriver* driver;
  SosSampleRecord record;
  const std::uint8_t* sampleData = nullptr;
};

// The Win32s form: a private copy of the data, shared among clones with a
// use count, and finished samples reported by window message.
class HMISampleReference32s : public HMISampleReference {
 public:
  static constexpr std::uint32_t kMaxLength = 64000;

  HMISampleReference32s(HMIDriver* driver, SFXProfile* profile);
  ~HMISampleReference32s() override;

  bool prepare() override;
  [[nodiscard]] SFXSampleReference* clone() override;
  // The window message's sample-done handling.
  void sampleDone32s();
  [[nodiscard]] std::uint8_t useCount() const { return block != nullptr ? block[0] : 0; }

 private:
  // Use count, then the samples.
  std::uint8_t* block = nullptr;
};
