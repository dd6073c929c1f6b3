// mkdemo DIR: writes a complete working directory for the system into DIR.

#include "demo.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdemo DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::string why;
  if (!demo::write_parts(dir, {}, why)) {
    std::fprintf(stderr, "mkdemo: %s\n", why.c_str());
    return 1;
  }
  std::printf("mkdemo: wrote %zu parts into %s\n", demo::part_count(), dir.c_str());
  return 0;
}
