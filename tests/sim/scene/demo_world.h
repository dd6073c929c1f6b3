#pragma once
// The demo data set that mkdemo writes, made once per test suite in a
// temporary folder which each test works in.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "DUMMY.h"
#include "KRNEW.h"

namespace scene_test {

class DemoWorld : public ::testing::Test {
 protected:
  // Writes the demo into the temporary folder called name.
  static void write_demo(const std::string& name) {
    dir_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir_);
    const std::string command = std::string(IRONVALE_BIN_DIR) + "/mkdemo " + dir_.string() + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override { std::filesystem::current_path(old_); }

  static inline std::filesystem::path dir_;
  std::filesystem::path old_;
};

// The world render from the eye through a w x h view at the top left.
inline void render_world_from(EyeRecord& eye, std::int16_t w, std::int16_t h, DrawRecord* const* objects = nullptr,
                              std::int32_t count = 0) {
  Kr_CAM record;
  record.eye = &eye;
  record.width = w;
  record.height = h;
  IntEulerAngles angles;
  krnew_set_view_camera(record, angles, 0);
  krnew_render_world(record, objects, count);
}

}  // namespace scene_test
