#pragma once
// The demo data set is written by independent parts, one per area (settings,
// volumes, graphics, terrain, ...). Each part registers itself with a rank;
// mkdemo runs them in rank order into one directory.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace demo {

// Writes one area's files into dir. Returns false with why filled on failure.
using WriterFn = bool (*)(const std::filesystem::path& dir, std::string& why);

struct Registration {
  Registration(int rank, const char* name, WriterFn fn);
};

// Runs the named parts (all of them for none) in rank order into dir.
// False with why filled when a part is missing or fails.
bool write_parts(const std::filesystem::path& dir, const std::vector<std::string>& names, std::string& why);
[[nodiscard]] std::size_t part_count();

}  // namespace demo

// DEMO_WRITER(rank, name) { ... return true; } defines and registers a part.
#define DEMO_WRITER_CAT2(a, b) a##b
#define DEMO_WRITER_CAT(a, b) DEMO_WRITER_CAT2(a, b)
#define DEMO_WRITER(rank, name)                                                     \
  static bool DEMO_WRITER_CAT(demo_part_, rank)(const std::filesystem::path& dir,   \
                                                std::string& why);                  \
  static const demo::Registration DEMO_WRITER_CAT(demo_reg_, rank){                 \
      rank, name, &DEMO_WRITER_CAT(demo_part_, rank)};                              \
  static bool DEMO_WRITER_CAT(demo_part_, rank)(const std::filesystem::path& dir,   \
                                                [[maybe_unused]] std::string& why)
