// mkdemo DIR: writes a complete working directory for the system into DIR.

#include "demo.h"
#include "tool_cli.h"

#include <cstdio>
#include <system_error>

namespace {
constexpr std::string_view kUsage =
    "usage: mkdemo DIR\n"
    "Writes the demo data set (settings, volumes, graphics, sounds, the aircraft,\n"
    "campaign 1 with three missions and a scripted pilot) into DIR, made when missing.\n";
}  // namespace

int main(int argc, char** argv) {
  if (tool::wants_help(argc, argv)) return tool::help(kUsage);
  tool::Args args;
  std::string why;
  if (!tool::parse_args(argc, argv, 1, {}, args, why)) return tool::misuse("mkdemo", why, kUsage);
  if (args.positional.size() != 1) return tool::misuse("mkdemo", "give one folder", kUsage);
  const std::filesystem::path dir = args.positional[0];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "mkdemo: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  if (!demo::write_parts(dir, {}, why)) {
    std::fprintf(stderr, "mkdemo: %s\n", why.c_str());
    return 1;
  }
  std::printf("mkdemo: wrote %zu parts into %s\n", demo::part_count(), dir.c_str());
  return 0;
}
