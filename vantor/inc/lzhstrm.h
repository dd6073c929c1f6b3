#pragma once
// LZH coding filters over another stream (not owned): LZSS with a 4096-byte
// window and adaptive Huffman coding of characters and match lengths, in the
// classic LZHUF form with no header. The decoder has no end test: it delivers
// what it is asked for and reads zero bytes past the end of its source, in
// this read and every later one alike.

#include <cstdint>
#include <memory>

#include "streamio.h"

namespace lzh {
inline constexpr std::int32_t N = 4096;        // window
inline constexpr std::int32_t F = 60;          // look-ahead
inline constexpr std::int32_t THRESHOLD = 2;   // matches of 3..F are coded
inline constexpr std::int32_t N_CHAR = 256 - THRESHOLD + F;  // 314 symbols
inline constexpr std::int32_t T = N_CHAR * 2 - 1;            // 627 tree nodes
inline constexpr std::int32_t R = T - 1;                     // root
inline constexpr std::uint16_t MAX_FREQ = 0x8000;
inline constexpr std::int32_t NIL = N;
inline constexpr std::int32_t RING_SIZE = N + F - 1;  // 4155
}  // namespace lzh

// The adaptive Huffman model and bit I/O shared by both directions.
class LZHuffman {
 public:
  LZHuffman();

  // Resets the model and the bit buffers; the coder then works on stream.
  void start(StreamIO* stream);

  // Decoding (bits from the stream; past its end, or a failed read, zero
  // bytes). Between beginDecode and endDecode the bits come from the
  // stream's window where it has one; endDecode leaves the stream where a
  // reader of one byte at a time would have left it.
  void beginDecode();
  void endDecode();
  // A read of the stream has failed (its end, or an error): its bytes from
  // here on are zeros, and the stream is left alone.
  [[nodiscard]] bool sourceEnded() const { return ended; }
  [[nodiscard]] std::int32_t decodeChar();
  [[nodiscard]] std::int32_t decodePosition();

  // Encoding; false once a write to the stream has failed.
  bool encodeChar(std::uint32_t symbol);
  bool encodePosition(std::uint32_t position);
  // Writes the pending bits (one byte when any) and the closing zero byte.
  bool encodeEnd();

 private:
  [[nodiscard]] std::int32_t getBit();
  [[nodiscard]] std::int32_t getByte();
  void fillBits();
  void refillBits();
  void takeFromStream(std::uint64_t upTo);
  bool putCode(std::int32_t length, std::uint32_t code);
  bool putByte(std::uint8_t byte);
  bool flushBytes();
  // path: the nodes from the root to the symbol's leaf slot as the code
  // walk met them (pathLength of them; 0: none kept).
  void update(std::int32_t symbol, const std::uint16_t* path, std::int32_t pathLength);
  void climb(std::int32_t c);
  void reconstruct();

  StreamIO* stream = nullptr;
  std::unique_ptr<std::uint16_t[]> freq;  // T + 1, then a pad of 3 for word-wide compares
  std::unique_ptr<std::uint16_t[]> prnt;  // T + N_CHAR
  std::unique_ptr<std::uint16_t[]> son;   // T
  // The decoder's bits, left-aligned. A byte-at-a-time reader holds 9 to 16
  // bits before each take, so it has read (taken + 16) / 8 bytes counting
  // the bits taken before the latest take; the stream gives up exactly those.
  std::uint64_t bits = 0;
  std::uint32_t bitCount = 0;
  std::uint64_t bitsTaken = 0;
  std::uint32_t lastTake = 0;
  std::uint64_t bytesLoaded = 0;
  std::uint64_t bytesFromStream = 0;
  const std::uint8_t* window = nullptr;
  std::uint32_t windowSize = 0;
  std::uint64_t windowStart = 0;
  bool ended = false;
  std::uint16_t putbuf = 0;
  std::uint8_t putlen = 0;
  bool writeFailed = false;
  // Coded bytes are passed down in blocks, not one call per byte.
  static constexpr std::uint32_t kOutBufferSize = 4096;
  std::unique_ptr<std::uint8_t[]> outBuffer = std::make_unique<std::uint8_t[]>(kOutBufferSize);
  std::uint32_t outCount = 0;
};

class LZHRStream : public StreamIO {
 public:
  LZHRStream();  // no source: status NoStream
  explicit LZHRStream(StreamIO& source);
  ~LZHRStream() override;

  // Starts decoding from the source's current position; status := the source's.
  void attach(StreamIO& source);
  // Forgets the source; status NoStream.
  void detach();

  // Decoded bytes delivered so far.
  [[nodiscard]] std::uint32_t getPosition() const override;
  // Backwards restarts from source position 0; forwards decodes and discards.
  bool setPosition(std::uint32_t position) override;
  [[nodiscard]] std::uint32_t query(std::uint32_t code) const override;
  bool flush() override { return source != nullptr; }
  bool write(std::uint32_t count, const void* in) override;
  bool read(std::uint32_t count, void* out) override;
  void close() override { detach(); }
  // The coded data ran out (or its source failed): what is read from here
  // on is decoded from zero bits, not from the data.
  [[nodiscard]] bool sourceEnded() const { return coder.sourceEnded(); }

 private:
  void restart();

  StreamIO* source = nullptr;
  LZHuffman coder;
  std::unique_ptr<std::uint8_t[]> ring;
  std::int32_t matchStart = 0;
  std::int32_t matchLength = 0;
  std::int32_t matchCopied = 0;
  std::int32_t ringPos = 0;
  std::uint32_t decodedPos = 0;
};

class LZHWStream : public StreamIO {
 public:
  LZHWStream();  // no target: status NoStream
  explicit LZHWStream(StreamIO& target);
  ~LZHWStream() override;

  // Starts encoding to the target's current position; status := the target's.
  void attach(StreamIO& target);
  // Finishes the coded data (as flush), then forgets the target; status NoStream.
  void detach();

  // Bytes accepted so far (before coding).
  [[nodiscard]] std::uint32_t getPosition() const override;
  // Only the current position is accepted.
  bool setPosition(std::uint32_t position) override;
  [[nodiscard]] std::uint32_t query(std::uint32_t code) const override;
  // Codes the rest of the look-ahead, writes the end of the coded data and
  // detaches: the coded stream is finished. False when a write failed.
  bool flush() override;
  bool write(std::uint32_t count, const void* in) override;
  bool read(std::uint32_t count, void* out) override;
  void close() override { detach(); }
  // The coded data ran out (or its source failed): what is read from here
  // on is decoded from zero bits, not from the data.
  [[nodiscard]] bool sourceEnded() const { return coder.sourceEnded(); }

 private:
  void restart();
  void startTree();
  [[nodiscard]] std::int32_t commonLength(std::int32_t r, std::int32_t p, std::int32_t from, std::int32_t& cmp) const;
  void insertNode(std::int32_t r);
  void deleteNode(std::int32_t p);
  bool codeStep();
  void acceptByte(std::uint8_t byte);
  bool finish();
  bool failed();

  StreamIO* target = nullptr;
  LZHuffman coder;
  std::int32_t ringPos = 0;
  std::int32_t deletePos = 0;
  std::int32_t lookAhead = 0;
  bool started = false;
  std::int32_t matchCopied = 0;
  std::int32_t lastMatchLength = 0;
  std::int32_t matchPosition = 0;
  std::int32_t matchLength = 0;
  std::uint32_t acceptedCount = 0;
  std::unique_ptr<std::uint8_t[]> textBuf;  // N + F - 1, then a pad for word-wide compares
  // The match finder's tree (nodes 0..N, roots N + 1..N + 256): a node's
  // smaller and greater sons, and bytes 1 and 2 of its string, which decide
  // most compares without a look at the text.
  struct MatchNode {
    std::uint16_t sons[2];
    std::uint16_t prefix;
  };
  std::unique_ptr<MatchNode[]> nodes;    // N + 257
  std::unique_ptr<std::uint16_t[]> dad;  // N + 1
};
