/*
 * Stores and loads two- and three-component points as bare component values in x, y, z order. Each
 * method chains its component calls with &&, so the first failure ends the chain and becomes the
 * result. Integer and fixed points share one 32-bit path, while floats and doubles travel as their
 * bit patterns, so no rounding takes place.
 */
#include "m_base.h"

#include <bit>

#include "streamio.h"

namespace {

bool read_i32(StreamIO& stream, std::int32_t& v) { return stream.readI32(v); }
bool write_i32(StreamIO& stream, std::int32_t v) { return stream.writeI32(v); }

// v is assigned only after the raw word has arrived, so a failed read leaves it as it was.
bool read_f32(StreamIO& stream, float& v) {
  std::uint32_t raw = 0;
  if (!stream.readU32(raw)) return false;
  v = std::bit_cast<float>(raw);
  return true;
}
bool write_f32(StreamIO& stream, float v) {
  return stream.writeU32(std::bit_cast<std::uint32_t>(v));
}

bool read_f64(StreamIO& stream, double& v) {
  std::uint8_t b[8] = {};
  if (!stream.read(8, b)) return false;
  std::uint64_t raw = 0;
  // The stream holds the least significant byte first whatever the host's order, so the loop
  // starts at b[7] to shift that byte to the top. For 1.0, which is 0x3FF0000000000000, b[7] is
  // 0x3F and b[6] is 0xF0.
  for (int i = 7; i >= 0; --i) raw = raw << 8 | b[i];
  v = std::bit_cast<double>(raw);
  return true;
}
bool write_f64(StreamIO& stream, double v) {
  const std::uint64_t raw = std::bit_cast<std::uint64_t>(v);
  std::uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(raw >> (8 * i));
  return stream.write(8, b);
}

}  // namespace

bool IntPoint2::read(StreamIO& s) { return read_i32(s, x) && read_i32(s, y); }
bool IntPoint2::write(StreamIO& s) const { return write_i32(s, x) && write_i32(s, y); }
bool IntPoint3::read(StreamIO& s) { return read_i32(s, x) && read_i32(s, y) && read_i32(s, z); }
bool IntPoint3::write(StreamIO& s) const {
  return write_i32(s, x) && write_i32(s, y) && write_i32(s, z);
}

bool FixedPoint2::read(StreamIO& s) { return read_i32(s, x) && read_i32(s, y); }
bool FixedPoint2::write(StreamIO& s) const { return write_i32(s, x) && write_i32(s, y); }
bool FixedPoint3::read(StreamIO& s) { return read_i32(s, x) && read_i32(s, y) && read_i32(s, z); }
bool FixedPoint3::write(StreamIO& s) const {
  return write_i32(s, x) && write_i32(s, y) && write_i32(s, z);
}

bool FloatPoint2::read(StreamIO& s) { return read_f32(s, x) && read_f32(s, y); }
bool FloatPoint2::write(StreamIO& s) const { return write_f32(s, x) && write_f32(s, y); }
// If z fails, x and y have already been replaced, so after false the point can mix old and new
// components.
bool FloatPoint3::read(StreamIO& s) { return read_f32(s, x) && read_f32(s, y) && read_f32(s, z); }
bool FloatPoint3::write(StreamIO& s) const {
  return write_f32(s, x) && write_f32(s, y) && write_f32(s, z);
}

bool DoublePoint2::read(StreamIO& s) { return read_f64(s, x) && read_f64(s, y); }
bool DoublePoint2::write(StreamIO& s) const { return write_f64(s, x) && write_f64(s, y); }
bool DoublePoint3::read(StreamIO& s) { return read_f64(s, x) && read_f64(s, y) && read_f64(s, z); }
bool DoublePoint3::write(StreamIO& s) const {
  return write_f64(s, x) && write_f64(s, y) && write_f64(s, z);
}
