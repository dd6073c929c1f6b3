#pragma once
// Files, paths and directories. Every path the programs build stays in its
// Windows form ("CMP1\s0.sss", ".\local.reg") until one of these functions
// opens or inspects it; they all go through resolve_path. Errors come back as
// Win32-style codes (FILE_ERR_*), which the streams keep and map themselves.
// All descriptors are opened close-on-exec, so a started program inherits none.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Win32-style error codes. 0 means success.
inline constexpr std::uint32_t FILE_OK = 0;
inline constexpr std::uint32_t FILE_ERR_NOT_FOUND = 2;        // the file does not exist
inline constexpr std::uint32_t FILE_ERR_PATH_NOT_FOUND = 3;   // a folder on the way is missing
inline constexpr std::uint32_t FILE_ERR_TOO_MANY_OPEN = 4;
inline constexpr std::uint32_t FILE_ERR_ACCESS_DENIED = 5;    // permissions, read-only, a folder
inline constexpr std::uint32_t FILE_ERR_INVALID_HANDLE = 6;
inline constexpr std::uint32_t FILE_ERR_NO_MEMORY = 8;
inline constexpr std::uint32_t FILE_ERR_INVALID_ACCESS = 12;
inline constexpr std::uint32_t FILE_ERR_NOT_SAME_DEVICE = 17;
inline constexpr std::uint32_t FILE_ERR_GENERAL = 31;         // I/O error and anything unmapped
inline constexpr std::uint32_t FILE_ERR_SHARING = 32;         // busy
inline constexpr std::uint32_t FILE_ERR_HANDLE_EOF = 38;
inline constexpr std::uint32_t FILE_ERR_HANDLE_DISK_FULL = 39;
inline constexpr std::uint32_t FILE_ERR_EXISTS = 80;
inline constexpr std::uint32_t FILE_ERR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t FILE_ERR_DISK_FULL = 112;
inline constexpr std::uint32_t FILE_ERR_DIR_NOT_EMPTY = 145;
inline constexpr std::uint32_t FILE_ERR_NAME_TOO_LONG = 206;

// The Win32 code for a POSIX errno value.
[[nodiscard]] std::uint32_t file_error_from_errno(int errno_value);

// ---- paths -------------------------------------------------------------------

// Turns a Windows-form path into a host path: '\' becomes '/', one leading
// ".\" is dropped, and each component that does not exist as written is
// matched without regard to ASCII case against its folder's entries (the
// first match in byte order when several fit). A component with no match is
// kept as written, so a file can be created under its given name. Never use
// it on profile section names or on names inside volumes.
// A path that starts with a drive ("D:\Q17_II\sim.vol") is resolved below the
// folder that drive is mapped to; an unmapped drive resolves to "" (nothing
// opens).
[[nodiscard]] std::string resolve_path(std::string_view windows_path);

// Maps drive letter (A-Z, any case) to a host folder, such as the folder
// standing for the product CD; an empty folder removes the mapping.
void set_drive_root(char letter, std::string_view host_folder);

// The host folder of a drive letter, "" when unmapped.
[[nodiscard]] std::string drive_root(char letter);

// GetLogicalDrives: bit n set when drive 'A' + n is mapped.
[[nodiscard]] std::uint32_t logical_drives();

// ---- file handles ------------------------------------------------------------

// A raw handle as the streams store it (-1 = none). It is a POSIX descriptor.
using FileHandle = std::int32_t;
inline constexpr FileHandle INVALID_FILE_HANDLE = -1;

enum class OpenMode : std::uint8_t {
  read,               // read only; the file must exist
  write_create,       // write only; created when missing, never truncated
  write_truncate,     // write only; created when missing, emptied when present
  read_write_create,  // read and write; created when missing, never truncated
};

enum class SeekOrigin : std::uint8_t { begin, current, end };

// Opens a file (through resolve_path). Returns the handle, or
// INVALID_FILE_HANDLE with *error set (error may be null).
[[nodiscard]] FileHandle file_open(std::string_view path, OpenMode mode,
                                   std::uint32_t* error = nullptr);

// Reads up to buffer.size() bytes at the file pointer; *bytes_read (may be
// null) gets the count, which is short only at the end of the file.
[[nodiscard]] std::uint32_t file_read(FileHandle handle, std::span<std::uint8_t> buffer,
                                      std::size_t* bytes_read = nullptr);

// Writes every byte (looping over short writes and interruptions). A write
// that makes no progress reports FILE_ERR_DISK_FULL.
[[nodiscard]] std::uint32_t file_write(FileHandle handle, std::span<const std::uint8_t> bytes);

// Moves the file pointer; *new_position (may be null) gets the result.
[[nodiscard]] std::uint32_t file_seek(FileHandle handle, std::int64_t offset, SeekOrigin origin,
                                      std::int64_t* new_position = nullptr);

// The file pointer, or -1 for a bad handle.
[[nodiscard]] std::int64_t file_position(FileHandle handle);

// The file's size in bytes, or -1 for a bad handle.
[[nodiscard]] std::int64_t file_size(FileHandle handle);

// Pushes the file's data to the disk (FlushFileBuffers).
[[nodiscard]] std::uint32_t file_flush(FileHandle handle);

// Closes the handle. The descriptor is gone afterwards even when the close
// reports an error (retrying could close someone else's descriptor); the
// error is only returned so a writer can notice lost data.
std::uint32_t file_close(FileHandle handle);

// An owned handle: closes on destruction. Moves, never copies.
class File {
 public:
  File() = default;
  explicit File(FileHandle owned) : handle_(owned) {}
  File(File&& other) noexcept : handle_(other.release()) {}
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { close(); }

  // Opens path in mode, closing any handle held before. False sets error().
  bool open(std::string_view path, OpenMode mode);
  // Closes and forgets the handle (see file_close). Returns the close's code.
  std::uint32_t close();
  // Gives up ownership: the caller closes the returned handle.
  [[nodiscard]] FileHandle release();

  // Reads up to buffer.size() bytes; the count read, or -1 on error.
  [[nodiscard]] std::int64_t read(std::span<std::uint8_t> buffer);
  // Writes every byte; false on error (see error()).
  bool write(std::span<const std::uint8_t> bytes);
  bool seek(std::int64_t offset, SeekOrigin origin = SeekOrigin::begin);
  [[nodiscard]] std::int64_t position() const { return file_position(handle_); }
  [[nodiscard]] std::int64_t size() const { return file_size(handle_); }

  [[nodiscard]] bool is_open() const { return handle_ != INVALID_FILE_HANDLE; }
  [[nodiscard]] FileHandle handle() const { return handle_; }
  // The code of the last failed operation (FILE_OK when none failed).
  [[nodiscard]] std::uint32_t error() const { return error_; }

 private:
  FileHandle handle_ = INVALID_FILE_HANDLE;
  std::uint32_t error_ = FILE_OK;
};

// ---- attributes, removal, renaming --------------------------------------------

inline constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr std::uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// GetFileAttributes: DIRECTORY for a folder, NORMAL for a file (READONLY
// added when it cannot be written), INVALID_FILE_ATTRIBUTES when missing.
// A missing "name.exe" falls back to the program "name" (programs here have
// no extension), so the programs' test for ".\shell.exe" works as written.
[[nodiscard]] std::uint32_t file_attributes(std::string_view path);

// True when path names an existing file or folder.
[[nodiscard]] bool file_exists(std::string_view path);

// Deletes a file (not a folder).
[[nodiscard]] std::uint32_t file_remove(std::string_view path);

// Renames from to to. Without replace an existing target gives
// FILE_ERR_EXISTS and nothing changes (MoveFile); with it the target is
// replaced in one step.
[[nodiscard]] std::uint32_t file_rename(std::string_view from, std::string_view to,
                                        bool replace = false);

// Writes bytes as the whole new contents of path: a temporary file beside it
// is written, synced and renamed over path, so a crash leaves either the old
// or the new file, never a mix. The temporary file is removed on failure.
[[nodiscard]] std::uint32_t write_file_atomic(std::string_view path,
                                              std::span<const std::uint8_t> bytes);

// Removes the temporaries of write_file_atomic beside path that runs killed
// part way through a write left behind: those named after path whose writing
// process no longer runs. Returns how many were removed.
std::size_t remove_stale_temporaries(std::string_view path);

// Reads a whole file into out (emptied first). Returns the error code.
[[nodiscard]] std::uint32_t read_whole_file(std::string_view path, std::vector<std::uint8_t>& out);

// SearchPath: the first folder of a ';'-separated list (Windows form, empty
// parts skipped) holding a file called name, as a full host path; "" when
// none does. A name with a folder part is looked up as given.
[[nodiscard]] std::string search_path(std::string_view folders, std::string_view name);

// ---- folders -------------------------------------------------------------------

// The working directory as a host path (no trailing '/'); "" when unknown.
[[nodiscard]] std::string current_directory();

// Changes the working directory (through resolve_path).
[[nodiscard]] std::uint32_t set_current_directory(std::string_view path);

// Creates a folder (its parent must exist). An existing one gives FILE_ERR_EXISTS.
[[nodiscard]] std::uint32_t make_directory(std::string_view path);

struct DirEntry {
  std::string name;        // as stored on the disk
  bool is_directory = false;
  std::uint64_t size = 0;  // bytes; 0 for folders
};

// True when name matches a Windows wildcard pattern without regard to ASCII
// case: '*' any run, '?' one character, "*.*" and "*" everything.
[[nodiscard]] bool wildcard_match(std::string_view pattern, std::string_view name);

// The entries of folder whose names match pattern, sorted by name; "." and
// ".." are left out. A missing folder gives an empty list.
[[nodiscard]] std::vector<DirEntry> list_directory(std::string_view folder,
                                                   std::string_view pattern = "*");

// ---- memory mapping -------------------------------------------------------------

// A read-only view of a whole file. An empty file cannot be mapped.
class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile() { unmap(); }

  // Maps the whole file at path; unmaps any earlier view first. False sets error().
  bool map(std::string_view path);
  // Maps the whole file behind an open handle (which stays the caller's).
  bool map(FileHandle handle);
  void unmap();

  [[nodiscard]] bool is_mapped() const { return data_ != nullptr; }
  [[nodiscard]] const std::uint8_t* data() const { return data_; }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
  [[nodiscard]] std::uint32_t error() const { return error_; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::uint32_t error_ = FILE_OK;
};

}  // namespace platform
