/*
 * Loads the fields that parts share from a size-limited stream, makes part objects from type tags,
 * and keeps the focus state of controls. Part::create gives an object of the right class, and its
 * Read then fills it, the derived Read methods calling their base first, so the base fields come
 * first in the stream. A false from any reader stops the chain at once, leaving later fields as
 * they were.
 */
#include "ui_part.h"

#include <memory>

#include "streamio.h"
#include "ui_controls.h"
#include "ui_host.h"
#include "ui_ornaments.h"
#include "ui_push.h"

// Nothing is read past the stated size, whatever the stream below would give.
bool PartReader::i32(std::int32_t& v) { return remaining() >= 4 && stream_.readI32(v); }
bool PartReader::i16(std::int16_t& v) { return remaining() >= 2 && stream_.readI16(v); }
bool PartReader::u16(std::uint16_t& v) { return remaining() >= 2 && stream_.readU16(v); }
bool PartReader::u8(std::uint8_t& v) { return remaining() >= 1 && stream_.readU8(v); }
// On a value out of range v has already been overwritten; only the result tells the caller to
// reject it.
bool PartReader::coord(std::int32_t& v) { return i32(v) && v >= -kMaxCoordinate && v <= kMaxCoordinate; }

// The size is compared with the stream's absolute position, so it counts from position 0. With
// size 100 and position 96, 4 bytes are left; at or past 100 the answer is 0 rather than a wrapped
// unsigned number.
std::uint32_t PartReader::remaining() const {
  const std::uint32_t at = stream_.getPosition();
  return at < size_ ? size_ - at : 0;
}

// The count includes the closing zero byte, which is read and then cut off: "OK" counts 3 and
// keeps 2. An empty string counts 1 and succeeds. The output changes only on success.
bool PartReader::text(std::string& out) {
  const std::uint32_t n = TextSize(stream_, remaining());
  if (n == 0 || n > remaining()) return false;
  std::string buffer(n, '\0');
  if (!stream_.read(n, buffer.data())) return false;
  buffer.resize(n - 1);
  out = std::move(buffer);
  return true;
}

// Counts up to and including the zero byte, then puts the stream back so that the caller can read
// the same bytes. Text with no zero byte within the limit ends in AppError, which must not return,
// or the loop would go on.
std::uint32_t TextSize(StreamIO& stream, std::uint32_t limit) {
  const std::uint32_t start = stream.getPosition();
  std::uint32_t n = 0;
  for (;;) {
    std::uint8_t c = 0;
    if (n >= limit || !stream.readU8(c)) AppError(22);
    ++n;
    if (c == 0) break;
  }
  (void)stream.setPosition(start);
  return n;
}

bool Part::Read(PartReader& in) {
  std::int16_t f = 0;
  const bool good = in.i32(id) && in.i32(groupId) && in.coord(x) && in.coord(y) && in.coord(width) &&
                    in.coord(height) && in.i16(f);
  // The signed value is kept as a bit pattern, so -32768 becomes 0x8000. If reading stopped
  // earlier, flags become 0.
  flags = static_cast<std::uint16_t>(f);
  return good;
}

// The left and top edges count as inside, the right and bottom ends do not: from 10 with width 5,
// the hits are 10 to 14. A zero width or height contains nothing.
bool Part::inside(std::int32_t ox, std::int32_t oy, std::int32_t px, std::int32_t py) const {
  const std::int64_t l = std::int64_t{ox} + x, t = std::int64_t{oy} + y;
  return px >= l && py >= t && px < l + width && py < t + height;
}

// The caller owns the new object and must check for null, which is the answer to an unknown tag.
Part* Part::create(std::int32_t tag) {
  switch (tag) {
    case kPart: return new Part;
    case kGroupPart: return new GroupPart;
    case kControlPart: return new ControlPart;
    case kEditControl: return new EditControl;
    case kListControl: return new ListControl;
    case kPushControl: return new PushControl;
    case kBitmapPush: return new BitmapPush;
    case kListPush: return new ListPush;
    case kStringPush: return new StringPush;
    case kTogglePush: return new TogglePush;
    case kBitmapToggle: return new BitmapToggle;
    case kCheckToggle: return new CheckToggle;
    case kRadioToggle: return new RadioToggle;
    case kOrnamentPart: return new OrnamentPart;
    case kBackgroundOrnament: return new BackgroundOrnament;
    case kBitmapOrnament: return new BitmapOrnament;
    case kFlicOrnament: return new FlicOrnament;
    case kFrameDividerOrnament: return new FrameDividerOrnament;
    case kFrameDoubleOrnament: return new FrameDoubleOrnament;
    case kFrameSingleOrnament: return new FrameSingleOrnament;
    case kFrameTextOrnament: return new FrameTextOrnament;
    case kLabelOrnament: return new LabelOrnament;
    default: return nullptr;
  }
}

bool ControlPart::Read(PartReader& in) { return Part::Read(in) && in.u8(focusColor); }

// Gaining focus drops a press left half done. A control that already has focus returns early and
// keeps its press.
void ControlPart::setFocus() {
  if (hasFocus()) return;
  set_bits16(flags, kPartFocus);
  clear_bits16(flags, kPartKeyPressed | kPartMousePressed);
  setDirty();
}

// A press under way is dropped without activating, so a later release finds nothing to finish.
void ControlPart::killFocus() {
  if (!hasFocus()) return;
  clear_bits16(flags, kPartFocus | kPartKeyPressed | kPartMousePressed);
  setDirty();
}
