// The FLC player: frame order with and without looping, the colour range,
// pacing, header errors, and bad files that must be refused or clipped.
#include "../../tools/lib/flc_writer.h"
#include "flic.h"
#include "g_bitmap.h"
#include "g_pal.h"
#include "ui_fixture.h"
#include "v_assert.h"

using namespace uitest;
namespace fw = flcwrite;

namespace {

// Writes small FLC files with the flcwrite helpers, plays them with Flic and compares the shown
// pixels with the images they were made from. frame_image and animation supply the pictures and
// colours, save puts the bytes on disk, and shown reads the current frame back. For broken files,
// error_of turns the AppErrorRaised exception into its code: 13 for a file refused on opening, 15
// for a bad frame.
constexpr std::uint16_t kW = 13, kH = 7;  // an odd width exercises the delta's last-pixel word

// Frame f: a pattern that moves with f; frame `same` repeats frame 0.
fw::Bytes frame_image(std::int32_t f) {
  // The diagonal gets 0 to 49 and the other pixels 60 to 109. At x 2, y 1, frame 1 the value is (6
  // + 7 + 11) % 50 + 60 = 84. From one frame number to the next each pixel changes, so a missed
  // update shows.
  fw::Bytes b(kW * kH);
  for (std::int32_t y = 0; y < kH; ++y)
    for (std::int32_t x = 0; x < kW; ++x) b[static_cast<std::size_t>(y * kW + x)] = static_cast<std::uint8_t>((x * 3 + y * 7 + f * 11) % 50 + (x == y ? 0 : 60));
  return b;
}

fw::Animation animation(std::int32_t frames, bool loop) {
  fw::Animation a;
  a.width = kW;
  a.height = kH;
  a.speedMs = 50;
  a.loop = loop;
  // For a loop the last image repeats the first: ten frames then hold images 0 to 8 and 0 again.
  for (std::int32_t f = 0; f < frames; ++f) a.frames.push_back(frame_image(loop && f == frames - 1 ? 0 : f));
  // Green is 1 for the whole palette, which lets a test see by the green value whether an entry
  // came from the file.
  for (std::int32_t i = 0; i < 256; ++i) a.palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), 1, 2};
  return a;
}

std::string save(const fw::Bytes& bytes, const std::string& name) {
  const std::string path = ::testing::TempDir() + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  // A file that couldn't be written still returns its path, and opening it then fails the test
  // that uses it.
  if (f == nullptr) return path;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

// Copies the frame row by row through pixelAt, so the result has no gaps even if rows in the
// bitmap are spaced wider than the frame.
fw::Bytes shown(const Flic& flic) {
  fw::Bytes b;
  const GFXBitmap* frame = flic.getFrame();
  for (std::int32_t y = 0; y < frame->height; ++y) b.insert(b.end(), frame->pixelAt(0, y), frame->pixelAt(0, y) + frame->width);
  return b;
}

// Returns the code of the error, or -1 if the file opens and plays the given number of steps. The
// constructor already decodes the first frame, so a fault there shows with 0 advances.
std::int32_t error_of(const std::string& path, std::int32_t advances = 0) {
  try {
    Flic flic(path, kFlicLoop, 0, 255);
    for (std::int32_t i = 0; i < advances; ++i) (void)flic.advance(true);
  } catch (const AppErrorRaised& e) {
    return e.code;
  }
  return -1;
}

class FlicTest : public UiTest {};

// The constructor shows image 0 and eight steps bring images 1 to 8. The next step returns false
// and keeps image 8: without the loop flag the tenth frame in the file isn't shown.
TEST_F(FlicTest, WithoutTheLoopFlagFramesOneToNineShow) {
  const std::string path = save(fw::write_animation(animation(10, false)), "ten.flc");
  Flic flic(path, 0, 0, 255);
  EXPECT_EQ(shown(flic), frame_image(0));
  for (std::int32_t f = 1; f <= 8; ++f) {
    ASSERT_TRUE(flic.advance(true)) << f;
    EXPECT_EQ(shown(flic), frame_image(f)) << "frame " << f + 1;
  }
  EXPECT_FALSE(flic.advance(true));
  EXPECT_EQ(shown(flic), frame_image(8));
}

TEST_F(FlicTest, ALoopGoesOnWithTheSecondChunk) {
  const fw::Bytes bytes = fw::write_animation(animation(10, true));
  FlicHeader header;
  ASSERT_TRUE(flic_read_header(bytes, header));
  Flic flic(save(bytes, "loop.flc"), kFlicLoop, 0, 255);
  // The first frame was used up on opening, so the next chunk to play is the second one.
  EXPECT_EQ(flic.getCurrent(), header.frame2);
  for (std::int32_t f = 1; f < 10; ++f) ASSERT_TRUE(flic.advance(true));
  EXPECT_EQ(shown(flic), frame_image(0)) << "the last frame repeats the first";
  EXPECT_EQ(flic.getCurrent(), header.frame2) << "after the last frame, the chunk at offset 84";
  ASSERT_TRUE(flic.advance(true));
  EXPECT_EQ(shown(flic), frame_image(1));
  // With the step above, this round takes ten steps where the first took nine: nine frame chunks
  // and then the ring chunk. It ends on the first image again, with the second chunk next.
  for (std::int32_t f = 2; f < 11; ++f) ASSERT_TRUE(flic.advance(true));
  EXPECT_EQ(shown(flic), frame_image(0)) << "the ring chunk brings the first frame back";
  EXPECT_EQ(flic.getCurrent(), header.frame2);
}

TEST_F(FlicTest, ColoursOnlyWithinTheRangeAndPacing) {
  GFXPaletteEntry before[256];
  // Entries outside the range must keep these values, so they are read before the file is opened.
  host.getPalette()->getEntries(before);
  fw::Animation a = animation(5, false);
  a.firstColour = 0;
  a.lastColour = 255;
  // The file carries colours 0 to 255, but the player is allowed 32 to 245. Opening shows the
  // first frame, which already sets them.
  Flic flic(save(fw::write_animation(a), "colours.flc"), 0, 32, 245);
  GFXPaletteEntry after[256];
  host.getPalette()->getEntries(after);
  for (std::int32_t i = 0; i < 256; ++i) {
    // Both ends belong to the range.
    const bool inside = i >= 32 && i <= 245;
    EXPECT_EQ(after[i].green, inside ? 1 : before[i].green) << i;
  }
  // The animation runs at 50 ms a frame. A step taken at 100 makes the next one due at 150, so 149
  // is still too early. Passing false respects this pacing; the other tests pass true to step
  // regardless of the clock.
  host.clockMs = 100;
  EXPECT_TRUE(flic.advance(false));
  EXPECT_FALSE(flic.advance(false)) << "twice in the same millisecond";
  host.clockMs = 149;
  EXPECT_FALSE(flic.advance(false));
  host.clockMs = 150;
  EXPECT_TRUE(flic.advance(false));
}

TEST_F(FlicTest, OtherSubChunkKinds) {
  // One value for the whole frame, different from the 0 that the second frame must leave.
  fw::Bytes raw(kW * kH, 33);
  // The first frame is a type 16 chunk of plain pixels. In the second, the unknown type 99 follows
  // the clear and must be passed over by its size.
  const fw::Bytes bytes = fw::flc_file(2, kW, kH, 10, {fw::frame_chunk({fw::sub_chunk(16, raw)}),
                                                      fw::frame_chunk({fw::sub_chunk(13, {}), fw::sub_chunk(99, {1, 2})})});
  Flic flic(save(bytes, "kinds.flc"), kFlicLoop, 0, 255);
  EXPECT_EQ(shown(flic), raw);
  ASSERT_TRUE(flic.advance(true));
  EXPECT_EQ(shown(flic), fw::Bytes(kW * kH, 0)) << "type 13 clears, unknown types are skipped";
}

TEST_F(FlicTest, BadHeadersEndWithError13) {
  // Counted before the first bad file, so a rise must come from the files opened below.
  const std::uint32_t warnings = vantor_assert().warningCount();
  fw::Bytes bad = fw::write_animation(animation(2, false));
  // Byte 4 is the low byte of the file's type mark, so the header is no longer known.
  bad[4] = 0;
  EXPECT_EQ(error_of(save(bad, "magic.flc")), 13);
  EXPECT_GT(vantor_assert().warningCount(), warnings) << "\"Bad header data\" is logged";
  EXPECT_EQ(error_of(save({}, "empty.flc")), 13);
  // save writes a file named x; the longer path names one that doesn't exist.
  EXPECT_EQ(error_of(save(bad, "x") + ".missing"), 13);
  fw::Bytes far = fw::write_animation(animation(2, false));
  fw::set32(far, 84, 0x7FFFFFF0);
  EXPECT_EQ(error_of(save(far, "far.flc")), 13) << "a frame offset past the end";
}

TEST_F(FlicTest, BadFramesAreRefusedAndWritesAreClipped) {
  const fw::Bytes good = fw::write_animation(animation(3, true));
  FlicHeader header;
  ASSERT_TRUE(flic_read_header(good, header));
  // The file offset of the second frame chunk. The patches below are placed from here: the chunk
  // size at 0, its type at 4, and the first sub-chunk's size at 16, after the 16-byte chunk
  // header.
  const std::size_t second = header.frame2;
  // Returns a copy of the good file with some bytes overwritten, so each case differs from a
  // working file in one field.
  const auto with = [&](std::size_t at, std::vector<std::uint8_t> value) {
    fw::Bytes b = good;
    for (std::size_t i = 0; i < value.size(); ++i) b[at + i] = value[i];
    return b;
  };
  fw::Bytes cut = good;
  // Leaves the second frame's header and just 4 bytes of what follows it.
  cut.resize(second + 20);
  // A delta whose row skip and packets point far past the frame.
  fw::Bytes wild;
  // The delta announces two rows. Their packets are well formed, and it is the positions they name
  // that lie outside the 13 x 7 frame.
  fw::put16(wild, 2);
  fw::put16(wild, 0xC000);  // skip 16384 rows
  fw::put16(wild, 1);
  // Skip 200 columns, then copy three words, the six bytes 1 to 6.
  wild.insert(wild.end(), {200, 3, 1, 2, 3, 4, 5, 6});
  fw::put16(wild, 1);
  wild.insert(wild.end(), {250, 0x80, 9, 9});  // repeat 128 words from column 250
  const fw::Bytes clipped = fw::flc_file(2, kW, kH, 10, {fw::frame_chunk({fw::sub_chunk(15, fw::encode_brun(frame_image(0), kW, kH))}),
                                                         fw::frame_chunk({fw::sub_chunk(7, wild)})});
  // 0x85 read as a signed byte is 133 - 256 = -123, and a negative count means plain bytes to
  // copy.
  fw::Bytes shortRun = fw::sub_chunk(15, {0, 0x85, 1});  // copy 123 bytes from 1
  const fw::Bytes overrun = fw::flc_file(1, kW, kH, 10, {fw::frame_chunk({shortRun})});
  struct Case {
    const char* name;
    fw::Bytes bytes;
    std::int32_t advances;
    std::int32_t code;  // -1: plays without error
  };
  // The good file takes six steps with three frames, so it also passes the loop's end. The
  // byte-run fault sits in the first frame and must show without any step. The far delta isn't an
  // error: its writes are cut off and the file plays on.
  const Case cases[] = {
      {"the good file", good, 6, -1},
      {"a frame of the wrong type", with(second + 4, {0, 0}), 1, 15},
      {"a chunk size of 0", with(second, {0, 0, 0, 0}), 1, 15},
      {"a chunk running past the end", with(second, {0xFF, 0xFF, 0, 0}), 1, 15},
      {"a sub-chunk overrunning its chunk", with(second + 16, {0xFF, 0, 0, 0}), 1, 15},
      {"a file cut inside a frame", cut, 1, 15},
      {"a byte run reading past its data", overrun, 0, 15},
      {"a delta writing far outside the frame", clipped, 2, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(save(c.bytes, "bad.flc"), c.advances), c.code) << c.name;
}

}  // namespace
