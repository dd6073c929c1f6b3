/*
 * Implements the basic part and the list of parts: stream storage, drawing, bounds, search by id
 * and collision tests. A list owns its children and hands most operations on to them, so a call
 * walks the tree depth first and passes over null entries. Bounds are not stored in the stream;
 * computeBounds must have run before renderBounds or the box tests use them. Collision tests take
 * a transform that leads from the other part's space into this part's space.
 */
#include "kr_part.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "kr_base.h"
#include "kr_gfx.h"
#include "kr_part_util.h"
#include "m_fixed.h"

namespace {

// Depth of the lists being read, so a file cannot nest without end.
std::int32_t list_read_depth = 0;

// The 12 box edges as corner pairs, in drawing order.
constexpr std::int32_t kEdges[12][2] = {{0, 1}, {0, 2}, {0, 3}, {4, 1}, {4, 2}, {4, 7},
                                        {5, 1}, {5, 3}, {5, 7}, {6, 2}, {6, 3}, {6, 7}};

// A unit axis turned by the rotation is one row of it, so the row times the box's extent is that
// box edge in the target space.
IntPoint3 scaled_row(std::int32_t extent, std::int32_t a, std::int32_t b, std::int32_t c) {
  return IntPoint3(fixed_mul(extent, a), fixed_mul(extent, b), fixed_mul(extent, c));
}

// Corners c0..c7 of a box whose min corner is `origin` and whose edges are ex, ey, ez.
void box_corners(const IntPoint3& origin, const IntPoint3& ex, const IntPoint3& ey, const IntPoint3& ez,
                 IntPoint3 (&c)[8]) {
  // The numbering must agree with kEdges: 1 to 3 lie one edge away from corner 0, 4 to 6 two edges
  // away (x+y, x+z, y+z), and 7 is opposite corner 0.
  c[0] = origin;
  c[1] = origin, c[1].add(ex);
  c[2] = origin, c[2].add(ey);
  c[3] = origin, c[3].add(ez);
  c[4] = c[1], c[4].add(ey);
  c[5] = c[1], c[5].add(ez);
  c[6] = c[2], c[6].add(ez);
  c[7] = c[4], c[7].add(ez);
}

// The box's corners through t: min corner transformed, edges along t's rows.
void transformed_corners(const IntBox3& box, const FixedTransform& t, IntPoint3 (&c)[8]) {
  IntPoint3 origin;
  transform_apply(box.min, t, origin);
  const FixedRotation& r = t.rotation;
  box_corners(origin, scaled_row(box.width(), r.m00, r.m01, r.m02), scaled_row(box.height(), r.m10, r.m11, r.m12),
              scaled_row(box.depth(), r.m20, r.m21, r.m22), c);
}

// Sets one bit for each face plane the point lies beyond; 0 means inside or on a face. For a box
// from 0 to 10 on each axis, (12, 5, -1) gives 2 | 16 = 18. Two points that share a bit are both
// beyond the same face, so the segment between them cannot touch the box.
std::uint32_t outcode(const IntPoint3& p, const IntBox3& b) {
  std::uint32_t code = 0;
  if (p.x < b.min.x) code |= 1;
  if (p.x > b.max.x) code |= 2;
  if (p.y < b.min.y) code |= 4;
  if (p.y > b.max.y) code |= 8;
  if (p.z < b.min.z) code |= 16;
  if (p.z > b.max.z) code |= 32;
  return code;
}

// True when some piece of the segment a-b lies in the box (inclusive).
bool segment_meets_box(const IntPoint3& a, const IntPoint3& b, const IntBox3& box) {
  // t0 to t1 is the stretch of the segment still inside the axis ranges tried so far. With x
  // running from 0 to 10 and a box from 4 to 6, it shrinks to 0.4 to 0.6. Doubles keep the
  // differences of large coordinates from overflowing.
  double t0 = 0.0, t1 = 1.0;
  const double from[3] = {double(a.x), double(a.y), double(a.z)};
  const double to[3] = {double(b.x), double(b.y), double(b.z)};
  const double lo[3] = {double(box.min.x), double(box.min.y), double(box.min.z)};
  const double hi[3] = {double(box.max.x), double(box.max.y), double(box.max.z)};
  for (int axis = 0; axis < 3; ++axis) {
    const double d = to[axis] - from[axis];
    // A segment that does not move along this axis is within the range for its whole length or not
    // at all; handling it here also avoids dividing by zero.
    if (d == 0.0) {
      if (from[axis] < lo[axis] || from[axis] > hi[axis]) return false;
      continue;
    }
    double ta = (lo[axis] - from[axis]) / d;
    double tb = (hi[axis] - from[axis]) / d;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}



}  // namespace

// Outside any chunk there is no end to respect, so the answer is true. A position exactly at the
// end still counts as within.
bool kr_read_within_chunk(const StreamIO& stream) {
  const ClassFrame* frame = class_current_frame();
  return frame == nullptr || stream.getPosition() <= frame->end;
}

// A full collection is left unchanged and the caller gets false.
bool KrPartCollection::add(KrPartBase* part) {
  if (count >= kCapacity) return false;
  parts[count++] = part;
  return true;
}

// ---- base ------------------------------------------------------------------------

bool KrPartBase::read(StreamIO& stream, void*) {
  // The order is the stored layout and must match write. These fields make up the 24 bytes that
  // listStoredSize counts.
  return stream.readI32(fTransform) && stream.readI32(fIDnumber) && stream.readI32(fRadius) && fCenter.read(stream);
}

bool KrPartBase::write(StreamIO& stream, void*) const {
  return stream.writeI32(fTransform) && stream.writeI32(fIDnumber) && stream.writeI32(fRadius) &&
         fCenter.write(stream);
}

void KrPartBase::dumpBase(std::int32_t detail, std::int32_t indent) const {
  if (detail == 0) return;
  kr_print_indent(indent), std::printf("fTransform: %d\n", fTransform);
  kr_print_indent(indent), std::printf("fIDnumber: %d\n", fIDnumber);
  kr_print_indent(indent), std::printf("fRadius: %d\n", fRadius);
  kr_print_indent(indent), std::printf("fCenter: (%d,%d,%d)\n", fCenter.x, fCenter.y, fCenter.z);
}

void KrPartBase::dump(std::int32_t detail, std::int32_t indent) const {
  ClassItem::dump(detail, indent);
  dumpBase(detail, indent);
}

KrPartBase* KrPartBase::findPart(std::int32_t id) { return fIDnumber == id ? this : nullptr; }

// Starts as a single point at the centre; KrPartList widens it with its children's boxes.
void KrPartBase::computeBounds() { bounds = IntBox3(fCenter, fCenter); }

void KrPartBase::renderBounds(std::int32_t flags) {
  selectTransform();
  KrCamera* camera = kr_current_camera();
  // With nonzero flags the box is drawn only if the sphere test answers KR_CLIP_INSIDE, so a
  // partly visible part gets no box. Flags of 0 skip the test.
  if (flags != 0 && camera->testSphere(fCenter, fRadius) != KR_CLIP_INSIDE) return;
  IntPoint3 corners[8];
  transformed_corners(bounds, camera->getObjectToCamera(), corners);
  KrProjectedPoint projected[8];
  camera->projectPoints(8, corners, projected);
  KrRenderInterface* ri = kr_current_render_interface();
  for (const auto& edge : kEdges) kr_draw_line(ri, 0, &projected[edge[0]], &projected[edge[1]]);
}

std::int32_t KrPartBase::collectParts(KrPartCollection& list) { return list.add(this) ? 1 : 0; }

// Compares an approximate distance with the sum of the radii, added in 64 bits so that large radii
// cannot wrap. An offset of (3, 4, 12) gives 12 + 1 + 0 = 13, which radii 5 and 7 do not reach.
bool KrPartBase::intersectsSphere(const FixedTransform& t, const KrSphere& sphere) const {
  IntPoint3 p;
  transform_apply(sphere.centre, t, p);
  p.subtract(fCenter);
  return kr_approx_distance(p.x, p.y, p.z) <= std::int64_t{fRadius} + sphere.radius;
}

bool KrPartBase::intersectsBox(const FixedTransform& t, const IntBox3& box) const {
  IntPoint3 corners[8];
  transformed_corners(box, t, corners);
  std::uint32_t codes[8];
  for (int i = 0; i < 8; ++i) {
    codes[i] = outcode(corners[i], bounds);
    if (codes[i] == 0) return true;
  }
  // Every edge the outcodes do not reject is tried, not only the first.
  for (const auto& edge : kEdges) {
    // A shared outcode bit puts both ends beyond the same face, so the costlier clipping is
    // skipped.
    if ((codes[edge[0]] & codes[edge[1]]) != 0) continue;
    if (segment_meets_box(corners[edge[0]], corners[edge[1]], bounds)) return true;
  }
  // The other box may enclose this one: one of this box's corners lies inside it.
  FixedTransform back = t;
  // The inverse leads from this part's space to the other's, where the other box is axis-aligned
  // and outcode can test against it.
  back.invert();
  IntPoint3 own[8];
  transformed_corners(bounds, back, own);
  for (const IntPoint3& c : own)
    if (outcode(c, box) == 0) return true;
  return false;
}

// The cheap sphere test goes first and spares the box work for parts far apart.
bool KrPartBase::intersects(const FixedTransform& t, const KrPartBase& other) const {
  if (!intersectsSphere(t, KrSphere{other.fCenter, other.fRadius})) return false;
  return intersectsBox(t, other.bounds);
}

// ---- list ------------------------------------------------------------------------

KrPartList::~KrPartList() {
  for (KrPartBase* child : children_) delete child;
}

void KrPartList::render(std::int32_t flags) {
  selectTransform();
  for (KrPartBase* child : children_)
    if (child != nullptr) child->render(flags);
}

void KrPartList::remapMaterials(const std::int32_t* table) {
  for (KrPartBase* child : children_)
    if (child != nullptr) child->remapMaterials(table);
}

// Adds up the 24 base bytes, the 4-byte count and the children's chunks, so an empty list gives
// 28. A result of 0 means the size is open: one child of open size, or a sum beyond 32 bits, makes
// the whole list open.
std::uint32_t KrPartList::listStoredSize() const {
  std::uint64_t size = 24 + 4;
  for (const KrPartBase* child : children_) {
    if (child == nullptr) {
      size += class_chunk_size(KR_CLASS_EMPTY_ENTRY, 0);
      continue;
    }
    const std::uint32_t chunk = class_chunk_size(*child);
    if (chunk == 0) return 0;
    size += chunk;
  }
  return size > UINT32_MAX ? 0 : static_cast<std::uint32_t>(size);
}

std::uint32_t KrPartList::getStoredSize() const { return listStoredSize(); }

std::uint32_t KrPartList::getMemorySize() const {
  std::uint32_t size = sizeof(KrPartList) + static_cast<std::uint32_t>(children_.size() * sizeof(void*));
  for (const KrPartBase* child : children_)
    if (child != nullptr) size += child->getMemorySize();
  return size;
}

bool KrPartList::read(StreamIO& stream, void* argument) {
  std::int32_t count = 0;
  if (!KrPartBase::read(stream, argument) || !stream.readI32(count)) return false;
  // An entry takes at least 8 bytes, as an empty one does with its id and size, so 100 remaining
  // bytes allow at most 12 entries. This refuses an absurd count before the loop starts.
  if (count < 0 || static_cast<std::uint32_t>(count) > class_frame_remaining(stream) / 8) return false;
  // class_load can come back into this method for a nested list. The counter must drop again on
  // leaving, so the loop below has no return of its own.
  if (list_read_depth >= kMaxDepth) return false;
  ++list_read_depth;
  for (std::int32_t i = 0; i < count && stream.getStatus() == StreamIO::Ok; ++i) {
    ClassItem* item = class_load(stream, argument);
    auto* part = dynamic_cast<KrPartBase*>(item);
    // An item that is not a part is deleted, but its place is kept as null so the later children
    // keep their positions.
    if (part == nullptr) delete item;
    children_.push_back(part);
  }
  --list_read_depth;
  // The loop stops early when the stream leaves Ok, which the size comparison notices. It expects
  // children_ to have been empty on entry.
  return static_cast<std::int32_t>(children_.size()) == count && stream.getStatus() == StreamIO::Ok;
}

namespace {

// A null child entry keeps its place as an empty chunk of a retired id.
bool write_empty_entry(StreamIO& stream) {
  return stream.writeU32(KR_CLASS_EMPTY_ENTRY) && stream.writeU32(0);
}

}  // namespace

bool KrPartList::write(StreamIO& stream, void* argument) const {
  if (!KrPartBase::write(stream, argument) || !stream.writeI32(getNumParts())) return false;
  for (const KrPartBase* child : children_) {
    const bool ok = child != nullptr ? class_store(*child, stream, argument) : write_empty_entry(stream);
    if (!ok) return false;
  }
  return true;
}

// Detail falls by one per level, which limits how deep the dump goes; at 0 neither the fields nor
// the children are printed.
void KrPartList::dumpList(std::int32_t detail, std::int32_t indent) const {
  if (detail == 0) return;
  kr_print_indent(indent), std::printf("fnParts: %d\n", getNumParts());
  for (const KrPartBase* child : children_)
    if (child != nullptr) child->dump(detail - 1, indent + 1);
}

void KrPartList::dump(std::int32_t detail, std::int32_t indent) const {
  KrPartBase::dump(detail, indent);
  dumpList(detail, indent);
}

// Looks at itself first, then depth first through the children, so with duplicate ids the earliest
// match wins.
KrPartBase* KrPartList::findPart(std::int32_t id) {
  if (fIDnumber == id) return this;
  for (KrPartBase* child : children_)
    if (child != nullptr)
      if (KrPartBase* found = child->findPart(id)) return found;
  return nullptr;
}

// Returns the address of the pointer inside the owning list, so a caller can swap the child in
// place. It holds only until that list's children_ is resized. The loop variable must stay a
// reference, or the address would be that of a local copy.
KrPartBase** KrPartList::findPartSlot(std::int32_t id) {
  for (KrPartBase*& child : children_) {
    if (child == nullptr) continue;
    if (child->fIDnumber == id) return &child;
    if (KrPartBase** slot = child->findPartSlot(id)) return slot;
  }
  return nullptr;
}

// A list without children keeps the point box at its own centre.
void KrPartList::computeBounds() {
  KrPartBase::computeBounds();
  for (KrPartBase* child : children_) {
    if (child == nullptr) continue;
    child->computeBounds();
    bounds.min.setMin(child->getBounds().min);
    bounds.max.setMax(child->getBounds().max);
  }
}

// The list does not enter itself, only what its children add; the result counts the entries that
// found room.
std::int32_t KrPartList::collectParts(KrPartCollection& list) {
  std::int32_t n = 0;
  for (KrPartBase* child : children_)
    if (child != nullptr) n += child->collectParts(list);
  return n;
}

ClassItem* kr_factory_part_list(StreamIO& stream, void* argument) {
  return kr_make_part<KrPartList>(stream, argument);
}
