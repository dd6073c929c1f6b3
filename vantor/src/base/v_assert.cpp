/*
 * Sorts reports into notes, warnings and errors, then logs them or acts on them. Calls enter
 * through report: notes and warnings are counted and logged, while other levels go to reportError,
 * which may throw, show a box or end the process. Its path depends on vantor_shell_build, the
 * option bits and throwOnError_. Boxes, breaks and process exit run through a replaceable
 * environment. Callers share the instance from vantor_assert and can build message text with
 * assert_format.
 */
#include "v_assert.h"

#include <platform/files.h>
#include <platform/debug.h>
#include <platform/msgbox.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

namespace {

constexpr std::size_t MAX_DIRECTORY_LENGTH = 241;
constexpr std::size_t FORMAT_BUFFER_SIZE = 1024;
constexpr std::size_t CAPTION_SIZE = 512;

constexpr char SEPARATOR[] =
    "========================================================================\r\n";
static_assert(sizeof(SEPARATOR) - 1 == 72 + 2);

// Zero-fills first and copies at most one byte less than the array, so the text ends in a NUL even
// when it is cut; a null source gives an empty text.
void copy_cut(char (&to)[AssertException::TEXT_SIZE], const char* from) {
  std::memset(to, 0, sizeof to);
  if (from != nullptr) std::strncpy(to, from, sizeof to - 1);
}

class DefaultEnvironment final : public Vantor_AssertEnvironment {
 public:
  Answer show_box(BoxKind kind, const char* caption, const char* text) override {
    const bool shell = kind == BoxKind::shell_fatal;
    const std::uint32_t flags =
        shell ? (platform::MB_RETRYCANCEL | platform::MB_ICONHAND) : (platform::MB_OK | platform::MB_ICONHAND);
    const std::int32_t answer = platform::message_box(caption, text, flags);
    if (answer == platform::IDRETRY) return Answer::retry;
    return shell ? Answer::cancel : Answer::ok;
  }
  // Stops in an attached debugger; without one Retry simply continues.
  void debug_break() override { platform::debug_break(); }
  void end_process(int code) override { std::exit(code); }
};

DefaultEnvironment& default_environment() {
  static DefaultEnvironment environment;
  return environment;
}

// An empty result turns logging off in writeLog. Otherwise a slash is added if the directory lacks
// one: "C:/game" and "C:/game/" both give "C:/game/assert.log".
std::string log_path_in(std::string_view directory) {
  if (directory.empty() || directory.size() > MAX_DIRECTORY_LENGTH) return {};
  std::string path(directory);
  if (path.back() != '/' && path.back() != '\\') path += '/';
  path += "assert.log";
  return path;
}

void append_bytes(platform::File& file, std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  file.write(std::span<const std::uint8_t>(bytes, text.size()));
}

}  // namespace

AssertException::AssertException(const char* file_name, std::int32_t line_number, const char* text)
    : line(line_number) {
  copy_cut(file, file_name);
  copy_cut(message, text);
}

Vantor_Assert::Vantor_Assert() : Vantor_Assert(platform::current_directory()) {}

Vantor_Assert::Vantor_Assert(std::string_view directory) : logPath_(log_path_in(directory)) {}

std::string_view Vantor_Assert::separator() { return {SEPARATOR, sizeof(SEPARATOR) - 1}; }

void Vantor_Assert::setEnvironment(Vantor_AssertEnvironment* environment) {
  environment_ = environment;
}

Vantor_AssertEnvironment& Vantor_Assert::environment() const {
  return environment_ != nullptr ? *environment_ : default_environment();
}

void Vantor_Assert::writeLog(const char* caption, const char* message) {
  if ((options_ & ASSERT_OPT_NO_LOG) != 0 || logPath_.empty()) return;
  platform::File file;
  if (!file.open(logPath_, platform::OpenMode::read_write_create)) return;
  if (!file.seek(0, platform::SeekOrigin::end)) return;
  // The separator goes in front of the first entry, and the flag is cleared here; it stays set if
  // the file could not be opened.
  if (firstEntry_ != 0) {
    append_bytes(file, separator());
    firstEntry_ = 0;
  }
  if (caption != nullptr) append_bytes(file, caption);
  append_bytes(file, message != nullptr ? message : "");
  append_bytes(file, "\r\n");
}

void Vantor_Assert::report(std::int32_t level, const char* file, const char* message,
                           std::int32_t line) {
  if (file == nullptr) file = "";
  if (message == nullptr) message = "";
  if (level == ASSERT_NOTE) {
    // Switched-off notes return before the count, so noteCount_ covers just those passed on to
    // writeLog.
    if ((options_ & (ASSERT_OPT_NO_LOG | ASSERT_OPT_NO_NOTES)) != 0) return;
    ++noteCount_;
    writeLog(nullptr, message);
    return;
  }
  if (level == ASSERT_WARNING) {
    if ((options_ & (ASSERT_OPT_NO_LOG | ASSERT_OPT_NO_WARNINGS)) != 0) return;
    ++warningCount_;
    char caption[CAPTION_SIZE];
    std::snprintf(caption, sizeof caption, "WARNING: %s @ %d\r\n  ", file, static_cast<int>(line));
    writeLog(caption, message);
    return;
  }
  // Any level besides note and warning lands here. The count goes up first because reportError may
  // not return.
  ++errorCount_;
  reportError(file, message, line);
}

void Vantor_Assert::reportError(const char* file, const char* message, std::int32_t line) {
  char caption[CAPTION_SIZE];
  const bool no_box = (options_ & ASSERT_OPT_NO_BOX) != 0;
  if constexpr (!vantor_shell_build) {
    // The throw comes before the box and the process end, and this branch writes nothing to the
    // log.
    if (throwOnError_ != 0) throw AssertException(file, line, message);
    std::snprintf(caption, sizeof caption, "ERROR:   %s @ %d", file, static_cast<int>(line));
    if (no_box) {
      // Without a box the process would vanish without a word.
      std::fprintf(stderr, "%s: %s\n", caption, message);
    } else {
      (void)environment().show_box(Vantor_AssertEnvironment::BoxKind::sim_error, caption, message);
    }
    environment().end_process(1);
  } else {
    if (throwOnError_ == 0 && !no_box) {
      std::snprintf(caption, sizeof caption, "FATAL:   %s @ %d\n\nRetry to Break", file,
                    static_cast<int>(line));
      const auto answer = environment().show_box(Vantor_AssertEnvironment::BoxKind::shell_fatal,
                                                 caption, message);
      // Retry returns to the reporting code with the hook and the log skipped.
      if (answer == Vantor_AssertEnvironment::Answer::retry) {
        environment().debug_break();
        return;
      }
    }
    // The caption is built again because the log needs a line break in place of the Retry prompt.
    std::snprintf(caption, sizeof caption, "FATAL:   %s @ %d\r\n", file, static_cast<int>(line));
    if (hook_ != nullptr) hook_(caption, message);
    writeLog(caption, message);
    // Hook and log run before the throw, so both have had the report by the time the exception is
    // caught.
    if (throwOnError_ != 0) throw AssertException(file, line, message);
    environment().end_process(1);
  }
}

Vantor_Assert& vantor_assert() {
  // Never destroyed: destructors of other static objects may still report.
  static Vantor_Assert* const instance = new Vantor_Assert;
  return *instance;
}

const char* assert_format(const char* format, ...) {
  // The next call overwrites this text, so copy it to keep it longer; output past 1023 characters
  // is cut.
  static char buffer[FORMAT_BUFFER_SIZE];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  return buffer;
}
