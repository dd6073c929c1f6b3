// Runs the built voltool against volumes made by the library's writer and by
// the demo generator.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "volstrm.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Runs the built voltool as a separate process and checks it against the volume library in both
// directions. Volumes written by VolumeRWStream are listed and extracted by the tool, and volumes
// made by the tool are opened with VolumeRStream. The fixture gives a test its own directory and
// the helpers for files and commands; sample() supplies the data. The last test runs the tool over
// what mkdemo writes.
const fs::path kTool = fs::path(IRONVALE_BIN_DIR) / "voltool";
const fs::path kGenerator = fs::path(IRONVALE_BIN_DIR) / "mkdemo";

// Single quotes keep a path with blanks together as one shell word.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Tests share no files: SetUp makes a fresh directory and TearDown removes it with all that the
// tool wrote there.
class VoltoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before dir is set: TearDown still runs after a skip and finds dir empty.
    if (!fs::exists(kTool)) GTEST_SKIP() << "voltool is not built";
    // The test name and the fixture's address keep directories of different tests apart;
    // remove_all then clears what an earlier run may have left under the same name.
    dir = fs::temp_directory_path() /
          ("voltool_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // An empty dir means that SetUp skipped before it made a directory.
    if (!dir.empty()) fs::remove_all(dir);
  }

  // Runs voltool with the arguments; 0 on success, stdout in `out`.
  int run(const std::string& args, std::string* out = nullptr) const {
    // The log is overwritten by the next run, so a caller who wants the text must take it through
    // `out` in the same call.
    const fs::path log = dir / "stdout.txt";
    const std::string command = quoted(kTool) + " " + args + " >" + quoted(log) + " 2>/dev/null";
    const int raw = std::system(command.c_str());
    if (out != nullptr) {
      std::ifstream in(log);
      std::stringstream text;
      text << in.rdbuf();
      *out = text.str();
    }
    // std::system returns an encoded status, not the plain exit code. Any failure becomes 1 here,
    // so tests can tell success from failure but not one error from another.
    return raw == 0 ? 0 : 1;
  }

  [[nodiscard]] fs::path file(const char* name) const { return dir / name; }

  static void writeFile(const fs::path& p, const Bytes& bytes) {
    // The temporary stream closes at the end of the statement, so a command run next sees the
    // whole file.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static Bytes readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir;
};

// Repeating text gives the coders something to shorten, and the same count yields the same bytes,
// so a test can call this again for the expected value.
Bytes sample(std::size_t count) {
  Bytes out(count);
  // The string has 17 characters with its last blank, so byte 17 is 'l' again, like byte 0.
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>("low level strike "[i % 17]);
  return out;
}

TEST_F(VoltoolTest, ListsAndExtractsAVolumeFromTheLibraryWriter) {
  const fs::path vol = file("lib.vol");
  {
    // The inner block ends the writer's life before the tool opens the volume.
    VolumeRWStream writer;
    ASSERT_TRUE(writer.createVolume(vol.string(), 4, 32));
    ASSERT_TRUE(writer.addBytesByName("cloud.bmp", VolumeLZH, sample(4000)));
    ASSERT_TRUE(writer.addBytesById(0x1A2B, VolumeRLE, Bytes(300, 9)));
    ASSERT_TRUE(writer.closeVolume());
  }
  std::string listing;
  ASSERT_EQ(run("list " + quoted(vol), &listing), 0);
  // An entry without a name is listed by its id in decimal: 0x1A2B is 4096 + 2560 + 32 + 11 =
  // 6699. The sizes are those of the plain data, not of the coded bytes.
  EXPECT_EQ(listing, "cloud.bmp\tlzh\t4000\n#6699\trle\t300\n");

  // The entry was stored as cloud.bmp; asking in capitals shows that names match regardless of
  // case.
  ASSERT_EQ(run("extract " + quoted(vol) + " CLOUD.BMP " + quoted(file("cloud.out"))), 0);
  EXPECT_EQ(readFile(file("cloud.out")), sample(4000));
  ASSERT_EQ(run("extract " + quoted(vol) + " --id 0x1A2B " + quoted(file("id.out"))), 0);
  EXPECT_EQ(readFile(file("id.out")), Bytes(300, 9));
  EXPECT_NE(run("extract " + quoted(vol) + " missing " + quoted(file("x"))), 0);
}

TEST_F(VoltoolTest, BuildsVolumesTheLibraryReads) {
  const fs::path vol = file("made.vol");
  writeFile(file("a.dat"), sample(1000));
  writeFile(file("b.dat"), Bytes(2000, 0));
  ASSERT_EQ(run("create " + quoted(vol)), 0);
  ASSERT_EQ(run("add " + quoted(vol) + " " + quoted(file("a.dat")) + " --coding lzh"), 0);
  ASSERT_EQ(run("add " + quoted(vol) + " " + quoted(file("b.dat")) + " --id 7 --coding rle"), 0);
  // This entry is there to be removed again; the removal spells its name in capitals.
  ASSERT_EQ(run("add " + quoted(vol) + " " + quoted(file("b.dat")) + " --name gone"), 0);
  ASSERT_EQ(run("remove " + quoted(vol) + " GONE"), 0);
  // An unknown coding must fail even though the volume and the input file are good.
  EXPECT_NE(run("add " + quoted(vol) + " " + quoted(file("a.dat")) + " --coding zip"), 0);
  EXPECT_NE(run("add " + quoted(file("a.dat")) + " " + quoted(file("a.dat"))), 0);  // not a volume

  VolumeRStream volume;
  ASSERT_TRUE(volume.openVolume(vol.string()));
  // A size of -1 means that no entry has the name, which is how the removal shows.
  EXPECT_EQ(volume.sizeByName("gone"), -1);
  // Added without --name, the entry took the file's own name without its directory.
  ASSERT_TRUE(volume.openByName("A.DAT"));
  Bytes a(1000);
  ASSERT_TRUE(volume.read(1000, a.data()));
  EXPECT_EQ(a, sample(1000));
  EXPECT_EQ(volume.findById(7)->compression, VolumeRLE);
}

// The bare coder commands and the volume writer must produce the same coded bytes. The test first
// takes the data through encode and decode, then compares the coded file with what the library
// stores for the same input.
TEST_F(VoltoolTest, BareCodingsMatchTheEntryBytes) {
  writeFile(file("in.dat"), sample(5000));
  for (const char* coding : {"rle", "lzh"}) {
    SCOPED_TRACE(coding);
    const fs::path coded = file("coded.bin");
    ASSERT_EQ(run(std::string("encode ") + coding + " " + quoted(file("in.dat")) + " " + quoted(coded)), 0);
    ASSERT_EQ(run(std::string("decode ") + coding + " " + quoted(coded) + " " + quoted(file("out.dat")) +
                  " --size 5000"),
              0);
    EXPECT_EQ(readFile(file("out.dat")), sample(5000));

    // The same bytes stand in a volume entry of that coding.
    const fs::path vol = file("coding.vol");
    {
      VolumeRWStream writer;
      ASSERT_TRUE(writer.createVolume(vol.string(), 1, 0));
      // The writer gets the plain sample and codes it itself; the tool's output isn't used here.
      ASSERT_TRUE(writer.addBytesById(1, std::string(coding) == "rle" ? VolumeRLE : VolumeLZH, sample(5000)));
      ASSERT_TRUE(writer.closeVolume());
    }
    VolumeRStream volume;
    ASSERT_TRUE(volume.openVolume(vol.string()));
    const Bytes bytes = readFile(coded);
    const std::uint8_t* inVolume = volume.addressById(1);
    ASSERT_NE(inVolume, nullptr);
    // Compares as many bytes as the tool wrote, starting at the entry's data in the opened volume.
    EXPECT_EQ(Bytes(inVolume, inVolume + bytes.size()), bytes);
  }
  // coded.bin still holds the LZH data of the loop's last round, so the missing --size is what
  // makes this fail.
  EXPECT_NE(run("decode lzh " + quoted(file("coded.bin")) + " " + quoted(file("x"))), 0);  // no length
}

TEST_F(VoltoolTest, CreateKeepsAnExistingFileUnlessForced) {
  const fs::path vol = file("keep.vol");
  writeFile(vol, sample(100));
  // The existing file is plain sample data, not a volume: create refuses it all the same and must
  // leave its bytes alone.
  EXPECT_NE(run("create " + quoted(vol)), 0);
  EXPECT_EQ(readFile(vol), sample(100));
  ASSERT_EQ(run("create " + quoted(vol) + " --force"), 0);
  VolumeRStream volume;
  EXPECT_TRUE(volume.openVolume(vol.string()));
}

// encode says the size the decoder needs; RLE data decode whole without it.
TEST_F(VoltoolTest, EncodeTellsTheSizeDecodeNeeds) {
  writeFile(file("in.dat"), sample(3000));
  std::string said;
  ASSERT_EQ(run("encode lzh " + quoted(file("in.dat")) + " " + quoted(file("coded.bin")), &said), 0);
  // The coded size is read from the disk, so the expected message doesn't depend on how well the
  // coder packs.
  const std::string coded = std::to_string(fs::file_size(file("coded.bin")));
  EXPECT_EQ(said, "coded 3000 bytes into " + coded + " (decode with --size 3000)\n");
  ASSERT_EQ(run("encode rle " + quoted(file("in.dat")) + " " + quoted(file("coded.rle"))), 0);
  ASSERT_EQ(run("decode rle " + quoted(file("coded.rle")) + " " + quoted(file("out.dat"))), 0);
  EXPECT_EQ(readFile(file("out.dat")), sample(3000));
  // Asking more than the records hold is refused, not padded.
  EXPECT_NE(run("decode rle " + quoted(file("coded.rle")) + " " + quoted(file("more.dat")) + " --size 3001"), 0);
  // A refused decode must not leave an output file behind.
  EXPECT_FALSE(fs::exists(file("more.dat")));
}

// Needs a second program, mkdemo. It checks that the tool can list each .vol file the generator
// writes, at any depth below the demo directory, without expecting certain names or contents.
TEST_F(VoltoolTest, ListsTheGeneratorsVolumes) {
  if (!fs::exists(kGenerator)) GTEST_SKIP() << "mkdemo is not built";
  const fs::path demo = dir / "demo";
  ASSERT_EQ(std::system((quoted(kGenerator) + " " + quoted(demo) + " >/dev/null 2>&1").c_str()), 0);
  int volumes = 0;
  for (const auto& item : fs::recursive_directory_iterator(demo)) {
    if (item.path().extension() != ".vol") continue;
    ++volumes;
    EXPECT_EQ(run("list " + quoted(item.path())), 0) << item.path();
  }
  // With no volume found the loop has tested nothing, so the test reports a skip instead of a
  // pass.
  if (volumes == 0) GTEST_SKIP() << "the generator wrote no volume yet";
}

}  // namespace
