/*
 * Implements three kinds of part list that differ in which children they draw. The BSP part walks
 * its tree and draws the children in an order set by the eye position, the cell animation draws
 * the one child the current cell state picks, and the detail part draws one child chosen by
 * projected size. Each render calls selectTransform before it looks at the camera or the cell
 * state. Reading loads the child list first, because the data after it is sized by or checked
 * against the children.
 */
#include "kr_bsp.h"

#include <algorithm>
#include <cstdio>

#include "kr_base.h"
#include "kr_cell.h"
#include "kr_part_util.h"
#include "m_fixed.h"

namespace {

// A 16.16 factor on the projected size in chooseLevel: 0x10000 is 1.0, and 0x8000 would halve the
// size and so favour the earlier levels.
std::int32_t detail_scale = 0x10000;



// Reads `count` i32 values into v; the count is bounded by the chunk first.
bool read_words(StreamIO& stream, std::int32_t count, std::vector<std::int32_t>& v) {
  // Each value takes 4 bytes, so with 40 bytes left a count of 11 is refused before v grows.
  // Dividing what is left, instead of multiplying the count, cannot overflow.
  if (count < 0 || static_cast<std::uint32_t>(count) > class_frame_remaining(stream) / 4) return false;
  return kr_read_records(count, v, [&stream](std::int32_t& w) { return stream.readI32(w); });
}

bool write_words(StreamIO& stream, const std::vector<std::int32_t>& v) {
  for (const std::int32_t w : v)
    if (!stream.writeI32(w)) return false;
  return true;
}

}  // namespace

void kr_set_detail_scale(std::int32_t scale) { detail_scale = scale; }
std::int32_t kr_get_detail_scale() { return detail_scale; }

// ---- BSP -------------------------------------------------------------------------

void KrBSPPart::render(std::int32_t flags) {
  selectTransform();
  if (nodes.empty()) return;
  const IntPoint3& eye = kr_current_camera()->getCameraPosition();
  // The tree is checked at read (each node reached once), so the stack stays
  // below the node count plus two.
  std::vector<std::uint32_t> pending{0};
  while (!pending.empty()) {
    const std::uint32_t ref = pending.back();
    pending.pop_back();
    // A reference is nothing, a child index or a node index. The empty bit is tested first, so it
    // wins if both bits are set.
    if ((ref & KR_BSP_EMPTY) != 0) continue;
    if ((ref & KR_BSP_CHILD) != 0) {
      if (KrPartBase* child = children_[ref & ~KR_BSP_CHILD]) child->render(flags);
      continue;
    }
    const KrBSPNode& node = nodes[ref];
    // Tells the eye's side of the plane: a dot product of 500 with coeff 300 gives 200, in front.
    // An eye exactly on the plane counts as in front too.
    const std::int32_t e = wrap::sub(eye.dot(node.normal), node.coeff);
    // The last reference pushed is taken first, so the far side goes on last. With the eye in
    // front, the whole back subtree is drawn before the front one, and nearer parts paint over
    // farther ones.
    if (e >= 0) {
      pending.push_back(node.front);
      pending.push_back(node.back);
    } else {
      pending.push_back(node.back);
      pending.push_back(node.front);
    }
  }
}

// A node takes 28 bytes: 12 for the normal, 4 each for coeff, front and back, and 4 for its entry
// in transforms. The extra 4 are the node count.
std::uint32_t KrBSPPart::getStoredSize() const { return kr_extended_size(listStoredSize(), 28 * std::uint64_t{nodes.size()} + 4); }

std::uint32_t KrBSPPart::getMemorySize() const {
  // The base result already includes sizeof(KrPartList), so that is swapped for the size of this
  // class.
  return KrPartList::getMemorySize() - sizeof(KrPartList) + sizeof(KrBSPPart) +
         static_cast<std::uint32_t>(nodes.size() * (sizeof(KrBSPNode) + 4));
}

// Guarantees that the walk in render ends. No reference may name the root and no node may be named
// twice, so a loop can't be reached from node 0. Child parts, in contrast, may be named by several
// nodes.
bool KrBSPPart::validReferences() const {
  const std::size_t n = nodes.size();
  std::vector<std::uint8_t> referenced(n, 0);
  for (const KrBSPNode& node : nodes) {
    for (const std::uint32_t ref : {node.front, node.back}) {
      if ((ref & KR_BSP_EMPTY) != 0) continue;
      if ((ref & KR_BSP_CHILD) != 0) {
        if ((ref & ~KR_BSP_CHILD) >= children_.size()) return false;
        continue;
      }
      // Node 0 is the root and every other node hangs below one parent only.
      if (ref == 0 || ref >= n || referenced[ref] != 0) return false;
      referenced[ref] = 1;
    }
  }
  return true;
}

bool KrBSPPart::read(StreamIO& stream, void* argument) {
  std::int32_t count = 0;
  if (!KrPartList::read(stream, argument) || !stream.readI32(count)) return false;
  // 28 is the stored size of a node with its transform entry, so this one test covers both blocks
  // that follow.
  if (count < 0 || static_cast<std::uint32_t>(count) > class_frame_remaining(stream) / 28) return false;
  const bool ok = kr_read_records(count, nodes, [&stream](KrBSPNode& node) {
    return node.normal.read(stream) && stream.readI32(node.coeff) && stream.readU32(node.front) &&
           stream.readU32(node.back);
  });
  // The transforms form a second block after all the nodes. The references are checked last, when
  // both the children and the nodes are there to compare with.
  return ok && read_words(stream, count, transforms) && validReferences();
}

bool KrBSPPart::write(StreamIO& stream, void* argument) const {
  if (!KrPartList::write(stream, argument) || !stream.writeI32(static_cast<std::int32_t>(nodes.size()))) return false;
  for (const KrBSPNode& node : nodes) {
    if (!node.normal.write(stream) || !stream.writeI32(node.coeff) || !stream.writeU32(node.front) ||
        !stream.writeU32(node.back))
      return false;
  }
  // read expects one entry per node, so a short list is filled up with -1.
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (!stream.writeI32(i < transforms.size() ? transforms[i] : -1)) return false;
  return true;
}

void KrBSPPart::dump(std::int32_t detail, std::int32_t indent) const {
  KrPartList::dump(detail, indent);
  if (detail == 0) return;
  kr_print_indent(indent), std::printf("nodeCount: %d\n", static_cast<int>(nodes.size()));
  for (const KrBSPNode& node : nodes) {
    kr_print_indent(indent), std::printf("normal: (%6d, %6d, %6d)\n", node.normal.x, node.normal.y, node.normal.z);
    kr_print_indent(indent), std::printf("coeff: %d\n", node.coeff);
    kr_print_indent(indent), std::printf("front: %8x  back: %8x\n", node.front, node.back);
  }
  kr_print_indent(indent), std::printf("Transforms:\n");
  for (const std::int32_t t : transforms) kr_print_indent(indent), std::printf("%3d\n", t);
}

// ---- cell animation ------------------------------------------------------------

KrPartBase* KrCellAnimPart::selectedChild() const {
  const KrCellState* state = kr_current_cell_state();
  if (state == nullptr) return nullptr;
  const std::int32_t cell = state->getCell(AnimSequence);
  if (cell < 0 || static_cast<std::size_t>(cell) >= cells.size()) return nullptr;
  const std::int32_t child = cells[static_cast<std::size_t>(cell)];
  return child >= 0 && child < getNumParts() ? children_[static_cast<std::size_t>(child)] : nullptr;
}

void KrCellAnimPart::render(std::int32_t flags) {
  selectTransform();
  if (KrPartBase* child = selectedChild()) child->render(flags);
}

// Only the child on show is collected, so the result changes with the cell state.
std::int32_t KrCellAnimPart::collectParts(KrPartCollection& list) {
  KrPartBase* child = selectedChild();
  return child != nullptr ? child->collectParts(list) : 0;
}

std::uint32_t KrCellAnimPart::getStoredSize() const {
  // The extra 8 bytes are AnimSequence and the cell count.
  return kr_extended_size(listStoredSize(), 4 * std::uint64_t{cells.size()} + 8);
}

std::uint32_t KrCellAnimPart::getMemorySize() const {
  return KrPartList::getMemorySize() - sizeof(KrPartList) + sizeof(KrCellAnimPart) +
         static_cast<std::uint32_t>(cells.size() * 4);
}

bool KrCellAnimPart::read(StreamIO& stream, void* argument) {
  std::int32_t count = 0;
  if (!KrPartList::read(stream, argument) || !stream.readI32(AnimSequence) || !stream.readI32(count) ||
      !read_words(stream, count, cells))
    return false;
  // Every cell must name an existing child, so a part with cells but no children fails to load.
  return std::all_of(cells.begin(), cells.end(), [this](std::int32_t c) { return c >= 0 && c < getNumParts(); });
}

bool KrCellAnimPart::write(StreamIO& stream, void* argument) const {
  return KrPartList::write(stream, argument) && stream.writeI32(AnimSequence) &&
         stream.writeI32(static_cast<std::int32_t>(cells.size())) && write_words(stream, cells);
}

void KrCellAnimPart::dump(std::int32_t detail, std::int32_t indent) const {
  KrPartList::dump(detail, indent);
  if (detail == 0) return;
  kr_print_indent(indent), std::printf("AnimSequence: %d\n", AnimSequence);
  kr_print_indent(indent), std::printf("Number of Cells: %d\n", static_cast<int>(cells.size()));
  for (std::size_t i = 0; i < cells.size(); ++i)
    std::printf(" "), kr_print_indent(indent), std::printf("Cell %d: %d\n", static_cast<int>(i), cells[i]);
}

// ---- levels of detail ------------------------------------------------------------

std::int32_t KrDetailPart::chooseLevel() const {
  const KrCamera* camera = kr_current_camera();
  const IntPoint3& eye = camera->getCameraPosition();
  // Measures to the near side of the bounding sphere, so it is negative when the eye is inside.
  const std::int64_t distance = kr_approx_distance(eye.x, eye.y, eye.z) - fRadius;
  // An eye inside the sphere gets depth 1, which gives the largest size.
  const auto depth = static_cast<std::int32_t>(std::clamp<std::int64_t>(distance, 1, INT32_MAX));
  const std::int32_t size = std::max(camera->projectRadius(fRadius, depth), 1);
  const std::int32_t scaled = fixed_mul(size, detail_scale);
  const std::int32_t limit = getNumParts() - 1;
  std::int32_t i = 0;
  // Entry i is the largest size at which level i is still used. With three children and sizes {10,
  // 40, 0}, a size of 8 picks 0, 25 picks 1 and 100 picks 2. The last child takes whatever is
  // left, so its own entry is not consulted.
  while (i < limit && static_cast<std::size_t>(i) < fpSizeList.size() && scaled > fpSizeList[static_cast<std::size_t>(i)])
    ++i;
  return i;
}

void KrDetailPart::render(std::int32_t flags) {
  selectTransform();
  // chooseLevel returns 0 for an empty list, which would not be a valid index.
  if (children_.empty()) return;
  if (KrPartBase* child = children_[static_cast<std::size_t>(chooseLevel())]) child->render(flags);
}

std::int32_t KrDetailPart::collectParts(KrPartCollection& list) {
  // Child 0 stands for the part here at any size, so the result does not depend on the camera.
  if (children_.empty() || children_[0] == nullptr) return 0;
  return children_[0]->collectParts(list);
}

std::uint32_t KrDetailPart::getStoredSize() const {
  // There is one size per child, so no separate count is stored.
  return kr_extended_size(listStoredSize(), 4 * std::uint64_t{children_.size()});
}

std::uint32_t KrDetailPart::getMemorySize() const {
  return KrPartList::getMemorySize() - sizeof(KrPartList) + sizeof(KrDetailPart) +
         static_cast<std::uint32_t>(fpSizeList.size() * 4);
}

bool KrDetailPart::read(StreamIO& stream, void* argument) {
  return KrPartList::read(stream, argument) && read_words(stream, getNumParts(), fpSizeList);
}

bool KrDetailPart::write(StreamIO& stream, void* argument) const {
  if (!KrPartList::write(stream, argument)) return false;
  // Writes exactly one size per child, with 0 for those lacking one, because read takes its count
  // from the child list.
  for (std::size_t i = 0; i < children_.size(); ++i)
    if (!stream.writeI32(i < fpSizeList.size() ? fpSizeList[i] : 0)) return false;
  return true;
}

void KrDetailPart::dump(std::int32_t detail, std::int32_t indent) const {
  KrPartList::dump(detail, indent);
  if (detail == 0) return;
  for (std::size_t i = 0; i < fpSizeList.size(); ++i)
    kr_print_indent(indent), std::printf("fpSizeList[%d]: %d\n", static_cast<int>(i), fpSizeList[i]);
}

ClassItem* kr_factory_bsp_part(StreamIO& stream, void* argument) {
  return kr_make_part<KrBSPPart>(stream, argument);
}
ClassItem* kr_factory_cell_anim_part(StreamIO& stream, void* argument) {
  return kr_make_part<KrCellAnimPart>(stream, argument);
}
ClassItem* kr_factory_detail_part(StreamIO& stream, void* argument) {
  return kr_make_part<KrDetailPart>(stream, argument);
}
