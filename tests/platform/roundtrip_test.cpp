// A whole platform round trip in the headless backend: a window, scripted
// messages through the pump, an answered box, and a program of the system
// started by its Windows name whose exit code is read back.
//
// The child programs are this test binary itself, started under other names
// through symbolic links; a static initialiser turns it into the helper
// before the test framework starts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/window.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

// Read from /proc because this runs before main has received its arguments. They are separated by
// NULs, so reading up to the first one gives argv[0], which keeps the name of the link.
// /proc/self/exe would lead to the test binary whatever name it was started under.
[[nodiscard]] std::string own_name() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string arg0;
  std::getline(in, arg0, '\0');
  return fs::path(arg0).filename().string();
}

[[nodiscard]] std::int32_t env_int(const char* name, std::int32_t fallback) {
  const char* value = std::getenv(name);
  return value == nullptr ? fallback : std::atoi(value);
}

// Descriptors 3 and up that the child was given (the listing's own excluded).
[[nodiscard]] int inherited_descriptors() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    if (std::stoi(entry.path().filename().string()) >= 3) ++count;
  }
  return count - 1;
}

LRESULT quiet_proc(HWND hwnd, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
  return def_window_proc(hwnd, message, wparam, lparam);
}

// A program that publishes a window, minimises it and waits until another
// program brings it to the front: 42, or 1 after five seconds.
[[nodiscard]] int run_window_owner() {
  use_backend(Backend::headless);
  register_window_class("WrapperClass", quiet_proc);
  const HWND main = create_window("WrapperClass", "Ironvale", WS_CAPTION, {0, 0, 648, 506});
  send_message(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  // 500 rounds of 10 ms make up the five seconds. The queue is emptied in each round, so messages
  // do not pile up while the window waits.
  for (int i = 0; i < 500 && is_minimised(main); ++i) {
    Message m;
    while (peek_message(m)) dispatch_message(m);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return is_minimised(main) ? 1 : 42;
}

// Runs during static initialisation, so a helper ends before main and no test starts in it.
// std::_Exit skips destructors and exit handlers, and its argument is the result the parent reads.
// Under any other name the lambda returns false and the tests run as usual.
const bool g_helper = [] {
  const std::string name = own_name();
  if (name == "exitwith") std::_Exit(env_int("IRONVALE_EXIT_CODE", 0));
  if (name == "countfds") std::_Exit(inherited_descriptors());
  if (name == "winowner") std::_Exit(run_window_owner());
  return false;
}();

std::vector<Message> g_delivered;

// Closing is a chain: WM_CLOSE asks the box, Yes destroys the window, and the WM_DESTROY that
// follows posts the quit message which ends the pump loop. After a No the window stays, because
// WM_CLOSE is answered here and not passed on for default handling.
LRESULT recording_proc(HWND hwnd, std::uint32_t message, WPARAM wparam, LPARAM lparam) {
  g_delivered.push_back({hwnd, message, wparam, lparam});
  if (message == WM_CLOSE) {
    if (message_box("Exit Game", "       Exit to desktop?", MB_YESNO) == IDYES) destroy_window(hwnd);
    return 0;
  }
  // Destroying a child window must not end the program, so a window with a parent posts no quit.
  if (message == WM_DESTROY && window_parent(hwnd) == 0) post_quit_message(0);
  return 0;
}

// The folder, the links and the current directory are set up once for the suite. Windows, scripts
// and records are global to the process, so they are cleared before each test.
class RoundTrip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fs::path(fs::temp_directory_path() / ("roundtrip_" + std::to_string(current_process_id())));
    fs::remove_all(*dir_);
    fs::create_directories(*dir_ / "instances");
    // Resolved to the real binary, so the links work from any folder.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    for (const char* helper : {"exitwith", "countfds", "winowner"}) fs::create_symlink(self, *dir_ / helper);
    previous_ = new fs::path(fs::current_path());
    // Programs are started by bare names, so the current folder has to be the one that holds the
    // links. The old folder is noted first, for the way back.
    fs::current_path(*dir_);
    ::setenv("IRONVALE_INSTANCE_DIR", (*dir_ / "instances").c_str(), 1);
    use_backend(Backend::headless);
  }
  static void TearDownTestSuite() {
    // Leave the folder before removing it, or the process would be left in a directory that no
    // longer exists.
    fs::current_path(*previous_);
    fs::remove_all(*dir_);
    delete dir_;
    delete previous_;
  }
  void SetUp() override {
    reset_windows_for_tests();
    clear_input_script();
    box_clear_script();
    box_clear_records();
    clear_start_records();
    // Scripted input is timed by frame number, so a count left by an earlier test would shift it.
    clock_reset_frame_number();
    g_delivered.clear();
  }
  void TearDown() override { reset_windows_for_tests(); }

  static fs::path* dir_;
  static fs::path* previous_;
};

fs::path* RoundTrip::dir_ = nullptr;
fs::path* RoundTrip::previous_ = nullptr;

TEST_F(RoundTrip, WindowMessagesBoxAndChildProcess) {
  ASSERT_TRUE(register_window_class("WrapperClass", recording_proc, CS_DBLCLKS));
  const HWND main = create_window("WrapperClass", "Ironvale", WS_CAPTION, {0, 0, 648, 506});
  ASSERT_NE(main, 0u);
  script_input(parse_input_script("0 key F11 down\n0 key F11 up\n1 char q\n2 close\n"));
  box_script_answers({IDYES});

  std::vector<std::uint32_t> order;
  // -100 means that no quit message has arrived. The limit of ten frames ends the loop if the
  // close never gets through.
  std::int32_t exit_code = -100;
  for (int frame = 0; frame < 10 && exit_code == -100; ++frame) {
    Message m;
    while (peek_message(m)) {
      if (m.message == WM_QUIT) {
        exit_code = static_cast<std::int32_t>(m.wparam);
        // Leaves the inner loop only. The outer one stops because exit_code has changed.
        break;
      }
      order.push_back(m.message);
      dispatch_message(m);
    }
    clock_frame_hook();
  }
  // WM_DESTROY is missing because it reaches the window procedure directly and not through the
  // queue. WM_QUIT is caught before it is recorded.
  EXPECT_EQ(order, (std::vector<std::uint32_t>{WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_CLOSE}));
  EXPECT_EQ(exit_code, 0);
  const std::vector<BoxRecord> boxes = box_records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].answer, IDYES);
  EXPECT_FALSE(is_window(main));

  ::setenv("IRONVALE_EXIT_CODE", "18", 1);
  testing::internal::CaptureStderr();
  // The link is called "exitwith", so the lookup has to drop the ".exe". The child gets its exit
  // code through the environment variable set above.
  const std::int32_t pid = start_program("exitwith.exe");
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_GT(pid, 0);
  EXPECT_EQ(wait_for_program(pid), 18);
  EXPECT_EQ(err, "START exitwith.exe\n");
}

TEST_F(RoundTrip, ExitCodesAsTheParentSeesThem) {
  const struct {
    const char* code;
    std::int32_t status;
  } cases[] = {{"0", 0}, {"1", 1}, {"-1", 255}};
  for (const auto& c : cases) {
    ::setenv("IRONVALE_EXIT_CODE", c.code, 1);
    testing::internal::CaptureStderr();
    const std::int32_t pid = start_program("EXITWITH.EXE");
    (void)testing::internal::GetCapturedStderr();
    EXPECT_EQ(wait_for_program(pid), c.status) << c.code;
  }
}

TEST_F(RoundTrip, ChildInheritsNoDescriptors) {
  File kept_open;
  // Holds a descriptor open while the child starts. The child's exit code is the number it
  // inherited, so 0 shows that this one was not passed on.
  ASSERT_TRUE(kept_open.open("marker", OpenMode::write_truncate));
  testing::internal::CaptureStderr();
  const std::int32_t pid = start_program("countfds.exe");
  (void)testing::internal::GetCapturedStderr();
  EXPECT_EQ(wait_for_program(pid), 0);
}

TEST_F(RoundTrip, ProgramsAreFoundByTheirLastComponentOnly) {
  const struct {
    const char* name;
    bool found;
  } cases[] = {{"exitwith.exe", true}, {".\\ExitWith.EXE", true}, {"exitwith", true},
               {"C:\\elsewhere\\exitwith.exe", true}, {"missing.exe", false}, {"..", false},
               {"", false}};
  // Folders in the name are ignored: "C:\elsewhere\exitwith.exe" is found though no such folder
  // exists. An empty name and ".." name no program.
  for (const auto& c : cases) EXPECT_EQ(program_exists(c.name), c.found) << c.name;
  testing::internal::CaptureStderr();
  EXPECT_EQ(start_program("missing.exe"), 0);
  (void)testing::internal::GetCapturedStderr();
  // A failed start is recorded too, and its empty path shows that nothing was found.
  const std::vector<StartRecord> starts = start_records();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].name, "missing.exe");
  EXPECT_TRUE(starts[0].path.empty());
}

TEST_F(RoundTrip, RecordModeWritesTheStartButRunsNothing) {
  ::setenv("IRONVALE_START", "record", 1);
  testing::internal::CaptureStderr();
  const std::int32_t pid = start_program("q17sim.exe");
  const std::int32_t helper = start_program("exitwith.exe");
  const std::string err = testing::internal::GetCapturedStderr();
  ::unsetenv("IRONVALE_START");
  // The result is 0 whether or not the program exists. The recorded path tells the two apart:
  // exitwith.exe has one.
  EXPECT_EQ(pid, 0);
  EXPECT_EQ(helper, 0);
  EXPECT_EQ(err, "START q17sim.exe\nSTART exitwith.exe\n");
  ASSERT_EQ(start_records().size(), 2u);
  EXPECT_FALSE(start_records()[1].path.empty()) << "found, only not run";
}

TEST_F(RoundTrip, ExitHookRunsFirst) {
  // The hook throws, so control leaves exit_process before it can end the test run. The exception
  // carries the code out as text.
  set_exit_hook([](std::int32_t code) { throw std::runtime_error(std::to_string(code)); });
  try {
    exit_process(-1);
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "-1");
  }
  // Taken out again so that a later exit in this process does not throw.
  set_exit_hook(nullptr);
}

TEST_F(RoundTrip, SecondProgramFindsTheFirstAndBringsItForward) {
  testing::internal::CaptureStderr();
  const std::int32_t pid = start_program("winowner.exe");
  (void)testing::internal::GetCapturedStderr();
  ASSERT_GT(pid, 0);
  const std::string title = "Ironvale";
  std::optional<ForeignWindow> found;
  // The child needs time to start and publish its window, so the search is repeated for up to five
  // seconds.
  for (int i = 0; i < 500 && !found; ++i) {
    found = find_window("WrapperClass", &title);
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->pid, pid);
  EXPECT_TRUE(bring_to_front(*found));
  // 42 shows that the child saw its own window restored. Had the request not reached it, it would
  // have given up and returned 1.
  EXPECT_EQ(wait_for_program(pid), 42);
  EXPECT_FALSE(find_window("WrapperClass", &title).has_value()) << "a dead program's window is gone";
}

}  // namespace
