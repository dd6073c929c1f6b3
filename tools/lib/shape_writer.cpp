/*
 * Turns part descriptions into nested binary chunks. encode_part picks the body layout by class
 * id, and chunk puts the id and size in front; list bodies call encode_part again for their
 * children, so a tree is written depth first. encode_shape wraps the top level in the same way,
 * and write_shape_file stores the bytes. The order of the writes is the file format, so none can
 * be moved on its own.
 */
#include "shape_writer.h"

#include <cmath>
#include <fstream>

namespace shapefile {

namespace {

// The high half of each id is 20 (0x14) and the low half tells the classes apart: kShape ends in
// 0x64, which makes it 20:100.
constexpr std::uint32_t kMesh = 0x00140028;
constexpr std::uint32_t kList = 0x0014003C;
constexpr std::uint32_t kBsp = 0x00140046;
constexpr std::uint32_t kCellAnim = 0x00140051;
constexpr std::uint32_t kDetail = 0x0014005A;
constexpr std::uint32_t kShape = 0x00140064;
constexpr std::uint32_t kBitmapFrame = 0x0014006E;
constexpr std::uint32_t kNull = 0x00140078;

// Collects bytes with the lowest first by shifting, so the output does not depend on the machine's
// byte order. 0x00140064 comes out as 64 00 14 00.
class Bytes {
 public:
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void i16(std::int16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
  }
  void point(const IntPoint3& p) {
    i32(p.x);
    i32(p.y);
    i32(p.z);
  }
  void append(const std::vector<std::uint8_t>& b) { out.insert(out.end(), b.begin(), b.end()); }
  std::vector<std::uint8_t> out;
};

void base(Bytes& b, const Base& p) {
  b.i32(p.transform);
  b.i32(p.id);
  b.i32(p.radius);
  b.point(p.centre);
}

// The count is followed by whole child chunks, each with its own id and size. Other classes append
// their own fields after this.
void list_body(Bytes& b, const Base& p, const std::vector<Part>& children) {
  base(b, p);
  b.i32(static_cast<std::int32_t>(children.size()));
  for (const Part& child : children) b.append(encode_part(child));
}

std::vector<std::uint8_t> chunk(std::uint32_t id, const std::vector<std::uint8_t>& body) {
  Bytes b;
  b.u32(id);
  b.u32(static_cast<std::uint32_t>(body.size()));
  b.append(body);
  // The size written above counts the body without this pad: a 3-byte body has size 3 but takes 12
  // bytes with its header.
  if (body.size() % 2 != 0) b.out.push_back(0);
  return b.out;
}

// All three counts come before the data. A texture value left without a partner is neither counted
// nor written.
void mesh_body(Bytes& b, const Part& p) {
  base(b, p.base);
  b.i32(static_cast<std::int32_t>(p.vertices.size()));
  b.i32(static_cast<std::int32_t>(p.texture.size() / 2));
  b.i32(static_cast<std::int32_t>(p.faces.size()));
  for (const Vertex& v : p.vertices) {
    b.point(v.position);
    b.point(v.normal);
  }
  for (std::size_t i = 0; i + 1 < p.texture.size(); i += 2) {
    // Texture coordinates become 16.16 fixed point, cut towards zero: 0.5 gives 32768.
    b.i32(static_cast<std::int32_t>(std::trunc(double(p.texture[i]) * 65536.0)));
    b.i32(static_cast<std::int32_t>(std::trunc(double(p.texture[i + 1]) * 65536.0)));
  }
  // A face takes 28 bytes: ten 16-bit values, then two zero words.
  for (const Face& f : p.faces) {
    for (const std::int16_t v : f.vertices) b.i16(v);
    for (const std::int16_t t : f.textures) b.i16(t);
    b.i16(f.centre);
    b.i16(f.material);
    b.u32(0);
    b.u32(0);
  }
}

}  // namespace

Part null_part(const Base& base) {
  Part p;
  p.classId = kNull;
  p.base = base;
  return p;
}

Part part_list(const Base& base, std::vector<Part> children) {
  Part p;
  p.classId = kList;
  p.base = base;
  p.children = std::move(children);
  return p;
}

Part mesh_part(const Base& base, std::vector<Vertex> vertices, std::vector<float> texture, std::vector<Face> faces) {
  Part p;
  p.classId = kMesh;
  p.base = base;
  p.vertices = std::move(vertices);
  p.texture = std::move(texture);
  p.faces = std::move(faces);
  return p;
}

// Only the fields of the given class are written; anything set for another class is ignored. An id
// not listed here gets a body of just the base, under its own id.
std::vector<std::uint8_t> encode_part(const Part& p) {
  Bytes b;
  switch (p.classId) {
    case kMesh:
      mesh_body(b, p);
      break;
    case kList:
      list_body(b, p.base, p.children);
      break;
    case kBsp:
      list_body(b, p.base, p.children);
      b.i32(static_cast<std::int32_t>(p.nodes.size()));
      for (const BspNode& n : p.nodes) {
        b.point(n.normal);
        b.i32(n.coeff);
        b.u32(n.front);
        b.u32(n.back);
      }
      // One -1 per node follows the whole node table, not each node.
      for (std::size_t i = 0; i < p.nodes.size(); ++i) b.i32(-1);
      break;
    case kCellAnim:
      list_body(b, p.base, p.children);
      b.i32(p.animSequence);
      b.i32(static_cast<std::int32_t>(p.cells.size()));
      for (const std::int32_t c : p.cells) b.i32(c);
      break;
    case kDetail:
      list_body(b, p.base, p.children);
      // A reader can expect one threshold per child: missing ones are written as 0 and extra ones
      // dropped. Three children with the single threshold 50 give 50, 0, 0.
      for (std::size_t i = 0; i < p.children.size(); ++i) b.i32(i < p.thresholds.size() ? p.thresholds[i] : 0);
      break;
    case kBitmapFrame:
      base(b, p.base);
      b.i32(p.mat);
      b.i32(p.xOffset);
      b.i32(p.yOffset);
      b.i32(p.scale);
      b.i32(p.squish);
      break;
    default:  // the null part
      base(b, p.base);
      break;
  }
  return chunk(p.classId, b.out);
}

// The body starts like that of a list, followed by the sequence count and the sequences.
std::vector<std::uint8_t> encode_shape(const Shape& shape) {
  Bytes b;
  list_body(b, shape.base, shape.children);
  b.i32(static_cast<std::int32_t>(shape.sequences.size()));
  for (const std::uint32_t s : shape.sequences) b.u32(s);
  return chunk(kShape, b.out);
}

bool write_shape_file(const std::filesystem::path& path, const Shape& shape, std::string& why) {
  const std::vector<std::uint8_t> bytes = encode_shape(shape);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A stream that failed to open also fails the write, so one test covers both. On success why is
  // left alone.
  if (!out) why = "cannot write " + path.string();
  return static_cast<bool>(out);
}

}  // namespace shapefile
