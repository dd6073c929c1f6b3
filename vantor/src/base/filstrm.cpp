/*
 * Puts three stream classes on top of platform file handles: one reads and writes, one reads
 * through a buffer, one only writes. A file opened by name is owned and closed by the stream; a
 * handle passed in is borrowed and merely forgotten. status steers the work: transfers of data run
 * only while it is Ok, setPosition clears EndOfData, and other errors last until the stream is
 * closed or opened again. The helpers at the top hold the logic the classes share and report
 * failures through the status passed to them.
 */
#include "filstrm.h"

#include <algorithm>
#include <cstring>
#include <span>

#include <platform/files.h>

namespace {

// With no buffer held, a read of 1023 bytes fills it first, while one of 1024 goes straight into
// the caller's memory and saves a copy.
constexpr std::uint32_t kDirectReadSize = 1024;

std::span<std::uint8_t> out_span(void* out, std::uint32_t count) {
  return {static_cast<std::uint8_t*>(out), count};
}

std::span<const std::uint8_t> in_span(const void* in, std::uint32_t count) {
  return {static_cast<const std::uint8_t*>(in), count};
}

// Status of a handle given to a constructor or open: Ok when the platform
// knows it, else the mapped error.
std::int32_t handle_status(FileHandle handle) {
  // Asking for the position doubles as the validity test: a negative answer marks the handle as
  // unknown.
  if (handle != kNoFileHandle && platform::file_position(handle) >= 0) return StreamIO::Ok;
  return file_error_status(platform::FILE_ERR_INVALID_HANDLE);
}

std::uint32_t size_of(FileHandle handle, std::int32_t status) {
  if (status != StreamIO::Ok && status != StreamIO::EndOfData) return 0;
  const std::int64_t size = platform::file_size(handle);
  return size < 0 ? 0 : static_cast<std::uint32_t>(size);
}

std::uint32_t position_of(FileHandle handle) {
  const std::int64_t position = platform::file_position(handle);
  return position < 0 ? 0 : static_cast<std::uint32_t>(position);
}

// Closes an owned handle. The descriptor is released even when the close
// fails, so the handle is always forgotten; a failure is reported as IoError.
std::int32_t close_handle(FileHandle& handle, bool& owned) {
  std::int32_t result = StreamIO::NotOpen;
  if (owned && handle != kNoFileHandle && platform::file_close(handle) != platform::FILE_OK) {
    result = StreamIO::IoError;
  }
  handle = kNoFileHandle;
  owned = false;
  return result;
}

// Opens the named file as an owned handle; on failure the status says why.
bool open_owned(std::string_view name, platform::OpenMode mode, FileHandle& handle, bool& owned,
                std::int32_t& status) {
  std::uint32_t error = platform::FILE_OK;
  handle = platform::file_open(name, mode, &error);
  if (handle == kNoFileHandle) {
    status = file_error_status(static_cast<std::int32_t>(error));
    return false;
  }
  owned = true;
  status = StreamIO::Ok;
  return true;
}

bool seek_handle(FileHandle handle, std::uint32_t position, std::int32_t& status) {
  const std::uint32_t error = platform::file_seek(handle, position, platform::SeekOrigin::begin);
  if (error == platform::FILE_OK) return true;
  status = file_error_status(static_cast<std::int32_t>(error));
  return false;
}

bool flush_handle(FileHandle handle, std::int32_t& status) {
  // EndOfData blocks a flush too, until setPosition clears it.
  if (status != StreamIO::Ok) return false;
  const std::uint32_t error = platform::file_flush(handle);
  if (error == platform::FILE_OK) return true;
  status = file_error_status(static_cast<std::int32_t>(error));
  return false;
}

// A count of 0 succeeds without a platform call and leaves lastCount as it was; a failed write
// sets it to 0.
bool write_handle(FileHandle handle, std::uint32_t count, const void* in, std::uint32_t& lastCount,
                  std::int32_t& status) {
  if (status != StreamIO::Ok) return false;
  if (count == 0) return true;
  const std::uint32_t error = platform::file_write(handle, in_span(in, count));
  if (error == platform::FILE_OK) {
    lastCount = count;
    return true;
  }
  lastCount = 0;
  status = file_error_status(static_cast<std::int32_t>(error));
  return false;
}

}  // namespace

// Failed seeks, reads and writes are mapped here as well as failed opens, so CannotOpen can also
// be the status after a transfer. Codes not listed become IoError.
std::int32_t file_error_status(std::int32_t platformError) {
  switch (platformError) {
    case 2:
    case 4:
    case 6:
    case 12:
    case 32:
    case 39: return StreamIO::CannotOpen;
    default: return StreamIO::IoError;
  }
}

// --- read and write ---------------------------------------------------------------

FileRWStream::FileRWStream() { status = NotOpen; }

// Calls adopt rather than open because a new stream has nothing to close.
FileRWStream::FileRWStream(FileHandle borrowed) : FileRWStream() { adopt(borrowed); }

FileRWStream::FileRWStream(std::string_view name) : FileRWStream() { open(name); }

FileRWStream::~FileRWStream() { close(); }

bool FileRWStream::adopt(FileHandle borrowed) {
  handle = borrowed;
  owned = false;
  status = handle_status(borrowed);
  return status == Ok;
}

bool FileRWStream::open(std::string_view name) {
  close();
  return open_owned(name, platform::OpenMode::read_write_create, handle, owned, status);
}

bool FileRWStream::open(FileHandle borrowed) {
  close();
  return adopt(borrowed);
}

std::uint32_t FileRWStream::getSize() const { return size_of(handle, status); }

std::uint32_t FileRWStream::getPosition() const { return position_of(handle); }

bool FileRWStream::setPosition(std::uint32_t position) {
  // Having reached the end does not stop a seek, so a caller can go back and read on. Any other
  // status stays and refuses the seek.
  if (status == EndOfData) status = Ok;
  if (status != Ok) return false;
  return seek_handle(handle, position, status);
}

std::uint32_t FileRWStream::query(std::uint32_t code) const {
  switch (code) {
    // QueryKind tells the classes apart: 1 here, 2 for FileRStream, 3 for FileWStream.
    case QueryKind: return 1;
    case QueryWritable:
    case QueryReadable:
    case QuerySeekable: return 1;
    default: return 0;
  }
}

bool FileRWStream::flush() { return flush_handle(handle, status); }

bool FileRWStream::write(std::uint32_t count, const void* in) {
  return write_handle(handle, count, in, lastCount, status);
}

// A short read returns false, with the bytes that did arrive counted in lastCount: asking for 100
// with 60 left gives 60 and EndOfData. BlockStream::read differs: it returns true for a read
// shortened at the chunk's own end.
bool FileRWStream::read(std::uint32_t count, void* out) {
  if (status != Ok) return false;
  if (count == 0) return true;
  std::size_t got = 0;
  const std::uint32_t error = platform::file_read(handle, out_span(out, count), &got);
  lastCount = static_cast<std::uint32_t>(got);
  if (error != platform::FILE_OK) {
    status = file_error_status(static_cast<std::int32_t>(error));
    return false;
  }
  if (got == count) return true;
  status = EndOfData;
  return false;
}

void FileRWStream::close() { status = close_handle(handle, owned); }

// --- buffered read ------------------------------------------------------------------

FileRStream::FileRStream() { status = NotOpen; }

FileRStream::FileRStream(FileHandle borrowed) : FileRStream() { adopt(borrowed); }

FileRStream::FileRStream(std::string_view name) : FileRStream() { open(name); }

FileRStream::~FileRStream() { close(); }

bool FileRStream::adopt(FileHandle borrowed) {
  handle = borrowed;
  owned = false;
  // Bytes buffered from an earlier handle must not be served for this one.
  emptyBuffer();
  status = handle_status(borrowed);
  return status == Ok;
}

bool FileRStream::open(std::string_view name) {
  close();
  // No error code is fetched here, so every failed open ends as CannotOpen, while the other two
  // classes map the platform's code.
  handle = platform::file_open(name, platform::OpenMode::read);
  if (handle == kNoFileHandle) {
    status = CannotOpen;
    return false;
  }
  owned = true;
  emptyBuffer();
  status = Ok;
  return true;
}

bool FileRStream::open(FileHandle borrowed) {
  close();
  return adopt(borrowed);
}

std::uint32_t FileRStream::getSize() const { return size_of(handle, status); }

// While the buffer is valid, the handle stands past the last buffered byte and thus ahead of what
// the caller has consumed; only cursor gives the caller's position.
std::uint32_t FileRStream::getPosition() const {
  return bufferValid() ? static_cast<std::uint32_t>(cursor) : position_of(handle);
}

bool FileRStream::setPosition(std::uint32_t position) {
  if (status == EndOfData) status = Ok;
  if (status != Ok) return false;
  // A target inside the buffer just moves cursor and costs no platform call. bufEnd is the last
  // buffered byte itself, so bufEnd + 1 already takes the seek below.
  if (bufferValid() && bufStart <= position && position <= bufEnd) {
    cursor = position;
    return true;
  }
  emptyBuffer();
  return seek_handle(handle, position, status);
}

std::uint32_t FileRStream::query(std::uint32_t code) const {
  switch (code) {
    case QueryKind: return 2;
    case QueryReadable:
    case QuerySeekable: return 1;
    default: return 0;
  }
}

bool FileRStream::write(std::uint32_t count, const void* in) {
  // This status lasts: later reads and seeks fail as well until the stream is opened again.
  status = Unsupported;
  return false;
}

// The file position before the read is the offset of the buffer's first byte. bufEnd is inclusive:
// 100 bytes read at 4096 give 4195. At the end of the file got is 0 and bufEnd falls one below
// bufStart, which leaves nothing available.
bool FileRStream::fillBuffer() {
  const std::int64_t at = platform::file_position(handle);
  std::size_t got = 0;
  ++readCalls;
  const std::uint32_t error = platform::file_read(handle, std::span<std::uint8_t>(buffer), &got);
  if (error != platform::FILE_OK || at < 0) {
    emptyBuffer();
    status = file_error_status(static_cast<std::int32_t>(error != platform::FILE_OK ? error : platform::FILE_ERR_INVALID_HANDLE));
    return false;
  }
  bufStart = cursor = at;
  bufEnd = at + static_cast<std::int64_t>(got) - 1;
  return true;
}

// Adds to lastCount instead of setting it, because read may have copied buffered bytes already;
// read resets it to 0 beforehand.
bool FileRStream::readDirect(std::uint32_t count, std::uint8_t* out) {
  std::size_t got = 0;
  ++readCalls;
  const std::uint32_t error = platform::file_read(handle, std::span<std::uint8_t>(out, count), &got);
  lastCount += static_cast<std::uint32_t>(got);
  if (error != platform::FILE_OK) {
    status = file_error_status(static_cast<std::int32_t>(error));
    return false;
  }
  if (got == count) return true;
  status = EndOfData;
  return false;
}

// Takes what the buffer holds and fetches the rest directly: with 100 bytes buffered, a read of
// 300 copies 100 and reads 200 into the caller's memory. Only readDirect reports EndOfData, since
// a fill that brings too little is not an error.
bool FileRStream::read(std::uint32_t count, void* out) {
  if (status != Ok) return false;
  if (count == 0) return true;
  auto* dst = static_cast<std::uint8_t*>(out);
  lastCount = 0;
  if (!bufferValid() && count < kDirectReadSize && !fillBuffer()) return false;
  if (bufferValid()) {
    const std::int64_t available = bufEnd - cursor + 1;
    const std::uint32_t take = static_cast<std::uint32_t>(std::clamp<std::int64_t>(available, 0, count));
    if (take != 0) std::memcpy(dst, buffer + (cursor - bufStart), take);
    cursor += take;
    dst += take;
    count -= take;
    lastCount = take;
    // cursor is now bufEnd + 1, which is also where the fill left the handle, so dropping the
    // buffer loses no position and readDirect goes on at the right byte.
    if (cursor > bufEnd) emptyBuffer();
  }
  return count == 0 || readDirect(count, dst);
}

// Does not fill the buffer: null means that nothing is buffered now, not that the file has ended.
// cursor stays put, so the caller still has to read or seek past the bytes it used. The next fill
// overwrites the window.
const std::uint8_t* FileRStream::peek(std::uint32_t& available) {
  available = 0;
  if (status != Ok || !bufferValid() || cursor > bufEnd) return nullptr;
  available = static_cast<std::uint32_t>(bufEnd - cursor + 1);
  return buffer + (cursor - bufStart);
}

void FileRStream::close() {
  emptyBuffer();
  status = close_handle(handle, owned);
}

// --- write ------------------------------------------------------------------------------

FileWStream::FileWStream() { status = NotOpen; }

FileWStream::FileWStream(FileHandle borrowed) : FileWStream() { adopt(borrowed); }

FileWStream::FileWStream(std::string_view name) : FileWStream() { open(name); }

FileWStream::~FileWStream() { close(); }

bool FileWStream::adopt(FileHandle borrowed) {
  handle = borrowed;
  owned = false;
  status = handle_status(borrowed);
  return status == Ok;
}

bool FileWStream::open(std::string_view name) {
  close();
  return open_owned(name, platform::OpenMode::write_create, handle, owned, status);
}

// Differs from open by name only in the mode passed to the platform.
bool FileWStream::create(std::string_view name) {
  close();
  return open_owned(name, platform::OpenMode::write_truncate, handle, owned, status);
}

bool FileWStream::open(FileHandle borrowed) {
  close();
  return adopt(borrowed);
}

std::uint32_t FileWStream::getSize() const { return size_of(handle, status); }

std::uint32_t FileWStream::getPosition() const { return position_of(handle); }

bool FileWStream::setPosition(std::uint32_t position) {
  if (status == EndOfData) status = Ok;
  if (status != Ok) return false;
  return seek_handle(handle, position, status);
}

std::uint32_t FileWStream::query(std::uint32_t code) const {
  switch (code) {
    case QueryKind: return 3;
    case QueryWritable:
    case QuerySeekable: return 1;
    default: return 0;
  }
}

bool FileWStream::flush() { return flush_handle(handle, status); }

bool FileWStream::write(std::uint32_t count, const void* in) {
  return write_handle(handle, count, in, lastCount, status);
}

bool FileWStream::read(std::uint32_t count, void* out) {
  // As with FileRStream::write, the status lasts, so later writes fail too until the stream is
  // opened again.
  status = Unsupported;
  return false;
}

void FileWStream::close() { status = close_handle(handle, owned); }
