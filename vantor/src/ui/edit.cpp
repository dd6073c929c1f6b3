/*
 * A single-line text field with a caret, a selection and a blinking cursor line. Events arrive in
 * handleEvent, which turns them into edits or selection changes that mark the part dirty, and
 * draw() later repaints it. The state is a terminated buffer plus selStart and selEnd, which are
 * equal when there is just a caret; 0 <= selStart <= selEnd <= length holds throughout. Until
 * makeBuffer has run, directly or through Read, the field ignores events and draws nothing.
 */
#include <cstring>
#include <new>

#include "g_font.h"
#include "g_surfac.h"
#include "ui_access.h"
#include "ui_controls.h"
#include "ui_event.h"
#include "ui_host.h"
#include "ui_view.h"

namespace {

[[nodiscard]] bool is_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
[[nodiscard]] bool typeable(char c) { return is_alnum(c) || c == ' ' || c == '-' || c == '_'; }

}  // namespace

// The size counts the terminator, so 10 allows 9 characters. A second call or a size of zero or
// less is refused and changes nothing.
bool EditControl::makeBuffer(std::int16_t size) {
  if (buffer || size <= 0) return false;
  maxLength = size;
  buffer.reset(new (std::nothrow) char[static_cast<std::size_t>(size)]);
  // AppError does not return, so the lines below can rely on the buffer.
  if (!buffer) AppError(18);
  buffer[0] = '\0';
  length = selStart = selEnd = 0;
  anchor = -1;
  return true;
}

bool EditControl::Read(PartReader& in) {
  // The buffer test makes a second Read fail before anything is taken from the stream.
  if (buffer || !ControlPart::Read(in)) return false;
  std::int16_t size = 0;
  if (!in.i16(size) || !in.u8(background) || !in.u8(caretColour) || !in.u8(font) || !in.u8(selFont) ||
      !in.coord(textX) || !in.coord(textY)) {
    return false;
  }
  return makeBuffer(size);
}

GFXFont* EditControl::textFont() const { return ui_font(font); }

// Measures the first n characters through a terminated copy, as the font takes a C string. Without
// a font the width is 0, so only maxLength limits the text.
std::int32_t EditControl::widthOf(const char* s, std::int32_t n) const {
  const GFXFont* f = textFont();
  if (f == nullptr || n <= 0) return 0;
  const std::string part(s, static_cast<std::size_t>(n));
  return f->getStringWidth(part.c_str());
}

bool EditControl::getText(char* out, std::size_t size) const {
  if (!buffer || out == nullptr || size == 0) return false;
  // Text that does not fit is cut: "hello" into 4 bytes gives "hel" and the terminator.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), size - 1);
  std::memcpy(out, buffer.get(), n);
  out[n] = '\0';
  return true;
}

// Accepts the ends in either order, which lets a drag run to the left of its anchor.
void EditControl::select(std::int16_t a, std::int16_t b) {
  selStart = std::min(a, b);
  selEnd = std::max(a, b);
}

// Copies until the buffer is full or the next character would pass room(), and drops the rest. The
// character filters and case flags of insertChar are not applied.
void EditControl::setText(const char* s) {
  if (!buffer || s == nullptr) return;
  const GFXFont* f = textFont();
  std::int32_t n = 0, sum = 0;
  while (s[n] != '\0' && n < maxLength - 1) {
    if (f != nullptr) {
      const char one[2] = {s[n], '\0'};
      sum += f->getStringWidth(one) + f->spacing;
      if (sum > room()) break;
    }
    buffer[static_cast<std::size_t>(n)] = s[n];
    ++n;
  }
  buffer[static_cast<std::size_t>(n)] = '\0';
  length = static_cast<std::int16_t>(n);
  // The whole text ends up selected, so the next typed character replaces it.
  select(0, length);
  anchor = -1;
  setDirty();
}

void EditControl::deleteSelection() {
  if (selStart == selEnd) return;
  // The extra byte carries the terminator along. Removing 1 to 3 from "abcdef" moves 4 bytes,
  // "def" and the terminator, and leaves "adef".
  std::memmove(buffer.get() + selStart, buffer.get() + selEnd, static_cast<std::size_t>(length - selEnd + 1));
  length = static_cast<std::int16_t>(length - (selEnd - selStart));
  selEnd = selStart;
  setDirty();
}

void EditControl::insertChar(char c) {
  if (!buffer) return;
  if (test_bits16(flags, kEditAlnumOnly) && !is_alnum(c)) return;
  if (test_bits16(flags, kEditUpper)) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  } else if (test_bits16(flags, kEditLower)) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // The selection goes first, so that the space it frees counts in the length and width checks.
  deleteSelection();
  if (length >= maxLength - 1) return;
  // The new text is built and measured in a copy, so a character that is too wide never reaches
  // the buffer.
  std::string wider(buffer.get(), static_cast<std::size_t>(length));
  wider.insert(static_cast<std::size_t>(selStart), 1, c);
  if (widthOf(wider.c_str(), static_cast<std::int32_t>(wider.size())) > room()) return;
  // Fits because length was below maxLength - 1: with maxLength 10, the longest result is 9
  // characters and the terminator.
  std::memcpy(buffer.get(), wider.c_str(), wider.size() + 1);
  ++length;
  selEnd = ++selStart;
  setDirty();
}

void EditControl::moveLeft() {
  // With a selection, the caret goes to its left edge without stepping further.
  if (selStart != selEnd) selEnd = selStart;
  else if (selStart > 0) selEnd = --selStart;
  setDirty();
}

void EditControl::moveRight() {
  if (selStart != selEnd) selStart = selEnd;
  else if (selEnd < length) selStart = ++selEnd;
  setDirty();
}

void EditControl::home() {
  if (selStart == 0 && selEnd == 0) return;
  selStart = selEnd = 0;
  setDirty();
}

void EditControl::end() {
  if (selStart == length && selEnd == length) return;
  selStart = selEnd = length;
  setDirty();
}

void EditControl::deleteBack() {
  if (selStart != selEnd) return deleteSelection();
  if (selStart == 0) return;
  // Selects the character before the caret and lets deleteSelection do the removal; deleteForward
  // does the same on the other side.
  selStart = static_cast<std::int16_t>(selStart - 1);
  deleteSelection();
}

void EditControl::deleteForward() {
  if (selStart != selEnd) return deleteSelection();
  if (selEnd >= length) return;
  selEnd = static_cast<std::int16_t>(selEnd + 1);
  deleteSelection();
}

// Returns the caret position nearest to a point, or -1 if the point is outside the part.
std::int32_t EditControl::charIndexAt(std::int32_t ox, std::int32_t oy, std::int32_t px, std::int32_t py) const {
  if (!inside(ox, oy, px, py)) return -1;
  const GFXFont* f = textFont();
  const std::int32_t offset = px - (ox + x + textX);
  const std::int32_t limit = room() - 1;
  std::int32_t sum = 0;
  for (std::int32_t i = 0; i < length; ++i) {
    const char one[2] = {buffer[static_cast<std::size_t>(i)], '\0'};
    const std::int32_t w = f != nullptr ? f->getStringWidth(one) + f->spacing : 0;
    if (sum + w / 2 > limit) return std::max(0, i - 1);
    // The middle of a character decides the side. With characters 8 wide, offset 10 gives position
    // 1 (8 + 4 > 10) and offset 13 gives position 2.
    if (sum + w / 2 > offset) return i;
    sum += w;
  }
  return length;
}

// Ends a drag in progress and makes the caret due at once, so the next update() shows it if there
// is no selection.
void EditControl::afterEdit() {
  anchor = -1;
  caretOn = 0;
  caretTime = ui_clock();
  clear_bits16(flags, kPartMousePressed);
}

bool EditControl::handleEvent(const UIEvent& event, std::int32_t ox, std::int32_t oy) {
  if (!buffer || !isEnabled()) return false;
  const bool pressed = test_bits16(flags, kPartMousePressed);
  switch (event.getType()) {
    case kEvChar:
      if (!hasFocus()) return false;
      // A held key can arrive as one event with a repeat count, and each repeat passes the filters
      // and limits anew.
      for (std::int32_t i = 0; i < event.getRepeat(); ++i) {
        if (typeable(event.getCharacter())) insertChar(event.getCharacter());
      }
      afterEdit();
      return true;
    case kEvKeyDown: {
      if (!hasFocus()) return false;
      switch (event.getKey()) {
        case kKeyDown:
        case kKeyRight: moveRight(); break;
        case kKeyLeft:
        case kKeyUp: moveLeft(); break;
        case kKeyDelete: deleteForward(); break;
        case kKeyBackspace: deleteBack(); break;
        case kKeyEnd: end(); break;
        case kKeyHome: home(); break;
        default: return false;
      }
      afterEdit();
      return true;
    }
    case kEvLeftDown: {
      const std::int32_t at = charIndexAt(ox, oy, event.getX(), event.getY());
      if (at < 0) return false;
      if (!hasFocus()) ui_take_focus(*this);
      // A press sets both the caret and the anchor, the fixed end that later moves select from.
      selStart = selEnd = anchor = static_cast<std::int16_t>(at);
      caretOn = 0;
      set_bits16(flags, kPartMousePressed);
      setDirty();
      return true;
    }
    case kEvLeftUp: {
      if (!pressed) return false;
      const std::int32_t at = charIndexAt(ox, oy, event.getX(), event.getY());
      // Releasing outside the part keeps the selection from the last move inside it.
      if (at >= 0 && anchor >= 0) {
        select(anchor, static_cast<std::int16_t>(at));
        setDirty();
      }
      anchor = -1;
      clear_bits16(flags, kPartMousePressed);
      return true;
    }
    case kEvMove: {
      if (!pressed) return false;
      const std::int32_t at = charIndexAt(ox, oy, event.getX(), event.getY());
      if (at >= 0 && anchor >= 0) {
        const std::int16_t a = selStart, b = selEnd;
        select(anchor, static_cast<std::int16_t>(at));
        // Mouse moves that leave the range as it was cause no repaint.
        if (a != selStart || b != selEnd) setDirty();
      }
      return true;
    }
    case kEvDeactivate:
      if (pressed) {
        anchor = -1;
        clear_bits16(flags, kPartMousePressed);
        setDirty();
      }
      return false;
    default: return false;
  }
}

void EditControl::update() {
  // The caret blinks only in a focused field without a selection.
  if (!buffer || !isEnabled() || !hasFocus() || selStart != selEnd) return;
  const std::uint32_t t = ui_clock();
  if (t < caretTime) return;
  caretOn = caretOn != 0 ? 0 : 1;
  UIHost* host = ui_host();
  caretTime = t + (host != nullptr ? host->caretBlinkTime() : 530);
  setDirty();
}

// Selects the whole text on leaving, so typing after a return by keyboard replaces it. The base
// call comes last because the test needs the focus state from before.
void EditControl::killFocus() {
  if (hasFocus()) {
    anchor = -1;
    select(0, length);
    caretOn = 0;
  }
  ControlPart::killFocus();
}

void EditControl::draw(bool force, std::int32_t ox, std::int32_t oy) {
  if (!buffer || !drawsNow(force)) return;
  IntRect rect;
  GFXSurface* surface = ui_fill_part(*this, ox, oy, background, rect);
  // The dirty flag stays set here, so the part is drawn on a later pass.
  if (surface == nullptr) return;
  const std::int32_t t = rect.upperL.y, r = rect.lowerR.x, b = rect.lowerR.y;
  const IntPoint2 start(rect.upperL.x + textX, t + textY);
  GFXFont* f = ui_font(font);
  ClipSave clip;
  // The right margin mirrors the left: for a part from 10 to 110 with textX 4, text is clipped to
  // 14 to 106.
  const bool clipped = clip.push(IntRect(start.x, t, r - textX, b));
  if (f != nullptr) (void)surface->drawText(f, start, buffer.get());
  if (hasFocus() && selStart != selEnd) {
    if (GFXFont* sf = ui_font(selFont)) {
      // The selected piece is drawn over the normal text in the second font, starting after the
      // width of the text before it.
      const std::string selected(buffer.get() + selStart, static_cast<std::size_t>(selEnd - selStart));
      (void)surface->drawText(sf, IntPoint2(start.x + widthOf(buffer.get(), selStart) + 1, start.y), selected.c_str());
    }
  }
  // The clip is removed before the caret is drawn, so the caret is not cut at the text margins.
  if (clipped) clip.pop();
  if (hasFocus() && selStart == selEnd && caretOn != 0) {
    const std::int32_t cx = start.x + widthOf(buffer.get(), selStart);
    surface->drawLine(IntPoint2(cx, t), IntPoint2(cx, b), caretColour);
  }
  clear_bits16(flags, kPartDirty);
}
