/*
 * Tests the LZH coder and decoder with round trips, codes worked out by hand and a comparison with
 * a plain second implementation. The encode and decode helpers run the two streams over memory,
 * while noise, text and skewed produce repeatable inputs. The decoder does not notice the end of
 * its data but runs on with zero bits, so the caller has to know the decoded size. Many tests cut
 * the same work up differently, by write size, read size or source window, and demand identical
 * results.
 */
#include "lzhstrm.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "../../tools/lib/plain_lzh.h"
#include "cut_window.h"
#include "memstrm.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes encode(const Bytes& input, std::uint32_t step = 0xFFFFFFFFu) {
  // Noise can grow when coded and empty input still yields a byte, hence the factor of two and the
  // 64 extra bytes. The buffer is cut to the real length at the end.
  Bytes out(input.size() * 2 + 64);
  MemRWStream target(static_cast<std::uint32_t>(out.size()), out.data());
  LZHWStream coder(target);
  for (std::size_t at = 0; at < input.size(); at += step) {
    const std::size_t n = std::min<std::size_t>(step, input.size() - at);
    EXPECT_TRUE(coder.write(static_cast<std::uint32_t>(n), input.data() + at));
  }
  EXPECT_EQ(coder.getPosition(), input.size());
  // Flushing writes out what the coder still holds, so the target's position is the coded length
  // only after this call.
  EXPECT_TRUE(coder.flush());
  EXPECT_EQ(coder.getStatus(), StreamIO::NoStream);  // a flushed coder is finished
  out.resize(target.getPosition());
  return out;
}

Bytes decode(const Bytes& coded, std::size_t size, std::uint32_t step = 0xFFFFFFFFu) {
  MemRWStream source(static_cast<std::uint32_t>(coded.size()), static_cast<const void*>(coded.data()));
  LZHRStream decoder(source);
  Bytes out(size);
  for (std::size_t at = 0; at < size; at += step) {
    // The last piece is shortened to what remains; with the default step the whole input goes in
    // one read.
    const std::size_t n = std::min<std::size_t>(step, size - at);
    EXPECT_TRUE(decoder.read(static_cast<std::uint32_t>(n), out.data() + at));
  }
  return out;
}

Bytes noise(std::size_t count, std::uint32_t seed) {
  Bytes out(count);
  for (auto& byte : out) {
    // A xorshift generator: the same seed gives the same bytes. The seed must not be 0, since
    // shifts and exclusive ors would keep it 0 for good.
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    byte = static_cast<std::uint8_t>(seed >> 24);
  }
  return out;
}

Bytes text(std::size_t count) {
  static const char* const words[] = {"the ", "aircraft ", "climbs ", "over ", "a ", "ridge ", "\r\n", "and ",
                                      "turns ", "east ", "at ", "low ", "level "};
  Bytes out;
  std::uint32_t pick = 1;
  while (out.size() < count) {
    pick = pick * 1103515245u + 12345u;
    // Takes the upper bits, because the low bits of such a generator repeat after few steps. 13 is
    // the number of words and has to follow the table.
    const std::string word = words[(pick >> 16) % 13];
    out.insert(out.end(), word.begin(), word.end());
  }
  out.resize(count);
  return out;
}

// Worked out by hand from the initial tree: 'A' is leaf 65, nine bits
// 111001101 from the root, then the pending bit's byte and the closing zero.
TEST(LZHStreamTest, KnownCodedForms) {
  EXPECT_EQ(encode({}), (Bytes{0x00}));
  // The first eight bits, 11100110, make 0xE6; the ninth, a 1, starts the next byte and gives
  // 0x80.
  EXPECT_EQ(encode({'A'}), (Bytes{0xE6, 0x80, 0x00}));
}

TEST(LZHStreamTest, RoundTripsAndIgnoresWriteSizes) {
  struct Case {
    const char* name;
    Bytes input;
  };
  // The lengths 59, 60 and 61 surround the look-ahead of 60 bytes, where the coder goes over from
  // a partly filled look-ahead to a full one.
  const Case cases[] = {
      {"one byte", {'A'}},
      {"shorter than the look-ahead", text(59)},
      {"exactly the look-ahead", text(60)},
      {"one past the look-ahead", text(61)},
      {"text", text(30000)},
      {"zeros", Bytes(70000, 0)},
      {"spaces match the preset window", Bytes(5000, ' ')},
      {"noise past a model rebuild", noise(50000, 7)},
  };
  for (const Case& c : cases) {
    const Bytes whole = encode(c.input);
    EXPECT_EQ(decode(whole, c.input.size()), c.input) << c.name;
    // A match can be longer than seven bytes, so the decoder has to carry the rest of it over into
    // the next read.
    EXPECT_EQ(decode(whole, c.input.size(), 7), c.input) << c.name << " (small reads)";
    // The coded bytes may depend only on the input, so the coder must not let the end of a write
    // call decide where a match ends.
    for (const std::uint32_t step : {1u, 13u, 60u, 4096u}) {
      EXPECT_EQ(encode(c.input, step), whole) << c.name << " written in steps of " << step;
    }
  }
  EXPECT_LT(encode(text(30000)).size(), 30000u / 2);
}

TEST(LZHStreamTest, SeeksAndReadsPastTheEnd) {
  const Bytes input = text(20000);
  const Bytes coded = encode(input);
  MemRWStream source(static_cast<std::uint32_t>(coded.size()), static_cast<const void*>(coded.data()));
  LZHRStream decoder(source);
  Bytes out(10000);
  ASSERT_TRUE(decoder.read(10000, out.data()));
  // Codes depend on the bytes decoded before them, so going back needs the starting state again,
  // not just an earlier source position. The seek to 15000 likewise has to account for all the
  // bytes it passes over.
  ASSERT_TRUE(decoder.setPosition(0));
  std::uint8_t again[32] = {};
  ASSERT_TRUE(decoder.read(32, again));
  EXPECT_EQ(Bytes(again, again + 32), Bytes(input.begin(), input.begin() + 32));
  ASSERT_TRUE(decoder.setPosition(15000));
  ASSERT_TRUE(decoder.read(32, again));
  EXPECT_EQ(Bytes(again, again + 32), Bytes(input.begin() + 15000, input.begin() + 15032));
  EXPECT_EQ(decoder.getPosition(), 15032u);

  // No end test: past the coded data the decoder runs on zero bits.
  const Bytes small = encode({'A', 'B'});
  MemRWStream shortSource(static_cast<std::uint32_t>(small.size()), static_cast<const void*>(small.data()));
  LZHRStream tail(shortSource);
  std::uint8_t two[2] = {};
  ASSERT_TRUE(tail.read(2, two));
  EXPECT_EQ(two[0], 'A');
  EXPECT_EQ(two[1], 'B');
  // Both bytes of the input are already decoded, so all 100 come from beyond it; the read still
  // reports success.
  std::uint8_t more[100] = {};
  EXPECT_TRUE(tail.read(100, more));
}

// Decoding from the source's window gives the bytes, results, source
// positions and statuses of reading the source a byte at a time (no window),
// after every call, at the end of the data and past it.
TEST(LZHStreamTest, WindowedDecodingMatchesByteReadsCallByCall) {
  struct Step {
    bool ok;
    std::uint32_t position;
    std::int32_t status;
    Bytes out;
    bool operator==(const Step&) const = default;
  };
  const Bytes inputs[] = {text(6000), {'A', 'B'}, noise(3000, 9)};
  for (const Bytes& input : inputs) {
    const Bytes coded = encode(input);
    for (const std::uint32_t step : {1u, 13u, 5000u}) {
      std::vector<Step> expected;
      // Limit 0 has to come first: it reads without a window and fills `expected`, against which
      // the other limits are compared.
      for (const std::uint32_t limit : {0u, 1u, 2u, 3u, 7u, 100u, 1u << 20}) {
        CutWindow source(coded, limit);
        LZHRStream decoder(source);
        std::vector<Step> trace;
        // Goes at least 40 bytes beyond the input, so the calls at and after the end of the coded
        // data are compared too.
        for (std::size_t at = 0; at < input.size() + 40; at += step) {
          Bytes out(step);
          const bool ok = decoder.read(step, out.data());
          trace.push_back({ok, source.getPosition(), source.getStatus(), out});
        }
        if (limit == 0) {
          expected = trace;
          Bytes all;
          for (const Step& t : trace) all.insert(all.end(), t.out.begin(), t.out.end());
          // Checks the reference run itself against the input; otherwise all windows could agree
          // on the same wrong bytes.
          ASSERT_EQ(Bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(input.size())), input);
        } else {
          ASSERT_EQ(trace, expected) << "window " << limit << ", step " << step << ", input " << input.size();
        }
      }
    }
  }
}

// Symbols of halving frequencies: a deep, lopsided tree.
Bytes skewed(std::size_t count) {
  const Bytes random = noise(count * 4, 5);
  Bytes out(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) word = word << 8 | random[i * 4 + k];
    // The value is the number of leading one bits in a random word: 0 about half the time, 1 a
    // quarter, 2 an eighth. A word starting with 1110 gives 3.
    out[i] = static_cast<std::uint8_t>(std::countl_one(word));
  }
  return out;
}

// A source whose reads fail with an I/O error from `limit` on.
class FailingSource : public MemRWStream {
 public:
  FailingSource(const Bytes& bytes, std::uint32_t limit)
      : MemRWStream(static_cast<std::uint32_t>(bytes.size()), static_cast<const void*>(bytes.data())), limit(limit) {}
  bool read(std::uint32_t count, void* out) override {
    // A read that would cross the limit fails as a whole, without delivering the bytes before it.
    if (getPosition() + count <= limit) return MemRWStream::read(count, out);
    status = IoError;
    return false;
  }
  // Offers no window, so the decoder has to go through read, where the failure is produced.
  const std::uint8_t* peek(std::uint32_t& available) override {
    available = 0;
    return nullptr;
  }

 private:
  std::uint32_t limit;
};

TEST(LZHStreamTest, CodesTheBytesOfThePlainCoder) {
  Bytes runs;
  // Run lengths go 1, 8, 15 and so on up to 92, then start again at 92 % 90 + 7 = 9. They fall on
  // both sides of the 60-byte look-ahead, and each run repeats its own length as the byte value.
  for (std::uint32_t n = 1; runs.size() < 20000; n = n % 90 + 7) runs.insert(runs.end(), n, static_cast<std::uint8_t>(n));
  Bytes mixed = text(5000);
  const Bytes tail = noise(5000, 21);
  mixed.insert(mixed.end(), tail.begin(), tail.end());
  mixed.insert(mixed.end(), 300, 0);
  struct Case {
    const char* name;
    Bytes input;
  };
  // The sizes around 4096 and 8192 put the end of the input just before, at and after a full turn
  // of the window.
  const Case cases[] = {
      {"empty", {}},
      {"one byte", {0xFF}},
      {"a long run", Bytes(10000, 'x')},
      {"runs", runs},
      {"text", text(40000)},
      {"noise", noise(40000, 11)},
      {"text, noise, zeros", mixed},
      {"deep tree", skewed(60000)},
      {"window less one", text(4095)},
      {"window", text(4096)},
      {"window and one", text(4097)},
      {"two windows of noise", noise(8192, 4)},
      {"noise coded to about an output block", noise(3650, 8)},
  };
  for (const Case& c : cases) {
    const Bytes coded = encode(c.input);
    // A round trip alone would miss an error that coder and decoder share. Here the coded bytes
    // must equal those of the plain coder, and each decoder must restore the input from them.
    EXPECT_EQ(coded, plain_lzh::Encoder().encode(c.input)) << c.name;
    Bytes plain(c.input.size());
    plain_lzh::Decoder(coded).decode(plain);
    EXPECT_EQ(plain, c.input) << c.name;
    EXPECT_EQ(decode(coded, c.input.size(), 5), plain) << c.name;
  }
}

// Past the end of a cut source, or a failed read of it, the decoder runs on
// zero bits whatever the sizes of the reads.
TEST(LZHStreamTest, CutSourceDecodesAlikeInAnyReads) {
  struct Outcome {
    bool ok = true;
    std::int32_t status = 0;
    Bytes out;
    bool operator==(const Outcome&) const = default;
  };
  auto run = [](StreamIO& source, std::size_t size, std::uint32_t step) {
    LZHRStream decoder(source);
    Outcome outcome;
    outcome.out.resize(size);
    for (std::size_t at = 0; at < size; at += step) {
      // The read stands to the left of &&, so it is still made after an earlier one has failed,
      // and one failure keeps `ok` false.
      outcome.ok = decoder.read(static_cast<std::uint32_t>(std::min<std::size_t>(step, size - at)), outcome.out.data() + at) && outcome.ok;
    }
    outcome.status = decoder.getStatus();
    // After a failure the bytes are dropped, so failed runs compare by result and status alone.
    if (!outcome.ok) outcome.out.clear();
    return outcome;
  };
  const Bytes input = text(6000);
  const Bytes coded = encode(input);
  // The cuts leave nothing, one byte, half the data, or all but the last two bytes.
  for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, coded.size() / 2, coded.size() - 2}) {
    const Bytes cutCoded(coded.begin(), coded.begin() + static_cast<std::ptrdiff_t>(cut));
    CutWindow unwindowed(cutCoded, 0);
    const Outcome once = run(unwindowed, input.size(), 0xFFFFFFFFu);
    EXPECT_TRUE(once.ok) << cut;
    EXPECT_EQ(once.status, StreamIO::Ok) << cut;
    // Only a longer cut surely holds the codes for the first 40 bytes; after that the output comes
    // from zero bits and need not match the input.
    if (cut > 100) {
      EXPECT_EQ(Bytes(once.out.begin(), once.out.begin() + 40), Bytes(input.begin(), input.begin() + 40)) << cut;
    }
    for (const std::uint32_t window : {0u, 3u, 1u << 20}) {
      CutWindow whole(cutCoded, window), bytewise(cutCoded, window);
      EXPECT_EQ(run(whole, input.size(), 0xFFFFFFFFu), once) << "cut at " << cut << ", window " << window;
      EXPECT_EQ(run(bytewise, input.size(), 1), once) << "cut at " << cut << ", window " << window << ", 1-byte reads";
      // The decoder takes every byte there is, and its zero bits do not move the source any
      // further.
      EXPECT_EQ(whole.getPosition(), cut);
    }
    // A read error at the cut must look just like the data ending there, with the decoder's status
    // still Ok.
    FailingSource failing(coded, static_cast<std::uint32_t>(cut));
    FailingSource failingBytewise(coded, static_cast<std::uint32_t>(cut));
    EXPECT_EQ(run(failing, input.size(), 0xFFFFFFFFu), once) << cut;
    EXPECT_EQ(run(failingBytewise, input.size(), 1), once) << cut;
  }
}

TEST(LZHStreamTest, DamagedInputStaysInBounds) {
  for (std::uint32_t seed = 1; seed < 20; ++seed) {
    // Coded input of 77 to 311 bytes is asked for 5000, so each run decodes noise and may go on
    // past its end. The helper expects every read to succeed; the bytes themselves are not
    // checked.
    const Bytes garbage = noise(64 + seed * 13, seed);
    EXPECT_EQ(decode(garbage, 5000).size(), 5000u);
  }
}

TEST(LZHStreamTest, TargetWriteErrorsAreReported) {
  const Bytes input = noise(10000, 3);
  std::uint8_t small[10] = {};
  MemRWStream target(10, small);
  LZHWStream coder(target);
  const bool written = coder.write(static_cast<std::uint32_t>(input.size()), input.data());
  const bool flushed = coder.flush();
  // Noise does not shrink to ten bytes, so an error must come up. It may appear in write or only
  // in flush, when held output goes out, so either one counts.
  EXPECT_FALSE(written && flushed);

  std::uint8_t tiny[1] = {};
  MemRWStream full(0, tiny);
  LZHWStream empty(full);
  EXPECT_FALSE(empty.flush());  // even the closing zero byte cannot be written

  LZHRStream detached;
  EXPECT_EQ(detached.getStatus(), StreamIO::NoStream);
  EXPECT_FALSE(detached.read(1, tiny));
  // Neither object has a stream attached, so these answers belong to the classes. Code 0 tells
  // reader and writer apart; codes 1 and 2 show that one only reads and the other only writes.
  const std::uint32_t readAnswers[] = {9, 0, 1, 1, 1};
  const std::uint32_t writeAnswers[] = {10, 1, 0, 0, 1};
  LZHWStream writer;
  for (std::uint32_t code = 0; code < 5; ++code) {
    EXPECT_EQ(detached.query(code), readAnswers[code]) << code;
    EXPECT_EQ(writer.query(code), writeAnswers[code]) << code;
  }
}

}  // namespace
