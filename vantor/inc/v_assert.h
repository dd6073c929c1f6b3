#pragma once
// The library's one reporter of internal failures. Notes and warnings are
// appended to "assert.log" in the working directory; errors stop the program
// (the simulator's build shows a box and exits, the shell's build offers a
// debugger break, logs and exits). Tests replace the box, the break and the
// ending through Vantor_AssertEnvironment.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#ifndef VANTOR_SHELL_BUILD
#define VANTOR_SHELL_BUILD 0
#endif

// True in the shell's build, where header operations check their preconditions.
inline constexpr bool vantor_shell_build = VANTOR_SHELL_BUILD != 0;

// Report levels. Any level other than note or warning is an error.
inline constexpr std::int32_t ASSERT_NOTE = 1;
inline constexpr std::int32_t ASSERT_WARNING = 2;
inline constexpr std::int32_t ASSERT_ERROR = 3;
inline constexpr std::int32_t ASSERT_FATAL = 4;

// Option bits for Vantor_Assert::setOptions.
inline constexpr std::uint32_t ASSERT_OPT_NO_LOG = 0x1;
inline constexpr std::uint32_t ASSERT_OPT_NO_BOX = 0x2;
inline constexpr std::uint32_t ASSERT_OPT_NO_WARNINGS = 0x4;
inline constexpr std::uint32_t ASSERT_OPT_NO_NOTES = 0x8;

// What a fatal report throws when throwOnError is set. Texts are cut to 199
// characters and always NUL-terminated.
struct AssertException {
  static constexpr std::size_t TEXT_SIZE = 200;
  char file[TEXT_SIZE];
  std::int32_t line;
  char message[TEXT_SIZE];

  AssertException(const char* file_name, std::int32_t line_number, const char* text);
};

// The outside world of a fatal report. The default shows boxes through the
// platform layer and ends with std::exit; tests install their own to answer
// boxes and to observe the ending without leaving the process.
class Vantor_AssertEnvironment {
 public:
  enum class Answer { ok, retry, cancel };
  enum class BoxKind {
    sim_error,    // hand icon, system-modal, OK only
    shell_fatal,  // error icon, task-modal, Retry and Cancel
  };
  virtual ~Vantor_AssertEnvironment() = default;
  // Shows a message box and returns the button chosen.
  virtual Answer show_box(BoxKind kind, const char* caption, const char* text) = 0;
  // Breaks into a debugger when one is attached; otherwise does nothing.
  virtual void debug_break() = 0;
  // Ends the process with `code`. A test's version may return; report then
  // returns to its caller.
  virtual void end_process(int code) = 0;
};

class Vantor_Assert {
 public:
  using Hook = void (*)(const char* caption, const char* message);

  // Fixes the log path from the current directory (empty when that cannot be
  // read or is longer than 241 characters).
  Vantor_Assert();
  // As above, with the log in `directory`; for tests.
  explicit Vantor_Assert(std::string_view directory);

  Vantor_Assert(const Vantor_Assert&) = delete;
  Vantor_Assert& operator=(const Vantor_Assert&) = delete;

  // The one entry point: level 1 note, 2 warning, anything else an error.
  // `file` is the reporting module's source path ("s\c\VOLSTRM").
  void report(std::int32_t level, const char* file, const char* message, std::int32_t line);
  // Appends one entry (caption when not null, message, CR LF) to the log;
  // the run's first entry is preceded by the separator line.
  void writeLog(const char* caption, const char* message);

  void setOptions(std::uint32_t bits) { options_ = bits; }
  // Called with (caption, message) on a fatal error in the shell's build.
  void setHook(Hook hook) { hook_ = hook; }
  // When set, a fatal error throws AssertException instead of ending.
  void setThrowOnError(bool on) { throwOnError_ = on ? 1 : 0; }
  // Replaces the box/break/exit environment; null restores the default.
  void setEnvironment(Vantor_AssertEnvironment* environment);

  [[nodiscard]] std::uint32_t options() const { return options_; }
  [[nodiscard]] bool throwOnError() const { return throwOnError_ != 0; }
  [[nodiscard]] const std::string& logPath() const { return logPath_; }
  [[nodiscard]] std::uint32_t noteCount() const { return noteCount_; }
  [[nodiscard]] std::uint32_t warningCount() const { return warningCount_; }
  [[nodiscard]] std::uint32_t errorCount() const { return errorCount_; }

  // The separator line: 72 '=' then CR LF.
  [[nodiscard]] static std::string_view separator();

 private:
  void reportError(const char* file, const char* message, std::int32_t line);
  [[nodiscard]] Vantor_AssertEnvironment& environment() const;

  Hook hook_ = nullptr;
  std::uint32_t options_ = 0;
  std::uint8_t firstEntry_ = 1;
  std::string logPath_;
  std::uint32_t noteCount_ = 0;
  std::uint32_t warningCount_ = 0;
  std::uint32_t errorCount_ = 0;
  std::uint8_t throwOnError_ = 0;
  Vantor_AssertEnvironment* environment_ = nullptr;
};

// The program's one assert object, built on first use (safe from other
// static constructors) and kept until the process ends.
[[nodiscard]] Vantor_Assert& vantor_assert();

// Formats printf-style into one static buffer (cut at its size) and returns
// it; the next call overwrites it.
[[nodiscard]] const char* assert_format(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

// Shorthand for vantor_assert().report(...).
inline void vantor_report(std::int32_t level, const char* file, const char* message,
                          std::int32_t line) {
  vantor_assert().report(level, file, message, line);
}

// A header precondition: in the shell's build a false `ok` reports an error
// (level 4) with the header's path and line; the simulator's build does not test.
inline void vantor_check(bool ok, const char* header, std::int32_t line, const char* message) {
  if constexpr (vantor_shell_build) {
    if (!ok) vantor_report(ASSERT_FATAL, header, message, line);
  }
}
