/*
 * Loads, stores, dumps and draws a polygon mesh part whose triangles and quads index shared vertex
 * and texture arrays. Reading rejects faces with out-of-range indices, so the drawing code indexes
 * the arrays directly. Rendering tests the bounding sphere, then a per-call MeshDrawer picks the
 * front faces and lists the vertices they need, so a shared vertex is lit and projected once.
 * Faces then go out whole, or are cut at the near distance when the sphere result has
 * KR_CLIP_NEAR. The scratch arrays outlive the call, so each draw path has to leave vertex_marks
 * at zero for the next mesh.
 */
#include "kr_mesh.h"

#include <algorithm>
#include <cstdio>

#include "g_surfac.h"
#include "kr_base.h"
#include "kr_face_draw.h"
#include "kr_light.h"
#include "kr_part_util.h"

namespace {

// Vertex marks.
constexpr std::uint8_t kNeedsLight = 1;
// No drawing loop tests this bit. It makes the mark nonzero, which is what gets a vertex onto the
// used list.
constexpr std::uint8_t kNeedsTransform = 2;
// Replaces the other marks in drawNear rather than joining them, so drawCut can compare with ==.
constexpr std::uint8_t kBehind = 4;

// Not every field is fresh for every vertex: camera is written only by drawNear, projected is
// skipped for a vertex in front of the near distance, and intensity is written only under
// kNeedsLight. Anything else is left over from an earlier mesh.
struct CachedVertex {
  IntPoint3 camera;
  KrProjectedPoint projected;
  std::int32_t intensity;
};

// Frame scratch shared by every mesh (one drawing thread).
CachedVertex vertex_cache[KrMesh::kMaxVertices];
// All zero between draws; mark() takes zero to mean that the vertex is not listed yet.
std::uint8_t vertex_marks[KrMesh::kMaxVertices];
// Holds each vertex index at most once, so kMaxVertices entries are enough for a mesh that passed
// read().
std::int16_t used_vertices[KrMesh::kMaxVertices];
KrMeshFace visible_faces[KrMesh::kMaxVisibleFaces];

// Five slots cover the largest result, a quad with one corner cut off: three kept corners plus two
// new points.
struct CutPolygon {
  KrProjectedPoint points[5];
  KrTexCoord textures[5];
  std::int32_t intensities[5];
  std::int32_t count = 0;
};


// The scaled difference is truncated before it is added: a = 10, b = 20, t = 0.25 gives 10 + 2 =
// 12.
std::int32_t scaled_lerp(std::int32_t a, std::int32_t b, float t) {
  return wrap::add(a, wrap::truncate_to_int(static_cast<float>(wrap::sub(b, a)) * t));
}

}  // namespace

// Texture indices are checked only when the mesh has texture coordinates, so other code must test
// textureCoords.empty() before using them. All four vertex indices must be valid even for a
// triangle, because collectFaces marks all four.
bool KrMesh::validFace(const KrMeshFace& face) const {
  const auto inside = [](std::int32_t i, std::size_t n) { return i >= 0 && static_cast<std::size_t>(i) < n; };
  for (int i = 0; i < 4; ++i) {
    if (!inside(face.vertices[i], vertices.size())) return false;
    if (!textureCoords.empty() && !inside(face.textures[i], textureCoords.size())) return false;
  }
  return inside(face.centre, vertices.size()) && face.material >= 0;
}

bool KrMesh::read(StreamIO& stream, void* argument) {
  std::int32_t v = 0, t = 0, f = 0;
  if (!KrPartBase::read(stream, argument) || !stream.readI32(v) || !stream.readI32(t) || !stream.readI32(f))
    return false;
  // Negative counts must go before the conversion to unsigned below, and the vertex limit keeps
  // indices inside the scratch arrays.
  if (v < 0 || t < 0 || f < 0 || v > kMaxVertices) return false;
  // Record sizes are six 32-bit values per vertex, two per texture coordinate, and ten 16-bit plus
  // two 32-bit values per face. The 64-bit sum cannot overflow, so a huge count fails the
  // comparison instead of wrapping to a small one.
  const std::uint64_t bytes = 24 * std::uint64_t(v) + 8 * std::uint64_t(t) + 28 * std::uint64_t(f);
  if (bytes > class_frame_remaining(stream)) return false;
  // Vertices and texture coordinates have to be loaded before the faces, since validFace checks
  // each face against the filled arrays.
  const bool ok = kr_read_records(v, vertices, [&stream](KrVertex& vertex) {
    return vertex.position.read(stream) && vertex.normal.read(stream);
  }) && kr_read_records(t, textureCoords, [&stream](KrTexCoord& c) {
    std::int32_t s = 0, u = 0;
    if (!stream.readI32(s) || !stream.readI32(u)) return false;
    // Coordinates are stored as 16.16 fixed point: 32768 becomes 0.5.
    c.s = static_cast<float>(s) / 65536.0f;
    c.t = static_cast<float>(u) / 65536.0f;
    return true;
  });
  return ok && kr_read_records(f, faces, [this, &stream](KrMeshFace& face) {
    bool read = true;
    for (std::int16_t& i : face.vertices) read = read && stream.readI16(i);
    for (std::int16_t& i : face.textures) read = read && stream.readI16(i);
    read = read && stream.readI16(face.centre) && stream.readI16(face.material) && stream.readU32(face.spare[0]) &&
           stream.readU32(face.spare[1]);
    return read && validFace(face);
  });
}

// Must keep the field order and widths of read(). The spare words are carried through unchanged.
bool KrMesh::write(StreamIO& stream, void* argument) const {
  if (!KrPartBase::write(stream, argument) || !stream.writeI32(static_cast<std::int32_t>(vertices.size())) ||
      !stream.writeI32(static_cast<std::int32_t>(textureCoords.size())) ||
      !stream.writeI32(static_cast<std::int32_t>(faces.size())))
    return false;
  for (const KrVertex& vertex : vertices)
    if (!vertex.position.write(stream) || !vertex.normal.write(stream)) return false;
  for (const KrTexCoord& c : textureCoords)
    if (!stream.writeI32(wrap::truncate_to_int(double(c.s) * 65536.0)) ||
        !stream.writeI32(wrap::truncate_to_int(double(c.t) * 65536.0)))
      return false;
  for (const KrMeshFace& face : faces) {
    bool ok = true;
    for (const std::int16_t i : face.vertices) ok = ok && stream.writeI16(i);
    for (const std::int16_t i : face.textures) ok = ok && stream.writeI16(i);
    ok = ok && stream.writeI16(face.centre) && stream.writeI16(face.material) && stream.writeU32(face.spare[0]) &&
         stream.writeU32(face.spare[1]);
    if (!ok) return false;
  }
  return true;
}

// Adds 24 bytes for the base part and 12 for the three counts to the same record sizes that read()
// uses.
std::uint32_t KrMesh::getStoredSize() const {
  return static_cast<std::uint32_t>(24 + 12 + 24 * vertices.size() + 8 * textureCoords.size() + 28 * faces.size());
}

// Takes the 36 header bytes off again, leaving the array contents on top of the object itself.
std::uint32_t KrMesh::getMemorySize() const { return sizeof(KrMesh) + getStoredSize() - 36; }

void KrMesh::dump(std::int32_t detail, std::int32_t indent) const {
  KrPartBase::dump(detail, indent);
  if (detail == 0) return;
  kr_print_indent(indent), std::printf("fnVertices: %d\n", static_cast<int>(vertices.size()));
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const KrVertex& v = vertices[i];
    kr_print_indent(indent), std::printf("V[%3d]: (%8d,%8d,%8d) (%8d,%8d,%8d)\n", static_cast<int>(i), v.position.x,
                                      v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z);
  }
  kr_print_indent(indent), std::printf("fnTextureCoords: %d\n", static_cast<int>(textureCoords.size()));
  for (std::size_t i = 0; i < textureCoords.size(); ++i)
    kr_print_indent(indent), std::printf("T[%3d]: (%8f,%8f\n", static_cast<int>(i), double(textureCoords[i].s),
                                      double(textureCoords[i].t));
  kr_print_indent(indent), std::printf("fnFaces: %d\n", static_cast<int>(faces.size()));
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const KrMeshFace& f = faces[i];
    kr_print_indent(indent), std::printf("Face: %d Center: %d Material: %d\n", static_cast<int>(i), f.centre, f.material);
    kr_print_indent(indent), std::printf(" Verts: %d %d %d %d, Texts: %d %d %d %d\n", f.vertices[0], f.vertices[1],
                                      f.vertices[2], f.vertices[3], f.textures[0], f.textures[1], f.textures[2],
                                      f.textures[3]);
  }
}

// Only grows the box that the base class leaves, so the base call has to come first.
void KrMesh::computeBounds() {
  KrPartBase::computeBounds();
  for (const KrVertex& v : vertices) {
    bounds.min.setMin(v.position);
    bounds.max.setMax(v.position);
  }
}

// The table needs an entry for every material index in use, and each entry must fit in 16 bits.
// Calling this twice maps the already mapped indices again.
void KrMesh::remapMaterials(const std::int32_t* table) {
  for (KrMeshFace& face : faces) face.material = static_cast<std::int16_t>(table[face.material]);
}

namespace {

// Serves a single render call: collectFaces once, then either drawFar or drawNear. visibleCount_
// is never reset, so a second collectFaces would append to the first list.
class MeshDrawer {
 public:
  MeshDrawer(const KrMesh& mesh, KrCamera& camera, const KrSceneLighting* lighting)
      : mesh_(mesh), camera_(camera), lighting_(lighting) {}

  // Keeps the faces that face the camera and have a drawable material, and
  // marks the vertices they need.
  void collectFaces() {
    for (const KrMeshFace& face : mesh_.faces) {
      // Faces past the limit are dropped in mesh order, not by distance.
      if (visibleCount_ >= KrMesh::kMaxVisibleFaces) break;
      // The centre vertex stands for the whole face here, and supplies the single light value for
      // flat shading below.
      if (camera_.testFacing(mesh_.vertices[static_cast<std::size_t>(face.centre)]) != KR_FRONT_FACE) continue;
      const KrMaterial* material = kr_face_material(face.material);
      if (material == nullptr || kr_face_mode(*material) == 0) continue;
      // A texture face needs coordinates to map.
      if (kr_face_textured(*material) && mesh_.textureCoords.empty()) continue;
      visible_faces[visibleCount_++] = face;
      const std::int32_t lighting = kr_face_lighting(*material);
      if (lighting == KR_LIGHT_FLAT) mark(face.centre, kNeedsLight | kNeedsTransform);
      for (const std::int16_t v : face.vertices)
        mark(v, lighting == KR_LIGHT_SMOOTH ? kNeedsLight | kNeedsTransform : kNeedsTransform);
    }
  }

  // Wholly beyond the near distance: straight to the screen.
  void drawFar(std::int32_t flags) {
    // Marks can be cleared in this loop because drawAll reads only the cached results, not the
    // marks.
    for (std::int32_t i = 0; i < usedCount_; ++i) {
      const std::int16_t v = used_vertices[i];
      light(v);
      camera_.transformProject(mesh_.vertices[static_cast<std::size_t>(v)].position, vertex_cache[v].projected);
      vertex_marks[v] = 0;
    }
    KrRenderInterface* ri = kr_current_render_interface();
    GFXSurface* surface = ri->getSurface();
    // The surface is shared with other drawing, so its flags are put back afterwards. Zero flags
    // mean nothing needs clipping, and the clip flag is turned off for these faces.
    const std::uint32_t saved = surface->getFlags();
    if (flags != 0) surface->setFlag(kSurfClip);
    else surface->clearFlag(kSurfClip);
    drawAll();
    surface->setFlags(saved);
    usedCount_ = 0;
  }

  void drawNear() {
    bool anyBehind = false;
    for (std::int32_t i = 0; i < usedCount_; ++i) {
      const std::int16_t v = used_vertices[i];
      // Lighting has to come first, because the assignments below overwrite the kNeedsLight bit.
      light(v);
      CachedVertex& c = vertex_cache[v];
      transform_apply(mesh_.vertices[static_cast<std::size_t>(v)].position, camera_.getObjectToCamera(), c.camera);
      // y is the depth in camera space. A vertex exactly at the near distance counts as visible.
      if (c.camera.y >= camera_.getNearDistance()) {
        camera_.project(c.camera, c.projected);
        vertex_marks[v] = 0;
      } else {
        vertex_marks[v] = kBehind;
        anyBehind = true;
      }
    }
    // A flat face's centre vertex can set anyBehind on its own; drawCut then finds no corner
    // behind and draws the face whole.
    if (!anyBehind) drawAll();
    else
      for (std::int32_t i = 0; i < visibleCount_; ++i) drawCut(visible_faces[i]);
    // The kBehind marks had to last until drawCut was done with them.
    for (std::int32_t i = 0; i < usedCount_; ++i) vertex_marks[used_vertices[i]] = 0;
    usedCount_ = 0;
  }

 private:
  // A vertex used as a corner of a flat face and then of a smooth one goes from 2 to 2 | 3 = 3,
  // yet is listed once.
  void mark(std::int16_t v, std::uint8_t bits) {
    if (vertex_marks[v] == 0) used_vertices[usedCount_++] = v;
    vertex_marks[v] |= bits;
  }

  // Without scene lighting a marked vertex gets the constant 65535.
  void light(std::int16_t v) {
    if ((vertex_marks[v] & kNeedsLight) == 0) return;
    vertex_cache[v].intensity =
        lighting_ != nullptr ? lighting_->calcIntensity(mesh_.vertices[static_cast<std::size_t>(v)]) : 65535;
  }

  void drawAll() {
    for (std::int32_t i = 0; i < visibleCount_; ++i) drawFace(visible_faces[i]);
  }

  // Passes pointers into the vertex cache, so the projected points are shared between faces rather
  // than copied. Texture pointers stay null when the mesh has no coordinates.
  void drawFace(const KrMeshFace& face) {
    const KrMaterial* material = kr_face_material(face.material);
    if (material == nullptr) return;
    const std::int32_t corners = face.isQuad() ? 4 : 3;
    KrProjectedPoint* points[4];
    std::int32_t shades[4];
    const KrTexCoord* textures[4] = {};
    for (std::int32_t i = 0; i < corners; ++i) {
      const CachedVertex& c = vertex_cache[face.vertices[i]];
      points[i] = const_cast<KrProjectedPoint*>(&c.projected);
      shades[i] = c.intensity;
      if (!mesh_.textureCoords.empty()) textures[i] = &mesh_.textureCoords[static_cast<std::size_t>(face.textures[i])];
    }
    kr_draw_face(*material, corners, points, vertex_cache[face.centre].intensity, shades, textures);
  }

  void drawCut(const KrMeshFace& face) {
    const std::int32_t corners = face.isQuad() ? 4 : 3;
    std::uint32_t code = 0;
    // Bit i is set when corner i is behind the near distance.
    for (std::int32_t i = 0; i < corners; ++i)
      if (vertex_marks[face.vertices[i]] == kBehind) code |= 1u << i;
    if (code == 0) return drawFace(face);
    // A face wholly behind is skipped (7 for a triangle, 15 for a quad). So is a quad with two
    // opposite corners behind (5 or 10): two kept corners and four cuts would make six points,
    // more than CutPolygon holds.
    if (code == (1u << corners) - 1 || (corners == 4 && (code == 5 || code == 10))) return;
    const KrMaterial* material = kr_face_material(face.material);
    if (material == nullptr) return;
    CutPolygon cut;
    // Walks the edges in order so the result keeps the face's winding. With corner 0 of a quad
    // behind, the output is cut 0-1, corners 1, 2, 3, then cut 3-0.
    for (std::int32_t i = 0; i < corners; ++i) {
      const std::int32_t next = (i + 1) % corners;
      const bool keptHere = (code & (1u << i)) == 0;
      const bool keptNext = (code & (1u << next)) == 0;
      if (keptHere) keep(cut, face, i);
      // The corner behind is passed first whichever way the edge runs, so two faces sharing an
      // edge get the same cut position.
      if (keptHere != keptNext) keptHere ? cutEdge(cut, face, next, i, *material) : cutEdge(cut, face, i, next, *material);
    }
    KrProjectedPoint* points[5];
    const KrTexCoord* textures[5];
    for (std::int32_t i = 0; i < cut.count; ++i) {
      points[i] = &cut.points[i];
      textures[i] = &cut.textures[i];
    }
    const std::int32_t flat = vertex_cache[face.centre].intensity;
    const KrTexCoord* const* tex = mesh_.textureCoords.empty() ? nullptr : textures;
    if (cut.count <= 4) {
      kr_draw_face(*material, cut.count, points, flat, cut.intensities, tex);
      return;
    }
    // Five points go out as a quad plus a triangle that share the edge from point 0 to point 3.
    kr_draw_face(*material, 4, points, flat, cut.intensities, tex);
    KrProjectedPoint* tri[3] = {points[0], points[3], points[4]};
    const std::int32_t triShades[3] = {cut.intensities[0], cut.intensities[3], cut.intensities[4]};
    const KrTexCoord* triTex[3] = {textures[0], textures[3], textures[4]};
    kr_draw_face(*material, 3, tri, flat, triShades, tex != nullptr ? triTex : nullptr);
  }

  // Copies a corner that is already projected; calling it for a corner marked kBehind would pick
  // up a stale projection.
  void keep(CutPolygon& cut, const KrMeshFace& face, std::int32_t corner) {
    const CachedVertex& c = vertex_cache[face.vertices[corner]];
    const std::int32_t n = cut.count++;
    cut.points[n] = c.projected;
    cut.intensities[n] = c.intensity;
    cut.textures[n] = mesh_.textureCoords.empty() ? KrTexCoord{0, 0}
                                                  : mesh_.textureCoords[static_cast<std::size_t>(face.textures[corner])];
  }

  // A point on the near plane between cut corner a and kept corner b.
  void cutEdge(CutPolygon& cut, const KrMeshFace& face, std::int32_t a, std::int32_t b, const KrMaterial& material) {
    const CachedVertex& ca = vertex_cache[face.vertices[a]];
    const CachedVertex& cb = vertex_cache[face.vertices[b]];
    const std::int32_t nearDistance = camera_.getNearDistance();
    // The divisor is positive since a lies before the near distance and b at or beyond it. With
    // near 100 and depths 50 and 150, t is 50 / 100 = 0.5, halfway along the edge.
    const float t = static_cast<float>(wrap::sub(nearDistance, ca.camera.y)) /
                    static_cast<float>(wrap::sub(cb.camera.y, ca.camera.y));
    // Depth is set to the near distance exactly instead of being interpolated, so rounding cannot
    // put the point in front of it.
    const IntPoint3 p(scaled_lerp(ca.camera.x, cb.camera.x, t), nearDistance, scaled_lerp(ca.camera.z, cb.camera.z, t));
    const std::int32_t n = cut.count++;
    camera_.project(p, cut.points[n]);
    cut.textures[n] = KrTexCoord{0, 0};
    if (kr_face_textured(material) && !mesh_.textureCoords.empty()) {
      const KrTexCoord& ta = mesh_.textureCoords[static_cast<std::size_t>(face.textures[a])];
      const KrTexCoord& tb = mesh_.textureCoords[static_cast<std::size_t>(face.textures[b])];
      cut.textures[n] = KrTexCoord{ta.s + (tb.s - ta.s) * t, ta.t + (tb.t - ta.t) * t};
    }
    // Other lighting modes do not vary by corner; drawCut passes the centre vertex's value
    // separately.
    cut.intensities[n] = kr_face_lighting(material) == KR_LIGHT_SMOOTH ? scaled_lerp(ca.intensity, cb.intensity, t)
                                                                       : ca.intensity;
  }

  const KrMesh& mesh_;
  KrCamera& camera_;
  const KrSceneLighting* lighting_;
  std::int32_t visibleCount_ = 0;
  std::int32_t usedCount_ = 0;
};

}  // namespace

// Nonzero flags ask for a sphere test, whose result replaces them. Zero skips the test and leads
// to drawFar with clipping off, so the caller must know that the mesh is wholly in view.
void KrMesh::render(std::int32_t flags) {
  selectTransform();
  KrCamera* camera = kr_current_camera();
  KrSceneLighting* lighting = kr_current_scene_lighting();
  if (lighting != nullptr) lighting->prepareForSphere(fCenter, fRadius);
  if (flags != 0) {
    flags = camera->testSphere(fCenter, fRadius);
    if (flags == KR_CLIP_CULL) return;
  }
  // Without a current material list nothing can be drawn.
  const KrRenderInterface* ri = kr_current_render_interface();
  if (ri == nullptr || ri->getMaterialList() == nullptr) return;
  MeshDrawer drawer(*this, *camera, lighting);
  drawer.collectFaces();
  if ((flags & KR_CLIP_NEAR) == 0) drawer.drawFar(flags);
  else drawer.drawNear();
}

ClassItem* kr_factory_mesh(StreamIO& stream, void* argument) { return kr_make_part<KrMesh>(stream, argument); }
