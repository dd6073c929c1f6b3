/*
 * Implements a scrolling list control over a table of text and value pairs with a fixed capacity,
 * showing a window of rows that starts at index top. makeTable must succeed before items can be
 * inserted; Read calls it once the layout fields are loaded. Mouse input goes through itemAt and
 * moveSelectionTo, which posts selectCommand, while the keys change the selection without posting
 * a command. Changes mark the part dirty, and draw repaints the visible rows and clears the mark.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "g_font.h"
#include "g_surfac.h"
#include "ui_access.h"
#include "ui_controls.h"
#include "ui_event.h"
#include "ui_host.h"
#include "ui_ornaments.h"
#include "ui_view.h"

namespace {

// The column after a tab: up to three decimal digits, stopping at the text's end.
[[nodiscard]] std::int32_t tab_column(const char* digits, std::int32_t& used) {
  // The field takes three characters whatever they are, unless the text ends sooner. "040Name"
  // gives 40 with used = 3, and so does "40 Name", where the second loop swallows the space.
  std::int32_t value = 0;
  used = 0;
  while (used < 3 && digits[used] >= '0' && digits[used] <= '9') value = value * 10 + (digits[used++] - '0');
  while (used < 3 && digits[used] != '\0') ++used;
  return value;
}

}  // namespace

std::int32_t ui_font_height(const GFXFont* font) {
  if (font == nullptr) return 0;
  // yScale is 16.16 fixed point: a line height of 12 at scale 0x18000 (1.5) gives 18. The product
  // is formed in 64 bits so that it cannot overflow before the shift.
  return static_cast<std::int32_t>((std::int64_t{font->lineHeight} * font->yScale) >> 16);
}

std::int32_t ListControl::lineHeight() const { return ui_font_height(ui_font(font)) + spacing; }

// Sets the table up once; a second call is refused. All checks come before the first assignment,
// so a refusal changes nothing. A font height of 14 with spacing 2 and 5 visible rows gives a
// control 80 pixels high.
bool ListControl::makeTable(std::int16_t cap, std::int16_t visible) {
  // Rows below 1 would give a negative height and a broken selection window.
  if (hasTable || cap <= 0 || visible < 1 || cap < visible) return false;
  // A spacing from a file can make the window taller than any coordinate.
  const std::int64_t tall = std::int64_t{ui_font_height(ui_font(font))} + spacing;
  const std::int64_t total = tall * visible;
  if (total < INT32_MIN || total > INT32_MAX) return false;
  capacity = cap;
  rows = visible;
  items.reserve(static_cast<std::size_t>(cap));
  hasTable = true;
  height = static_cast<std::int32_t>(total);
  count = top = selection = 0;
  return true;
}

bool ListControl::Read(PartReader& in) {
  if (hasTable || !ControlPart::Read(in)) return false;
  std::int16_t cap = 0, visible = 0;
  if (!in.i16(cap) || !in.i16(visible) || !in.u8(background) || !in.u8(font) || !in.u8(selFont) ||
      !in.coord(spacing) || !in.coord(textX) || !in.coord(textY) || !in.i32(reserved) || !in.i32(repeatCommand) ||
      !in.i32(selectCommand)) {
    return false;
  }
  // Comes last because the height depends on the font and spacing just read.
  return makeTable(cap, visible);
}

bool ListControl::insertItem(std::int32_t index, const char* text, std::int32_t value) {
  if (!hasTable || count >= capacity || index < 0 || index > count || text == nullptr) return false;
  // The item keeps the pointer, not the characters, so the caller must keep text alive while the
  // item is listed.
  items.insert(items.begin() + index, ListItem{text, value});
  ++count;
  setDirty();
  return true;
}

bool ListControl::deleteItem(std::int32_t index) {
  if (index < 0 || index >= count) return false;
  items.erase(items.begin() + index);
  --count;
  // The old indexes could now name another row or lie past the end, so the list returns to its
  // start.
  selection = top = 0;
  setDirty();
  return true;
}

bool ListControl::getItem(std::int32_t index, const char** text, std::int32_t* value) const {
  if (index < 0 || index >= count) return false;
  if (text != nullptr) *text = items[static_cast<std::size_t>(index)].text;
  if (value != nullptr) *value = items[static_cast<std::size_t>(index)].value;
  return true;
}

// Scrolls to put the row near the middle and posts no command. With 20 items and 5 rows, index 10
// gives top 8, while index 19 is too near the end and gives top 15, the last full window.
bool ListControl::select(std::int32_t index) {
  if (index < 0 || index >= count) return false;
  selection = static_cast<std::int16_t>(index);
  const std::int32_t half = rows / 2;
  if (count > rows && index > half) {
    top = static_cast<std::int16_t>(half < count - index ? index - half : count - rows);
  } else {
    top = 0;
  }
  setDirty();
  return true;
}

void ListControl::ensureVisible() {
  // Scrolls only as far as needed: with 5 rows and top 3, selecting 8 moves top to 4, so rows 4 to
  // 8 show.
  if (selection < top) top = selection;
  else if (selection >= top + rows) top = static_cast<std::int16_t>(selection - rows + 1);
}

void ListControl::selectPrevious() {
  if (selection > 0) --selection;
  ensureVisible();
  setDirty();
}

void ListControl::selectNext() {
  if (selection < count - 1) ++selection;
  ensureVisible();
  setDirty();
}

std::int32_t ListControl::itemAt(std::int32_t ox, std::int32_t oy, std::int32_t px, std::int32_t py) const {
  const std::int32_t line = lineHeight();
  if (!inside(ox, oy, px, py) || line <= 0) return -1;
  // With top 3 and lines of 16 pixels, a point 40 pixels below the part's upper edge is two whole
  // lines down and gives item 5. The test on line above prevents a division by zero.
  const std::int32_t i = top + (py - (oy + y)) / line;
  return i < count ? i : -1;
}

void ListControl::moveSelectionTo(std::int32_t index) {
  // Ignoring the current row means that dragging within it does not post selectCommand again and
  // again.
  if (index < 0 || index == selection) return;
  (void)select(index);
  ui_post_command(selectCommand);
}

bool ListControl::handleEvent(const UIEvent& event, std::int32_t ox, std::int32_t oy) {
  if (!hasTable || !isEnabled()) return false;
  // The flag marks a drag that began on one of this list's rows; moves and releases without it are
  // left to other parts.
  const bool pressed = test_bits16(flags, kPartMousePressed);
  switch (event.getType()) {
    case kEvKeyDown:
      if (!hasFocus()) return false;
      switch (event.getKey()) {
        case kKeyDown:
        case kKeyRight: selectNext(); break;
        case kKeyLeft:
        case kKeyUp: selectPrevious(); break;
        case kKeyEnd: (void)select(count - 1); break;
        case kKeyHome: (void)select(0); break;
        default: return false;
      }
      clear_bits16(flags, kPartMousePressed);
      return true;
    case kEvLeftDown: {
      const std::int32_t at = itemAt(ox, oy, event.getX(), event.getY());
      if (at < 0) return false;
      // Read before taking the focus, so a click that only brings the focus to the selected row
      // does not post repeatCommand.
      const bool hadFocus = hasFocus();
      if (!hadFocus) ui_take_focus(*this);
      if (at != selection) moveSelectionTo(at);
      else if (hadFocus) ui_post_command(repeatCommand);
      set_bits16(flags, kPartMousePressed);
      return true;
    }
    case kEvLeftUp:
      if (!pressed) return false;
      // A release off the rows gives -1, which changes nothing: the last row the drag reached
      // stays selected.
      moveSelectionTo(itemAt(ox, oy, event.getX(), event.getY()));
      clear_bits16(flags, kPartMousePressed);
      return true;
    case kEvMove:
      if (!pressed) return false;
      moveSelectionTo(itemAt(ox, oy, event.getX(), event.getY()));
      return true;
    case kEvDeactivate:
      if (pressed) {
        clear_bits16(flags, kPartMousePressed);
        setDirty();
      }
      // Ends the drag but does not consume the event, so a group goes on to offer it to its other
      // children.
      return false;
    default: return false;
  }
}

void ListControl::drawLine(const char* text, std::int32_t lx, std::int32_t ly, GFXFont* lineFont, bool focusBox) const {
  GFXSurface* surface = ui_surface();
  // A line that starts with a tab is left blank, focus box included.
  if (text[0] == '\t') return;
  std::int32_t pen = lx, right = lx;
  const char* segment = text;
  for (;;) {
    const char* tab = std::strchr(segment, '\t');
    // The copy supplies the terminating zero that the segment lacks when a tab follows it.
    const std::string piece = tab != nullptr ? std::string(segment, static_cast<std::size_t>(tab - segment)) : std::string(segment);
    if (lineFont != nullptr && !piece.empty()) {
      (void)surface->drawText(lineFont, IntPoint2(pen, ly), piece.c_str());
      // A later column may end further left than an earlier one, so the box needs the maximum.
      right = std::max(right, pen + lineFont->getStringWidth(piece.c_str()));
    }
    if (tab == nullptr) break;
    std::int32_t used = 0;
    pen = tab_column(tab + 1, used);
    segment = tab + 1 + used;
  }
  if (focusBox) {
    ui_dotted_rect(surface, IntRect(lx - 3, ly, right + 2, ly + ui_font_height(lineFont)), focusColor);
  }
}

void ListControl::draw(bool force, std::int32_t ox, std::int32_t oy) {
  if (!hasTable || !drawsNow(force)) return;
  IntRect rect;
  // Leaving here keeps the dirty flag set, so the list is still due to be drawn.
  if (ui_fill_part(*this, ox, oy, background, rect) == nullptr) return;
  const std::int32_t l = rect.upperL.x, t = rect.upperL.y, r = rect.lowerR.x, b = rect.lowerR.y;
  ClipSave clip;
  // Keeps long text off the side margins of width textX. The pop below must happen only if this
  // push succeeded.
  const bool clipped = clip.push(IntRect(l + textX, t, r - textX, b));
  const std::int32_t line = lineHeight();
  // Near the end of the list, or with few items, fewer than rows lines are left: 3 items with top
  // 0 and 5 rows draw 3 lines.
  const std::int32_t shown = std::min<std::int32_t>(count - top, rows);
  for (std::int32_t k = 0; k < shown; ++k) {
    const std::int32_t i = top + k;
    const bool selected = i == selection;
    drawLine(items[static_cast<std::size_t>(i)].text, l + textX, t + textY + k * line,
             ui_font(selected ? selFont : font), selected && hasFocus());
  }
  if (clipped) clip.pop();
  clear_bits16(flags, kPartDirty);
}
