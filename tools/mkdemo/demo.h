#pragma once
// The demo data set is written by independent parts, one per area (settings,
// volumes, graphics, terrain, ...). Each part registers itself with a rank;
// mkdemo runs them in rank order into one directory.

#include <filesystem>
#include <string>

namespace demo {

// Writes one area's files into dir. Returns false with why filled on failure.
using WriterFn = bool (*)(const std::filesystem::path& dir, std::string& why);

struct Registration {
  Registration(int rank, const char* name, WriterFn fn);
};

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
