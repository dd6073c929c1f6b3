#pragma once
// Starting the system's other programs and ending this one. A program is
// named as the Windows system named it ("q17sim.exe", "shell.exe",
// "q17shell.exe"); the extension is dropped and the binary is looked up in
// the working directory, then beside the running program. A started program
// inherits the environment, the working directory and standard input, output
// and error, but no other descriptor; nobody waits for it.
// In the headless backend each start is also written to standard error as
// one line "START name". With $IRONVALE_START=record a start is only recorded
// and written, never run (whole-run checks of one program).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The host path of the program a Windows name stands for, "" when there is
// none. Only the last component of the name counts, so a name cannot reach
// outside the two folders.
[[nodiscard]] std::string find_program(std::string_view windows_name);

// True when find_program finds the program (GetFileAttributes on ".\shell.exe").
[[nodiscard]] bool program_exists(std::string_view windows_name);

// CreateProcess without command line: starts the program with argv = {its
// file name as found on the disk}. Returns the child's process id, or 0 when the
// program is missing or cannot be started (recorded and written all the same,
// with pid 0).
std::int32_t start_program(std::string_view windows_name);

struct StartRecord {
  std::string name;  // as passed
  std::string path;  // host path started, "" when not found
  std::int32_t pid = 0;
};

// Every start since the beginning (or the last clear), oldest first.
[[nodiscard]] std::vector<StartRecord> start_records();
void clear_start_records();

// Waits for a child started here and returns its exit status as the parent
// sees it (0..255; a signal gives 128 + its number); none for a bad pid.
// Tests and harnesses only: the programs never wait.
[[nodiscard]] std::optional<std::int32_t> wait_for_program(std::int32_t pid);

// Ends the process with code (an exit status of code & 0xFF: -1 shows as 255),
// after flushing standard output and error. A hook set by a test runs first
// and may throw to stay alive; when it returns, the process ends anyway.
[[noreturn]] void exit_process(std::int32_t code);
void set_exit_hook(std::function<void(std::int32_t)> hook);

// This process's id.
[[nodiscard]] std::int32_t current_process_id();

}  // namespace platform
