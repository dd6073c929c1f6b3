#pragma once
// The leaf part holding geometry: vertices with normals, texture
// coordinates and faces of three or four corners naming materials of the
// current material list. Drawing lights, culls, projects only the vertices
// the visible faces use, and cuts faces at the near distance when needed.

#include <cstdint>
#include <vector>

#include "kr_mat.h"
#include "kr_part.h"

struct KrMeshFace {
  std::int16_t vertices[4];   // a triangle repeats index 2 as index 3
  std::int16_t textures[4];
  std::int16_t centre;        // a vertex on the face carrying its normal
  std::int16_t material;      // in the current material set
  std::uint32_t spare[2];     // stored, not interpreted
  [[nodiscard]] bool isQuad() const { return vertices[2] != vertices[3]; }
};
static_assert(sizeof(KrMeshFace) == 28);

class KrMesh : public KrPartBase {
 public:
  // The frame scratch: vertices per mesh, faces visible at once.
  static constexpr std::int32_t kMaxVertices = 2000;
  static constexpr std::int32_t kMaxVisibleFaces = 1000;

  void render(std::int32_t flags) override;
  void remapMaterials(const std::int32_t* table) override;
  [[nodiscard]] std::uint32_t getClassId() const override { return KR_CLASS_MESH; }
  [[nodiscard]] std::uint32_t getStoredSize() const override;
  [[nodiscard]] std::uint32_t getMemorySize() const override;
  // Refuses more than kMaxVertices vertices, counts beyond the chunk, and
  // faces whose vertex, centre or texture indices lie outside the arrays.
  bool read(StreamIO& stream, void* argument) override;
  bool write(StreamIO& stream, void* argument) const override;
  void dump(std::int32_t detail, std::int32_t indent) const override;
  void computeBounds() override;

  std::vector<KrVertex> vertices;
  std::vector<KrTexCoord> textureCoords;
  std::vector<KrMeshFace> faces;

 private:
  [[nodiscard]] bool validFace(const KrMeshFace& face) const;
};
