#include "lzhstrm.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

using namespace lzh;

namespace {

constexpr std::uint32_t kSkipStep = 500;
constexpr std::uint8_t kSpace = 0x20;
constexpr std::int32_t kStartPos = N - F;  // 4036

// The position code: the upper 6 bits of a window position get a prefix code
// of 3 to 8 bits (1, 3, 8, 12, 24 and 16 values per length), the lower 6 bits
// follow verbatim.
struct PositionTables {
  std::array<std::uint8_t, 64> pLen{};
  std::array<std::uint8_t, 64> pCode{};
  std::array<std::uint8_t, 256> dCode{};
  std::array<std::uint8_t, 256> dLen{};
};

constexpr PositionTables make_position_tables() {
  PositionTables t;
  constexpr std::uint8_t kValuesPerLength[6] = {1, 3, 8, 12, 24, 16};
  std::uint32_t upper = 0;
  std::uint32_t code = 0;  // left-aligned in 8 bits
  for (std::uint32_t lengthIndex = 0; lengthIndex < 6; ++lengthIndex) {
    const std::uint32_t length = 3 + lengthIndex;
    const std::uint32_t step = 1u << (8 - length);
    for (std::uint32_t k = 0; k < kValuesPerLength[lengthIndex]; ++k, ++upper, code += step) {
      t.pLen[upper] = static_cast<std::uint8_t>(length);
      t.pCode[upper] = static_cast<std::uint8_t>(code);
      for (std::uint32_t b = code; b < code + step; ++b) {
        t.dCode[b] = static_cast<std::uint8_t>(upper);
        t.dLen[b] = static_cast<std::uint8_t>(length);
      }
    }
  }
  return t;
}

constexpr PositionTables kTables = make_position_tables();
static_assert(kTables.pCode[1] == 0x20 && kTables.pCode[4] == 0x50 && kTables.pCode[12] == 0x90 &&
              kTables.pCode[24] == 0xC0 && kTables.pCode[48] == 0xF0 && kTables.pCode[63] == 0xFF);

// Room for the nodes of one code: a Huffman tree whose root stays below
// MAX_FREQ is far shallower; a deeper walk keeps no path.
constexpr std::int32_t kPathRoom = 64;
// Word-wide reads past the ends: three counts past the frequencies' end,
// and up to 7 bytes past the last string byte a compare may look at.
constexpr std::int32_t kFreqPad = 3;
constexpr std::int32_t kTextPad = 8;
static_assert(RING_SIZE + kTextPad >= (N - 1) + (F - 1) + 8);

std::uint64_t load_word(const void* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The index of the first of four 16-bit lanes that differs in a non-zero
// xor of two words as they lay in memory.
std::int32_t first_lane(std::uint64_t difference) {
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(difference) / 16;
  return std::countl_zero(difference) / 16;
}

std::uint64_t load_big_endian(const std::uint8_t* at) {
  const std::uint64_t word = load_word(at);
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(word);
  return word;
}

// freq[c + 1] == k - 1 < k: the last of the block of nodes of frequency k - 1
// that follows c, four at a time (the array is non-decreasing and ends in
// 0xFFFF).
std::int32_t block_leader(const std::uint16_t* freq, std::int32_t c, std::uint16_t k) {
  const std::uint64_t block = 0x0001000100010001ull * static_cast<std::uint16_t>(k - 1);
  for (std::int32_t l = c + 2;; l += 4) {
    const std::uint64_t difference = load_word(freq + l) ^ block;
    if (difference != 0) return l + first_lane(difference) - 1;
  }
}

}  // namespace

// --- adaptive Huffman model and bit I/O ------------------------------------------

LZHuffman::LZHuffman()
    : freq(std::make_unique<std::uint16_t[]>(T + 1 + kFreqPad)),
      prnt(std::make_unique<std::uint16_t[]>(T + N_CHAR)),
      son(std::make_unique<std::uint16_t[]>(T)) {}

void LZHuffman::start(StreamIO* s) {
  stream = s;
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
  std::fill_n(&freq[T], 1 + kFreqPad, 0xFFFF);
  prnt[R] = 0;
  bits = 0;
  bitCount = 0;
  bitsTaken = 0;
  lastTake = 0;
  bytesLoaded = 0;
  bytesFromStream = 0;
  window = nullptr;
  windowSize = 0;
  windowStart = 0;
  ended = false;
  putbuf = 0;
  putlen = 0;
  outCount = 0;
  writeFailed = false;
}

void LZHuffman::reconstruct() {
  // Gather the leaves in the lower half with halved frequencies.
  std::int32_t j = 0;
  for (std::int32_t i = 0; i < T; ++i) {
    if (son[i] >= T) {
      freq[j] = static_cast<std::uint16_t>((freq[i] + 1) / 2);
      son[j] = son[i];
      ++j;
    }
  }
  // Rebuild the internal nodes, each inserted where its frequency keeps the order.
  for (std::int32_t i = 0, node = N_CHAR; node < T; i += 2, ++node) {
    const std::uint16_t f = static_cast<std::uint16_t>(freq[i] + freq[i + 1]);
    freq[node] = f;
    std::int32_t k = node - 1;
    while (f < freq[k]) --k;
    ++k;
    const std::size_t moved = static_cast<std::size_t>(node - k);
    std::memmove(&freq[k + 1], &freq[k], moved * sizeof(std::uint16_t));
    freq[k] = f;
    std::memmove(&son[k + 1], &son[k], moved * sizeof(std::uint16_t));
    son[k] = static_cast<std::uint16_t>(i);
  }
  for (std::int32_t i = 0; i < T; ++i) {
    const std::int32_t k = son[i];
    if (k >= T) {
      prnt[k] = static_cast<std::uint16_t>(i);
    } else {
      prnt[k] = prnt[k + 1] = static_cast<std::uint16_t>(i);
    }
  }
}

// Counts one more of each node from c up: a node whose count passes its
// right-hand neighbour's changes places with the last node of its old count.
void LZHuffman::climb(std::int32_t c) {
  // Local views: the build lets any store alias the members' pointers.
  std::uint16_t* const freq = this->freq.get();
  std::uint16_t* const prnt = this->prnt.get();
  std::uint16_t* const son = this->son.get();
  do {
    const std::uint16_t k = ++freq[c];
    if (k > freq[c + 1]) {
      const std::int32_t l = block_leader(freq, c, k);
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

void LZHuffman::update(std::int32_t symbol, const std::uint16_t* path, std::int32_t pathLength) {
  if (freq[R] == MAX_FREQ) {
    reconstruct();
    pathLength = 0;
  }
  // Up to the first change of places the parents are the walk's nodes: no
  // load waits on the one before.
  std::uint16_t* const freq = this->freq.get();
  for (std::int32_t at = pathLength - 1; at >= 0; --at) {
    const std::int32_t c = path[at];
    if (static_cast<std::uint16_t>(freq[c] + 1) > freq[c + 1]) {
      climb(c);
      return;
    }
    ++freq[c];
  }
  if (pathLength == 0) climb(prnt[symbol + T]);
}

void LZHuffman::beginDecode() {
  window = stream != nullptr && !ended ? stream->peek(windowSize) : nullptr;
  windowStart = bytesFromStream;
}

void LZHuffman::endDecode() {
  if (bitsTaken != 0) takeFromStream((bitsTaken - lastTake + 16) / 8);
  window = nullptr;
}

// Moves the stream past the window's bytes up to `upTo`.
void LZHuffman::takeFromStream(std::uint64_t upTo) {
  if (upTo <= bytesFromStream) return;
  const std::uint64_t n = upTo - bytesFromStream;
  bytesFromStream = upTo;
  (void)stream->setPosition(static_cast<std::uint32_t>(stream->getPosition() + n));
}

void LZHuffman::fillBits() {
  while (bitCount <= 8) {
    if (window != nullptr && bytesLoaded - windowStart < windowSize) {
      for (; bitCount <= 56 && bytesLoaded - windowStart < windowSize; ++bytesLoaded, bitCount += 8)
        bits |= static_cast<std::uint64_t>(window[bytesLoaded - windowStart]) << (56 - bitCount);
      continue;
    }
    std::uint8_t byte = 0;
    if (!ended) {
      // Past the window a byte-at-a-time reader has used every loaded byte.
      takeFromStream(bytesLoaded);
      if (stream == nullptr || !stream->read(1, &byte) || stream->getStatus() != StreamIO::Ok) {
        byte = 0;
        ended = true;
      }
    }
    ++bytesLoaded;
    bytesFromStream = bytesLoaded;
    bits |= static_cast<std::uint64_t>(byte) << (56 - bitCount);
    bitCount += 8;
    if (window != nullptr) beginDecode();
  }
}

// Whole bytes from the window while eight are left in it; the bits below
// the count then hold the bytes that follow, so loading them again is
// harmless.
void LZHuffman::refillBits() {
  const std::uint64_t offset = bytesLoaded - windowStart;
  if (window != nullptr && offset + 8 <= windowSize) {
    bits |= load_big_endian(window + offset) >> bitCount;
    const std::uint32_t n = (63 - bitCount) / 8;
    bytesLoaded += n;
    bitCount += n * 8;
  } else if (bitCount <= 8) {
    fillBits();
  }
}

std::int32_t LZHuffman::getBit() {
  fillBits();
  const auto bit = static_cast<std::int32_t>(bits >> 63);
  bits <<= 1;
  --bitCount;
  ++bitsTaken;
  lastTake = 1;
  return bit;
}

std::int32_t LZHuffman::getByte() {
  fillBits();
  const auto byte = static_cast<std::int32_t>(bits >> 56);
  bits <<= 8;
  bitCount -= 8;
  bitsTaken += 8;
  lastTake = 8;
  return byte;
}

std::int32_t LZHuffman::decodeChar() {
  if (bitCount < 32) refillBits();
  const std::uint16_t* const son = this->son.get();
  std::uint16_t path[kPathRoom];
  path[0] = R;
  std::int32_t length = 1;
  std::int32_t c = son[R];
  std::uint64_t b = bits;
  std::uint32_t count = bitCount, taken = 0;
  while (c < T) {
    if (count <= 8) {
      bits = b, bitCount = count;
      fillBits();
      b = bits, count = bitCount;
    }
    const std::int32_t node = c + static_cast<std::int32_t>(b >> 63);
    path[length & (kPathRoom - 1)] = static_cast<std::uint16_t>(node);
    ++length;
    c = son[node];
    b <<= 1;
    --count;
    ++taken;
  }
  bits = b, bitCount = count;
  bitsTaken += taken;
  lastTake = 1;
  c -= T;
  update(c, path, length <= kPathRoom ? length : 0);
  return c;
}

std::int32_t LZHuffman::decodePosition() {
  // With 8 bits to spare after the code a byte-at-a-time reader would have
  // loaded nothing on the way: all its bits at once.
  if (bitCount < 22) refillBits();
  if (bitCount >= 22) {
    const auto first = static_cast<std::uint32_t>(bits >> 56);
    const std::uint32_t used = 6u + kTables.dLen[first];
    const auto all = static_cast<std::uint32_t>(bits >> (64 - used));
    bits <<= used;
    bitCount -= used;
    bitsTaken += used;
    lastTake = 1;
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(kTables.dCode[first]) << 6) | (all & 0x3F));
  }
  std::int32_t i = getByte();
  const std::int32_t upper = kTables.dCode[i] << 6;
  for (std::int32_t extra = kTables.dLen[i] - 2; extra > 0; --extra) i = (i << 1) + getBit();
  return upper | (i & 0x3F);
}

bool LZHuffman::putByte(std::uint8_t byte) {
  outBuffer[outCount++] = byte;
  return outCount < kOutBufferSize || flushBytes();
}

bool LZHuffman::flushBytes() {
  if (outCount == 0 || writeFailed) {
    outCount = 0;
    return !writeFailed;
  }
  if (stream == nullptr || !stream->write(outCount, outBuffer.get())) writeFailed = true;
  outCount = 0;
  return !writeFailed;
}

// Bits are gathered left-aligned in a 16-bit buffer; code holds `length` bits
// left-aligned in 16.
bool LZHuffman::putCode(std::int32_t length, std::uint32_t code) {
  putbuf = static_cast<std::uint16_t>(putbuf | ((code & 0xFFFF) >> putlen));
  putlen = static_cast<std::uint8_t>(putlen + length);
  if (putlen < 8) return !writeFailed;
  bool ok = putByte(static_cast<std::uint8_t>(putbuf >> 8));
  putlen = static_cast<std::uint8_t>(putlen - 8);
  if (putlen >= 8) {
    ok = putByte(static_cast<std::uint8_t>(putbuf)) && ok;
    putlen = static_cast<std::uint8_t>(putlen - 8);
    putbuf = static_cast<std::uint16_t>((code & 0xFFFF) << (length - putlen));
  } else {
    putbuf = static_cast<std::uint16_t>(putbuf << 8);
  }
  return ok;
}

bool LZHuffman::encodeChar(std::uint32_t symbol) {
  const std::uint16_t* const prnt = this->prnt.get();
  // The walk's nodes go in from the end, so they read from the root on.
  std::uint16_t path[kPathRoom];
  std::uint32_t code = 0;
  std::int32_t length = 0;
  std::int32_t k = prnt[symbol + T];
  // Walk leaf to root; an odd node is the larger brother, a 1 bit.
  do {
    path[(kPathRoom - 1 - length) & (kPathRoom - 1)] = static_cast<std::uint16_t>(k);
    code = (code >> 1) | ((static_cast<std::uint32_t>(k) & 1u) << 15);
    ++length;
    k = prnt[k];
  } while (k != R);
  const bool ok = putCode(length, code);
  if (length < kPathRoom) {
    path[kPathRoom - 1 - length] = R;
    update(static_cast<std::int32_t>(symbol), path + (kPathRoom - 1 - length), length + 1);
  } else {
    update(static_cast<std::int32_t>(symbol), path, 0);
  }
  return ok;
}

bool LZHuffman::encodePosition(std::uint32_t position) {
  const std::uint32_t upper = (position >> 6) & 0x3F;
  const bool ok = putCode(kTables.pLen[upper], static_cast<std::uint32_t>(kTables.pCode[upper]) << 8);
  return putCode(6, (position & 0x3F) << 10) && ok;
}

bool LZHuffman::encodeEnd() {
  bool ok = true;
  if (putlen != 0) ok = putByte(static_cast<std::uint8_t>(putbuf >> 8));
  putbuf = 0;
  putlen = 0;
  ok = putByte(0) && ok;
  return flushBytes() && ok;
}

// --- decoder --------------------------------------------------------------------

LZHRStream::LZHRStream() : ring(std::make_unique<std::uint8_t[]>(RING_SIZE)) { status = NoStream; }

LZHRStream::LZHRStream(StreamIO& below) : LZHRStream() { attach(below); }

LZHRStream::~LZHRStream() { detach(); }

void LZHRStream::attach(StreamIO& below) {
  detach();
  source = &below;
  restart();
}

void LZHRStream::restart() {
  coder.start(source);
  std::memset(ring.get(), kSpace, kStartPos);
  std::memset(ring.get() + kStartPos, 0, RING_SIZE - kStartPos);
  matchStart = 0;
  matchLength = 0;
  matchCopied = 0;
  ringPos = kStartPos;
  decodedPos = 0;
  status = source->getStatus();
}

void LZHRStream::detach() {
  if (source == nullptr) return;
  source = nullptr;
  coder.start(nullptr);
  status = NoStream;
}

std::uint32_t LZHRStream::getPosition() const { return source != nullptr ? decodedPos : 0; }

std::uint32_t LZHRStream::query(std::uint32_t code) const {
  switch (code) {
    case QueryKind: return 9;
    case QueryReadable:
    case QuerySeekable:
    case QueryFilter: return 1;
    default: return 0;
  }
}

bool LZHRStream::write(std::uint32_t count, const void* in) {
  status = Unsupported;
  return false;
}

bool LZHRStream::setPosition(std::uint32_t position) {
  if (source == nullptr) return false;
  if (position < decodedPos) {
    if (!source->setPosition(0)) {
      status = source->getStatus() != Ok ? source->getStatus() : static_cast<std::int32_t>(IoError);
      return false;
    }
    restart();
  }
  std::uint8_t scratch[kSkipStep];
  bool result = true;
  while (decodedPos < position) {
    const std::uint32_t step = std::min(kSkipStep, position - decodedPos);
    result = read(step, scratch);
    if (!result) break;
  }
  return result;
}

bool LZHRStream::read(std::uint32_t count, void* out) {
  if (source == nullptr) return false;
  // A source this decoder ran to its end (or to a failed read) gives zeros
  // to every later read, as it did to the rest of that read.
  status = coder.sourceEnded() ? static_cast<std::int32_t>(Ok) : source->getStatus();
  if (status != Ok) return false;
  auto* dst = static_cast<std::uint8_t*>(out);
  std::uint8_t* const stop = dst + count;
  // Locals: the build lets any byte store alias the members.
  std::uint8_t* const window = ring.get();
  std::int32_t at = ringPos, start = matchStart, length = matchLength, copied = matchCopied;
  auto put = [&](std::uint8_t byte) {
    *dst++ = byte;
    window[at] = byte;
    at = (at + 1) & (N - 1);
  };
  coder.beginDecode();
  while (dst != stop) {
    if (copied < length) {
      const auto n = static_cast<std::int32_t>(std::min<std::ptrdiff_t>(length - copied, stop - dst));
      std::int32_t from = (start + copied) & (N - 1);
      std::int32_t k = 0;
      // Eight bytes back or more, eight at a time copy as one at a time do.
      if (((at - from) & (N - 1)) >= 8) {
        for (; k + 8 <= n && from + 8 <= N && at + 8 <= N; k += 8) {
          const std::uint64_t word = load_word(window + from);
          std::memcpy(window + at, &word, sizeof word);
          std::memcpy(dst, &word, sizeof word);
          dst += 8;
          at = (at + 8) & (N - 1);
          from = (from + 8) & (N - 1);
        }
      }
      for (; k < n; ++k) {
        put(window[from]);
        from = (from + 1) & (N - 1);
      }
      copied += n;
      continue;
    }
    const std::int32_t symbol = coder.decodeChar();
    if (symbol < 256) {
      put(static_cast<std::uint8_t>(symbol));
    } else {
      start = (at - coder.decodePosition() - 1) & (N - 1);
      length = symbol - 255 + THRESHOLD;
      copied = 0;
    }
  }
  coder.endDecode();
  ringPos = at, matchStart = start, matchLength = length, matchCopied = copied;
  decodedPos += count;
  return true;
}

// --- encoder --------------------------------------------------------------------

LZHWStream::LZHWStream()
    : textBuf(std::make_unique<std::uint8_t[]>(RING_SIZE + kTextPad)),
      nodes(std::make_unique<MatchNode[]>(N + 257)),
      dad(std::make_unique<std::uint16_t[]>(N + 1)) {
  status = NoStream;
}

LZHWStream::LZHWStream(StreamIO& below) : LZHWStream() { attach(below); }

LZHWStream::~LZHWStream() { detach(); }

void LZHWStream::attach(StreamIO& below) {
  detach();
  target = &below;
  restart();
}

void LZHWStream::restart() {
  coder.start(target);
  std::memset(textBuf.get(), kSpace, kStartPos);
  std::memset(textBuf.get() + kStartPos, 0, RING_SIZE - kStartPos);
  for (std::int32_t i = N + 1; i <= N + 256; ++i) nodes[i].sons[1] = NIL;
  for (std::int32_t i = 0; i < N; ++i) dad[i] = NIL;
  ringPos = kStartPos;
  deletePos = 0;
  lookAhead = 0;
  started = false;
  matchCopied = 0;
  lastMatchLength = 0;
  matchPosition = 0;
  matchLength = 0;
  acceptedCount = 0;
  status = target->getStatus();
}

void LZHWStream::detach() {
  if (target == nullptr) return;
  (void)flush();
}

std::uint32_t LZHWStream::getPosition() const { return target != nullptr ? acceptedCount : 0; }

bool LZHWStream::setPosition(std::uint32_t position) {
  if (target != nullptr && position == acceptedCount) return true;
  status = Unsupported;
  return false;
}

std::uint32_t LZHWStream::query(std::uint32_t code) const {
  switch (code) {
    case QueryKind: return 10;
    case QueryWritable:
    case QueryFilter: return 1;
    default: return 0;
  }
}

bool LZHWStream::read(std::uint32_t count, void* out) {
  status = Unsupported;
  return false;
}

// The length of the common start of the strings at r and p (known to be at
// least `from`, below F) up to F, and the sign of their first difference,
// eight bytes at a time.
std::int32_t LZHWStream::commonLength(std::int32_t r, std::int32_t p, std::int32_t from, std::int32_t& cmp) const {
  const std::uint8_t* const text = textBuf.get();
  for (std::int32_t i = from; i < F; i += 8) {
    const std::uint64_t a = load_big_endian(text + r + i);
    const std::uint64_t b = load_big_endian(text + p + i);
    if (a == b) continue;
    const std::int32_t length = i + std::countl_zero(a ^ b) / 8;
    if (length >= F) break;
    cmp = a > b ? 1 : -1;
    return length;
  }
  cmp = 0;
  return F;
}

void LZHWStream::insertNode(std::int32_t r) {
  // Local views: the build lets any store alias the members' pointers.
  MatchNode* const nodes = this->nodes.get();
  std::uint16_t* const dad = this->dad.get();
  const auto key = static_cast<std::uint16_t>(textBuf[r + 1] << 8 | textBuf[r + 2]);
  nodes[r] = {{NIL, NIL}, key};
  // The longest match, the nearest of equal ones: the largest of
  // length << 12 | (N - 1 - distance) over the strings met.
  std::int32_t best = 0;
  // A string between two met ones shares with r at least the shorter of
  // their common starts with r: those bytes need no compare.
  std::int32_t belowCommon = 1, aboveCommon = 1;
  auto attach = [&](std::int32_t p, std::int32_t side) {
    nodes[p].sons[side] = static_cast<std::uint16_t>(r);
    dad[r] = static_cast<std::uint16_t>(p);
    matchLength = best >> 12;
    if (best != 0) matchPosition = N - 1 - (best & (N - 1));
  };
  std::int32_t p = N + 1 + textBuf[r];
  if (nodes[p].sons[1] == NIL) return attach(p, 1);
  p = nodes[p].sons[1];
  for (;;) {
    const MatchNode node = nodes[p];
    std::int32_t i = 0, side = 0;
    if (node.prefix != key) {
      i = 1 + std::countl_zero(static_cast<std::uint16_t>(node.prefix ^ key)) / 8;
      side = key > node.prefix ? 1 : 0;
    } else {
      std::int32_t cmp = 0;
      i = commonLength(r, p, std::max(3, std::min(belowCommon, aboveCommon)), cmp);
      side = cmp >= 0 ? 1 : 0;
    }
    const std::int32_t distance = ((r - p) & (N - 1)) - 1;
    best = std::max(best, i > THRESHOLD ? i << 12 | (N - 1 - distance) : 0);
    if (i >= F) break;
    (side != 0 ? belowCommon : aboveCommon) = i;
    const std::uint16_t next = node.sons[side];
    if (next == NIL) return attach(p, side);
    p = next;
  }
  matchLength = F;
  matchPosition = N - 1 - (best & (N - 1));
  // A full-length match: r replaces p in the tree.
  dad[r] = dad[p];
  nodes[r].sons[0] = nodes[p].sons[0];
  nodes[r].sons[1] = nodes[p].sons[1];
  dad[nodes[p].sons[0]] = static_cast<std::uint16_t>(r);
  dad[nodes[p].sons[1]] = static_cast<std::uint16_t>(r);
  MatchNode& father = nodes[dad[p]];
  father.sons[father.sons[1] == p ? 1 : 0] = static_cast<std::uint16_t>(r);
  dad[p] = NIL;
}

void LZHWStream::deleteNode(std::int32_t p) {
  MatchNode* const nodes = this->nodes.get();
  std::uint16_t* const dad = this->dad.get();
  if (dad[p] == NIL) return;
  auto lson = [&](std::int32_t n) -> std::uint16_t& { return nodes[n].sons[0]; };
  auto rson = [&](std::int32_t n) -> std::uint16_t& { return nodes[n].sons[1]; };
  std::uint16_t q = 0;
  if (rson(p) == NIL) {
    q = lson(p);
  } else if (lson(p) == NIL) {
    q = rson(p);
  } else {
    q = lson(p);
    if (rson(q) != NIL) {
      do {
        q = rson(q);
      } while (rson(q) != NIL);
      rson(dad[q]) = lson(q);
      dad[lson(q)] = dad[q];
      lson(q) = lson(p);
      dad[lson(p)] = q;
    }
    rson(q) = rson(p);
    dad[rson(p)] = q;
  }
  dad[q] = dad[p];
  if (rson(dad[p]) == p) {
    rson(dad[p]) = q;
  } else {
    lson(dad[p]) = q;
  }
  dad[p] = NIL;
}

void LZHWStream::startTree() {
  for (std::int32_t i = 1; i <= F; ++i) insertNode(ringPos - i);
  insertNode(ringPos);
  started = true;
}

bool LZHWStream::codeStep() {
  if (matchLength > lookAhead) matchLength = lookAhead;
  bool ok = true;
  if (matchLength <= THRESHOLD) {
    matchLength = 1;
    ok = coder.encodeChar(textBuf[ringPos]);
  } else {
    ok = coder.encodeChar(static_cast<std::uint32_t>(255 - THRESHOLD + matchLength));
    ok = coder.encodePosition(static_cast<std::uint32_t>(matchPosition)) && ok;
  }
  lastMatchLength = matchLength;
  matchCopied = 0;
  return ok;
}

void LZHWStream::acceptByte(std::uint8_t byte) {
  deleteNode(deletePos);
  textBuf[deletePos] = byte;
  if (deletePos < F - 1) textBuf[deletePos + N] = byte;
  deletePos = (deletePos + 1) & (N - 1);
  ringPos = (ringPos + 1) & (N - 1);
  insertNode(ringPos);
}

bool LZHWStream::failed() {
  status = target->getStatus() != Ok ? target->getStatus() : static_cast<std::int32_t>(IoError);
  return false;
}

bool LZHWStream::write(std::uint32_t count, const void* in) {
  if (target == nullptr || status != Ok) return false;
  const auto* src = static_cast<const std::uint8_t*>(in);
  for (std::uint32_t n = 0; n < count; ++n) {
    const std::uint8_t byte = src[n];
    ++acceptedCount;
    if (!started) {
      textBuf[ringPos + lookAhead] = byte;
      if (++lookAhead < F) continue;
      startTree();
      if (!codeStep()) return failed();
      continue;
    }
    acceptByte(byte);
    if (++matchCopied == lastMatchLength && !codeStep()) return failed();
  }
  return true;
}

// The tail of the coding: the look-ahead drains without new input.
bool LZHWStream::finish() {
  bool ok = true;
  if (lookAhead > 0) {
    if (!started) {
      startTree();
      ok = codeStep();
    }
    for (;;) {
      while (matchCopied < lastMatchLength) {
        ++matchCopied;
        deleteNode(deletePos);
        deletePos = (deletePos + 1) & (N - 1);
        ringPos = (ringPos + 1) & (N - 1);
        if (--lookAhead != 0) insertNode(ringPos);
      }
      if (lookAhead <= 0) break;
      ok = codeStep() && ok;
    }
  }
  return coder.encodeEnd() && ok;
}

bool LZHWStream::flush() {
  if (target == nullptr) return false;
  const bool ok = status == Ok && finish();
  if (!ok && status == Ok) (void)failed();
  target = nullptr;
  coder.start(nullptr);
  status = NoStream;
  return ok;
}
