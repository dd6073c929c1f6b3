#pragma once
// Writes shape files (".hk2"/".hks") from plain descriptions, byte by byte
// in the stored layout of every part class, independent of the library's
// own writers, so tests and the demo can check the reader against it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "m_base.h"

namespace shapefile {

// The 24-byte base of every part.
struct Base {
  std::int32_t transform = -1;
  std::int32_t id = 0;
  std::int32_t radius = 0;
  IntPoint3 centre{0, 0, 0};
};

struct Vertex {
  IntPoint3 position;
  IntPoint3 normal;  // 16.16 unit vector
};

struct Face {
  std::int16_t vertices[4];  // a triangle repeats index 2
  std::int16_t textures[4];
  std::int16_t centre;
  std::int16_t material;
};

struct BspNode {
  IntPoint3 normal;  // length at most 1024, so the 32-bit side test cannot wrap
  std::int32_t coeff;
  std::uint32_t front;
  std::uint32_t back;
};

// One part of any class; the fields of its class are used.
struct Part {
  std::uint32_t classId = 0;
  Base base;
  std::vector<Part> children;            // lists, BSP, cell animation, detail
  std::vector<Vertex> vertices;          // mesh
  std::vector<float> texture;            // mesh: s, t pairs
  std::vector<Face> faces;               // mesh
  std::vector<BspNode> nodes;            // BSP (transform indices are written -1)
  std::int32_t animSequence = 0;         // cell animation
  std::vector<std::int32_t> cells;       // cell animation: child indices
  std::vector<std::int32_t> thresholds;  // detail: one per child
  std::int32_t mat = 0, xOffset = 0, yOffset = 0, scale = 0, squish = 0;  // bitmap frame
};

struct Shape {
  Base base;
  std::vector<Part> children;
  std::vector<std::uint32_t> sequences;  // low 16 bits: cells
};

// Part constructors with their class ids set.
[[nodiscard]] Part null_part(const Base& base);
[[nodiscard]] Part part_list(const Base& base, std::vector<Part> children);
[[nodiscard]] Part mesh_part(const Base& base, std::vector<Vertex> vertices, std::vector<float> texture,
                             std::vector<Face> faces);

// The chunk of one part: {class id, size, body, pad to even}.
[[nodiscard]] std::vector<std::uint8_t> encode_part(const Part& part);
// The whole shape file: one chunk of class 20:100.
[[nodiscard]] std::vector<std::uint8_t> encode_shape(const Shape& shape);
bool write_shape_file(const std::filesystem::path& path, const Shape& shape, std::string& why);

}  // namespace shapefile
