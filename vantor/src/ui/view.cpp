/*
 * Loads a tree of parts from a file, owns it, and passes drawing, events and updates down to it.
 * ViewManager holds one View at a time and forwards calls to it, answering null or false when
 * there is none. The ui_ functions at the end let parts reach the host, its surface and the
 * current view without holding pointers to them. In the build that uses the part arena, the
 * manager creates it before any view and destroys it after the last one.
 */
#include "ui_view.h"

#include <memory>

#include "filstrm.h"
#include "g_surfac.h"
#include "ui_event.h"
#include "ui_host.h"
#include "ui_access.h"
#include "ui_push.h"

View::~View() { unload(); }

void View::unload() {
  // The parts' destructors must run before the arena takes back the memory they live in.
  delete root;
  root = nullptr;
  // The simulator's parts live in the part arena: one view at a time, and
  // its memory goes back in one step.
  if constexpr (!vantor_shell_build) (void)part_arena_clear();
}

bool View::Load(const char* fileName) {
  // The old parts go first, so a null name or a file that fails to open leaves the view empty.
  unload();
  if (fileName == nullptr) return false;
  FileRStream file(fileName);
  if (file.getStatus() != StreamIO::Ok) return false;
  const bool good = LoadFromStream(file, file.getSize());
  file.close();
  return good;
}

bool View::LoadFromStream(StreamIO& stream, std::uint32_t size) {
  unload();
  PartReader in(stream, size);
  // The root is stored before it is read, so that unload can free a partly read tree on failure.
  root = new GroupPart;
  std::int32_t version = 0;
  if (!in.i32(version) || version != 1 || !root->Read(in)) {
    unload();
    return false;
  }
  (void)root->focusFirst();
  return true;
}

void View::draw(bool force) {
  beforeDraw(force);
  if (root != nullptr) root->draw(force, 0, 0);
  afterDraw(force);
}

// Parts see the event first; Tab moves the focus only if none of them consumed it. Past the last
// control it wraps to the first, and Shift+Tab wraps the other way.
bool View::handleEvent(const UIEvent& event) {
  if (root == nullptr) return false;
  const bool consumed = root->handleEvent(event, 0, 0);
  if (consumed || event.getType() != kEvKeyDown) return consumed;
  if (event.getKey() == kKeyTab) {
    if (root->focusNext() == nullptr) (void)root->focusFirst();
  } else if (event.getKey() == kKeyShiftTab) {
    if (root->focusPrev() == nullptr) (void)root->focusLast();
  } else {
    return false;
  }
  redrawDefault();
  return true;
}

// The root is tested here before its own search runs. Callers cast the result on the strength of
// the tag match.
Part* View::find(std::int32_t id, std::int32_t tag) const {
  if (root == nullptr) return nullptr;
  if (root->getId() == id && root->isKindOf(tag)) return root;
  return root->find(id, tag);
}

ControlPart* View::getFocus() const { return root != nullptr ? root->getFocus() : nullptr; }

bool View::setFocus(std::int32_t id) {
  if (root == nullptr) return false;
  const bool found = root->focusById(id) != nullptr;
  redrawDefault();
  return found;
}

// Returns -1 when no toggle has this id, which cannot be mistaken for state 0 or 1.
std::int32_t View::getToggleState(std::int32_t id) const {
  const auto* toggle = static_cast<PushControl*>(find(id, kTogglePush));
  return toggle != nullptr ? toggle->getState() : -1;
}

bool View::setToggleState(std::int32_t id, std::int32_t state) {
  auto* toggle = static_cast<PushControl*>(find(id, kTogglePush));
  return toggle != nullptr && toggle->setState(state);
}

// The default button's hot look depends on the focus of other controls, so it needs a redraw when
// focus moves even though its own flags did not change.
void View::redrawDefault() {
  if (root == nullptr) return;
  if (ControlPart* d = root->findDefault()) d->setDirty();
}

void View::update() {
  if (root != nullptr) root->update();
}

ViewManager::ViewManager() {
  if constexpr (!vantor_shell_build) (void)part_arena_create(PART_ARENA_SIZE);
}

ViewManager::~ViewManager() {
  // The view must be gone before the arena that holds its parts is destroyed.
  closeView();
  if constexpr (!vantor_shell_build) (void)part_arena_destroy();
}

void ViewManager::closeView() {
  View* old = view;
  // Nothing may point into the arena while the view empties it.
  view = nullptr;
  viewId = -1;
  delete old;
}

// The old view is closed before the new one is made, as the arena serves one view at a time. The
// id is kept even if makeView gives null.
void ViewManager::ChangeView(std::int32_t id) {
  closeView();
  viewId = id;
  view = makeView(id);
  if (view == nullptr) missingView(id);
}

void ViewManager::draw(bool force) {
  if (view != nullptr) view->draw(force);
}

bool ViewManager::handleEvent(const UIEvent& event) { return view != nullptr && view->handleEvent(event); }

void ViewManager::handleCommand(std::int32_t command) {
  if (view != nullptr) (void)view->handleCommand(command);
}

void ViewManager::update() {
  if (view != nullptr) view->update();
}

Part* ViewManager::find(std::int32_t id, std::int32_t tag) const { return view != nullptr ? view->find(id, tag) : nullptr; }

ControlPart* ViewManager::getFocus() const { return view != nullptr ? view->getFocus() : nullptr; }

bool ViewManager::setFocus(std::int32_t id) { return view != nullptr && view->setFocus(id); }

// Holds a single saved state, so a second push before pop overwrites the first. Call pop only
// after a push that returned true; otherwise the saved values are not the surface's.
bool ClipSave::push(const IntRect& rect) {
  GFXSurface* surface = ui_surface();
  if (surface == nullptr) return false;
  clip = surface->getClipRect();
  wasOff = !surface->testFlag(kSurfClip);
  surface->setClipRect(rect.upperL, rect.lowerR);
  surface->setFlag(kSurfClip);
  return true;
}

void ClipSave::pop() {
  GFXSurface* surface = ui_surface();
  if (surface == nullptr) return;
  if (wasOff) surface->clearFlag(kSurfClip);
  surface->setClipRect(clip.upperL, clip.lowerR);
}

namespace {
[[nodiscard]] ViewManager* manager() {
  UIHost* host = ui_host();
  return host != nullptr ? host->getViewManager() : nullptr;
}
}  // namespace

Part* ui_find_part(std::int32_t id, std::int32_t tag) {
  ViewManager* m = manager();
  return m != nullptr ? m->find(id, tag) : nullptr;
}

ControlPart* ui_focused_control() {
  ViewManager* m = manager();
  return m != nullptr ? m->getFocus() : nullptr;
}

void ui_take_focus(ControlPart& control) {
  ViewManager* m = manager();
  // Going through the view by id also redraws the default button. The id may lead to a different
  // control, hence the hasFocus check; in that case, or with no view, the control's own focus bit
  // is set directly.
  if (m != nullptr && m->getView() != nullptr && m->setFocus(control.getId()) && control.hasFocus()) return;
  control.setFocus();
}

void ui_post_command(std::int32_t command) {
  // Command 0 means none, so a part without a command leaves the host's untouched.
  if (command == 0) return;
  if (UIHost* host = ui_host()) host->setCommand(command);
}

GFXSurface* ui_surface() {
  UIHost* host = ui_host();
  return host != nullptr ? host->getSurface() : nullptr;
}

GFXFont* ui_font(std::int32_t index) {
  UIHost* host = ui_host();
  return host != nullptr ? host->getFont(index) : nullptr;
}

GFXBitmap* ui_piece(std::int32_t index) {
  UIHost* host = ui_host();
  return host != nullptr ? host->getPiece(index) : nullptr;
}

std::uint32_t ui_clock() {
  UIHost* host = ui_host();
  return host != nullptr ? host->elapsedTime() : 0;
}

void ui_click() {
  if (UIHost* host = ui_host()) host->playClick();
}

GFXSurface* ui_fill_part(const Part& part, std::int32_t ox, std::int32_t oy, std::uint8_t colour, IntRect& rect) {
  GFXSurface* surface = ui_surface();
  // The rectangle is handed back even without a surface. Both ends are inclusive: x 10 and width 5
  // give 10 to 14.
  rect = IntRect(ox + part.x, oy + part.y, ox + part.x + part.width - 1, oy + part.y + part.height - 1);
  if (surface != nullptr) surface->fillRect(rect, colour);
  return surface;
}
