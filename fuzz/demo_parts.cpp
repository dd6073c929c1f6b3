// The demo generator's parts, linked into the fuzz targets without mkdemo's
// main: they register here and write seed data on request.

#include "demo.h"
#include "fuzz.h"

#include <algorithm>
#include <filesystem>

namespace demo {
namespace {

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

Registration::Registration(int rank, const char* name, WriterFn fn) { registry().push_back({rank, name, fn}); }

}  // namespace demo

namespace fuzz {

bool write_demo(const std::string& dir, std::initializer_list<std::string_view> parts) {
  std::vector<demo::Part> chosen;
  for (const std::string_view name : parts) {
    const auto it = std::find_if(demo::registry().begin(), demo::registry().end(),
                                 [&](const demo::Part& p) { return name == p.name; });
    if (it == demo::registry().end()) return false;
    chosen.push_back(*it);
  }
  std::sort(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) { return a.rank < b.rank; });
  std::filesystem::create_directories(dir);
  for (const demo::Part& part : chosen) {
    std::string why;
    if (!part.fn(dir, why)) return false;
  }
  return true;
}

}  // namespace fuzz
