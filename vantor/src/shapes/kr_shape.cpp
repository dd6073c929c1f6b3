/*
 * A shape is a part list with sequence lengths and a material list of its own. Drawing first
 * settles the clip result, then installs the materials and clip flag around the inherited drawing
 * code and puts the renderer's state back. kr_load_shape builds a shape from a file, computes its
 * bounds and attaches the materials found under the same name. The shape deletes its material list
 * only while its owns flag is set.
 */
#include "kr_shape.h"

#include <cstdio>
#include <string>

#include "g_surfac.h"
#include "kr_base.h"
#include "kr_gfx.h"
#include "kr_mat.h"
#include "kr_part_util.h"
#include "v_assert.h"

namespace {

constexpr const char* kShapeHeader = "..\\vantor\\inc\\kr_shape";


// Replaces whatever follows the last dot, so "tank.v2.hk2" with ".hml" becomes "tank.v2.hml"; a
// name without a dot just gets the extension added.
std::string with_extension(const std::string& name, const char* extension) {
  const std::size_t dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

}  // namespace

KrShape::~KrShape() {
  if (ownsList_ != 0) delete materialList_;
}

// Runs draw between saving and restoring the material list and surface flags, so one shape's
// settings do not leak into the next. A shape without a list draws with the one already installed.
template <class Draw>
void KrShape::withFrameState(std::int32_t flags, Draw draw) {
  KrRenderInterface* ri = kr_current_render_interface();
  KrMaterialList* previous = ri->getMaterialList();
  if (materialList_ != nullptr) ri->setMaterialList(materialList_);
  GFXSurface* surface = ri->getSurface();
  const std::uint32_t savedFlags = surface->getFlags();
  // The flags must be saved before this line, since the clip flag is dropped when the clip result
  // does not name a side.
  if ((flags & KR_CLIP_SIDE) == 0) surface->clearFlag(kSurfClip);
  draw(flags);
  surface->setFlags(savedFlags);
  ri->setMaterialList(previous);
}

void KrShape::render(std::int32_t flags) {
  // The untested value is replaced by a real result first, so the cull check below and the
  // children both work with the outcome.
  if (flags == KR_CLIP_UNTESTED) flags = kr_current_camera()->testSphere(fCenter, fRadius);
  if (flags == KR_CLIP_CULL) return;
  withFrameState(flags, [this](std::int32_t f) { KrPartList::render(f); });
}

void KrShape::renderBounds(std::int32_t flags) {
  if (flags == KR_CLIP_UNTESTED) flags = kr_current_camera()->testSphere(fCenter, fRadius);
  if (flags == KR_CLIP_CULL) return;
  // Names the KrPartBase version outright, so one box is drawn for the whole shape.
  withFrameState(flags, [this](std::int32_t) { KrPartBase::renderBounds(KR_CLIP_UNTESTED); });
}

// The shape takes its slot before its children; KrShapeInstance::collide relies on finding it at
// index 0.
std::int32_t KrShape::collectParts(KrPartCollection& list) {
  if (!list.add(this)) return 0;
  return KrPartList::collectParts(list) + 1;
}

// Adds the 4-byte count and 4 bytes per length, so three sequences add 16. An open list size stays
// open.
std::uint32_t KrShape::getStoredSize() const {
  return kr_extended_size(listStoredSize(), 4 + 4 * std::uint64_t{sequenceLengths.size()});
}

std::uint32_t KrShape::getMemorySize() const {
  // Swaps the base object's size for the full shape's, so the shared members are not counted
  // twice.
  return KrPartList::getMemorySize() - sizeof(KrPartList) + sizeof(KrShape) +
         static_cast<std::uint32_t>(sequenceLengths.size() * (4 + sizeof(void*)));
}

bool KrShape::read(StreamIO& stream, void* argument) {
  std::int32_t count = 0;
  if (!KrPartList::read(stream, argument) || !stream.readI32(count)) return false;
  // A length takes 4 bytes, so the bytes left in the chunk limit how many there can be.
  if (count < 0 || static_cast<std::uint32_t>(count) > class_frame_remaining(stream) / 4) return false;
  return kr_read_records(count, sequenceLengths, [&stream](std::uint32_t& length) { return stream.readU32(length); });
}

bool KrShape::write(StreamIO& stream, void* argument) const {
  if (!KrPartList::write(stream, argument) || !stream.writeI32(getSequenceCount())) return false;
  for (const std::uint32_t length : sequenceLengths)
    if (!stream.writeU32(length)) return false;
  return true;
}

void KrShape::dump(std::int32_t detail, std::int32_t indent) const {
  ClassItem::dump(detail, indent);
  if (detail == 0) return;
  kr_print_indent(indent), std::printf("fnSequences: %3d\n", getSequenceCount());
  kr_print_indent(indent), std::printf("Sequence Lengths:\n");
  for (const std::uint32_t length : sequenceLengths) kr_print_indent(indent + 1), std::printf("%3u\n", length);
  KrPartList::dump(detail - 1, indent + 1);
}

const std::uint32_t* KrShape::GetSequenceLengthArray() const {
  vantor_check(!sequenceLengths.empty(), kShapeHeader, 131, "KrShape::GetSequenceLengthArray: no sequences");
  return sequenceLengths.empty() ? nullptr : sequenceLengths.data();
}

KrMaterialList* KrShape::GetMaterialList() const {
  vantor_check(materialList_ != nullptr, kShapeHeader, 172, "KrShape::GetMaterialList: no material list installed");
  return materialList_;
}

// Hands back the previous list without deleting it and clears the owns flag. A caller that needs
// the old flag must read it before this call, and one that gives the list away must set it
// afterwards.
KrMaterialList* KrShape::setMaterialList(KrMaterialList* list) {
  KrMaterialList* previous = materialList_;
  ownsList_ = 0;
  materialList_ = list;
  return previous;
}

KrShape* kr_load_shape(const char* fileName, GFXPalette* palette) {
  if (fileName == nullptr) return nullptr;
  // Lives until the function returns, so it also covers the loading of the material list.
  const KrSearchPath scope(fileName);
  const std::string& bare = scope.fileName();
  // A name without a dot is tried as .hk2 and then as .hks; one with a dot is opened only as
  // given. The name that opened also decides the .hml name.
  const bool appended = bare.find('.') == std::string::npos;
  std::string name = appended ? bare + ".hk2" : bare;
  StreamIO* stream = kr_open_resource(name);
  if (stream == nullptr && appended) {
    name = bare + ".hks";
    stream = kr_open_resource(name);
  }
  if (stream == nullptr) return nullptr;
  ClassItem* item = class_load(*stream, nullptr);
  kr_close_resource(stream);
  auto* shape = dynamic_cast<KrShape*>(item);
  if (shape == nullptr) {
    delete item;
    return nullptr;
  }
  // Bounds are not part of the stored data, so they are worked out once the whole tree is read.
  shape->computeBounds();
  // A shape is returned even when no material list loads. Ownership is set after the list because
  // setMaterialList clears it.
  if (KrMaterialList* list = kr_load_material_list(with_extension(name, ".hml"), palette)) {
    shape->setMaterialList(list);
    shape->setOwnsMaterialList(true);
  }
  return shape;
}

ClassItem* kr_factory_shape(StreamIO& stream, void* argument) { return kr_make_part<KrShape>(stream, argument); }
