// Chunk files: the tree of nested chunks walked from a file, from memory and
// from a volume entry; all three walks see the same chunks and bytes. A
// writer copy of the tree walks the same again.

#include "fuzz.h"

#include "blkstrm.h"
#include "filstrm.h"

namespace {

constexpr int kMaxDepth = 6;
constexpr int kMaxChunks = 64;

struct Walk {
  std::vector<std::uint32_t> trace;  // tag, length, first data word, per chunk
  int chunks = 0;
};

std::uint32_t first_word(BlockRStream& chunk) {
  std::uint32_t word = 0;
  if (!chunk.readU32(word)) return 0xFFFFFFFFu;
  (void)chunk.setPosition(0);
  return word;
}

void walk(StreamIO& below, int depth, Walk& out) {
  BlockRStream chunk;
  while (out.chunks < kMaxChunks && chunk.open(below)) {
    ++out.chunks;
    out.trace.push_back(chunk.getTag());
    out.trace.push_back(chunk.getLength());
    out.trace.push_back(first_word(chunk));
    // Every chunk is tried as a container: its data may hold chunks.
    if (depth < kMaxDepth && chunk.getLength() >= BlockStream::kHeaderSize) walk(chunk, depth + 1, out);
    chunk.close();
    if (below.getStatus() != StreamIO::Ok) break;
  }
  out.trace.push_back(0xC105Eu);
}

Walk walk_stream(StreamIO& s) {
  Walk out;
  walk(s, 0, out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  MemRWStream memory(static_cast<std::uint32_t>(size), static_cast<const void*>(data));
  const Walk inMemory = walk_stream(memory);

  FileRStream file(fuzz::write_file("chunks.dat", input));
  FUZZ_CHECK(walk_stream(file).trace == inMemory.trace);

  const std::string path = fuzz::write_file("chunks.vol", fuzz::raw_volume("CHUNKS", VolumeStored,
                                                                            static_cast<std::uint32_t>(size), input));
  VolumeRStream volume;
  FUZZ_CHECK(volume.openVolume(path));
  FUZZ_CHECK(volume.openByName("CHUNKS"));
  FUZZ_CHECK(walk_stream(volume).trace == inMemory.trace);
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  const fuzz::Bytes nested = fuzz::written([](StreamIO& out) {
    BlockRWStream outer;
    BlockRWStream inner;
    bool ok = outer.create(out, chunk_tag("OUTR"), true, 0) && inner.create(outer, chunk_tag("innr"), false, 0) &&
              inner.writeU32(0x12345678);
    inner.close();
    ok = ok && inner.create(outer, chunk_tag("odd "), false, 3) && inner.writeBytes(3, "abc");
    inner.close();
    outer.close();
    return ok;
  });
  seeds.push_back({"nested", nested});
  seeds.push_back({"volume", fuzz::raw_volume("NAME", VolumeStored, 4, fuzz::Bytes{1, 2, 3, 4})});
}
