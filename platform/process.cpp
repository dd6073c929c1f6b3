/*
 * Finds, starts and waits for programs given by Windows-style names, and ends the current process.
 * start_program() resolves the name with find_program(), spawns the match unless starts are only
 * to be recorded, and logs the attempt whether or not it worked. The pid it returns goes to
 * wait_for_program(), which yields an exit code. exit_process() runs an optional hook before the
 * normal exit. The start log and the hook share one mutex.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/backend.h"
#include "platform/files.h"

extern char** environ;

namespace platform {
namespace {

struct ProcessState {
  std::mutex mutex;
  std::vector<StartRecord> starts;
  std::function<void(std::int32_t)> exit_hook;
};

ProcessState& state() {
  static ProcessState instance;
  return instance;
}

[[nodiscard]] std::string program_base_name(std::string_view windows_name) {
  // The colon counts as a separator for drive-relative names: "C:PLAY.EXE" gives "PLAY".
  const std::size_t slash = windows_name.find_last_of("\\/:");
  std::string_view base = slash == std::string_view::npos ? windows_name : windows_name.substr(slash + 1);
  if (base.size() > 4) {
    const std::string_view ext = base.substr(base.size() - 4);
    // Setting bit 0x20 lowers ASCII capitals, so ".EXE" matches as well as ".exe".
    if (ext[0] == '.' && (ext[1] | 0x20) == 'e' && (ext[2] | 0x20) == 'x' && (ext[3] | 0x20) == 'e') {
      base.remove_suffix(4);
    }
  }
  return std::string(base);
}

[[nodiscard]] std::string running_program_folder() {
  char buffer[PATH_MAX];
  // readlink adds no closing NUL, so the string is built from the returned length.
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  const std::string path(buffer, static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

[[nodiscard]] bool is_executable_file(const std::string& path) {
  struct stat st {};
  // Directories can pass the X_OK test too, hence the check for a regular file.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

[[nodiscard]] bool record_only() {
  const char* mode = std::getenv("IRONVALE_START");
  return mode != nullptr && std::strcmp(mode, "record") == 0;
}

[[nodiscard]] std::int32_t spawn(const std::string& path, const std::string& name) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return 0;
  // The child keeps only standard input, output and error; other descriptors open here are closed
  // in it.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  std::string arg0 = name;
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number itself instead of setting errno. Failure is reported as
  // pid 0, which wait_for_program() rejects.
  const int result = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return result == 0 ? static_cast<std::int32_t>(pid) : 0;
}

}  // namespace

std::string find_program(std::string_view windows_name) {
  const std::string base = program_base_name(windows_name);
  if (base.empty() || base == "." || base == "..") return {};
  const std::string here = resolve_path(base);
  // The current directory is tried before the running program's own folder.
  if (is_executable_file(here)) return here.find('/') == std::string::npos ? "./" + here : here;
  const std::string folder = running_program_folder();
  if (folder.empty()) return {};
  const std::string beside = resolve_path(folder + "/" + base);
  return is_executable_file(beside) ? beside : std::string();
}

bool program_exists(std::string_view windows_name) { return !find_program(windows_name).empty(); }

std::int32_t start_program(std::string_view windows_name) {
  const std::string path = find_program(windows_name);
  if (is_headless()) {
    // The view need not end in a NUL, so its length is passed along.
    std::fprintf(stderr, "START %.*s\n", static_cast<int>(windows_name.size()), windows_name.data());
    std::fflush(stderr);
  }
  std::int32_t pid = 0;
  if (!path.empty() && !record_only()) pid = spawn(path, path.substr(path.rfind('/') + 1));
  ProcessState& s = state();
  const std::lock_guard lock(s.mutex);
  // Pid 0 in a record means not found, recorded only, or failed to spawn; an empty path marks the
  // first case.
  s.starts.push_back({std::string(windows_name), path, pid});
  return pid;
}

std::vector<StartRecord> start_records() {
  ProcessState& s = state();
  const std::lock_guard lock(s.mutex);
  return s.starts;
}

void clear_start_records() {
  ProcessState& s = state();
  const std::lock_guard lock(s.mutex);
  s.starts.clear();
}

std::optional<std::int32_t> wait_for_program(std::int32_t pid) {
  // waitpid gives 0 and negative values group meanings, so they must not reach it.
  if (pid <= 0) return std::nullopt;
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(static_cast<pid_t>(pid), &status, 0);
  } while (done < 0 && errno == EINTR);
  if (done != pid) return std::nullopt;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A program ended by a signal gets the shell's convention: signal 9 gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return std::nullopt;
}

void exit_process(std::int32_t code) {
  std::function<void(std::int32_t)> hook;
  {
    ProcessState& s = state();
    const std::lock_guard lock(s.mutex);
    // The hook is copied out and the lock released before the call, because a hook using
    // start_records() or set_exit_hook() would otherwise lock the same mutex twice.
    hook = s.exit_hook;
  }
  if (hook) hook(code);
  std::fflush(stdout);
  std::fflush(stderr);
  // Keeps the low eight bits, as the system reports them: -1 becomes 255 and 256 becomes 0.
  std::exit(static_cast<int>(static_cast<std::uint32_t>(code) & 0xFFu));
}

void set_exit_hook(std::function<void(std::int32_t)> hook) {
  ProcessState& s = state();
  const std::lock_guard lock(s.mutex);
  s.exit_hook = std::move(hook);
}

std::int32_t current_process_id() { return static_cast<std::int32_t>(::getpid()); }

}  // namespace platform
