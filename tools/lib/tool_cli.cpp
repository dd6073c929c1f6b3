/*
 * Turns argv into options and positional words, runs the chosen command, and offers whole-file and
 * number helpers that commands can share. run_command looks for a help word first, then matches
 * argv[1] against the command list, parses the remaining words and returns the command's own exit
 * code. The helpers print nothing themselves: they return false or an empty optional, and those
 * with a why parameter put the message there for the caller to pass to misuse or fail.
 */
#include "tool_cli.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace tool {

namespace {

// unique_ptr skips the deleter for a null pointer, so a failed fopen needs no special case. The
// result of fclose is lost here, which is why write_file closes by hand.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Must run before another library call can change errno.
std::string reason_of_errno() { return std::strerror(errno); }

void put(std::FILE* to, std::string_view text) { std::fwrite(text.data(), 1, text.size(), to); }

}  // namespace

std::optional<std::string> Args::value(std::string_view name, std::size_t i) const {
  const auto found = options.find(name);
  // An option that takes no values gives nullopt even when present; ask has() for those.
  if (found == options.end() || i >= found->second.size()) return std::nullopt;
  return found->second[i];
}

bool parse_args(int argc, char** argv, int from, const std::vector<OptionSpec>& specs, Args& out,
                std::string& why) {
  bool options_end = false;
  for (int i = from; i < argc; ++i) {
    const std::string_view word = argv[i];
    // A lone "-" is positional. A word such as "-5" counts as an option here unless it follows
    // "--".
    if (options_end || word.size() < 2 || word[0] != '-') {
      out.positional.emplace_back(word);
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    const auto spec = std::find_if(specs.begin(), specs.end(), [&](const OptionSpec& s) { return s.name == word; });
    if (spec == specs.end()) {
      why = "unknown option " + std::string(word);
      return false;
    }
    if (out.has(word)) {
      why = "option " + std::string(word) + " given twice";
      return false;
    }
    // Words left after this one: with argc 5 and i 3 there is one, so an option needing two values
    // is refused.
    if (argc - 1 - i < spec->values) {
      why = "option " + std::string(word) + " needs " + std::to_string(spec->values) +
            (spec->values == 1 ? " value" : " values");
      return false;
    }
    // Indexing creates the entry even for an option without values, and that entry is what has()
    // finds.
    std::vector<std::string>& values = out.options[std::string(word)];
    // Values are taken as they stand, so "-5" or "--" can be a value.
    for (int k = 0; k < spec->values; ++k) values.emplace_back(argv[++i]);
  }
  return true;
}

bool is_help(std::string_view word) { return word == "-h" || word == "--help"; }

bool wants_help(int argc, char** argv, int from) {
  for (int i = from; i < argc; ++i) {
    // Words after "--" are positional, so a "-h" there is plain data.
    if (std::string_view(argv[i]) == "--") return false;
    if (is_help(argv[i])) return true;
  }
  return false;
}

int help(std::string_view usage) {
  put(stdout, usage);
  return 0;
}

int misuse(std::string_view tool, std::string_view why, std::string_view usage) {
  // A string_view need not end in a zero byte, so the length goes along as the precision, which
  // printf expects as an int.
  if (!why.empty()) std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(tool.size()), tool.data(),
                                 static_cast<int>(why.size()), why.data());
  put(stderr, usage);
  return kExitMisuse;
}

int fail(std::string_view tool, std::string_view why) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(tool.size()), tool.data(), static_cast<int>(why.size()),
               why.data());
  return kExitFailure;
}

int run_command(int argc, char** argv, std::string_view tool, std::string_view usage,
                const std::vector<Command>& commands) {
  // Comes before any parsing, so a help word wins over a bad option or an unknown command.
  if (wants_help(argc, argv)) return help(usage);
  if (argc < 2) return misuse(tool, "", usage);
  const std::string_view name = argv[1];
  for (const Command& command : commands) {
    if (command.name != name) continue;
    Args args;
    std::string why;
    if (!parse_args(argc, argv, 2, command.options, args, why)) return misuse(tool, why, usage);
    return command.run(args);
  }
  return misuse(tool, "unknown command " + std::string(name), usage);
}

bool read_file(const std::string& path, std::vector<std::uint8_t>& out, std::string& why) {
  std::error_code ec;
  // Some platforms let fopen open a directory and fail only on reading. With ec the call does not
  // throw; if the path cannot be examined it gives false and fopen reports the reason.
  if (std::filesystem::is_directory(path, ec)) {
    why = "cannot read " + path + ": " + std::strerror(EISDIR);
    return false;
  }
  const File f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    why = "cannot read " + path + ": " + reason_of_errno();
    return false;
  }
  // A failed open leaves out untouched, while a read error further on leaves the part read so far.
  out.clear();
  std::uint8_t block[65536];
  std::size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, f.get())) > 0) out.insert(out.end(), block, block + n);
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  if (std::ferror(f.get()) != 0) {
    why = "cannot read " + path + ": " + reason_of_errno();
    return false;
  }
  return true;
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& why) {
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) {
    why = "cannot write " + path + ": " + reason_of_errno();
    return false;
  }
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
  // fclose writes out buffered bytes, so a full disk may show only here. release() keeps the
  // deleter from closing a second time; after a short write the fclose is skipped and the deleter
  // closes the file.
  if (!written || std::fclose(f.release()) != 0) {
    why = "cannot write " + path + ": " + reason_of_errno();
    return false;
  }
  return true;
}

std::optional<std::uint32_t> parse_unsigned(std::string_view text) {
  int base = 10;
  // from_chars does not accept the prefix itself. "0x10" gives 16, and "0x" alone leaves no digits
  // and is refused.
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The end test refuses "12k", and the error test refuses 4294967296, one above the range.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int32_t> parse_signed(std::string_view text) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace tool
