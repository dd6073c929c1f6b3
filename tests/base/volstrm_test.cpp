/*
 * Writes small volume files into a temporary folder, opens them again with the reader and compares
 * what comes back with what went in. The fixture owns the folder and builds a five-entry sample
 * volume, which the lookup, loose-file and update tests start from and the damage tests patch, cut
 * or scramble. Data takes the same path throughout: a writer adds entries and is closed, then a
 * reader opens the file, opens an entry by name or id, and reads from that current entry. Inputs
 * come from fixed seeds and a fixed phrase, so a failure repeats on the next run.
 */
#include "volstrm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Xorshift generator that keeps the top byte of each state, giving the coders data with little to
// compress. The seed must not be 0: shifts and XORs of zero stay zero, and the result would be all
// zero bytes.
Bytes noise(std::size_t count, std::uint32_t seed) {
  Bytes out(count);
  for (auto& byte : out) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    byte = static_cast<std::uint8_t>(seed >> 24);
  }
  return out;
}

// Appends whole copies of the 39-character phrase until there is enough, then cuts: text(5000)
// grows to 129 copies, 5031 bytes, before the resize. The repetition gives a compressor long
// matches.
Bytes text(std::size_t count) {
  const std::string phrase = "radar lock at low level, turning east; ";
  Bytes out;
  while (out.size() < count) out.insert(out.end(), phrase.begin(), phrase.end());
  out.resize(count);
  return out;
}

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

class VolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name and the fixture's address form the folder name. An address can recur in a
    // later run, so leftovers are removed before the folder is created.
    dir = fs::temp_directory_path() /
          ("volstrm_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  [[nodiscard]] std::string path(const char* name) const { return (dir / name).string(); }

  // Reads from whichever entry is open, so the caller opens one first. A failed read is recorded
  // but does not stop the test; the caller's comparison still runs. Size 0 skips the read because
  // an empty vector's data() may be null.
  static Bytes readEntry(VolumeRStream& volume, std::uint32_t size) {
    Bytes out(size);
    if (size != 0) {
      EXPECT_TRUE(volume.read(size, out.data()));
    }
    return out;
  }

  static Bytes fileBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // The stream is a temporary, so it is flushed and closed when the statement ends and the file
  // can be opened right after the call. An existing file is replaced, which lets the damage tests
  // reuse one name.
  static void writeFile(const std::string& file, const Bytes& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // ALPHA, beta, Gamma and ids 7 and 300, added out of order.
  std::string makeSample() {
    const std::string file = path("sample.vol");
    VolumeRWStream writer;
    // Eight slots and 64 bytes for names; five entries leave three slots free. EXPECT is used here
    // because the ASSERT macros need a function that returns void.
    EXPECT_TRUE(writer.createVolume(file, 8, 64));
    EXPECT_TRUE(writer.addBytesById(300, VolumeLZH, text(5000)));
    EXPECT_TRUE(writer.addBytesByName("Gamma", VolumeStored, bytes_of("gamma data")));
    EXPECT_TRUE(writer.addBytesByName("beta", VolumeRLE, bytes_of("xxxyz")));
    EXPECT_TRUE(writer.addBytesById(7, VolumeStored, {}));
    EXPECT_TRUE(writer.addBytesByName("ALPHA", VolumeStored, bytes_of("first")));
    EXPECT_TRUE(writer.closeVolume());
    return file;
  }

  fs::path dir;
};

TEST_F(VolumeTest, FindsEntriesByNameWithoutCaseAndById) {
  VolumeRStream volume;
  ASSERT_TRUE(volume.openVolume(makeSample()));
  const auto entries = volume.entries();
  // The count covers all slots, free ones included. Names come first, ordered without regard to
  // case, then ids in ascending order, then the free slots, whatever the order of adding.
  ASSERT_EQ(entries.size(), 8u);
  EXPECT_EQ(volume.entryName(entries[0]), "ALPHA");
  EXPECT_EQ(volume.entryName(entries[1]), "beta");
  EXPECT_EQ(volume.entryName(entries[2]), "Gamma");
  EXPECT_EQ(entries[3].id, 7u);
  EXPECT_EQ(entries[4].id, 300u);
  EXPECT_TRUE(entries[5].isFree());

  struct Case {
    const char* name;
    std::int32_t size;
  };
  // Sizes are those of the decoded data. -1 means there is no such entry, which differs from the 0
  // of an entry that exists but is empty, such as id 7 below.
  const Case byName[] = {{"GAMMA", 10}, {"gamma", 10}, {"Alpha", 5}, {"BETA", 5}, {"delta", -1}, {"", -1}};
  for (const Case& c : byName) EXPECT_EQ(volume.sizeByName(c.name), c.size) << c.name;
  EXPECT_EQ(volume.sizeById(300), 5000);
  EXPECT_EQ(volume.sizeById(7), 0);
  EXPECT_EQ(volume.sizeById(8), -1);
  EXPECT_EQ(volume.sizeById(0xFFFFFFFFu), -1);  // free slots are not entries

  ASSERT_TRUE(volume.openByName("gamma"));
  EXPECT_EQ(readEntry(volume, 10), bytes_of("gamma data"));
  ASSERT_TRUE(volume.openById(300));
  EXPECT_EQ(readEntry(volume, 5000), text(5000));
  EXPECT_FALSE(volume.openByName("delta"));
  EXPECT_FALSE(volume.openById(8));
}

TEST_F(VolumeTest, SearchesNeverStopAtTheOtherKind) {
  const std::string file = path("kinds.vol");
  {
    VolumeRWStream writer;
    ASSERT_TRUE(writer.createVolume(file, 4, 16));
    ASSERT_TRUE(writer.addBytesById(1, VolumeStored, bytes_of("one")));
    ASSERT_TRUE(writer.addBytesById(2, VolumeStored, bytes_of("two")));
    ASSERT_TRUE(writer.addBytesByName("Z", VolumeStored, bytes_of("z")));
    ASSERT_TRUE(writer.closeVolume());
  }
  VolumeRStream volume;
  ASSERT_TRUE(volume.openVolume(file));
  // One name is followed by two ids in this table. The lookups take both kinds, and the misses lie
  // just outside them: id 0 is below the lowest id and "A" sorts before "Z".
  EXPECT_NE(volume.findByName("z"), nullptr);
  EXPECT_NE(volume.findById(2), nullptr);
  EXPECT_NE(volume.findById(1), nullptr);
  EXPECT_EQ(volume.findById(0), nullptr);
  EXPECT_EQ(volume.findByName("A"), nullptr);
}

TEST_F(VolumeTest, CodedEntriesAndAddresses) {
  VolumeRStream volume;
  ASSERT_TRUE(volume.openVolume(makeSample()));
  ASSERT_TRUE(volume.openByName("beta"));
  EXPECT_EQ(volume.query(StreamIO::QueryKind), 7u);
  EXPECT_EQ(readEntry(volume, 5), bytes_of("xxxyz"));
  const std::uint8_t* coded = volume.addressByName("beta");
  ASSERT_NE(coded, nullptr);
  // The address leads to the bytes as coded, while read() above returned them decoded. 0x83 'x' is
  // a run of three, 0x02 announces the two literal bytes 'y' and 'z'; both forms happen to be five
  // bytes long.
  EXPECT_EQ(Bytes(coded, coded + 5), (Bytes{0x83, 'x', 0x02, 'y', 'z'}));

  const std::uint8_t* stored = volume.addressByName("ALPHA");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(Bytes(stored, stored + 5), bytes_of("first"));
  EXPECT_EQ(volume.addressById(7), nullptr);  // size 0
  EXPECT_EQ(volume.addressById(8), nullptr);

  ASSERT_TRUE(volume.openById(7));
  std::uint8_t byte = 0;
  // An empty entry can be opened, and reading zero bytes from it succeeds. Once the entry is
  // closed, a read fails.
  EXPECT_TRUE(volume.read(0, &byte));
  volume.close();
  EXPECT_FALSE(volume.read(1, &byte));
}

TEST_F(VolumeTest, RoundTripsEveryCoding) {
  const std::string file = path("round.vol");
  // Repetitive text, noise, one long run, a single byte and nothing at all: three codings times
  // five inputs make 15 entries, which fit the 16 slots. No name space is needed, as all of them
  // go by id.
  const Bytes inputs[] = {text(20000), noise(20000, 5), Bytes(3000, 0), bytes_of("z"), {}};
  const VolumeCompression codings[] = {VolumeStored, VolumeRLE, VolumeLZH};
  {
    VolumeRWStream writer;
    ASSERT_TRUE(writer.createVolume(file, 16, 0));
    std::uint32_t id = 100;
    for (const VolumeCompression coding : codings) {
      for (const Bytes& input : inputs) ASSERT_TRUE(writer.addBytesById(id++, coding, input)) << id;
    }
    ASSERT_TRUE(writer.closeVolume());
  }
  VolumeRStream volume;
  ASSERT_TRUE(volume.openVolume(file));
  // Both loops nest as they did when writing, so an id alone identifies its case: 107 is 100 + 1 *
  // 5 + 2, the 3000 zero bytes under VolumeRLE. Changing one nesting means changing the other.
  std::uint32_t id = 100;
  for (const VolumeCompression coding : codings) {
    for (const Bytes& input : inputs) {
      SCOPED_TRACE(id);
      ASSERT_TRUE(volume.openById(id));
      EXPECT_EQ(volume.findById(id)->compression, coding);
      // The id advances here, so the lookups by id must stay above this line. The read below needs
      // no id, as it uses the entry opened earlier.
      EXPECT_EQ(volume.sizeById(id++), static_cast<std::int32_t>(input.size()));
      EXPECT_EQ(readEntry(volume, static_cast<std::uint32_t>(input.size())), input);
    }
  }
}

TEST_F(VolumeTest, LooseFilesOverrideEntries) {
  const std::string file = makeSample();
  fs::create_directories(dir / "data");
  // A loose file for an id is named by eight hexadecimal digits: 300 is 0x12C. Its nine bytes
  // replace the 5000 in the volume.
  writeFile((dir / "data" / "0000012C.raw").string(), bytes_of("loose 300"));
  writeFile((dir / "data" / "ALPHA").string(), bytes_of("loose alpha"));
  fs::create_directories(dir / "data" / "00000007.dir");  // a folder never wins
  VolumeRStream volume;
  ASSERT_TRUE(volume.openVolume(file));
  // The leading semicolon puts an empty element ahead of the folder; the search has to get past
  // it.
  volume.setSearchPath(";" + (dir / "data").string());
  EXPECT_EQ(volume.sizeById(300), 9);
  ASSERT_TRUE(volume.openById(300));
  EXPECT_EQ(readEntry(volume, 9), bytes_of("loose 300"));
  ASSERT_TRUE(volume.openByName("alpha"));
  EXPECT_EQ(readEntry(volume, 11), bytes_of("loose alpha"));
  EXPECT_EQ(volume.sizeById(7), 0);
  ASSERT_TRUE(volume.openByName("Gamma"));
  EXPECT_EQ(readEntry(volume, 10), bytes_of("gamma data"));
}

TEST_F(VolumeTest, WriterUpdatesRemovesAndCompacts) {
  const std::string file = makeSample();
  const std::string packed = path("packed.vol");
  {
    VolumeRWStream writer;
    ASSERT_TRUE(writer.openVolume(file));
    // Same stored size: rewritten in place.
    const std::uint32_t offset = writer.findByName("gamma")->offset;
    ASSERT_TRUE(writer.addBytesByName("GAMMA", VolumeStored, bytes_of("GAMMA DATA")));
    EXPECT_EQ(writer.findByName("gamma")->offset, offset);
    // Updating under another spelling keeps the name as first stored.
    EXPECT_EQ(writer.entryName(*writer.findByName("gamma")), "Gamma");
    // An empty entry's chunk has an open length: rewriting it in place
    // would run over the entries after it.
    EXPECT_FALSE(writer.openById(7));
    ASSERT_TRUE(writer.openByName("alpha"));
    ASSERT_TRUE(writer.write(5, "FIRST"));
    ASSERT_TRUE(writer.finish());
    ASSERT_TRUE(writer.removeByName("beta"));
    ASSERT_TRUE(writer.removeById(300));
    EXPECT_FALSE(writer.removeById(300));
    ASSERT_TRUE(writer.addBytesByName("delta", VolumeLZH, text(3000)));
    EXPECT_FALSE(writer.compact(file, 8, 64));  // already a volume
    // Four entries are left, ALPHA, delta, Gamma and 7, so they fill the four slots exactly. Their
    // names take 18 of the 32 bytes, each with its NUL.
    ASSERT_TRUE(writer.compact(packed, 4, 32));
    ASSERT_TRUE(writer.closeVolume());
  }
  EXPECT_LT(fs::file_size(packed), fs::file_size(file));
  for (const std::string& name : {file, packed}) {
    VolumeRStream volume;
    ASSERT_TRUE(volume.openVolume(name)) << name;
    EXPECT_EQ(volume.sizeByName("beta"), -1);
    EXPECT_EQ(volume.sizeById(300), -1);
    ASSERT_TRUE(volume.openByName("gamma"));
    EXPECT_EQ(readEntry(volume, 10), bytes_of("GAMMA DATA"));
    ASSERT_TRUE(volume.openByName("DELTA"));
    EXPECT_EQ(readEntry(volume, 3000), text(3000));
    ASSERT_TRUE(volume.openByName("alpha"));
    EXPECT_EQ(readEntry(volume, 5), bytes_of("FIRST"));
    EXPECT_EQ(volume.sizeById(7), 0);
  }
}

TEST_F(VolumeTest, WriterLimitsAreReported) {
  const std::string file = path("small.vol");
  VolumeRWStream writer;
  ASSERT_TRUE(writer.createVolume(file, 2, 8));
  EXPECT_FALSE(writer.addBytesByName("much too long", VolumeStored, bytes_of("x")));
  ASSERT_TRUE(writer.addBytesByName("abc", VolumeStored, bytes_of("x")));
  EXPECT_FALSE(writer.addBytesByName("defg", VolumeStored, bytes_of("x")));  // 4 + NUL + 4 > 8
  // This id marks a free slot, so no entry may use it.
  EXPECT_FALSE(writer.addBytesById(0xFFFFFFFFu, VolumeStored, bytes_of("x")));
  EXPECT_FALSE(writer.addBytesById(1, static_cast<VolumeCompression>(2), bytes_of("x")));
  ASSERT_TRUE(writer.addBytesById(1, VolumeStored, bytes_of("x")));
  EXPECT_FALSE(writer.addBytesById(2, VolumeStored, bytes_of("x")));  // no slot left

  // More bytes than declared for a stored entry: the cut is reported.
  ASSERT_TRUE(writer.addById(1, VolumeStored, 2));
  const std::uint8_t three[3] = {1, 2, 3};
  EXPECT_FALSE(writer.write(3, three));
  EXPECT_FALSE(writer.finish());
  ASSERT_TRUE(writer.closeVolume());

  VolumeRStream volume;
  ASSERT_TRUE(volume.openVolume(file));
  EXPECT_EQ(volume.sizeByName("ABC"), 1);
}

TEST_F(VolumeTest, DamagedVolumesDoNotOpen) {
  VolumeRStream volume;
  EXPECT_FALSE(volume.openVolume(path("missing.vol")));
  writeFile(path("empty.vol"), {});
  EXPECT_FALSE(volume.openVolume(path("empty.vol")));
  EXPECT_FALSE(volume.openVolume(dir.string()));

  const Bytes good = fileBytes(makeSample());
  // Layout: VOL 0, volh 8, vols 16 (used 24, area 28..91), voli 92 (data 100..), entries from 212.
  const std::size_t indexData = 100;
  struct Patch {
    const char* name;
    std::size_t at;
    std::uint32_t value;
  };
  // Index entries are 14 bytes apart: entryField(3, 4) is 100 + 42 + 4 = 146, the offset field of
  // the empty entry with id 7.
  const auto entryField = [&](int entry, int field) { return indexData + entry * 14 + field; };
  const Patch patches[] = {
      {"name offset past the area", entryField(0, 0), 64},
      {"offset past the end", entryField(3, 4), 0x00FFFFFF},
      {"offset at the last byte", entryField(3, 4), static_cast<std::uint32_t>(good.size() - 1)},
      {"stored size past the end", entryField(2, 8), 100000},
      {"string area longer than the file", 20, 0x80FFFFFF},
      {"used past the capacity", 24, 1000},
      {"index longer than the file", 96, 0x8FFFFFFF},
      {"volume tag", 0, 0x20204F56},
      {"no head chunk", 8, 0x686C6F77},
  };
  for (const Patch& p : patches) {
    Bytes bad = good;
    // Stores the value low byte first, over four bytes: 0x20204F56 turns the leading "VOL" tag
    // into "VO" and two spaces.
    for (int i = 0; i < 4; ++i) bad[p.at + i] = static_cast<std::uint8_t>(p.value >> (8 * i));
    writeFile(path("bad.vol"), bad);
    EXPECT_FALSE(volume.openVolume(path("bad.vol"))) << p.name;
    // The same reader object is used for each patch, so a failed open has to leave it closed and
    // without entries.
    EXPECT_TRUE(volume.entries().empty()) << p.name;
    EXPECT_FALSE(volume.isOpen()) << p.name;
  }
  for (std::size_t size = 1; size < good.size(); size += 5) {
    writeFile(path("cut.vol"), Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)));
    const bool opened = volume.openVolume(path("cut.vol"));
    // Every cut reaches into an entry's data (only pad bytes may go).
    EXPECT_FALSE(opened && size < good.size() - 3) << size;
    if (opened) {
      for (const VolumeEntry& entry : volume.entries()) {
        if (entry.isFree() || !volume.openById(entry.id)) continue;
        // What is read does not matter here; the read just has to stay within the shortened file.
        std::vector<std::uint8_t> out(entry.size);
        (void)volume.read(entry.size, out.data());
      }
    }
  }
}

TEST_F(VolumeTest, ScrambledVolumesStayInBounds) {
  const Bytes good = fileBytes(makeSample());
  for (std::uint32_t round = 1; round <= 60; ++round) {
    Bytes bad = good;
    const Bytes picks = noise(8, round);
    // Two picks form a position, reduced to the file size. The | 1 keeps the mask from being zero,
    // so each XOR changes its byte.
    for (int i = 0; i < 4; ++i) bad[(picks[2 * i] * 256 + picks[2 * i + 1]) % bad.size()] ^= picks[i] | 1;
    writeFile(path("scrambled.vol"), bad);
    VolumeRStream volume;
    if (!volume.openVolume(path("scrambled.vol"))) continue;
    for (const VolumeEntry& entry : volume.entries()) {
      if (entry.isFree()) continue;
      const bool opened = entry.named != 0 ? volume.openByName(volume.entryName(entry)) : volume.openById(entry.id);
      if (!opened) continue;
      // A scrambled size field can claim up to 4 GB, so the buffer is capped at 65536 bytes.
      std::vector<std::uint8_t> out(std::min<std::uint32_t>(entry.size, 1u << 16));
      (void)volume.read(static_cast<std::uint32_t>(out.size()), out.data());
      const std::uint8_t* address = volume.addressById(entry.id);
      if (address != nullptr && entry.compression == VolumeStored && entry.size > 0) {
        // Touches the last byte the entry claims; volatile keeps the compiler from dropping the
        // read. Coded entries are left out because their size counts decoded bytes, not those at
        // the address.
        volatile std::uint8_t last = address[entry.size - 1];
        (void)last;
      }
    }
  }
}

}  // namespace
