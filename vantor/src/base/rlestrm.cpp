#include "rlestrm.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kSkipStep = 500;
constexpr std::int32_t kMinRun = 3;

}  // namespace

// --- reader -------------------------------------------------------------------

RLERStream::RLERStream() { status = NoStream; }

RLERStream::RLERStream(StreamIO& below) : RLERStream() { attach(below); }

RLERStream::~RLERStream() { detach(); }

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

bool RLERStream::read(std::uint32_t count, void* out) {
  if (source == nullptr || status != Ok) return false;
  auto* dst = static_cast<std::uint8_t*>(out);
  while (count > 0) {
    if (literalCount > 0) {
      const std::uint32_t take = std::min(count, static_cast<std::uint32_t>(literalCount));
      if (!readSource(take, dst)) return false;
      dst += take;
      count -= take;
      literalCount -= static_cast<std::int32_t>(take);
      decodedPos += take;
    } else {
      while (runCount > 0 && count > 0) {
        *dst++ = runByte;
        --runCount;
        --count;
        ++decodedPos;
      }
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

bool RLEWStream::writeTarget(std::uint32_t count, const void* in) {
  if (target->write(count, in)) return true;
  status = target->getStatus() != Ok ? target->getStatus() : static_cast<std::int32_t>(IoError);
  return false;
}

bool RLEWStream::writeLiterals() {
  if (literalCount == 0) return true;
  const std::uint8_t control = static_cast<std::uint8_t>(literalCount);
  literalCount = 0;
  return writeTarget(1, &control) && writeTarget(control, literals);
}

bool RLEWStream::writeRun() {
  const std::uint8_t record[2] = {static_cast<std::uint8_t>(128 + runCount), runByte};
  runCount = 0;
  return writeTarget(2, record);
}

bool RLEWStream::endRun() {
  if (runCount >= kMinRun) return writeLiterals() && writeRun();
  if (literalCount >= kMaxRecord - 1 && !writeLiterals()) return false;
  for (; runCount > 0; --runCount) literals[literalCount++] = runByte;
  return true;
}

bool RLEWStream::write(std::uint32_t count, const void* in) {
  if (target == nullptr || status != Ok) return false;
  const auto* src = static_cast<const std::uint8_t*>(in);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t byte = src[i];
    if (runCount > 0 && byte == runByte && runCount < kMaxRecord) {
      ++runCount;
    } else {
      if (runCount > 0 && !endRun()) return false;
      runByte = byte;
      runCount = 1;
    }
    ++decodedPos;
  }
  return true;
}

bool RLEWStream::flush() {
  if (target == nullptr || status != Ok) return false;
  if (!endRun()) return false;
  return writeLiterals();
}
