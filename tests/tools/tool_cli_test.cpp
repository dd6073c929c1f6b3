// The tools' command-line conventions, run against the built programs: help
// on standard output with exit 0, misuse on standard error with exit 2 and
// the usage, failures naming the file and the reason with exit 1.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const fs::path kBin = IRONVALE_BIN_DIR;

// What one run left behind. The code stays -1 when the shell command itself failed, which matches
// no expected exit code.
struct ToolRun {
  int code = -1;
  std::string out, err;
};

// A file that cannot be opened reads as empty text.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_bytes(const fs::path& p, const Bytes& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes v with its lowest byte first, as BMP fields are stored, whatever the byte order of the
// machine. For example 1078 = 0x436 becomes 36 04 00 00 in hex. The four bytes from at must lie
// inside b.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A BMP header (and a palette and pixels for an 8-bit 2 x 2 picture) with the given fields.
Bytes bmp(std::uint16_t bits, std::uint32_t compression, std::int32_t w, std::int32_t h) {
  // 54 bytes of headers, 1024 of palette (256 colours of 4 bytes) and 8 of pixels, as each row of
  // 2 is padded to 4. The size is the same whatever w and h say, so a header can claim far more
  // than the file holds.
  Bytes b(54 + 1024 + 8, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, static_cast<std::uint32_t>(b.size()));
  // The pixels start right after the palette, at byte 1078.
  put32(b, 10, 54 + 1024);
  put32(b, 14, 40);
  put32(b, 18, static_cast<std::uint32_t>(w));
  put32(b, 22, static_cast<std::uint32_t>(h));
  b[26] = 1;
  // Only the low byte of the 16-bit field is written, which is enough for depths up to 255.
  b[28] = static_cast<std::uint8_t>(bits);
  put32(b, 30, compression);
  return b;
}

// Every test starts with a fresh folder of prepared inputs, most of them damaged or of a kind the
// tools refuse. run() works inside that folder, so the messages name the files just as the
// arguments do.
class ToolCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tool_cli_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    // Creates dir as well as the subfolder, which stands in where a tool expects a file.
    fs::create_directories(dir / "a_folder");
    write_bytes(dir / "notvol.bin", Bytes(64, 7));
    // The create case needs only that this file exists; its contents play no part in the expected
    // message.
    write_bytes(dir / "existing.vol", Bytes(8, 0));
    write_bytes(dir / "cut.rle", Bytes{5, 'a', 'b'});  // five literals announced, two there
    write_bytes(dir / "rgb24.bmp", bmp(24, 0, 2, 2));
    write_bytes(dir / "rle8.bmp", bmp(8, 1, 2, 2));
    // The header claims a width of 40000, above the 32768 a side that the tool takes.
    write_bytes(dir / "huge.bmp", bmp(8, 0, 40000, 2));
    Bytes cut = bmp(8, 0, 64, 64);
    // 200 bytes end inside the palette, which runs from byte 54 to 1078, so the header is whole
    // but everything after it is cut.
    cut.resize(200);
    write_bytes(dir / "cut.bmp", cut);
  }
  void TearDown() override { fs::remove_all(dir); }

  [[nodiscard]] ToolRun run(const std::string& tool, const std::string& args) const {
    // The exit code goes through a file: echo runs after the tool whether it failed or not, so the
    // shell itself ends with 0 and a nonzero status means that the command could not be run. The
    // two streams go to separate files so that each can be checked alone.
    const std::string command = "cd '" + dir.string() + "' && '" + (kBin / tool).string() + "' " + args +
                                " >out.txt 2>err.txt; echo $? >code.txt";
    ToolRun r;
    if (std::system(command.c_str()) != 0) return r;
    r.code = std::atoi(read_text(dir / "code.txt").c_str());
    r.out = read_text(dir / "out.txt");
    r.err = read_text(dir / "err.txt");
    return r;
  }

  fs::path dir;
};

// One command line and what it must give.
struct Case {
  const char* tool;
  const char* args;
  int code;
  bool on_stdout;      // where the message goes; the other stream stays empty
  const char* message;  // a part of that stream
};

TEST_F(ToolCli, HelpMisuseAndFailuresFollowTheConventions) {
  // COUNT may reach at most 256 - FIRST, so 10 allows 246 and 250 allows 6. Negative values must
  // be read as numbers and refused by range, not taken for options. x.vol is never made, so exit
  // code 2 for its rows shows that the options are checked before the file is opened. The
  // 4000000000 row must be refused by comparing it with the 3 bytes of cut.rle.
  const Case cases[] = {
      {"voltool", "-h", 0, true, "usage: voltool create"},
      {"voltool", "list --help", 0, true, "usage: voltool create"},
      {"voltool", "", 2, false, "usage: voltool create"},
      {"voltool", "frobnicate x", 2, false, "voltool: unknown command frobnicate"},
      {"voltool", "list x.vol --bogus", 2, false, "voltool: unknown option --bogus"},
      {"voltool", "add x.vol f --coding", 2, false, "voltool: option --coding needs 1 value"},
      {"voltool", "add x.vol f --coding zip", 2, false, "--coding is stored, rle or lzh"},
      {"voltool", "create x.vol --slots many", 2, false, "--slots and --strings take numbers"},
      {"voltool", "decode lzh cut.rle out.bin", 2, false, "give --size N"},
      {"voltool", "list missing.file", 1, false, "voltool: cannot read missing.file: No such file or directory"},
      {"voltool", "list notvol.bin", 1, false, "voltool: not a volume: notvol.bin (bad magic)"},
      {"voltool", "list a_folder", 1, false, "voltool: cannot read a_folder: Is a directory"},
      {"voltool", "create existing.vol", 1, false, "voltool: existing.vol exists (give --force to replace it)"},
      {"voltool", "decode rle cut.rle out.bin", 1, false, "damaged coded data: cut.rle (the last record is cut)"},
      {"voltool", "decode lzh cut.rle out.bin --size 4000000000", 1, false, "3 coded bytes cannot hold 4000000000"},
      {"voltool", "encode rle missing.file out.bin", 1, false, "cannot read missing.file: No such file"},
      {"gfxtool", "--help", 0, true, "usage: gfxtool palette"},
      {"gfxtool", "", 2, false, "usage: gfxtool palette"},
      {"gfxtool", "palette p.pal --bogus", 2, false, "gfxtool: unknown option --bogus"},
      {"gfxtool", "palette p.pal --translucent 10 0 6", 2, false, "COUNT takes a number from 1 to 246"},
      {"gfxtool", "palette p.pal --translucent 10 100000000 6", 2, false, "COUNT takes a number from 1 to 246"},
      {"gfxtool", "palette p.pal --translucent 10 -5 6", 2, false, "COUNT takes a number from 1 to 246"},
      {"gfxtool", "palette p.pal --translucent 300 1 6", 2, false, "FIRST takes a number from 0 to 255"},
      {"gfxtool", "palette p.pal --translucent -1 1 6", 2, false, "FIRST takes a number from 0 to 255"},
      {"gfxtool", "palette p.pal --translucent 250 10 6", 2, false, "COUNT takes a number from 1 to 6"},
      {"gfxtool", "palette p.pal --translucent 10 4 1", 2, false, "LEVELS takes a number from 2 to 255"},
      {"gfxtool", "palette p.pal --translucent 10 4", 2, false, "option --translucent needs 3 values"},
      {"gfxtool", "palette p.pal --shade-bits x", 2, false, "--shade-bits takes a number from 0 to 12"},
      {"gfxtool", "palette p.pal --colours a_folder", 1, false, "gfxtool: cannot read a_folder: Is a directory"},
      {"gfxtool", "palette p.pal --colours missing.txt", 1, false, "cannot read missing.txt: No such file"},
      {"gfxtool", "bitmap rgb24.bmp b.bmp", 1, false, "rgb24.bmp: 24-bit pixels (only 8-bit BMPs are taken)"},
      {"gfxtool", "bitmap rle8.bmp b.bmp", 1, false, "rle8.bmp: compressed pixels"},
      {"gfxtool", "bitmap huge.bmp b.bmp", 1, false, "huge.bmp: a size of 40000 x 2 (1 to 32768 a side)"},
      {"gfxtool", "bitmap cut.bmp b.bmp", 1, false, "cut.bmp: cut short"},
      {"gfxtool", "bitmap notvol.bin b.bmp", 1, false, "notvol.bin: not a BMP"},
      {"gfxtool", "font f.fnt --scale 0", 2, false, "--scale takes a number from 1 to 16"},
      {"gfxtool", "export notvol.bin o.bmp", 1, false, "not a palette, bitmap, bitmap array or font: notvol.bin"},
      {"mkdemo", "-h", 0, true, "usage: mkdemo DIR"},
      {"mkdemo", "", 2, false, "usage: mkdemo DIR"},
      {"mkdemo", "one two", 2, false, "mkdemo: give one folder"},
      {"mkdemo", "--bogus d", 2, false, "mkdemo: unknown option --bogus"},
      {"fakesim", "--help", 0, true, "usage: fakesim"},
      {"fakesim", "extra", 2, false, "fakesim: takes no arguments"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.args);
    // A tool that was not built is passed over without failing the test.
    if (!fs::exists(kBin / c.tool)) continue;
    const ToolRun r = run(c.tool, c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    // The message is looked for in one stream and the other must be empty, so output that goes to
    // the wrong stream fails both checks.
    const std::string& said = c.on_stdout ? r.out : r.err;
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    EXPECT_EQ(c.on_stdout ? r.err : r.out, "");
    if (c.code == 2) {
      EXPECT_NE(r.err.find("usage: "), std::string::npos) << "misuse shows the usage";
    }
  }
  // None of the refused palettes or bitmaps was written, and no folder named "-h".
  EXPECT_FALSE(fs::exists(dir / "p.pal"));
  EXPECT_FALSE(fs::exists(dir / "b.bmp"));
  // A mkdemo that took -h for its DIR argument would have made this folder.
  EXPECT_FALSE(fs::exists(dir / "-h"));
}

}  // namespace
