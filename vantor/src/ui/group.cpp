/*
 * Implements a container part that owns its children and passes drawing, events, updates and file
 * reading on to them. Children are drawn first to last and offered events last to first, so the
 * one drawn on top reacts first. Focus is a chain: each group keeps the index of the child that
 * has the focus or contains it, and getFocus follows those indexes down to the control. The scans
 * by kind use a separate cursor, which first, last, next and prev of a group share.
 */
#include <algorithm>
#include <functional>
#include <memory>

#include "g_surfac.h"
#include "ui_access.h"
#include "ui_event.h"
#include "ui_host.h"
#include "ui_part.h"

namespace {

[[nodiscard]] ControlPart* as_control(Part* p) {
  // The kind test has to come before static_cast, which checks nothing itself.
  return p != nullptr && p->isKindOf(kControlPart) ? static_cast<ControlPart*>(p) : nullptr;
}
[[nodiscard]] GroupPart* as_group(Part* p) {
  return p != nullptr && p->isKindOf(kGroupPart) ? static_cast<GroupPart*>(p) : nullptr;
}

// A control takes the focus; a group is entered from its first or last control.
ControlPart* take_first(Part* p) {
  if (ControlPart* c = as_control(p)) {
    c->setFocus();
    return c;
  }
  GroupPart* g = as_group(p);
  return g != nullptr ? g->focusFirst() : nullptr;
}
ControlPart* take_last(Part* p) {
  // For a single control both directions are the same; only a group differs, being entered from
  // its far end.
  if (as_control(p) != nullptr) return take_first(p);
  GroupPart* g = as_group(p);
  return g != nullptr ? g->focusLast() : nullptr;
}

}  // namespace

GroupPart::~GroupPart() { deleteChildren(); }

void GroupPart::deleteChildren() {
  for (Part* p : children) delete p;
  children.clear();
  children.shrink_to_fit();
  // Both indexes would otherwise refer to children that no longer exist.
  focusIndex = -1;
  cursor = -1;
}

// On success the group owns child and deletes it later, so it must come from new and belong to one
// group only.
bool GroupPart::add(Part* child) {
  if (child == nullptr) return false;
  children.push_back(child);
  return true;
}

void GroupPart::draw(bool force, std::int32_t ox, std::int32_t oy) {
  if (children.empty() || !isVisible()) return;
  // A dirty group forces all its children to redraw. Groups nested in it then receive force = true
  // and leave the surface update to this one.
  const bool dirty = isDirty();
  for (Part* p : children) p->draw(force || dirty, ox + x, oy + y);
  if (!force && dirty) {
    if (GFXSurface* surface = ui_surface()) surface->update(nullptr);
  }
  clear_bits16(flags, kPartDirty);
}

bool GroupPart::handleEvent(const UIEvent& event, std::int32_t ox, std::int32_t oy) {
  if (children.empty() || !isEnabled()) return false;
  // A consuming child may have changed the screen: return without touching this group.
  for (std::size_t i = children.size(); i-- > 0;) {
    if (children[i]->handleEvent(event, ox + x, oy + y)) return true;
  }
  return false;
}

void GroupPart::update() {
  if (!isEnabled()) return;
  // Indexing stays valid if a child's update adds to this vector, where an iterator could dangle.
  for (std::size_t i = 0; i < children.size(); ++i) children[i]->update();
}

bool GroupPart::Read(PartReader& in) {
  if (!children.empty() || !Part::Read(in)) return false;
  std::int32_t count = 0;
  if (!in.i32(count)) return false;
  if (count < 0) AppError(17);
  cursor = -1;
  if (count == 0) return true;
  // Every child takes at least a tag and a part record: a count the rest of
  // the file cannot hold is refused before anything is allocated.
  if (static_cast<std::uint32_t>(count) > in.remaining() / kMinChildBytes || in.depth >= kMaxGroupDepth) return false;
  children.reserve(static_cast<std::size_t>(count));
  ++in.depth;
  bool good = true;
  for (std::int32_t i = 0; i < count && good; ++i) {
    std::int32_t tag = 0;
    good = in.i32(tag);
    std::unique_ptr<Part> part(good ? Part::create(tag) : nullptr);
    good = part != nullptr && part->Read(in);
    // Ownership moves only after the part has read itself; until then the unique_ptr deletes it on
    // failure. The reserve above keeps push_back from reallocating after release.
    if (good) children.push_back(part.release());
  }
  --in.depth;
  // A group is read whole or left empty, never with only some of its children.
  if (!good) deleteChildren();
  cursor = -1;
  return good;
}

// Searches depth first, and both id and kind must match. A group with the wanted id but the wrong
// kind is still searched inside.
Part* GroupPart::find(std::int32_t wanted, std::int32_t tag) {
  for (Part* p : children) {
    if (p->getId() == wanted && p->isKindOf(tag)) return p;
    if (GroupPart* g = as_group(p)) {
      if (Part* found = g->find(wanted, tag)) return found;
    }
  }
  return nullptr;
}

// A hit becomes the new cursor. A miss sets it to -1, after which next and prev return null until
// first or last starts again.
Part* GroupPart::scan(std::int32_t from, std::int32_t step, std::int32_t tag) {
  for (std::int32_t i = from; i >= 0 && i < getCount(); i += step) {
    if (children[static_cast<std::size_t>(i)]->isKindOf(tag)) {
      cursor = i;
      return children[static_cast<std::size_t>(i)];
    }
  }
  cursor = -1;
  return nullptr;
}

Part* GroupPart::first(std::int32_t tag) { return scan(0, 1, tag); }
Part* GroupPart::last(std::int32_t tag) { return scan(getCount() - 1, -1, tag); }
Part* GroupPart::next(std::int32_t tag) { return cursor < 0 ? nullptr : scan(cursor + 1, 1, tag); }
Part* GroupPart::prev(std::int32_t tag) { return cursor < 0 ? nullptr : scan(std::min(cursor, getCount()) - 1, -1, tag); }

ControlPart* GroupPart::findDefault() {
  for (Part* p : children) {
    if (ControlPart* c = as_control(p); c != nullptr && c->isDefault()) return c;
    if (GroupPart* g = as_group(p)) {
      if (ControlPart* found = g->findDefault()) return found;
    }
  }
  return nullptr;
}

ControlPart* GroupPart::getFocus() const {
  // Relies on child accepting -1, the value focusIndex has when nothing here is focused.
  Part* p = child(focusIndex);
  if (ControlPart* c = as_control(p)) return c;
  if (GroupPart* g = as_group(p)) return g->getFocus();
  return nullptr;
}

void GroupPart::clearFocus() {
  Part* p = child(focusIndex);
  if (ControlPart* c = as_control(p)) c->killFocus();
  else if (GroupPart* g = as_group(p)) g->clearFocus();
  focusIndex = -1;
}

ControlPart* GroupPart::focusFirst() {
  clearFocus();
  return walkFocus(0, 1, [](Part* p) { return take_first(p); });
}

ControlPart* GroupPart::focusLast() {
  clearFocus();
  return walkFocus(getCount() - 1, -1, [](Part* p) { return take_last(p); });
}

// The old focus is cleared before the search, so an unknown id leaves the group without any focus.
ControlPart* GroupPart::focusById(std::int32_t wanted) {
  clearFocus();
  return walkFocus(0, 1, [wanted](Part* p) -> ControlPart* {
    if (ControlPart* c = as_control(p)) return c->getId() == wanted ? take_first(c) : nullptr;
    GroupPart* g = as_group(p);
    return g != nullptr ? g->focusById(wanted) : nullptr;
  });
}

// Lets a nested group move within itself first. With focus on the last control of a group at index
// 1, the inner call finds nothing and the walk here goes on from index 2. At the end it returns
// null with the focus cleared; it does not wrap round.
ControlPart* GroupPart::focusNext() {
  Part* current = child(focusIndex);
  if (current == nullptr) return nullptr;
  if (GroupPart* g = as_group(current)) {
    if (ControlPart* found = g->focusNext()) return found;
  }
  const std::int32_t from = focusIndex + 1;
  clearFocus();
  return walkFocus(from, 1, [](Part* p) { return take_first(p); });
}

ControlPart* GroupPart::focusPrev() {
  Part* current = child(focusIndex);
  if (current == nullptr) return nullptr;
  if (GroupPart* g = as_group(current)) {
    if (ControlPart* found = g->focusPrev()) return found;
  }
  // Must be worked out before clearFocus, which sets focusIndex to -1.
  const std::int32_t from = focusIndex - 1;
  clearFocus();
  return walkFocus(from, -1, [](Part* p) { return take_last(p); });
}

// take does the focusing and returns null to pass a child over. As nested calls return, each level
// records its own index, which builds the chain. step must not be 0.
ControlPart* GroupPart::walkFocus(std::int32_t from, std::int32_t step,
                                  const std::function<ControlPart*(Part*)>& take) {
  for (std::int32_t i = from; i >= 0 && i < getCount(); i += step) {
    if (ControlPart* found = take(children[static_cast<std::size_t>(i)])) {
      focusIndex = i;
      return found;
    }
  }
  return nullptr;
}
