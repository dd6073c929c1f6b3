/*
 * Run-length decoding and encoding as filters over another stream. A control byte below 128 is
 * followed by that many literal bytes; from 128 up, it is followed by one byte to repeat control -
 * 128 times. The reader keeps the unfinished record between calls, so reads may stop anywhere. The
 * writer gathers literals, a pending run and finished records, which reach the target when the
 * block fills or on flush. Neither owns the stream below, which must outlive the attachment
 * because detach flushes.
 */
#include "rlestrm.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kSkipStep = 500;
constexpr std::int32_t kMinRun = 3;

}  // namespace

// --- reader -------------------------------------------------------------------

RLERStream::RLERStream() { status = NoStream; }

RLERStream::RLERStream(StreamIO& below) : RLERStream() { attach(below); }

RLERStream::~RLERStream() { detach(); }

// Decoding starts wherever the source stands, but rewinding goes to its position 0, so backward
// seeks need the coded data to begin there.
void RLERStream::attach(StreamIO& below) {
  detach();
  source = &below;
  restart();
}

void RLERStream::restart() {
  runByte = 0;
  runCount = 0;
  literalCount = 0;
  decodedPos = 0;
  status = source->getStatus();
}

void RLERStream::detach() {
  if (source == nullptr) return;
  flush();
  source = nullptr;
  status = NoStream;
}

std::uint32_t RLERStream::getPosition() const { return source != nullptr ? decodedPos : 0; }

std::uint32_t RLERStream::query(std::uint32_t code) const {
  switch (code) {
    case QueryKind: return 7;
    case QueryReadable:
    case QuerySeekable:
    case QueryFilter: return 1;
    default: return 0;
  }
}

bool RLERStream::flush() { return source != nullptr; }

// The status sticks: after a refused write, reads fail as well until the next attach.
bool RLERStream::write(std::uint32_t count, const void* in) {
  status = Unsupported;
  return false;
}

bool RLERStream::readSource(std::uint32_t count, void* out) {
  // A chunk below may deliver a shortened read as success with EndOfData:
  // the bytes asked for did not all arrive, so that is a failure here.
  if (source->read(count, out) && source->getStatus() == Ok) return true;
  status = source->getStatus() != Ok ? source->getStatus() : static_cast<std::int32_t>(IoError);
  return false;
}

// Positions count decoded bytes, and records cannot be entered midway. Going back from 1200 to 300
// therefore rewinds the source and decodes 300 bytes again; going forward decodes and discards.
bool RLERStream::setPosition(std::uint32_t position) {
  if (source == nullptr || status != Ok) return false;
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

// Decodes from the source's window as far as it holds whole record heads;
// returns the coded bytes used.
std::uint32_t RLERStream::decodeWindow(const std::uint8_t* in, std::uint32_t available, std::uint8_t*& dst,
                                       std::uint32_t& count) {
  // Bytes 02 41 42 83 43 decode to "ABCCC" with used at 5. The source itself is not moved, so the
  // caller must advance it by the result.
  std::uint32_t used = 0;
  while (count > 0) {
    if (literalCount > 0) {
      const std::uint32_t take =
          std::min({count, static_cast<std::uint32_t>(literalCount), available - used});
      if (take == 0) break;
      std::memcpy(dst, in + used, take);
      used += take;
      literalCount -= static_cast<std::int32_t>(take);
      dst += take, count -= take, decodedPos += take;
      continue;
    }
    // Needs no coded bytes, so a run can finish even when the window is used up.
    if (runCount > 0) {
      const std::uint32_t take = std::min(count, static_cast<std::uint32_t>(runCount));
      std::memset(dst, runByte, take);
      runCount -= static_cast<std::int32_t>(take);
      dst += take, count -= take, decodedPos += take;
      continue;
    }
    if (used >= available) break;
    const std::uint8_t control = in[used];
    // A count of zero, control 0 or 128, yields nothing and the loop goes on to the next control
    // byte.
    if (control < 128) {
      literalCount = control;
      ++used;
    } else {
      if (used + 1 >= available) break;  // the run byte is past the window
      runCount = control - 128;
      runByte = in[used + 1];
      used += 2;
    }
  }
  return used;
}

// Decodes from the source's window where there is one, then falls back to reading through the
// source for whatever the window could not supply, such as a record crossing its end.
bool RLERStream::read(std::uint32_t count, void* out) {
  if (source == nullptr || status != Ok) return false;
  auto* dst = static_cast<std::uint8_t*>(out);
  while (count > 0) {
    std::uint32_t available = 0;
    const std::uint8_t* window = source->peek(available);
    if (window != nullptr) {
      const std::uint32_t used = decodeWindow(window, available, dst, count);
      // The source must be moved past the used bytes before any readSource below, or they would be
      // decoded twice.
      if (used != 0 && !source->setPosition(source->getPosition() + used)) {
        status = source->getStatus() != Ok ? source->getStatus() : static_cast<std::int32_t>(IoError);
        return false;
      }
      if (count == 0) break;
    }
    if (literalCount > 0) {
      const std::uint32_t take = std::min(count, static_cast<std::uint32_t>(literalCount));
      if (!readSource(take, dst)) return false;
      dst += take;
      count -= take;
      literalCount -= static_cast<std::int32_t>(take);
      decodedPos += take;
    } else if (runCount > 0) {
      const std::uint32_t take = std::min(count, static_cast<std::uint32_t>(runCount));
      std::memset(dst, runByte, take);
      dst += take;
      count -= take;
      runCount -= static_cast<std::int32_t>(take);
      decodedPos += take;
    }
    if (count == 0) break;
    if (literalCount > 0 || runCount > 0) continue;
    std::uint8_t control = 0;
    if (!readSource(1, &control)) return false;
    if (control < 128) {
      literalCount = control;
      runCount = 0;
    } else {
      runCount = control - 128;
      if (!readSource(1, &runByte)) return false;
    }
  }
  return true;
}

// --- writer -------------------------------------------------------------------

RLEWStream::RLEWStream() { status = NotOpen; }

RLEWStream::RLEWStream(StreamIO& below) : RLEWStream() { attach(below); }

RLEWStream::~RLEWStream() { detach(); }

void RLEWStream::attach(StreamIO& below) {
  detach();
  target = &below;
  runByte = 0;
  runCount = 0;
  literalCount = 0;
  outUsed = 0;
  decodedPos = 0;
  status = target->getStatus();
}

void RLEWStream::detach() {
  if (target == nullptr) return;
  flush();
  target = nullptr;
  status = NotOpen;
}

std::uint32_t RLEWStream::getPosition() const { return target != nullptr ? decodedPos : 0; }

// Accepts only the current position; any other request sets a status that makes later writes fail.
bool RLEWStream::setPosition(std::uint32_t position) {
  if (target != nullptr && position == decodedPos) return true;
  status = Unsupported;
  return false;
}

std::uint32_t RLEWStream::query(std::uint32_t code) const {
  switch (code) {
    case QueryKind: return 8;
    case QueryWritable:
    case QueryFilter: return 1;
    default: return 0;
  }
}

bool RLEWStream::read(std::uint32_t count, void* out) {
  status = Unsupported;
  return false;
}

// Records collect in the output block; the target sees them a block at a
// time and at every flush.
bool RLEWStream::writeTarget(std::uint32_t count, const void* in) {
  if (outUsed + count > sizeof output && !drain()) return false;
  std::memcpy(output + outUsed, in, count);
  outUsed += count;
  return true;
}

bool RLEWStream::drain() {
  const std::uint32_t n = outUsed;
  // Cleared before the write, so a failed block is not sent again by a later flush.
  outUsed = 0;
  if (n == 0 || target->write(n, output)) return true;
  status = target->getStatus() != Ok ? target->getStatus() : static_cast<std::int32_t>(IoError);
  return false;
}

// The control byte goes out with the literals, in one write.
bool RLEWStream::writeLiterals() {
  if (literalCount == 0) return true;
  record[0] = static_cast<std::uint8_t>(literalCount);
  const std::uint32_t size = static_cast<std::uint32_t>(literalCount) + 1;
  literalCount = 0;
  return writeTarget(size, record);
}

// 128 + runCount must fit one byte, so kMaxRecord may not exceed 127.
bool RLEWStream::writeRun() {
  const std::uint8_t run[2] = {static_cast<std::uint8_t>(128 + runCount), runByte};
  runCount = 0;
  return writeTarget(2, run);
}

// Closes the pending run. Three or more equal bytes become a run record, with earlier literals
// written first to keep the order. One or two join the literals, as a run record takes two bytes
// anyway.
bool RLEWStream::endRun() {
  if (runCount >= kMinRun) return writeLiterals() && writeRun();
  // Up to two bytes are about to be added, so a nearly full record goes out first.
  if (literalCount >= kMaxRecord - 1 && !writeLiterals()) return false;
  for (; runCount > 0; --runCount) record[1 + literalCount++] = runByte;
  return true;
}

// Runs are measured whole; every byte still takes the record decisions a
// byte-at-a-time coder would.
bool RLEWStream::write(std::uint32_t count, const void* in) {
  if (target == nullptr || status != Ok) return false;
  const auto* src = static_cast<const std::uint8_t*>(in);
  std::uint32_t i = 0;
  while (i < count) {
    const std::uint8_t byte = src[i];
    // Once a run is at kMaxRecord, a further equal byte fails this test, closes the run and starts
    // a new one.
    if (runCount > 0 && byte == runByte && runCount < kMaxRecord) {
      const std::uint32_t limit = std::min(count - i, static_cast<std::uint32_t>(kMaxRecord - runCount));
      // src[i] already matched, so counting starts at 1.
      std::uint32_t k = 1;
      while (k < limit && src[i + k] == byte) ++k;
      runCount += static_cast<std::int32_t>(k);
      i += k;
      decodedPos += k;
      continue;
    }
    // The limit leaves room for both bytes of a two-byte run.
    if (runCount > 0 && runCount < kMinRun && literalCount < kMaxRecord - 1) {
      // A short run joins the literals (endRun's common case, inline).
      record[1 + literalCount++] = runByte;
      if (runCount == 2) record[1 + literalCount++] = runByte;
      runCount = 0;
    } else if (runCount > 0 && !endRun()) {
      return false;
    }
    runByte = byte;
    runCount = 1;
    ++i;
    ++decodedPos;
  }
  return true;
}

// The order matters: the pending run may add to the literals, and both must be in the block before
// it drains. Bytes written later start new records, even if they would have continued the run.
bool RLEWStream::flush() {
  if (target == nullptr || status != Ok) return false;
  return endRun() && writeLiterals() && drain();
}
