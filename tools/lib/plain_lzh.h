/*
 * Codes and decodes LZH streams held in memory, with a sliding window for repeated strings and an
 * adaptive Huffman tree for literals and match lengths. Encoder and decoder start from the same
 * window and the same tree, and both update the tree after each symbol, so they stay in step
 * without any table in the stream. Match positions bypass the tree and use a fixed prefix code.
 * Window, tree and bit buffer carry over between calls, so an object serves for one stream.
 */
#pragma once
// The LZH format coded and decoded in the plainest way, for the coders'
// tests and benchmarks to hold their bytes against.

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "lzhstrm.h"

namespace plain_lzh {

using Bytes = std::vector<std::uint8_t>;

// The adaptive Huffman tree of the LZH format kept plainly: leaves and
// nodes in one frequency-ordered array, the leader of a block found by a
// scan, the tree rebuilt from halved leaf frequencies at the limit.
class Tree {
 protected:
  // Starts with equal counts: the leaves fill the front of the array, and each neighbouring pair
  // is joined under a node further on. A son value of T or more marks a leaf and holds symbol + T,
  // while prnt[symbol + T] leads back to the leaf's place.
  Tree() {
    using namespace lzh;
    for (std::int32_t i = 0; i < N_CHAR; ++i) {
      freq[i] = 1;
      son[i] = static_cast<std::uint16_t>(i + T);
      prnt[i + T] = static_cast<std::uint16_t>(i);
    }
    for (std::int32_t i = 0, j = N_CHAR; j <= R; i += 2, ++j) {
      freq[j] = static_cast<std::uint16_t>(freq[i] + freq[i + 1]);
      son[j] = static_cast<std::uint16_t>(i);
      prnt[i] = prnt[i + 1] = static_cast<std::uint16_t>(j);
    }
    // A sentinel larger than any count, so the scan in update stops before leaving the array. The
    // root's parent of 0 is what ends update's climb.
    freq[T] = 0xFFFF;
    prnt[R] = 0;
  }

  // Keeps only the leaves, halves their counts and builds the inner nodes afresh, so old
  // statistics lose weight and counts stay within 16 bits.
  void reconstruct() {
    using namespace lzh;
    std::int32_t j = 0;
    for (std::int32_t i = 0; i < T; ++i)
      if (son[i] >= T) {
        // Rounds up, so a count of 1 stays 1 and no symbol drops to zero.
        freq[j] = static_cast<std::uint16_t>((freq[i] + 1) / 2);
        son[j++] = son[i];
      }
    for (std::int32_t i = 0, node = N_CHAR; node < T; i += 2, ++node) {
      const std::uint16_t f = static_cast<std::uint16_t>(freq[i] + freq[i + 1]);
      // Finds the place that keeps the array ordered by count; a new node goes behind entries with
      // an equal count.
      std::int32_t k = node - 1;
      while (f < freq[k]) --k;
      ++k;
      for (std::int32_t m = node; m > k; --m) freq[m] = freq[m - 1], son[m] = son[m - 1];
      freq[k] = f;
      son[k] = static_cast<std::uint16_t>(i);
    }
    // Entries have moved, so the parent links are derived again from son. An inner node's two
    // children sit side by side and share a parent; a leaf has a single link.
    for (std::int32_t i = 0; i < T; ++i) {
      const std::int32_t k = son[i];
      prnt[k] = static_cast<std::uint16_t>(i);
      if (k < T) prnt[k + 1] = static_cast<std::uint16_t>(i);
    }
  }

  // Adds one to the symbol's leaf and to each node above it, moving entries as needed so the array
  // stays ordered by count.
  void update(std::int32_t symbol) {
    using namespace lzh;
    if (freq[R] == MAX_FREQ) reconstruct();
    std::int32_t c = prnt[symbol + T];
    do {
      const std::uint16_t k = ++freq[c];
      std::int32_t l = c + 1;
      if (k > freq[l]) {
        // Finds the last entry whose count is now too small and swaps with it. For counts 3, 3, 3,
        // 4, raising the first to 4 swaps it with the third. Both subtrees' parent links are then
        // corrected, and the climb continues from the new place.
        while (k > freq[++l]) {
        }
        --l;
        freq[c] = freq[l];
        freq[l] = k;
        const std::int32_t i = son[c];
        prnt[i] = static_cast<std::uint16_t>(l);
        if (i < T) prnt[i + 1] = static_cast<std::uint16_t>(l);
        const std::int32_t j = son[l];
        son[l] = static_cast<std::uint16_t>(i);
        prnt[j] = static_cast<std::uint16_t>(c);
        if (j < T) prnt[j + 1] = static_cast<std::uint16_t>(c);
        son[c] = static_cast<std::uint16_t>(j);
        c = l;
      }
      c = prnt[c];
    } while (c != 0);
  }

  std::array<std::uint16_t, lzh::T + 1> freq{};
  std::array<std::uint16_t, lzh::T + lzh::N_CHAR> prnt{};
  std::array<std::uint16_t, lzh::T> son{};
};

// The LZH format decoded plainly from memory, a bit at a time from a 16-bit
// buffer and a byte at a time from the input: the decoding reference.
class Decoder : Tree {
 public:
  // Keeps a reference to the input, which must outlive the decoder. The window's opening blanks
  // match the encoder's, since early matches may point into them.
  explicit Decoder(const Bytes& in) : in(in) { std::fill(ring.begin(), ring.begin() + (lzh::N - lzh::F), 0x20); }

  // The stream has no end mark that is looked for here: the caller sizes out to the expected
  // length, and decoding stops when it is full.
  void decode(Bytes& out) {
    using namespace lzh;
    std::int32_t r = N - F;
    for (std::size_t o = 0; o < out.size();) {
      std::int32_t c = son[R];
      while (c < T) c = son[c + bit()];
      c -= T;
      update(c);
      if (c < 256) {
        out[o++] = ring[r] = static_cast<std::uint8_t>(c);
        r = (r + 1) & (N - 1);
        continue;
      }
      // A stored position of 0 means the byte just before the current one.
      const std::int32_t start = (r - position() - 1) & (N - 1);
      // Symbol 256 stands for the shortest match, THRESHOLD + 1 bytes. Copying one byte at a time
      // lets a match run into its own output, so position 0 repeats the last byte.
      for (std::int32_t k = 0; k < c - 255 + THRESHOLD && o < out.size(); ++k) {
        out[o++] = ring[r] = ring[(start + k) & (N - 1)];
        r = (r + 1) & (N - 1);
      }
    }
  }

 private:
  void fill() {
    // Leaves at least 9 valid bits, enough for either a bit or a whole byte. Past the end of the
    // input zeros are supplied.
    while (len <= 8) {
      const std::uint32_t byte = at < in.size() ? in[at] : 0;
      ++at;
      buf = static_cast<std::uint16_t>(buf | (byte << (8 - len)));
      len += 8;
    }
  }
  std::int32_t bit() {
    fill();
    const std::int32_t b = buf >> 15;
    buf = static_cast<std::uint16_t>(buf << 1);
    --len;
    return b;
  }
  std::int32_t byte() {
    fill();
    const std::int32_t b = buf >> 8;
    buf = static_cast<std::uint16_t>(buf << 8);
    len -= 8;
    return b;
  }
  // Upper 6 bits: a prefix code of 3 to 8 bits (1, 3, 8, 12, 24, 16 values
  // per length); lower 6 bits verbatim.
  std::int32_t position() {
    // Eight bits cover the longest prefix code; with shorter codes they already include the first
    // of the verbatim bits.
    std::int32_t i = byte();
    std::int32_t upper = 0, length = 0;
    std::int32_t first = 0;
    const std::int32_t counts[6] = {1, 3, 8, 12, 24, 16};
    for (std::int32_t l = 0; l < 6; ++l) {
      // The number of byte values that share one code of this length. For byte 0x25 the 3-bit
      // range ends at 32, so it falls in the 4-bit range 32..79 with step 16 and gives upper value
      // 1.
      const std::int32_t step = 1 << (5 - l);
      if (i < first + counts[l] * step) {
        upper = (upper + (i - first) / step) << 6;
        length = 3 + l;
        break;
      }
      first += counts[l] * step;
      upper += counts[l];
    }
    // The byte holds 8 - length verbatim bits, so length - 2 more complete the six.
    for (std::int32_t extra = length - 2; extra > 0; --extra) i = (i << 1) + bit();
    return upper | (i & 0x3F);
  }

  const Bytes& in;
  std::size_t at = 0;
  std::uint16_t buf = 0;
  std::int32_t len = 0;
  std::array<std::uint8_t, lzh::N> ring{};
};

// The LZH format coded plainly: the longest (then nearest) match from a
// binary search tree of the window's strings, compared a byte at a time, and
// codes put out through a 16-bit buffer a byte at a time: the coding reference.
class Encoder : Tree {
 public:
  Encoder() {
    using namespace lzh;
    std::fill(text.begin(), text.begin() + (N - F), 0x20);
    // Entries from N + 1 on are the roots of the search trees, one for each possible first byte.
    // In dad, NIL marks a window place that is in no tree.
    std::fill(rson.begin() + N + 1, rson.end(), NIL);
    std::fill(dad.begin(), dad.begin() + N, NIL);
  }

  // Moves the result out at the end. Empty input gives just the closing zero byte.
  Bytes encode(const Bytes& in) {
    using namespace lzh;
    std::size_t at = 0;
    std::int32_t s = 0, r = N - F, len = 0;
    while (len < F && at < in.size()) text[r + len++] = in[at++];
    if (len > 0) {
      // Enters the blank strings before the first byte so they can be matched. The string at r
      // goes last because insert leaves its match in the shared fields.
      for (std::int32_t i = 1; i <= F; ++i) insert(r - i);
      insert(r);
    }
    while (len > 0) {
      // Near the end of the input a match may reach beyond the remaining bytes and must be cut.
      if (matchLength > len) matchLength = len;
      if (matchLength <= THRESHOLD) {
        matchLength = 1;
        put_char(text[r]);
      } else {
        put_char(static_cast<std::uint32_t>(255 - THRESHOLD + matchLength));
        put_position(static_cast<std::uint32_t>(matchPosition));
      }
      // Saved because the insert calls below overwrite matchLength.
      const std::int32_t last = matchLength;
      std::int32_t i = 0;
      for (; i < last && at < in.size(); ++i) {
        // The old string leaves the tree before its first byte is overwritten; otherwise later
        // searches would compare against changed text.
        remove(s);
        text[s] = in[at];
        // Repeats the window's first F - 1 bytes behind its end, so insert can compare F bytes
        // without wrapping.
        if (s < F - 1) text[s + N] = in[at];
        ++at;
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        insert(r);
      }
      // With the input used up, the window still advances over the match while the lookahead
      // shrinks to zero.
      for (; i < last; ++i) {
        remove(s);
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        if (--len != 0) insert(r);
      }
    }
    if (putlen != 0) out.push_back(static_cast<std::uint8_t>(putbuf >> 8));
    out.push_back(0);
    return std::move(out);
  }

 private:
  // Searches for the string at r and adds it to the tree in the same descent, leaving the longest
  // match, and among equals the nearest, in matchLength and matchPosition.
  void insert(std::int32_t r) {
    using namespace lzh;
    std::int32_t cmp = 1;
    std::int32_t p = N + 1 + text[r];
    rson[r] = lson[r] = NIL;
    matchLength = 0;
    for (;;) {
      std::int32_t& next = cmp >= 0 ? rson[p] : lson[p];
      if (next == NIL) {
        next = r;
        dad[r] = p;
        return;
      }
      p = next;
      std::int32_t i = 1;
      while (i < F && (cmp = text[r + i] - text[p + i]) == 0) ++i;
      if (i <= THRESHOLD) continue;
      const std::int32_t distance = ((r - p) & (N - 1)) - 1;
      if (i > matchLength) {
        matchPosition = distance;
        matchLength = i;
        // All F bytes agree, so the new string takes over the old node's place and links, and the
        // older duplicate leaves the tree.
        if (i >= F) break;
      } else if (i == matchLength && distance < matchPosition) {
        matchPosition = distance;
      }
    }
    dad[r] = dad[p];
    lson[r] = lson[p];
    rson[r] = rson[p];
    dad[lson[p]] = r;
    dad[rson[p]] = r;
    (rson[dad[p]] == p ? rson[dad[p]] : lson[dad[p]]) = r;
    dad[p] = NIL;
  }

  void remove(std::int32_t p) {
    using namespace lzh;
    if (dad[p] == NIL) return;
    std::int32_t q = 0;
    if (rson[p] == NIL) {
      q = lson[p];
    } else if (lson[p] == NIL) {
      q = rson[p];
    } else {
      // With two children, the replacement is the largest string of the left subtree, which keeps
      // the search order intact.
      q = lson[p];
      if (rson[q] != NIL) {
        while (rson[q] != NIL) q = rson[q];
        rson[dad[q]] = lson[q];
        dad[lson[q]] = dad[q];
        lson[q] = lson[p];
        dad[lson[p]] = q;
      }
      rson[q] = rson[p];
      dad[rson[p]] = q;
    }
    dad[q] = dad[p];
    (rson[dad[p]] == p ? rson[dad[p]] : lson[dad[p]]) = q;
    dad[p] = NIL;
  }

  // code: `length` bits left-aligned in 16.
  void put_code(std::int32_t length, std::uint32_t code) {
    // Fewer than 8 bits are waiting on entry, so the code's start fits behind them. When two bytes
    // go out, the code's unsent tail is shifted up afresh: 5 waiting bits and a 12-bit code leave
    // 1 bit.
    putbuf = static_cast<std::uint16_t>(putbuf | (code >> putlen));
    putlen += length;
    if (putlen < 8) return;
    out.push_back(static_cast<std::uint8_t>(putbuf >> 8));
    putlen -= 8;
    if (putlen >= 8) {
      out.push_back(static_cast<std::uint8_t>(putbuf));
      putlen -= 8;
      putbuf = static_cast<std::uint16_t>(code << (length - putlen));
    } else {
      putbuf = static_cast<std::uint16_t>(putbuf << 8);
    }
  }

  void put_char(std::uint32_t symbol) {
    using namespace lzh;
    std::uint32_t code = 0;
    std::int32_t length = 0;
    // Climbs from leaf to root, so the last bit is met first and is pushed right by the earlier
    // ones. Sibling pairs begin at even places, so an odd place means bit 1.
    for (std::int32_t k = prnt[symbol + T]; k != R; k = prnt[k], ++length) code = (code >> 1) | ((k & 1u) << 15);
    put_code(length, code);
    update(static_cast<std::int32_t>(symbol));
  }

  void put_position(std::uint32_t position) {
    // Lengths 3..8 of the upper 6 bits' prefix code, and its first code per length.
    const std::uint32_t upper = position >> 6;
    const std::uint32_t firstUpper[7] = {0, 1, 4, 12, 24, 48, 64};
    const std::uint32_t firstCode[6] = {0x00, 0x20, 0x50, 0x90, 0xC0, 0xF0};
    std::int32_t l = 0;
    while (upper >= firstUpper[l + 1]) ++l;
    const std::uint32_t length = 3 + l;
    // Upper value 5 is the second of the 5-bit codes: 0x50 + (1 << 3) = 0x58, moved to the top of
    // 16 bits.
    put_code(static_cast<std::int32_t>(length), (firstCode[l] + ((upper - firstUpper[l]) << (8 - length))) << 8);
    put_code(6, (position & 0x3F) << 10);
  }

  std::array<std::uint8_t, lzh::N + lzh::F - 1> text{};
  std::array<std::int32_t, lzh::N + 1> lson{};
  std::array<std::int32_t, lzh::N + 257> rson{};
  std::array<std::int32_t, lzh::N + 1> dad{};
  std::int32_t matchPosition = 0;
  std::int32_t matchLength = 0;
  Bytes out;
  std::uint16_t putbuf = 0;
  std::int32_t putlen = 0;
};

}  // namespace plain_lzh
