/*
 * Tests the run-length writer RLEWStream and reader RLERStream, each stacked on another stream. A
 * record starts with a count byte: with the top bit set, the low seven bits say how often the next
 * byte repeats; otherwise that many literal bytes follow. The encode and decode helpers split the
 * work into steps of a chosen size, because the result must not depend on how callers cut their
 * transfers. The writer holds data back, so flush has to come before the coded bytes are examined.
 */
#include "rlestrm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cut_window.h"
#include "memstrm.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The default step passes the whole input in one call. Twice the input plus 16 leaves ample room,
// since a record adds just one count byte to its literals.
Bytes encode(const Bytes& input, std::uint32_t step = 0xFFFFFFFFu) {
  Bytes out(input.size() * 2 + 16);
  MemRWStream target(static_cast<std::uint32_t>(out.size()), out.data());
  RLEWStream coder(target);
  for (std::size_t at = 0; at < input.size(); at += step) {
    const std::size_t n = std::min<std::size_t>(step, input.size() - at);
    EXPECT_TRUE(coder.write(static_cast<std::uint32_t>(n), input.data() + at));
  }
  // The coder's position counts bytes before coding; the position of the target gives the coded
  // length.
  EXPECT_EQ(coder.getPosition(), input.size());
  EXPECT_TRUE(coder.flush());
  out.resize(target.getPosition());
  return out;
}

// The records carry no total length, so the caller has to say how many bytes to expect.
Bytes decode(const Bytes& coded, std::size_t size, std::uint32_t step = 0xFFFFFFFFu) {
  MemRWStream source(static_cast<std::uint32_t>(coded.size()), static_cast<const void*>(coded.data()));
  RLERStream decoder(source);
  Bytes out(size);
  for (std::size_t at = 0; at < size; at += step) {
    const std::size_t n = std::min<std::size_t>(step, size - at);
    EXPECT_TRUE(decoder.read(static_cast<std::uint32_t>(n), out.data() + at));
  }
  return out;
}

Bytes repeat(std::uint8_t value, std::size_t count) { return Bytes(count, value); }

Bytes counting(std::size_t count) {
  Bytes out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(i);
  return out;
}

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(RLEStreamTest, EncodesRecordsExactly) {
  const std::uint8_t A = 'A', B = 'B', b = 0x62;
  struct Case {
    const char* name;
    Bytes input;
    Bytes coded;
  };
  // 200 different bytes become two records: 0x7E for the first 126, then 74 for the rest.
  Bytes literals200 = {0x7E};
  const Bytes first = counting(126);
  literals200.insert(literals200.end(), first.begin(), first.end());
  literals200.push_back(74);
  for (int i = 126; i < 200; ++i) literals200.push_back(static_cast<std::uint8_t>(i));
  // Four equal bytes give 0x80 + 4 = 0x84. For 130 equal bytes the first run takes 127 (0xFF) and
  // the remaining three form another (0x83). A pair is too short for a run of its own and stays
  // among the literals.
  const Case cases[] = {
      {"run then literal", {A, A, A, A, B}, {0x84, A, 0x01, B}},
      {"two literals", {A, B}, {0x02, A, B}},
      {"short run joins literals", {A, A, B}, {0x03, A, A, B}},
      {"run stops at 127", repeat(b, 130), {0xFF, b, 0x83, b}},
      {"literal record splits at 126", counting(200), literals200},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encode(c.input), c.coded) << c.name;
    EXPECT_EQ(encode(c.input, 1), c.coded) << c.name << " (byte by byte)";
  }
}

TEST(RLEStreamTest, DecodesRecordsAndRoundTrips) {
  const Bytes coded = {0x83, 'x', 0x01, 'y'};
  MemRWStream source(4, static_cast<const void*>(coded.data()));
  RLERStream decoder(source);
  std::uint8_t out[4] = {};
  ASSERT_TRUE(decoder.read(4, out));
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{'x', 'x', 'x', 'y'}));
  EXPECT_EQ(decoder.getPosition(), 4u);

  // Chosen to cross the record limits: 127 literals need a second record, and 1000 equal bytes
  // take seven runs of 127 and one of 111. The steps of 5 and 3 make calls begin and end inside
  // records.
  const Bytes inputs[] = {
      concat(concat(repeat(7, 300), counting(300)), repeat(0, 3)),
      concat(counting(127), repeat(1, 2)),
      repeat(9, 1000),
  };
  for (const Bytes& input : inputs) {
    const Bytes packed = encode(input, 5);
    EXPECT_EQ(decode(packed, input.size()), input);
    EXPECT_EQ(decode(packed, input.size(), 3), input);
  }
}

TEST(RLEStreamTest, DecodesTheSameWithAndWithoutTheSourcesWindow) {
  const Bytes input = concat(concat(concat(repeat(7, 300), counting(130)), repeat(0, 3)), concat(counting(5), repeat(4, 2)));
  const Bytes packed = encode(input);
  // The limits range from nothing, through less than one record, to more than all the packed data;
  // the decoded bytes must be the same for each.
  for (const std::uint32_t limit : {0u, 1u, 2u, 3u, 5u, 128u, 100000u}) {
    for (const std::uint32_t step : {1u, 7u, 1000u}) {
      CutWindow source(packed, limit);
      RLERStream decoder(source);
      Bytes out(input.size());
      for (std::size_t at = 0; at < out.size(); at += step)
        ASSERT_TRUE(decoder.read(static_cast<std::uint32_t>(std::min<std::size_t>(step, out.size() - at)), out.data() + at));
      EXPECT_EQ(out, input) << "window " << limit << ", step " << step;
      // After the last byte the source must stand exactly at its end, with no coded byte left
      // over.
      EXPECT_EQ(source.getPosition(), packed.size());
      std::uint8_t past = 0;
      EXPECT_FALSE(decoder.read(1, &past));
    }
  }
}

TEST(RLEStreamTest, SeeksByRestartingOrSkipping) {
  const Bytes input = concat(concat(counting(100), repeat(5, 900)), counting(250));
  const Bytes packed = encode(input);
  MemRWStream source(static_cast<std::uint32_t>(packed.size()), static_cast<const void*>(packed.data()));
  RLERStream decoder(source);
  std::uint8_t out[10] = {};
  // Records have no index, so the decoder must pass over all before the target. Offset 1200 lies
  // 200 bytes into the last part.
  ASSERT_TRUE(decoder.setPosition(1200));
  ASSERT_TRUE(decoder.read(10, out));
  EXPECT_EQ(Bytes(out, out + 10), Bytes(input.begin() + 1200, input.begin() + 1210));
  ASSERT_TRUE(decoder.setPosition(95));  // backwards: restart from the first record
  // These ten bytes are the literals 95 to 99 and five bytes of the run, so the read crosses from
  // one record into the next.
  ASSERT_TRUE(decoder.read(10, out));
  EXPECT_EQ(Bytes(out, out + 10), Bytes(input.begin() + 95, input.begin() + 105));
}

TEST(RLEStreamTest, ErrorsBelowAreCopiedAndStick) {
  // Coded data that promise 100 literals but hold 3.
  const Bytes damaged = {100, 1, 2, 3};
  MemRWStream source(4, static_cast<const void*>(damaged.data()));
  RLERStream decoder(source);
  std::uint8_t out[100] = {};
  EXPECT_FALSE(decoder.read(100, out));
  // The status comes from the source, which ran dry after three of the 100 literals.
  EXPECT_EQ(decoder.getStatus(), StreamIO::EndOfData);
  EXPECT_FALSE(decoder.read(1, out));

  std::uint8_t small[3] = {};
  MemRWStream target(3, small);
  RLEWStream coder(target);
  const Bytes input = counting(50);
  EXPECT_TRUE(coder.write(50, input.data()));  // still buffered
  // 50 literals need 51 coded bytes and the target holds 3. The shortage shows only here, when the
  // buffered record is written out.
  EXPECT_FALSE(coder.flush());
  EXPECT_EQ(coder.getStatus(), StreamIO::CannotOpen);
  EXPECT_FALSE(coder.write(1, input.data()));

  RLERStream detached;
  EXPECT_EQ(detached.getStatus(), StreamIO::NoStream);
  EXPECT_FALSE(detached.read(1, out));
  // A reader refuses to write, whether or not a stream is attached.
  EXPECT_FALSE(detached.write(1, out));
  EXPECT_EQ(detached.query(StreamIO::QueryKind), 7u);
  EXPECT_EQ(RLEWStream().query(StreamIO::QueryKind), 8u);
}

}  // namespace
