/*
 * Gives programs that use drive letters, backslashes and case-blind names a file layer over POSIX
 * calls. Path arguments go through resolve_path first, which swaps a drive letter for a host
 * folder from a mutex-guarded table and matches names against the disk, so a drive needs its root
 * set before its paths resolve. Failures leave as FILE_ERR codes, mostly translated from errno
 * right after the failing call. File and MappedFile build on the free functions and own a
 * descriptor or a mapping, which a move hands to a single new owner.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>
#include <string>

namespace platform {
namespace {

// Slot 0 is A and slot 25 is Z; an empty root means the letter is not mapped.
struct Drives {
  std::mutex mutex;
  std::string roots[26];
};

// Built at first use, so callers that run during static initialisation find it ready; the language
// constructs it once even when threads race.
Drives& drives() {
  static Drives instance;
  return instance;
}

// Case does not matter: 'c' and 'C' both give 2. Callers must test for -1 before indexing roots.
[[nodiscard]] int drive_index(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

// Folds A to Z only, whatever the locale, so the bytes of UTF-8 sequences pass unchanged.
[[nodiscard]] char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

[[nodiscard]] bool equal_no_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// Requires a character before the extension, so cutting the last four never leaves an empty path.
[[nodiscard]] bool ends_with_exe(std::string_view path) {
  return path.size() > 4 && equal_no_case(path.substr(path.size() - 4), ".exe");
}

// lstat looks at the entry itself, so a symbolic link counts as existing even when its target is
// gone.
[[nodiscard]] bool path_exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of folder whose name equals component without case, "" when none.
[[nodiscard]] std::string find_no_case(const std::string& folder, std::string_view component) {
  // An empty folder means a relative path is being resolved, so the search starts in the current
  // directory.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return {};
  std::string best;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    // Linux allows entries that differ only in case, and readdir has no fixed order. Taking the
    // smallest in byte order keeps the result repeatable: "Map.dat" beats "map.dat".
    if (equal_no_case(name, component) && (best.empty() || name < best)) best = name;
  }
  ::closedir(dir);
  return best;
}

[[nodiscard]] std::string join(const std::string& folder, std::string_view name) {
  // Adding a slash here would turn a relative path into an absolute one.
  if (folder.empty()) return std::string(name);
  if (folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

[[nodiscard]] int open_flags(OpenMode mode) {
  switch (mode) {
    case OpenMode::read: return O_RDONLY;
    // Without O_TRUNC an existing file keeps its content, so a shorter write leaves the old tail
    // in place.
    case OpenMode::write_create: return O_WRONLY | O_CREAT;
    case OpenMode::write_truncate: return O_WRONLY | O_CREAT | O_TRUNC;
    case OpenMode::read_write_create: return O_RDWR | O_CREAT;
  }
  return O_RDONLY;
}

[[nodiscard]] int whence_of(SeekOrigin origin) {
  switch (origin) {
    case SeekOrigin::begin: return SEEK_SET;
    case SeekOrigin::current: return SEEK_CUR;
    case SeekOrigin::end: return SEEK_END;
  }
  return SEEK_SET;
}

// Call it straight after the failing call, because later library calls may change errno.
[[nodiscard]] std::uint32_t last_error() { return file_error_from_errno(errno); }

void set_error(std::uint32_t* out, std::uint32_t code) {
  if (out != nullptr) *out = code;
}

}  // namespace

// Several errno values share one code, so the mapping cannot be reversed; values without a case
// become FILE_ERR_GENERAL.
std::uint32_t file_error_from_errno(int errno_value) {
  switch (errno_value) {
    case 0: return FILE_OK;
    case ENOENT: return FILE_ERR_NOT_FOUND;
    case ENOTDIR: return FILE_ERR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return FILE_ERR_TOO_MANY_OPEN;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return FILE_ERR_ACCESS_DENIED;
    case EBADF: return FILE_ERR_INVALID_HANDLE;
    case ENOMEM: return FILE_ERR_NO_MEMORY;
    case EXDEV: return FILE_ERR_NOT_SAME_DEVICE;
    case EBUSY:
    case ETXTBSY: return FILE_ERR_SHARING;
    case EEXIST: return FILE_ERR_EXISTS;
    case EINVAL: return FILE_ERR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FILE_ERR_DISK_FULL;
    case ENOTEMPTY: return FILE_ERR_DIR_NOT_EMPTY;
    case ENAMETOOLONG: return FILE_ERR_NAME_TOO_LONG;
    default: return FILE_ERR_GENERAL;
  }
}

// A character that is not a letter is ignored without notice. An empty host_folder unmaps the
// drive.
void set_drive_root(char letter, std::string_view host_folder) {
  const int index = drive_index(letter);
  if (index < 0) return;
  const std::lock_guard lock(drives().mutex);
  drives().roots[index] = std::string(host_folder);
}

// The copy is made under the lock, so the caller's string is unaffected when another thread remaps
// the drive.
std::string drive_root(char letter) {
  const int index = drive_index(letter);
  if (index < 0) return {};
  const std::lock_guard lock(drives().mutex);
  return drives().roots[index];
}

// Bit 0 stands for A: with only C and D mapped the mask is 4 + 8 = 12.
std::uint32_t logical_drives() {
  std::uint32_t mask = 0;
  const std::lock_guard lock(drives().mutex);
  for (int i = 0; i < 26; ++i) {
    if (!drives().roots[i].empty()) mask |= 1u << i;
  }
  return mask;
}

// Rebuilds the path one component at a time, replacing each name by its spelling on disk. With C
// mapped to /srv/c, "C:\Data\map.dat" first becomes "/srv/c//Data/map.dat"; the doubled slash
// drops out as an empty component, and if the disk holds DATA/Map.dat the result is
// "/srv/c/DATA/Map.dat". Names without a match keep the given spelling, so files can be created
// through the result. An unmapped drive gives an empty string.
std::string resolve_path(std::string_view windows_path) {
  std::string path(windows_path);
  if (path.size() >= 2 && path[1] == ':' && drive_index(path[0]) >= 0) {
    const std::string root = drive_root(path[0]);
    if (root.empty()) return {};
    // The rest always lands under the root, so "C:a.txt" and "C:\a.txt" name the same file; there
    // is no current folder per drive.
    path = root + "/" + path.substr(2);
  }
  // Has to precede the split below, which looks for '/' only.
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.starts_with("./")) path.erase(0, 2);

  // The split discards empty components, so the leading slash must be recorded here or an absolute
  // path would come out relative.
  std::string resolved = path.starts_with('/') ? "/" : "";
  bool parent_exists = true;  // once a folder is missing, nothing below can match
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view component = std::string_view(path).substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    std::string candidate = join(resolved, component);
    // The exact spelling is tried first: it wins over entries differing in case, and the folder
    // scan is only paid for on a miss.
    if (parent_exists && component != "." && component != ".." && !path_exists(candidate)) {
      const std::string match = find_no_case(resolved, component);
      if (match.empty()) {
        parent_exists = false;
      } else {
        candidate = join(resolved, match);
      }
    }
    resolved = std::move(candidate);
  }
  // The split loses a trailing slash too; it is put back because system calls then insist on a
  // folder.
  if (path.ends_with('/') && !resolved.empty() && resolved.back() != '/') resolved += '/';
  return resolved;
}

// ---- handles -----------------------------------------------------------------

FileHandle file_open(std::string_view path, OpenMode mode, std::uint32_t* error) {
  const std::string host = resolve_path(path);
  if (host.empty()) {
    set_error(error, FILE_ERR_NOT_FOUND);
    return INVALID_FILE_HANDLE;
  }
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor from leaking into programs started with exec. The umask
    // narrows 0666 for a new file.
    fd = ::open(host.c_str(), open_flags(mode) | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    set_error(error, last_error());
    return INVALID_FILE_HANDLE;
  }
  struct stat st {};
  // Linux opens a folder for reading without complaint, so it must be caught here. The write modes
  // fail earlier with EISDIR, which maps to the same code.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    set_error(error, FILE_ERR_ACCESS_DENIED);
    return INVALID_FILE_HANDLE;
  }
  set_error(error, FILE_OK);
  return fd;
}

// Reaching the end of the file is not an error: the result is FILE_OK with a count below the
// buffer size. After a real error bytes_read still tells how much arrived before it.
std::uint32_t file_read(FileHandle handle, std::span<std::uint8_t> buffer,
                        std::size_t* bytes_read) {
  std::size_t done = 0;
  if (bytes_read != nullptr) *bytes_read = 0;
  if (handle < 0) return FILE_ERR_INVALID_HANDLE;
  // Keep reading after a short read: a pipe or signal may split it, and the
  // callers take a short count to mean the end of the file.
  while (done < buffer.size()) {
    const ssize_t got = ::read(handle, buffer.data() + done, buffer.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (bytes_read != nullptr) *bytes_read = done;
      return last_error();
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  if (bytes_read != nullptr) *bytes_read = done;
  return FILE_OK;
}

// write may accept only part of the data, hence the loop. On failure the part already written
// stays in the file, and its length is not reported.
std::uint32_t file_write(FileHandle handle, std::span<const std::uint8_t> bytes) {
  if (handle < 0) return FILE_ERR_INVALID_HANDLE;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(handle, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (put == 0) return FILE_ERR_DISK_FULL;
    done += static_cast<std::size_t>(put);
  }
  return FILE_OK;
}

// new_position is left untouched on failure.
std::uint32_t file_seek(FileHandle handle, std::int64_t offset, SeekOrigin origin,
                        std::int64_t* new_position) {
  if (handle < 0) return FILE_ERR_INVALID_HANDLE;
  const off_t where = ::lseek(handle, static_cast<off_t>(offset), whence_of(origin));
  if (where < 0) return last_error();
  if (new_position != nullptr) *new_position = where;
  return FILE_OK;
}

// Seeking by zero reports the position without moving it; on a pipe, which cannot seek, the result
// is -1.
std::int64_t file_position(FileHandle handle) {
  if (handle < 0) return -1;
  return ::lseek(handle, 0, SEEK_CUR);
}

// fstat leaves the file position alone, unlike seeking to the end to measure.
std::int64_t file_size(FileHandle handle) {
  if (handle < 0) return -1;
  struct stat st {};
  if (::fstat(handle, &st) != 0) return -1;
  return st.st_size;
}

std::uint32_t file_flush(FileHandle handle) {
  if (handle < 0) return FILE_ERR_INVALID_HANDLE;
  return ::fsync(handle) == 0 ? FILE_OK : last_error();
}

std::uint32_t file_close(FileHandle handle) {
  if (handle < 0) return FILE_ERR_INVALID_HANDLE;
  // On Linux the descriptor is released even when close fails (EINTR too).
  return ::close(handle) == 0 ? FILE_OK : last_error();
}

// The old descriptor is closed first or it would leak, and release() empties other so only one
// object closes the handle. Without the self test, a self-move would close the file it should
// keep.
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.release();
    // Must follow close(), which may store an error of its own.
    error_ = other.error_;
  }
  return *this;
}

// The previous file is closed even if the new one then fails to open.
bool File::open(std::string_view path, OpenMode mode) {
  close();
  handle_ = file_open(path, mode, &error_);
  return is_open();
}

std::uint32_t File::close() {
  if (!is_open()) return FILE_OK;
  const std::uint32_t code = file_close(handle_);
  // Cleared on failure as well: the number may soon belong to another file, which a second close
  // would hit.
  handle_ = INVALID_FILE_HANDLE;
  if (code != FILE_OK) error_ = code;
  return code;
}

// Ownership passes to the caller, who must close the handle.
FileHandle File::release() {
  const FileHandle handle = handle_;
  handle_ = INVALID_FILE_HANDLE;
  return handle;
}

// A failure gives -1 even when some bytes reached the buffer; for a buffer that is not empty, 0
// means the end of the file.
std::int64_t File::read(std::span<std::uint8_t> buffer) {
  std::size_t got = 0;
  error_ = file_read(handle_, buffer, &got);
  return error_ == FILE_OK ? static_cast<std::int64_t>(got) : -1;
}

bool File::write(std::span<const std::uint8_t> bytes) {
  error_ = file_write(handle_, bytes);
  return error_ == FILE_OK;
}

bool File::seek(std::int64_t offset, SeekOrigin origin) {
  error_ = file_seek(handle_, offset, origin);
  return error_ == FILE_OK;
}

// ---- attributes and names ------------------------------------------------------

std::uint32_t file_attributes(std::string_view path) {
  std::string host = resolve_path(path);
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) {
    // The programs test for "x.exe"; on this system programs have no extension.
    if (!ends_with_exe(path)) return INVALID_FILE_ATTRIBUTES;
    // "bin\tool.exe" is looked up again as "bin\tool". Only a regular file counts, so a folder
    // named tool is not taken for the program.
    host = resolve_path(path.substr(0, path.size() - 4));
    if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return INVALID_FILE_ATTRIBUTES;
  }
  if (host.empty()) return INVALID_FILE_ATTRIBUTES;
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  // Asks whether this process may write, so ownership and a read-only mount count as well as the
  // mode bits.
  return ::access(host.c_str(), W_OK) == 0 ? FILE_ATTRIBUTE_NORMAL
                                           : (FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_READONLY);
}

bool file_exists(std::string_view path) { return file_attributes(path) != INVALID_FILE_ATTRIBUTES; }

std::uint32_t file_remove(std::string_view path) {
  const std::string host = resolve_path(path);
  struct stat st {};
  // Because lstat does not follow links, a link to a folder passes this test and is unlinked,
  // while a real folder is refused.
  if (::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return FILE_ERR_ACCESS_DENIED;
  return ::unlink(host.c_str()) == 0 ? FILE_OK : last_error();
}

std::uint32_t file_rename(std::string_view from, std::string_view to, bool replace) {
  const std::string source = resolve_path(from);
  const std::string target = resolve_path(to);
  // rename replaces an existing target in one step, but only within one file system; otherwise
  // EXDEV comes back as FILE_ERR_NOT_SAME_DEVICE.
  if (replace) return ::rename(source.c_str(), target.c_str()) == 0 ? FILE_OK : last_error();
  // A hard link fails when the target exists, so no other program's file can
  // be clobbered between a check and the rename.
  if (::link(source.c_str(), target.c_str()) == 0) {
    ::unlink(source.c_str());
    return FILE_OK;
  }
  const int link_errno = errno;
  if (link_errno == EEXIST) return FILE_ERR_EXISTS;
  // These four say that linking is impossible here, not that the rename is. Other errors, such as
  // a missing source, are final.
  if (link_errno != EPERM && link_errno != EXDEV && link_errno != EMLINK &&
      link_errno != ENOTSUP) {
    return file_error_from_errno(link_errno);
  }
  // Folders and file systems without hard links: check, then rename.
  if (path_exists(target)) return FILE_ERR_EXISTS;
  return ::rename(source.c_str(), target.c_str()) == 0 ? FILE_OK : last_error();
}

namespace {

constexpr std::string_view kTemporaryMark = ".tmp";

// The process that wrote the temporary "<base>.tmp<pid>_<n>", or 0 when the
// name is not one of base's temporaries.
pid_t temporary_writer(std::string_view name, std::string_view base) {
  // With base "a.dat", "a.dat.tmp123_4" is cut down to "123_4"; the underscore is at 3 and the
  // writer is 123.
  if (!name.starts_with(base)) return 0;
  name.remove_prefix(base.size());
  if (!name.starts_with(kTemporaryMark)) return 0;
  name.remove_prefix(kTemporaryMark.size());
  const std::size_t underscore = name.find('_');
  // At most ten digits keeps stoll from overflowing and throwing, yet covers INT_MAX. Both sides
  // of the underscore must have text, because the digit test below accepts an empty string.
  if (underscore == 0 || underscore == std::string_view::npos || underscore > 10 ||
      underscore + 1 == name.size())
    return 0;
  const auto digits = [](std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(name.substr(0, underscore)) || !digits(name.substr(underscore + 1))) return 0;
  const long long pid = std::stoll(std::string(name.substr(0, underscore)));
  // Zero and negative values must not get through, since kill takes them as process groups.
  return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// Signal 0 delivers nothing and only checks the target. EPERM means the process exists under
// another user, so ESRCH alone counts as gone.
[[nodiscard]] bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

// Deletes what write_file_atomic leaves behind when its process dies before the rename, and
// returns how many files went. This process's own temporaries are skipped, as another thread may
// still be writing one. If a dead writer's pid is in use again, its file stays until a later call
// finds that pid free.
std::size_t remove_stale_temporaries(std::string_view path) {
  const std::string host = resolve_path(path);
  if (host.empty()) return 0;
  const std::size_t slash = host.rfind('/');
  // The slash stays on the folder, so names can be appended directly and a file in the root gives
  // "/" rather than an empty string.
  const std::string folder = slash == std::string::npos ? "." : host.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? host : host.substr(slash + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  // Names are collected first and deleted after the scan, because removing entries while readdir
  // runs may affect what it returns.
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t writer = temporary_writer(entry->d_name, base);
    if (writer != 0 && writer != ::getpid() && process_gone(writer)) stale.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::size_t removed = 0;
  for (const std::string& name : stale) {
    const std::string full = slash == std::string::npos ? name : folder + name;
    if (::unlink(full.c_str()) == 0) ++removed;
  }
  return removed;
}

// Other programs see either the old content or the complete new content. The bytes go to a
// temporary in the same folder, which keeps the rename within one file system, and a failure up to
// the rename leaves the old file as it was.
std::uint32_t write_file_atomic(std::string_view path, std::span<const std::uint8_t> bytes) {
  const std::string host = resolve_path(path);
  if (host.empty()) return FILE_ERR_INVALID_PARAMETER;
  static std::atomic<std::uint32_t> counter{0};
  // The pid separates processes and the counter separates calls within one, as in
  // "save.dat.tmp812_0". temporary_writer parses this form, so change both together.
  const std::string temp = host + std::string(kTemporaryMark) + std::to_string(::getpid()) + "_" +
                           std::to_string(counter.fetch_add(1));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return last_error();
  std::uint32_t code = file_write(fd, bytes);
  // The data must reach the disk before the rename; otherwise a crash could leave the final name
  // on incomplete content.
  if (code == FILE_OK) code = file_flush(fd);
  const std::uint32_t close_code = file_close(fd);
  // The first failure is the one reported, but the descriptor is closed in either case.
  if (code == FILE_OK) code = close_code;
  if (code == FILE_OK && ::rename(temp.c_str(), host.c_str()) != 0) code = last_error();
  if (code != FILE_OK) {
    ::unlink(temp.c_str());
    return code;
  }
  // Make the rename itself durable.
  const std::size_t slash = host.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : host.substr(0, slash + 1);
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Best effort: the new file is already in place, so a failure here is not reported.
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return FILE_OK;
}

// The size is taken once: a file that grows meanwhile is cut at that size, and one that shrinks
// gives a shorter out. After a failure out is empty.
std::uint32_t read_whole_file(std::string_view path, std::vector<std::uint8_t>& out) {
  out.clear();
  std::uint32_t code = FILE_OK;
  File file;
  if (!file.open(path, OpenMode::read)) return file.error();
  const std::int64_t size = file.size();
  if (size < 0) return FILE_ERR_GENERAL;
  out.resize(static_cast<std::size_t>(size));
  const std::int64_t got = file.read(out);
  if (got < 0) {
    code = file.error();
    out.clear();
  } else {
    out.resize(static_cast<std::size_t>(got));
  }
  return code;
}

// Tries the semicolon-separated folders in order and returns the first regular file as an absolute
// host path, or an empty string. A name containing a separator or colon bypasses the list.
std::string search_path(std::string_view folders, std::string_view name) {
  const auto full = [](const std::string& host) {
    return host.starts_with('/') ? host : join(current_directory(), host);
  };
  const auto is_file = [](const std::string& host) {
    struct stat st {};
    return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  };
  if (name.empty()) return {};
  if (name.find_first_of("\\/:") != std::string_view::npos) {
    const std::string host = resolve_path(name);
    return !host.empty() && is_file(host) ? full(host) : std::string();
  }
  while (true) {
    const std::size_t semicolon = folders.find(';');
    // For "a;b" the first pass takes "a" and the second "b"; with no semicolon left, substr takes
    // the whole rest.
    const std::string_view folder = folders.substr(0, semicolon);
    if (!folder.empty()) {
      const std::string host = resolve_path(std::string(folder) + "\\" + std::string(name));
      if (!host.empty() && is_file(host)) return full(host);
    }
    if (semicolon == std::string_view::npos) return {};
    folders.remove_prefix(semicolon + 1);
  }
}

// ---- folders ------------------------------------------------------------------

std::string current_directory() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return {};
  return buffer;
}

// The current directory belongs to the process, so relative paths in other threads change meaning
// too.
std::uint32_t set_current_directory(std::string_view path) {
  const std::string host = resolve_path(path);
  return ::chdir(host.c_str()) == 0 ? FILE_OK : last_error();
}

// Creates only the last component; a missing parent is an error.
std::uint32_t make_directory(std::string_view path) {
  const std::string host = resolve_path(path);
  return ::mkdir(host.c_str(), 0777) == 0 ? FILE_OK : last_error();
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
  // By Windows convention this means every name, even one without a dot, which the loop below
  // would reject.
  if (pattern == "*.*") return true;
  // Greedy match with one backtrack point: linear in practice.
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || ascii_lower(pattern[p]) == ascii_lower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star first matches nothing; its place and the name's are kept for a retry.
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the latest star swallows one more character. For "*ab" on "aab", 'b' fails
      // against the second 'a', resume becomes 1, and "ab" then matches.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// A missing, unreadable or empty folder all give an empty list. Sorting by bytes hides readdir's
// arbitrary order and puts capitals before small letters.
std::vector<DirEntry> list_directory(std::string_view folder, std::string_view pattern) {
  std::vector<DirEntry> entries;
  std::string host = resolve_path(folder);
  if (host.empty() && !folder.empty()) return entries;  // an unmapped drive
  if (host.empty()) host = ".";
  DIR* dir = ::opendir(host.c_str());
  if (dir == nullptr) return entries;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == ".." || !wildcard_match(pattern, name)) continue;
    DirEntry item;
    item.name = std::string(name);
    struct stat st {};
    // An entry that cannot be examined, such as a dangling link, is still listed with DirEntry's
    // initial values.
    if (::stat(join(host, name).c_str(), &st) == 0) {
      item.is_directory = S_ISDIR(st.st_mode);
      item.size = item.is_directory ? 0 : static_cast<std::uint64_t>(st.st_size);
    }
    entries.push_back(std::move(item));
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

// ---- mapping ------------------------------------------------------------------

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(other.data_), size_(other.size_), error_(other.error_) {
  // Without this both objects would claim the same pages, and the second unmap could hit an
  // unrelated mapping.
  other.data_ = nullptr;
  other.size_ = 0;
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    unmap();
    data_ = other.data_;
    size_ = other.size_;
    error_ = other.error_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

bool MappedFile::map(std::string_view path) {
  unmap();
  // A mapping outlives its descriptor, so the view does not need file to stay open.
  const File file(file_open(path, OpenMode::read, &error_));
  if (!file.is_open()) return false;
  return map(file.handle());
}

// The handle stays the caller's to close. The view covers the size measured here and does not grow
// with the file.
bool MappedFile::map(FileHandle handle) {
  unmap();
  const std::int64_t size = file_size(handle);
  if (size < 0) {
    error_ = FILE_ERR_INVALID_HANDLE;
    return false;
  }
  // mmap refuses a length of zero, so an empty file is an error here and callers must handle it
  // separately.
  if (size == 0) {
    error_ = FILE_ERR_INVALID_PARAMETER;
    return false;
  }
  void* view = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, handle, 0);
  if (view == MAP_FAILED) {
    error_ = last_error();
    return false;
  }
  data_ = static_cast<const std::uint8_t*>(view);
  size_ = static_cast<std::size_t>(size);
  error_ = FILE_OK;
  return true;
}

// munmap needs the original length, so size_ is cleared only afterwards. The null test makes
// repeated calls harmless.
void MappedFile::unmap() {
  if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace platform
