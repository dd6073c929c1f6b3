#pragma once
// The command-line conventions every tool follows: -h/--help prints the
// usage on standard output (exit 0); misuse prints the reason and the usage
// on standard error (exit 2); an unknown option is misuse; failures name the
// file and the reason (exit 1).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitMisuse = 2;

// An option a command takes and how many values follow it.
struct OptionSpec {
  std::string_view name;  // "--size"
  int values = 0;
};

struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::vector<std::string>, std::less<>> options;

  [[nodiscard]] bool has(std::string_view name) const { return options.find(name) != options.end(); }
  // The first value of an option that takes values.
  [[nodiscard]] std::optional<std::string> value(std::string_view name, std::size_t i = 0) const;
};

// Options may stand anywhere among the positional words; "--" ends them.
// False with `why` on an unknown option, a missing value or a repeat.
bool parse_args(int argc, char** argv, int from, const std::vector<OptionSpec>& specs, Args& out,
                std::string& why);

// True when a word asks for the usage.
[[nodiscard]] bool is_help(std::string_view word);
// True when any word from `from` on asks for the usage.
[[nodiscard]] bool wants_help(int argc, char** argv, int from = 1);

// Usage on standard output; 0.
int help(std::string_view usage);
// "<tool>: <why>" (when why is not empty) and the usage on standard error; 2.
int misuse(std::string_view tool, std::string_view why, std::string_view usage);
// "<tool>: <why>" on standard error; 1.
int fail(std::string_view tool, std::string_view why);

// One command of a tool with several ("voltool list ...") and its options.
struct Command {
  std::string_view name;
  int (*run)(const Args&);
  std::vector<OptionSpec> options;
};

// The whole command line of a tool with commands: help, the command's
// arguments, misuse; the command's exit code.
int run_command(int argc, char** argv, std::string_view tool, std::string_view usage,
                const std::vector<Command>& commands);

// Reads a whole regular file; false with "cannot read PATH: reason".
bool read_file(const std::string& path, std::vector<std::uint8_t>& out, std::string& why);
// Writes a whole file; false with "cannot write PATH: reason".
bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& why);

// Decimal, or hexadecimal after "0x"; no sign, no blanks, no trailing text.
[[nodiscard]] std::optional<std::uint32_t> parse_unsigned(std::string_view text);
// Decimal with an optional sign; inside the 32-bit range.
[[nodiscard]] std::optional<std::int32_t> parse_signed(std::string_view text);

}  // namespace tool
