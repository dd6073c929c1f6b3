// mkdemo DIR: writes a complete working directory for the system into DIR.

#include "demo.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <vector>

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

Registration::Registration(int rank, const char* name, WriterFn fn) {
  registry().push_back({rank, name, fn});
}

}  // namespace demo

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdemo DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "mkdemo: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  auto parts = demo::registry();
  std::sort(parts.begin(), parts.end(),
            [](const auto& a, const auto& b) { return a.rank < b.rank; });
  for (const auto& part : parts) {
    std::string why;
    if (!part.fn(dir, why)) {
      std::fprintf(stderr, "mkdemo: %s: %s\n", part.name, why.c_str());
      return 1;
    }
  }
  std::printf("mkdemo: wrote %zu parts into %s\n", parts.size(), dir.c_str());
  return 0;
}
