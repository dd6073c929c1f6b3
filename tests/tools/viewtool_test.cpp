// viewtool as a person runs it: the part tree, a rendered screen, and the
// command-line conventions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "demo_views.h"
#include "g_bitmap.h"

namespace {

// Runs the built viewtool through the shell and judges it by its exit code and its text. The input
// files are demo views that write() puts in the test temp directory, and viewtool() returns a
// ToolRun with the code and both output streams joined. The cases cover the part listing, a
// rendered picture that is loaded back, and the errors.
struct ToolRun {
  int code;
  std::string out;
};

std::string scratch(const std::string& name) { return ::testing::TempDir() + name; }

// The arguments go to the shell as written, so one string can hold several words. Standard output
// comes through the pipe and standard error through a file. The code is -1 if the pipe can't be
// opened or the tool doesn't exit normally.
ToolRun viewtool(const std::string& args) {
  const std::string command = std::string(IRONVALE_BIN_DIR) + "/viewtool " + args + " 2>" + scratch("err.txt");
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buffer[512];
  while (p != nullptr && std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
  const int status = p != nullptr ? pclose(p) : -1;
  // Read after pclose, when the tool has ended and its error text is complete.
  std::ifstream err(scratch("err.txt"));
  const std::string errors((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out + errors};
}

std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::string path = scratch(name);
  // The stream is a temporary: it closes at the end of this statement, so the bytes are on disk
  // before the tool opens the file.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(ViewtoolTest, ListsThePartTree) {
  const std::string file = write("v_main.dat", viewwrite::write_view(demoviews::main_menu().root));
  const ToolRun r = viewtool("list " + file);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Group id 0"), std::string::npos) << r.out;
  // The two leading blanks are part of the expectation: they show the button as a child of the
  // root group.
  EXPECT_NE(r.out.find("  StringPush id 58 group 0 at 260,324 size 120x16 flags 0x0055 command 58 \"QUICK MISSION\""),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  Label id 70"), std::string::npos);
}

TEST(ViewtoolTest, RendersAScreen) {
  const std::string file = write("v_quit.dat", viewwrite::write_view(demoviews::sim_quit().root));
  const std::string picture = scratch("quit.bmp");
  const ToolRun r = viewtool("render " + file + " " + picture + " --sim");
  EXPECT_EQ(r.code, 0) << r.out;
  std::unique_ptr<GFXBitmap> b(GFXBitmap::load(picture));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->width, 640);
  EXPECT_EQ(b->height, 480);
  EXPECT_EQ(*b->pixelAt(170 + 150, 150 + 100), 28) << "the panel's inside";
}

TEST(ViewtoolTest, CommandLineConventions) {
  std::vector<std::uint8_t> cut = viewwrite::write_view(demoviews::sim_quit().root);
  // Half of the bytes can't hold the whole screen, so loading must fail.
  cut.resize(cut.size() / 2);
  const std::string bad = write("cut.dat", cut);
  struct Case {
    const char* args;
    int code;
    std::string says;
  };
  // Exit code 2 stands for a wrong command line, 1 for a file that can't be used, and 0 for
  // success or help.
  const Case cases[] = {
      {"--help", 0, "usage: viewtool list VIEW"},
      {"-h", 0, "usage"},
      {"", 2, "no command"},
      {"list", 2, "one view file"},
      {"list a b", 2, "one view file"},
      {"list x --frobnicate", 2, "unknown option --frobnicate"},
      {"show x", 2, "unknown command show"},
      {"list /nonexistent/v.dat", 1, "/nonexistent/v.dat: no such file"},
  };
  for (const Case& c : cases) {
    const ToolRun r = viewtool(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
  const ToolRun r = viewtool("list " + bad);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find(bad + ": "), std::string::npos) << r.out;
  const ToolRun help = viewtool("--help");
  EXPECT_EQ(help.out.rfind("usage", 0), 0u) << "help goes to standard output";
}

}  // namespace
