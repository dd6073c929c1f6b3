#pragma once
// File streams over the platform layer's files. A handle is the platform's
// file descriptor (-1 = none). File names are given as the system spells them
// ("cmp1\lowted.vol") and go through the platform's path resolver.

#include <cstdint>
#include <string_view>

#include "streamio.h"

using FileHandle = std::int32_t;
inline constexpr FileHandle kNoFileHandle = -1;

// Maps a platform error code to a stream status: CannotOpen for a missing
// file, no handles, a bad handle, access refused, sharing or a full disk;
// IoError for anything else.
[[nodiscard]] std::int32_t file_error_status(std::int32_t platformError);

// Read and write on one file; opening creates a missing file, never truncates.
class FileRWStream : public StreamIO {
 public:
  FileRWStream();  // no file: status NotOpen
  // Borrows an open handle (not closed by this stream).
  explicit FileRWStream(FileHandle handle);
  explicit FileRWStream(std::string_view name);
  ~FileRWStream() override;

  // Closes, then opens (or creates) the named file for reading and writing.
  bool open(std::string_view name);
  // Closes, then borrows the handle.
  bool open(FileHandle handle);
  // The file's size while the status is Ok or EndOfData, else 0.
  [[nodiscard]] std::uint32_t getSize() const;
  [[nodiscard]] FileHandle getHandle() const { return handle; }

  [[nodiscard]] std::uint32_t getPosition() const override;
  bool setPosition(std::uint32_t position) override;
  [[nodiscard]] std::uint32_t query(std::uint32_t code) const override;
  bool flush() override;
  bool write(std::uint32_t count, const void* in) override;
  bool read(std::uint32_t count, void* out) override;
  void close() override;

 private:
  bool adopt(FileHandle borrowed);
  FileHandle handle = kNoFileHandle;
  bool owned = false;
};

// Buffered reading of an existing file.
class FileRStream : public StreamIO {
 public:
  static constexpr std::uint32_t kBufferSize = 2048;

  FileRStream();  // no file: status NotOpen
  explicit FileRStream(FileHandle handle);  // borrowed
  explicit FileRStream(std::string_view name);
  ~FileRStream() override;

  // Closes, then opens the named file for reading; status CannotOpen when it fails.
  bool open(std::string_view name);
  // Closes, then borrows the handle.
  bool open(FileHandle handle);
  // The file's size while the status is Ok or EndOfData, else 0.
  [[nodiscard]] std::uint32_t getSize() const;
  [[nodiscard]] FileHandle getHandle() const { return handle; }

  [[nodiscard]] std::uint32_t getPosition() const override;
  bool setPosition(std::uint32_t position) override;
  [[nodiscard]] std::uint32_t query(std::uint32_t code) const override;
  bool flush() override { return true; }
  bool write(std::uint32_t count, const void* in) override;
  bool read(std::uint32_t count, void* out) override;
  // The rest of the read buffer, when it holds the position.
  [[nodiscard]] const std::uint8_t* peek(std::uint32_t& available) override;
  void close() override;

  // Number of platform reads so far (lets tests see that buffered reads stay in memory).
  [[nodiscard]] std::uint32_t platformReads() const { return readCalls; }

 private:
  bool adopt(FileHandle borrowed);
  [[nodiscard]] bool bufferValid() const { return bufStart >= 0; }
  void emptyBuffer() { bufStart = -1; bufEnd = -1; cursor = 0; }
  bool fillBuffer();
  bool readDirect(std::uint32_t count, std::uint8_t* out);

  std::uint8_t buffer[kBufferSize] = {};
  std::int64_t bufStart = -1;
  std::int64_t bufEnd = -1;
  std::int64_t cursor = 0;
  FileHandle handle = kNoFileHandle;
  bool owned = false;
  std::uint32_t readCalls = 0;
};

// Writing of one file; opening creates a missing file, never truncates.
class FileWStream : public StreamIO {
 public:
  FileWStream();  // no file: status NotOpen
  explicit FileWStream(FileHandle handle);  // borrowed
  explicit FileWStream(std::string_view name);
  ~FileWStream() override;

  // Closes, then opens (or creates) the named file for writing.
  bool open(std::string_view name);
  // Closes, then borrows the handle.
  bool open(FileHandle handle);
  // Closes, then opens the named file for writing, emptied (created when missing).
  bool create(std::string_view name);
  // The file's size while the status is Ok or EndOfData, else 0.
  [[nodiscard]] std::uint32_t getSize() const;
  [[nodiscard]] FileHandle getHandle() const { return handle; }

  [[nodiscard]] std::uint32_t getPosition() const override;
  bool setPosition(std::uint32_t position) override;
  [[nodiscard]] std::uint32_t query(std::uint32_t code) const override;
  bool flush() override;
  bool write(std::uint32_t count, const void* in) override;
  bool read(std::uint32_t count, void* out) override;
  void close() override;

 private:
  bool adopt(FileHandle borrowed);
  FileHandle handle = kNoFileHandle;
  bool owned = false;
};
