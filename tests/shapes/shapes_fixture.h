#pragma once
// Shared pieces of the shape-library tests: a scratch folder of the test's
// own, whole-file reads and writes, and byte helpers.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kr_base.h"
#include "kr_tex.h"

namespace shapetest {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("shapes_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  [[nodiscard]] std::string path(const std::string& name) const { return (dir / name).string(); }

  fs::path dir;
};

// A scratch folder that is the library's search path, with the classes
// registered, no resource volume and an empty texture manager.
class LibraryTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    kr_register_classes();
    KrTextureManager::destroyAll();
    kr_set_resource_volume(nullptr);
    kr_set_search_path(dir.string());
  }
  void TearDown() override {
    KrTextureManager::destroyAll();
    kr_set_resource_volume(nullptr);
    kr_set_search_path(".");
    ScratchTest::TearDown();
  }
};

inline void write_file(const fs::path& file, const Bytes& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void put32(Bytes& v, std::uint32_t w) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
}

[[nodiscard]] inline std::uint32_t get32(const Bytes& v, std::size_t at) {
  return static_cast<std::uint32_t>(v[at]) | static_cast<std::uint32_t>(v[at + 1]) << 8 |
         static_cast<std::uint32_t>(v[at + 2]) << 16 | static_cast<std::uint32_t>(v[at + 3]) << 24;
}

}  // namespace shapetest
