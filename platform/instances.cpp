/*
 * Shares top-level windows between processes through small files in one per-user folder. publish()
 * writes a record for a window and takes a lock file that the process then keeps locked; find()
 * scans the records, probes the owner's lock and deletes what dead owners left behind.
 * request_raise() drops a marker file named after the target process, which that process consumes
 * with take_raise_request(). The public functions lock the state mutex first, and the helpers that
 * use the folder or the lock descriptor rely on it being held.
 */
#include "instances.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/process.h"

namespace platform::instances {
namespace {

struct State {
  std::mutex mutex;
  // Set before the folder is chosen, so even a refusal is final for this process and later
  // environment changes have no effect.
  bool decided = false;
  std::string folder;  // "" = not publishing
  int lock_fd = -1;
};

State& state() {
  static State instance;
  return instance;
}

// A folder only this user can write, or "" when it is not safe to use.
[[nodiscard]] std::string private_folder(const std::string& path) {
  ::mkdir(path.c_str(), 0700);
  struct stat st {};
  // The mkdir result is ignored because the folder usually exists already; these tests decide.
  // lstat refuses a symbolic link, and the mask refuses write access for group or others: 0700 &
  // 0022 is 0, but 0775 & 0022 is 0020.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 0022) != 0) {
    return {};
  }
  return path;
}

[[nodiscard]] std::string choose_folder() {
  if (const char* dir = std::getenv("IRONVALE_INSTANCE_DIR"); dir != nullptr && *dir != '\0') {
    return private_folder(dir);
  }
  if (is_headless()) return {};
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
    return private_folder(std::string(runtime) + "/ironvale");
  }
  return private_folder("/tmp/ironvale-" + std::to_string(::getuid()));
}

[[nodiscard]] const std::string& folder() {
  State& s = state();
  if (!s.decided) {
    s.decided = true;
    s.folder = choose_folder();
  }
  return s.folder;
}

[[nodiscard]] std::string record_path(std::int32_t pid, HWND hwnd) {
  return folder() + "/" + std::to_string(pid) + "-" + std::to_string(hwnd) + ".win";
}

[[nodiscard]] std::string lock_path(std::int32_t pid) {
  return folder() + "/" + std::to_string(pid) + ".lock";
}

[[nodiscard]] std::string raise_path(std::int32_t pid) {
  return folder() + "/" + std::to_string(pid) + ".raise";
}

void hold_lock() {
  State& s = state();
  if (s.lock_fd >= 0) return;
  const std::string path = lock_path(current_process_id());
  // A flock lock belongs to the open file description, so without O_CLOEXEC a started program
  // could inherit it and make this process look alive after its end.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return;
  }
  s.lock_fd = fd;
}

// A process is alive while its lock is held.
[[nodiscard]] bool owner_alive(std::int32_t pid) {
  if (pid == current_process_id()) return true;
  const int fd = ::open(lock_path(pid).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // A shared lock is refused while the owner holds its exclusive one. Being shared, two processes
  // probing at once do not take each other for the owner.
  const bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
  ::close(fd);
  return !free;
}

[[nodiscard]] bool parse_record_name(std::string_view name, std::int32_t& pid, HWND& hwnd) {
  if (!name.ends_with(".win")) return false;
  name.remove_suffix(4);
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 >= name.size()) return false;
  std::int64_t values[2] = {0, 0};
  const std::string_view parts[2] = {name.substr(0, dash), name.substr(dash + 1)};
  for (int i = 0; i < 2; ++i) {
    // Nine digits at most, so the largest value, 999999999, fits 32 bits. "1234-7.win" gives pid
    // 1234 and hwnd 7.
    if (parts[i].size() > 9) return false;
    for (const char c : parts[i]) {
      if (c < '0' || c > '9') return false;
      values[i] = values[i] * 10 + (c - '0');
    }
  }
  pid = static_cast<std::int32_t>(values[0]);
  hwnd = static_cast<HWND>(values[1]);
  return pid > 0;
}

}  // namespace

bool publishing() {
  const std::lock_guard lock(state().mutex);
  return !folder().empty();
}

void publish(HWND hwnd, std::string_view class_name, std::string_view title) {
  const std::lock_guard lock(state().mutex);
  if (folder().empty()) return;
  // The lock comes before the record: a find() elsewhere that saw the record without a held lock
  // would delete it.
  hold_lock();
  std::string contents(class_name);
  contents += '\n';
  contents += title;
  const std::string path = record_path(current_process_id(), hwnd);
  (void)write_file_atomic(path, {reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()});
}

void withdraw(HWND hwnd) {
  const std::lock_guard lock(state().mutex);
  if (folder().empty()) return;
  ::unlink(record_path(current_process_id(), hwnd).c_str());
}

std::optional<ForeignWindow> find(std::string_view class_name, const std::string* title) {
  const std::lock_guard lock(state().mutex);
  if (folder().empty()) return std::nullopt;
  for (const DirEntry& entry : list_directory(folder(), "*.win")) {
    std::int32_t pid = 0;
    HWND hwnd = 0;
    if (!parse_record_name(entry.name, pid, hwnd)) continue;
    const std::string path = folder() + "/" + entry.name;
    if (!owner_alive(pid)) {
      ::unlink(path.c_str());
      ::unlink(lock_path(pid).c_str());
      continue;
    }
    std::vector<std::uint8_t> bytes;
    if (entry.size > 4096 || read_whole_file(path, bytes) != FILE_OK) continue;
    const std::string contents(bytes.begin(), bytes.end());
    // Only the first newline separates, so a title may contain more of them.
    const std::size_t newline = contents.find('\n');
    if (newline == std::string::npos) continue;
    ForeignWindow found{pid, hwnd, contents.substr(0, newline), contents.substr(newline + 1)};
    if (found.class_name == class_name && (title == nullptr || found.title == *title)) return found;
  }
  return std::nullopt;
}

bool request_raise(const ForeignWindow& window) {
  const std::lock_guard lock(state().mutex);
  if (folder().empty() || window.pid <= 0) return false;
  const std::uint8_t mark = '1';
  return write_file_atomic(raise_path(window.pid), {&mark, 1}) == FILE_OK;
}

bool take_raise_request() {
  const std::lock_guard lock(state().mutex);
  if (folder().empty()) return false;
  // The unlink is both test and reset: requests made since the last call collapse into one true
  // result.
  return ::unlink(raise_path(current_process_id()).c_str()) == 0;
}

}  // namespace platform::instances
