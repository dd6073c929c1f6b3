/*
 * Turns key and mouse events into presses of buttons and toggles, and draws their faces.
 * PushControl::handleEvent keeps the press state in flag bits and calls activate when a press
 * completes; derived classes change what activate does, such as stepping a list or flipping a
 * state, and then post the command to the host. Drawing works from the same flags, choosing the
 * down or up face. A button's look and its answer to Enter also depend on which control has focus,
 * so these parts reach the view through the ui_ functions.
 */
#include <memory>

#include "g_bitmap.h"
#include "g_font.h"
#include "g_surfac.h"
#include "ui_access.h"
#include "ui_controls.h"
#include "ui_event.h"
#include "ui_host.h"
#include "ui_ornaments.h"
#include "ui_push.h"
#include "ui_view.h"

bool PushControl::Read(PartReader& in) { return ControlPart::Read(in) && in.i32(command); }

void PushControl::activate() { ui_post_command(command); }

// Does a whole press at once, for keys that have no hold phase here.
void PushControl::act() {
  clear_bits16(flags, kPartKeyPressed | kPartMousePressed);
  setDirty();
  activate();
}

// Expects only Enter or Escape, so whatever gets past the Enter block is treated as Escape. The
// cancel button needs no focus to answer it.
bool PushControl::onEnterOrEscape(std::uint32_t key) {
  if (!takesKeys()) return false;
  if (key == kKeyEnter) {
    if (hasFocus()) {
      act();
      return true;
    }
    const ControlPart* focused = ui_focused_control();
    // The default button answers Enter only while the focused control does not take keys itself;
    // with nothing focused it stays quiet.
    if (isDefault() && focused != nullptr && !focused->takesKeys()) {
      ui_click();
      act();
      return true;
    }
    return false;
  }
  if (!isCancel()) return false;
  act();
  return true;
}

bool PushControl::handleEvent(const UIEvent& event, std::int32_t ox, std::int32_t oy) {
  if (!isEnabled()) return false;
  // Both press bits are read before the switch changes any. If Space and the mouse button are held
  // together, the first release does not activate and the second does, so the command is posted
  // once.
  const bool byKey = test_bits16(flags, kPartKeyPressed);
  const bool byMouse = test_bits16(flags, kPartMousePressed);
  const bool in = contains(ox, oy, event.getX(), event.getY());
  switch (event.getType()) {
    case kEvKeyDown:
      if (event.getKey() == kKeyEnter || event.getKey() == kKeyEscape) return onEnterOrEscape(event.getKey());
      if (event.getKey() != kKeySpace || !hasFocus()) return false;
      if (!byKey) {
        set_bits16(flags, kPartKeyPressed);
        setDirty();
      }
      return true;
    case kEvKeyUp:
      if (event.getKey() != kKeySpace || !hasFocus()) return false;
      if (byKey) {
        if (!byMouse) activate();
        clear_bits16(flags, kPartKeyPressed);
        setDirty();
        ui_click();
      }
      return true;
    case kEvLeftDown:
      if (!in) return false;
      // Focus must come before the press bits are set, because setFocus clears them.
      if (!hasFocus()) ui_take_focus(*this);
      set_bits16(flags, kPartMousePressed | kPartPointerInside);
      setDirty();
      ui_click();
      return true;
    case kEvLeftUp:
      // A release that belongs to a press started here is consumed even outside the control, but
      // activates only inside it.
      if (!byMouse) return false;
      if (in && !byKey) activate();
      clear_bits16(flags, kPartMousePressed);
      setDirty();
      ui_click();
      return true;
    case kEvMove:
      // Only crossing the edge during a press redraws and clicks; further moves on the same side
      // do nothing. The move is not consumed either way.
      if (byMouse && in != test_bits16(flags, kPartPointerInside)) {
        if (in) set_bits16(flags, kPartPointerInside);
        else clear_bits16(flags, kPartPointerInside);
        setDirty();
        ui_click();
      }
      return false;
    // Drops the press without activating, as the release may never arrive.
    case kEvDeactivate:
      if (byKey || byMouse) {
        clear_bits16(flags, kPartKeyPressed | kPartMousePressed);
        setDirty();
      }
      return false;
    default: return false;
  }
}

void PushControl::draw(bool force, std::int32_t ox, std::int32_t oy) {
  if (!drawsNow(force)) return;
  std::int32_t l, t, r, b;
  rectAt(ox, oy, l, t, r, b);
  const IntRect rect(l, t, r, b);
  const bool down = test_bits16(flags, kPartMousePressed | kPartPointerInside) || test_bits16(flags, kPartKeyPressed);
  if (down) drawDown(rect);
  else drawUp(rect);
  // The disabled look is laid over the finished face, so it has to come last.
  if (!isEnabled()) drawDisabled(rect);
  clear_bits16(flags, kPartDirty);
}

void PushControl::drawDisabled(const IntRect& r) {
  UIHost* host = ui_host();
  GFXSurface* s = ui_surface();
  if (host == nullptr || s == nullptr) return;
  const std::unique_ptr<GFXBitmap> grey(host->loadDisabledLook());
  if (grey == nullptr) return;
  grey->attributes |= kBitmapTransparent;
  // The overlay is cropped, not scaled: a 64 by 64 overlay on a 40 by 20 button uses its top left
  // 40 by 20 pixels.
  const std::int32_t w = std::min(grey->width, r.lowerR.x - r.upperL.x + 1);
  const std::int32_t h = std::min(grey->height, r.lowerR.y - r.upperL.y + 1);
  if (w <= 0 || h <= 0) return;
  s->drawBitmapRect(grey.get(), IntRect(0, 0, w - 1, h - 1), r.upperL);
}

// Uses the same test as onEnterOrEscape, so the hot look marks the button that Enter would press.
// Change both together.
bool PushControl::isHot() const {
  if (!takesKeys()) return false;
  if (hasFocus()) return true;
  const ControlPart* focused = ui_focused_control();
  return isDefault() && focused != nullptr && !focused->takesKeys();
}

bool BitmapPush::Read(PartReader& in) {
  return PushControl::Read(in) && in.u16(pieceDown) && in.u16(pieceUp) && in.u16(pieceHotDown) && in.u16(pieceHotUp);
}

void BitmapPush::drawPieceAndFocus(const IntRect& r, bool down, std::int32_t inset) const {
  const bool hot = isHot();
  // Hot is chosen first, then down or up.
  const std::uint16_t piece = hot ? (down ? pieceHotDown : pieceHotUp) : (down ? pieceDown : pieceUp);
  ui_draw_piece(piece, r.upperL.x, r.upperL.y);
  if (hasFocus()) {
    // The box shrinks by inset on all four sides: with inset 3, x from 0 to 39 becomes 3 to 36.
    ui_dotted_rect(ui_surface(), IntRect(r.upperL.x + inset, r.upperL.y + inset, r.lowerR.x - inset, r.lowerR.y - inset),
                   focusColor);
  }
}

void BitmapPush::drawFace(const IntRect& r, bool down) { drawPieceAndFocus(r, down, 3); }

bool ListPush::Read(PartReader& in) { return BitmapPush::Read(in) && in.i32(listId); }

// With list id 0 nothing happens, and no command is posted. Otherwise the selection moves first,
// so whoever handles the command finds the new one. The cast relies on ui_find_part matching the
// tag.
void ListPush::activate() {
  if (listId == 0) return;
  auto* list = static_cast<ListControl*>(ui_find_part(listId, kListControl));
  if (list == nullptr) AppError(19);
  if (test_bits16(flags, kPartClassState)) list->selectNext();
  else list->selectPrevious();
  ui_post_command(command);
}

bool StringPush::Read(PartReader& in) {
  if (hasCaption || !BitmapPush::Read(in) || !in.u8(fontDown) || !in.u8(fontUp) || !in.coord(textX) || !in.coord(textY)) {
    return false;
  }
  hasCaption = in.text(caption);
  return hasCaption;
}

// The caption goes on after the piece, which would otherwise cover it. Its font follows the down
// or up state.
void StringPush::drawFace(const IntRect& r, bool down) {
  drawPieceAndFocus(r, down, 5);
  if (!hasCaption) return;
  GFXSurface* s = ui_surface();
  if (GFXFont* f = ui_font(down ? fontDown : fontUp); f != nullptr && s != nullptr) {
    (void)s->drawText(f, IntPoint2(r.upperL.x + textX, r.upperL.y + textY - 1), caption.c_str());
  }
}

// Values other than 0 and 1 are refused and leave the state alone. No command is posted, unlike in
// activate.
bool TogglePush::setState(std::int32_t value) {
  if (value != 0 && value != 1) return false;
  state = value;
  setDirty();
  return true;
}

void TogglePush::activate() {
  state = state != 0 ? 0 : 1;
  setDirty();
  ui_post_command(command);
}

bool BitmapToggle::Read(PartReader& in) {
  return PushControl::Read(in) && in.u16(pieces[0]) && in.u16(pieces[1]) && in.u16(pieces[2]) && in.u16(pieces[3]);
}

void BitmapToggle::drawPiece(const IntRect& r, std::uint16_t piece, std::int32_t left) const {
  ui_draw_piece(piece, left, r.upperL.y);
}

// The caption itself serves as the mark that the part has been read.
bool CaptionToggle::Read(PartReader& in) {
  if (!caption.empty() || !BitmapToggle::Read(in) || !in.u8(background) || !in.u8(font) || !in.coord(textX) ||
      !in.coord(textY)) {
    return false;
  }
  return in.text(caption);
}

std::int32_t CaptionToggle::captionWidth() const {
  const GFXFont* f = ui_font(font);
  return f != nullptr && !caption.empty() ? f->getStringWidth(caption.c_str()) : 0;
}

void CaptionToggle::drawCaption(const IntRect& r, std::int32_t right, std::int32_t focusRight) const {
  GFXSurface* s = ui_surface();
  if (s == nullptr) return;
  // The fill wipes the old caption and focus box, so losing focus needs no separate erase.
  s->fillRect(IntRect(r.upperL.x, r.upperL.y, right, r.lowerR.y), background);
  if (caption.empty()) return;
  if (hasFocus()) {
    ui_dotted_rect(s, IntRect(r.upperL.x + textX - 3, r.upperL.y, focusRight, r.lowerR.y), focusColor);
  }
  if (GFXFont* f = ui_font(font)) {
    (void)s->drawText(f, IntPoint2(r.upperL.x + textX, r.upperL.y + textY), caption.c_str());
  }
}

bool CheckToggle::Read(PartReader& in) {
  if (!CaptionToggle::Read(in)) return false;
  // The width from the stream is replaced by one that fits the caption: 40 pixels of text at textX
  // 20 give 63. Without the font the text counts as 0, so the host's fonts should be there before
  // loading.
  width = captionWidth() + textX + 3;
  return true;
}

void CheckToggle::drawLabel(const IntRect& r) { drawCaption(r, r.lowerR.x, r.lowerR.x); }

// The label fills the whole rectangle with background, so the piece must be drawn after it.
void CheckToggle::drawDown(const IntRect& r) {
  drawLabel(r);
  BitmapToggle::drawDown(r);
}

void CheckToggle::drawUp(const IntRect& r) {
  drawLabel(r);
  BitmapToggle::drawUp(r);
}

// Pressing a button that is already on does nothing. Otherwise the group's radio toggles, this one
// included, go to 0 before this one goes to 1. As setState posts nothing, one command results.
void RadioToggle::activate() {
  if (state == 1) return;
  if (groupId != 0) {
    auto* group = static_cast<GroupPart*>(ui_find_part(groupId, kGroupPart));
    if (group == nullptr) AppError(20);
    for (std::int32_t i = 0; i < group->getCount(); ++i) {
      if (Part* p = group->child(i); p->isKindOf(kRadioToggle)) (void)static_cast<RadioToggle*>(p)->setState(0);
    }
  }
  (void)setState(1);
  ui_post_command(command);
}

// Fill and focus box are sized from the caption, not the rectangle, as the piece sits at the right
// end.
void RadioToggle::drawLabel(const IntRect& r) {
  const std::int32_t w = captionWidth();
  drawCaption(r, r.upperL.x + w + 5, r.upperL.x + w + textX + 2);
}

void RadioToggle::drawDown(const IntRect& r) {
  drawLabel(r);
  // Entries 0 and 1 are the down faces for off and on; 2 and 3 are the up faces.
  drawPiece(r, pieces[state & 1], pieceLeft(r, pieces[state & 1]));
}

void RadioToggle::drawUp(const IntRect& r) {
  drawLabel(r);
  drawPiece(r, pieces[(state & 1) + 2], pieceLeft(r, pieces[(state & 1) + 2]));
}

// Lines the piece up with the right edge: left 10, width 100 and a piece 16 wide give 94, so it
// covers 94 to 109.
std::int32_t RadioToggle::pieceLeft(const IntRect& r, std::uint16_t piece) const {
  const GFXBitmap* b = ui_piece(piece);
  return r.upperL.x + width - (b != nullptr ? b->width : 0);
}
