// The parts' registry: mkdemo runs every part, the fuzz targets some.

#include "demo.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace demo {
namespace {

// Holds the list that Registration objects fill, and runs all of it or a named selection in rank
// order, stopping at the first part that fails. The list lives inside a function, so it exists as
// soon as the first registration asks for it, whatever order the source files initialise in.
struct Part {
  int rank;
  const char* name;
  WriterFn fn;
};

std::vector<Part>& registry() {
  static std::vector<Part> parts;
  return parts;
}

}  // namespace

Registration::Registration(int rank, const char* name, WriterFn fn) {
  registry().push_back({rank, name, fn});
}

bool write_parts(const std::filesystem::path& dir, const std::vector<std::string>& names, std::string& why) {
  std::vector<Part> parts;
  for (const Part& part : registry())
    if (names.empty() || std::find(names.begin(), names.end(), part.name) != names.end()) parts.push_back(part);
  // Also refuses a repeated name: asking for "views" twice selects one part against two names.
  if (!names.empty() && parts.size() != names.size()) {
    why = "no such part";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    why = "cannot create " + dir.string() + ": " + ec.message();
    return false;
  }
  // Parts of equal rank run in no fixed order, so a part that needs another's output must have a
  // higher rank.
  std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.rank < b.rank; });
  for (const Part& part : parts) {
    if (!part.fn(dir, why)) {
      why = std::string(part.name) + ": " + why;
      return false;
    }
  }
  return true;
}

std::size_t part_count() { return registry().size(); }

}  // namespace demo
