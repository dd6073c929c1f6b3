/*
 * Checks the settings store against real files in a temporary folder, comparing exact bytes after
 * a write because line ends, order and untouched lines are part of what it promises. Tests put raw
 * text in place, go through the profile calls and read the file back raw. Reads follow lenient
 * rules for blanks, quotes, case and repeated names, while writes refuse text that would not read
 * back. The later tests cover replacement as a whole: a broken write, leftover temporaries and
 * batches. The simulated write failure is process-wide state and has to be lifted after use.
 */
#include "platform/profile.h"

#include "platform/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run at the same time out of each
    // other's folders.
    dir_ = fs::temp_directory_path() /
           ("profile_test_" + std::to_string(platform::current_process_id()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "local.reg";
  }
  void TearDown() override {
    // The write limit lives outside the fixture, so it is lifted here as well, in case a test ends
    // before its own reset.
    platform::profile_fail_writes_after(-1);
    fs::remove_all(dir_);
  }
  void write_raw(const std::string& text) const {
    // Binary mode and a std::string keep CR, LF and NUL bytes as given. The temporary stream
    // closes at the end of the statement, so the text is on disk before the next call reads it.
    std::ofstream(file_, std::ios::binary) << text;
  }
  [[nodiscard]] std::string read_raw() const {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  [[nodiscard]] std::string get(const char* section, const char* key, const char* def = "") const {
    // The result passes through a C string, so it stops at the first NUL and holds at most 255
    // characters.
    char buf[256];
    platform::profile_get_string(file_, section, key, def, buf, sizeof buf);
    return buf;
  }
  [[nodiscard]] std::size_t entries_in_folder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}));
  }

  fs::path dir_;
  fs::path file_;
};

// Mixes CR LF and LF lines, and repeats both a key within its section and the section itself under
// another case, so that the first copy has rivals of both kinds.
constexpr const char* kSample =
    "; shipped settings\r\n"
    "[Sim Data]\r\n"
    "  Mission = Campaigns\\One\\01BAI \r\n"
    "Quoted=\"  padded  \"\r\n"
    "Half=\"open\r\n"
    "bare\r\n"
    "mission=second copy\r\n"
    "\r\n"
    "[ Other ]\n"
    "Count=7\n"
    "[sim data]\n"
    "Mission=third copy\n";

TEST_F(ProfileTest, ReadsStringsByTheProfileRules) {
  write_raw(kSample);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"Sim Data", "Mission", "Campaigns\\One\\01BAI"},  // trimmed, first copy wins
      {"SIM DATA", "MISSION", "Campaigns\\One\\01BAI"},  // case-insensitive names
      {"Sim Data", "Quoted", "  padded  "},              // one pair of quotes stripped
      {"Sim Data", "Half", "\"open"},                    // unmatched quote kept
      {"Sim Data", "bare", ""},                          // key without '='
      {"Other", "Count", "7"},                           // LF lines, trimmed section
      {"Sim Data", "Count", "dflt"},                     // key of another section
      {"Missing", "Mission", "dflt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(get(c.section, c.key, "dflt"), c.expected) << c.section << "/" << c.key;
  }
}

TEST_F(ProfileTest, LineEndsOfEveryKindReadAlike) {
  // The last text mixes all three kinds of line end and closes without one, so A=3 has to count as
  // a line by the end of the file alone.
  const char* const files[] = {
      "[S]\r\nA=1\r\nB=two\r\n[T]\r\nA=3\r\n",
      "[S]\nA=1\nB=two\n[T]\nA=3\n",
      "[S]\rA=1\rB=two\r[T]\rA=3\r",
      "[S]\rA=1\r\nB=two\n[T]\rA=3",
  };
  for (const char* text : files) {
    write_raw(text);
    EXPECT_EQ(get("S", "A"), "1") << text;
    EXPECT_EQ(get("S", "B"), "two") << text;
    EXPECT_EQ(get("T", "A"), "3") << text;
  }
}

// A NUL byte closing the file is not a line: no entry, and a write lands
// after the last real entry.
TEST_F(ProfileTest, NulAtTheEndOfTheFileIsIgnored) {
  using namespace std::string_literals;
  // The s suffix keeps the NULs, which a plain C string would lose. In the second text the last
  // entry has no line break either, and the write has to supply it before adding B=2.
  for (const std::string& text : {"[S]\r\nA=1\r\n\0"s, "[S]\r\nA=1\0\0"s}) {
    write_raw(text);
    EXPECT_EQ(get("S", "A"), "1");
    char list[32];
    const std::size_t n = platform::profile_get_section(file_, "S", list, sizeof list);
    // The returned length counts the entry and its NUL, 4 here, but not the closing NUL. Comparing
    // n + 1 characters checks that one too.
    EXPECT_EQ(std::string(list, n + 1), "A=1\0\0"s);
    ASSERT_TRUE(platform::profile_write_string(file_, "S", "B", "2"));
    EXPECT_EQ(read_raw(), "[S]\r\nA=1\r\nB=2\r\n");
  }
}

// Readers see C strings, so a line ends at its first NUL for them; a rewrite
// still keeps the line's bytes.
TEST_F(ProfileTest, NulInsideALineEndsWhatIsReadOfIt) {
  using namespace std::string_literals;
  const std::string text = "[S]\r\nA=1\0junk\x0e\r\nB\0=2\r\n[T\0]x\r\nC=3\r\n"s;
  write_raw(text);
  // Filled with x to show that nothing is written past the value and its NUL: the last six bytes
  // must stay.
  char value[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(platform::profile_get_string(file_, "S", "A", "", value, sizeof value), 1u);
  EXPECT_EQ(std::string(value, sizeof value), "1\0xxxxxx"s);
  // The line is cut at its NUL before the '=', so B reads as a key without a value: empty, and not
  // the default.
  EXPECT_EQ(get("S", "B", "dflt"), "");
  // The header is cut to "[T" in the same way and still opens section T.
  EXPECT_EQ(get("T", "C"), "3");
  char list[32];
  const std::size_t n = platform::profile_get_section(file_, "S", list, sizeof list);
  EXPECT_EQ(std::string(list, n + 1), "A=1\0B\0\0"s);
  ASSERT_TRUE(platform::profile_write_string(file_, "T", "C", "4"));
  EXPECT_EQ(read_raw(), "[S]\r\nA=1\0junk\x0e\r\nB\0=2\r\n[T\0]x\r\nC=4\r\n"s);
}

// Blanks are taken off the end of the default alone: leading ones stay, and a stored value is
// returned without regard to the default.
TEST_F(ProfileTest, DefaultLosesItsTrailingBlanks) {
  write_raw("[S]\r\nK=v\r\n");
  EXPECT_EQ(get("S", "Missing", "default  "), "default");
  EXPECT_EQ(get("S", "Missing", "  lead"), "  lead");
  EXPECT_EQ(get("S", "K", "default  "), "v");
}

TEST_F(ProfileTest, StringCopyIsBoundedByTheBuffer) {
  write_raw("[S]\r\nName=abcdef\r\n");
  char buf[4] = {'x', 'x', 'x', 'x'};
  // The count leaves out the closing NUL: four bytes hold "abc" and the NUL, so 3 comes back.
  EXPECT_EQ(platform::profile_get_string(file_, "S", "Name", "", buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "abc");
}

TEST_F(ProfileTest, ReadsIntegersByTheProfileRules) {
  write_raw(
      "[N]\r\nplain=42\r\nneg=-1\r\nsigned=+17\r\nlead=  12ab\r\nword=abc\r\nempty=\r\n"
      "big=4294967297\r\nmax=2147483647\r\nmin=-2147483648\r\n");
  struct Case {
    const char* key;
    std::int32_t expected;
  };
  constexpr std::int32_t kDefault = 2147483647;
  // Leading blanks are skipped and digits are read up to the first other character, so "  12ab"
  // gives 12. Text without digits gives 0, but an empty value counts as missing and gives the
  // default. Values too large wrap at 32 bits: 4294967297 - 4294967296 = 1.
  const Case cases[] = {
      {"plain", 42}, {"neg", -1}, {"signed", 17}, {"lead", 12},  {"word", 0},
      {"empty", kDefault}, {"missing", kDefault}, {"big", 1},   {"max", kDefault},
      {"min", INT32_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::profile_get_int(file_, "N", c.key, kDefault), c.expected) << c.key;
  }
}

TEST_F(ProfileTest, MissingFileReadsEmptyAndIsNeverCreated) {
  EXPECT_EQ(get("S", "K", "d"), "d");
  EXPECT_EQ(platform::profile_get_int(file_, "S", "K", 5), 5);
  char buf[8];
  EXPECT_EQ(platform::profile_get_section(file_, "S", buf, sizeof buf), 0u);
  // A null value deletes the key and a null key deletes the section. With nothing to delete, both
  // succeed without creating the file.
  EXPECT_TRUE(platform::profile_write_string(file_, "S", "K", nullptr));
  EXPECT_TRUE(platform::profile_write_string(file_, "S", nullptr, nullptr));
  EXPECT_FALSE(fs::exists(file_));
  EXPECT_TRUE(platform::profile_write_string(file_, "S", "K", "v"));
  EXPECT_EQ(read_raw(), "[S]\r\nK=v\r\n");
}

TEST_F(ProfileTest, WritesKeepEveryOtherLineAndTheKeyOrder) {
  write_raw("; note\n[A]\nPath=p\nDir=1\n\n[B]\nx=1\n");
  struct Step {
    const char* section;
    const char* key;
    const char* value;
  };
  const Step steps[] = {
      {"a", "DIR", "2"},       // replaced in place, the stored spelling of the key kept
      {"A", "New", "n"},       // appended after the section's last entry
      {"C", "k", "v"},         // new section at the end
      {"B", "x", nullptr},     // key deleted
      {"A", "Gone", nullptr},  // missing key: nothing changes
  };
  for (const Step& s : steps) ASSERT_TRUE(platform::profile_write_string(file_, s.section, s.key, s.value));
  // The rewrite turns LF into CR LF throughout. New goes in before the blank line that ends [A],
  // and [B] stays as a bare header after losing its one key.
  EXPECT_EQ(read_raw(), "; note\r\n[A]\r\nPath=p\r\nDir=2\r\nNew=n\r\n\r\n[B]\r\n[C]\r\nk=v\r\n");
  // Deleting a section takes its header, its entries and the blank line after them. The note stays
  // because it stands before the header.
  ASSERT_TRUE(platform::profile_write_string(file_, "a", nullptr, nullptr));
  EXPECT_EQ(read_raw(), "; note\r\n[B]\r\n[C]\r\nk=v\r\n");
}

TEST_F(ProfileTest, RefusesTextThatWouldCorruptTheFile) {
  write_raw("[S]\r\nK=v\r\n");
  struct Case {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
  };
  // A line break would start a new line in the file, and a leading '[' or ';' would turn the entry
  // into a header or a comment. Refusal has to come before anything is written, as the unchanged
  // bytes below show.
  const Case cases[] = {
      {"bracket in section", "S]x", "K", "v"}, {"break in section", "S\nT", "K", "v"},
      {"equals in key", "S", "K=1", "v"},      {"break in key", "S", "K\r", "v"},
      {"key opens section", "S", "[K", "v"},   {"key is a comment", "S", ";K", "v"},
      {"break in value", "S", "K", "a\nb"},    {"empty key", "S", "", "v"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(platform::profile_write_string(file_, c.section, c.key, c.value)) << c.name;
  }
  EXPECT_EQ(read_raw(), "[S]\r\nK=v\r\n");
}

TEST_F(ProfileTest, SectionListsWholeEntriesInFileOrderWithinTheBuffer) {
  write_raw("[C]\r\nPath=x\r\n; skip\r\nDir=1\r\nflag\r\n");
  std::vector<char> buf(64, 'z');
  const std::size_t n = platform::profile_get_section(file_, "c", buf.data(), buf.size());
  // Comments are left out and a key without '=' is listed bare. The lengths with their NULs are 7
  // + 6 + 5 = 18, plus the closing NUL 19. The explicit length is needed because the literal
  // contains NULs.
  EXPECT_EQ(std::string(buf.data(), n + 1), std::string("Path=x\0Dir=1\0flag\0\0", 19));
  // Room for "Path=x" and the closing NUL only: later entries are invisible.
  std::vector<char> small(10, 'z');
  // Entries are dropped whole and not cut. "Path=x" and its NUL take 7 of the 10 bytes, and the 3
  // left cannot hold "Dir=1", so m is 7.
  const std::size_t m = platform::profile_get_section(file_, "C", small.data(), small.size());
  EXPECT_EQ(std::string(small.data(), m + 1), std::string("Path=x\0\0", 8));
}

TEST_F(ProfileTest, CrashMidWriteLeavesThePreviousFile) {
  write_raw("[S]\r\nK=old\r\n");
  platform::profile_fail_writes_after(5);
  // The new text goes to a temporary first, so the settings file still holds K=old in full when
  // the write breaks off.
  EXPECT_FALSE(platform::profile_write_string(file_, "S", "K", "new value"));
  platform::profile_fail_writes_after(-1);
  EXPECT_EQ(read_raw(), "[S]\r\nK=old\r\n");
  EXPECT_EQ(get("S", "K"), "old");
  // The partial temporary the crash left does not stop the next write.
  EXPECT_EQ(entries_in_folder(), 2u);
  EXPECT_TRUE(platform::profile_write_string(file_, "S", "K", "new"));
  EXPECT_EQ(get("S", "K"), "new");
  EXPECT_EQ(entries_in_folder(), 1u);  // and that write removed it
}

// Only temporaries of this file whose writer is gone are the store's to remove.
TEST_F(ProfileTest, TheNextWriteRemovesTemporariesOfKilledRuns) {
  // Temporaries are named after the file, then ".tmp", the writer's process id, '_' and a number.
  // This one carries the id of the running test, so its writer is alive.
  const std::string own = "local.reg.tmp" + std::to_string(platform::current_process_id()) + "_999999";
  // Reasons to keep a file, in order: written by this process, written by process 1, which is
  // running, belonging to another settings file, and three names that do not fit the pattern.
  const std::vector<std::string> kept = {own, "local.reg.tmp1_0", "other.reg.tmp2147483647_0",
                                         "local.reg.tmpx_1", "local.reg.tmp2147483647_", "local.reg.tmp-old"};
  for (const std::string& name : kept) std::ofstream(dir_ / name) << "kept";
  // These ids lie far above the largest one Linux hands out, so no running process can have them.
  for (const char* name : {"local.reg.tmp2147483647_3", "local.reg.tmp2147483646_12"})
    std::ofstream(dir_ / name) << "[S]\r\nK=ha";
  ASSERT_TRUE(platform::profile_write_string(file_, "S", "K", "v"));
  std::vector<std::string> left;
  for (const fs::directory_entry& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename().string());
  // A directory is listed in no fixed order, so both lists are sorted before they are compared.
  std::sort(left.begin(), left.end());
  std::vector<std::string> want = kept;
  want.push_back("local.reg");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(left, want);
}

TEST_F(ProfileTest, ABatchIsOneReplacementOfTheFile) {
  const std::string old = "[S]\r\nA=1\r\n";
  const std::string batched = "[S]\r\nB=2\r\n[T]\r\nk=v\r\n";
  write_raw(old);
  // The counter runs on for the whole process, so the test compares differences and not absolute
  // values.
  const std::uint64_t before = platform::profile_replacement_count();
  {
    platform::ProfileBatch batch(file_);
    ASSERT_TRUE(platform::profile_write_string(file_, "S", "B", "2"));
    ASSERT_TRUE(platform::profile_write_string(file_, "S", "A", nullptr));
    EXPECT_EQ(get("S", "B"), "2");  // reads see the batch's changes
    EXPECT_EQ(get("S", "A", "gone"), "gone");
    {
      platform::ProfileBatch inner(file_);
      ASSERT_TRUE(platform::profile_write_string(file_, "T", "k", "v"));
      EXPECT_TRUE(inner.commit());  // the outer batch writes
    }
    // The inner commit reported success without touching the disk: the old bytes stay until the
    // outermost batch commits.
    EXPECT_EQ(read_raw(), old);
    EXPECT_TRUE(batch.commit());
  }
  EXPECT_EQ(read_raw(), batched);
  EXPECT_EQ(platform::profile_replacement_count() - before, 1u);
  {
    // A batch that changed nothing commits successfully but does not replace the file.
    platform::ProfileBatch unchanged(file_);
    EXPECT_EQ(get("T", "k"), "v");
    EXPECT_TRUE(unchanged.commit());
  }
  {
    // Leaving the scope without a commit discards the change, so C never reaches the file.
    platform::ProfileBatch dropped(file_);
    ASSERT_TRUE(platform::profile_write_string(file_, "S", "C", "3"));
  }
  {
    platform::ProfileBatch crashed(file_);
    ASSERT_TRUE(platform::profile_write_string(file_, "S", "D", "4"));
    platform::profile_fail_writes_after(7);
    EXPECT_FALSE(crashed.commit());
    platform::profile_fail_writes_after(-1);
  }
  EXPECT_EQ(read_raw(), batched);
  // Still one replacement: the unchanged, the dropped and the failed batch added none.
  EXPECT_EQ(platform::profile_replacement_count() - before, 1u);
}

// A name with a ".\" prefix stays relative to the current folder, while a bare name goes to the
// system folder.
TEST(ProfilePath, MapsTheProgramsNames) {
  platform::set_profile_system_folder("/etc/win");
  EXPECT_EQ(platform::profile_file_path(".\\local.reg"), fs::path("local.reg"));
  EXPECT_EQ(platform::profile_file_path("BRACKMOOR.INI"), fs::path("/etc/win/BRACKMOOR.INI"));
}

}  // namespace
