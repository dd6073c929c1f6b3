#pragma once
// Run-length coding filters over another stream (not owned). The coded form
// is a sequence of records led by a control byte c: c < 128 is followed by c
// literal bytes, c >= 128 by one byte repeated c - 128 times. No header and no
// end mark: the reader is told how much to read.

#include <cstdint>

#include "streamio.h"

class RLERStream : public StreamIO {
 public:
  RLERStream();  // no source: status NoStream
  explicit RLERStream(StreamIO& source);
  ~RLERStream() override;

  // Starts decoding from the source's current position; status := the source's.
  void attach(StreamIO& source);
  // Forgets the source; status NoStream.
  void detach();

  // Decoded bytes delivered so far.
  [[nodiscard]] std::uint32_t getPosition() const override;
  // Backwards restarts from source position 0; forwards decodes and discards.
  bool setPosition(std::uint32_t position) override;
  [[nodiscard]] std::uint32_t query(std::uint32_t code) const override;
  bool flush() override;
  bool write(std::uint32_t count, const void* in) override;
  bool read(std::uint32_t count, void* out) override;
  void close() override { detach(); }

 private:
  void restart();
  bool readSource(std::uint32_t count, void* out);
  std::uint32_t decodeWindow(const std::uint8_t* in, std::uint32_t available, std::uint8_t*& dst,
                             std::uint32_t& count);

  StreamIO* source = nullptr;
  std::uint8_t runByte = 0;
  std::int32_t runCount = 0;
  std::int32_t literalCount = 0;
  std::uint32_t decodedPos = 0;
};

class RLEWStream : public StreamIO {
 public:
  static constexpr std::int32_t kMaxRecord = 127;

  RLEWStream();  // no target: status NotOpen
  explicit RLEWStream(StreamIO& target);
  ~RLEWStream() override;

  // Starts encoding to the target's current position; status := the target's.
  void attach(StreamIO& target);
  // Flushes, then forgets the target; status NotOpen.
  void detach();

  // Bytes accepted so far (before coding).
  [[nodiscard]] std::uint32_t getPosition() const override;
  // Only the current position is accepted.
  bool setPosition(std::uint32_t position) override;
  [[nodiscard]] std::uint32_t query(std::uint32_t code) const override;
  // Writes out the pending run, literals and records; the stream stays usable.
  bool flush() override;
  bool write(std::uint32_t count, const void* in) override;
  bool read(std::uint32_t count, void* out) override;
  void close() override { detach(); }

 private:
  bool endRun();
  bool writeLiterals();
  bool writeRun();
  bool writeTarget(std::uint32_t count, const void* in);
  bool drain();

  StreamIO* target = nullptr;
  std::uint8_t runByte = 0;
  std::int32_t runCount = 0;
  std::int32_t literalCount = 0;
  std::uint8_t record[kMaxRecord + 1] = {};  // control byte, then the literals
  std::uint8_t output[4096] = {};
  std::uint32_t outUsed = 0;
  std::uint32_t decodedPos = 0;
};
