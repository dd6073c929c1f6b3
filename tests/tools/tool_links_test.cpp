// The file tools open no window: they must not load SDL (and the many
// libraries behind it) at every start. The simulator does, which shows the
// check sees SDL where it is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

[[nodiscard]] bool links_sdl(const std::string& program) {
  const fs::path path = fs::path(IRONVALE_BIN_DIR) / program;
  const std::string command = "ldd '" + path.string() + "' | grep -q libSDL2";
  return std::system(command.c_str()) == 0;
}

TEST(ToolLinks, FileToolsDoNotLinkSdl) {
  if (std::system("command -v ldd > /dev/null 2>&1") != 0) GTEST_SKIP() << "ldd is not installed";
  for (const char* tool : {"voltool", "gfxtool", "fakesim"}) {
    ASSERT_TRUE(fs::exists(fs::path(IRONVALE_BIN_DIR) / tool)) << tool;
    EXPECT_FALSE(links_sdl(tool)) << tool;
  }
  EXPECT_TRUE(links_sdl("q17sim"));
}

}  // namespace
