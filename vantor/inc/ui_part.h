#pragma once
// The part tree of a screen: the common base, controls (what takes focus and
// input), groups (what owns children), the type tags and the factory, and
// the reader of the packed view-definition file.

#include <cstdint>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "appmem.h"

class StreamIO;
class UIEvent;

enum PartType : std::int32_t {
  kPart = 0,
  kGroupPart = 1,
  kControlPart = 2,
  kEditControl = 3,
  kListControl = 4,
  kPushControl = 5,
  kBitmapPush = 6,
  kListPush = 7,
  kStringPush = 8,
  kTogglePush = 10,
  kBitmapToggle = 11,
  kCheckToggle = 12,
  kRadioToggle = 13,
  kOrnamentPart = 14,
  kBackgroundOrnament = 15,
  kBitmapOrnament = 16,
  kFlicOrnament = 17,
  kFrameDividerOrnament = 18,
  kFrameDoubleOrnament = 19,
  kFrameSingleOrnament = 20,
  kFrameTextOrnament = 21,
  kLabelOrnament = 22,
};

// PartFlags.
inline constexpr std::uint16_t kPartEnabled = 0x0001;
inline constexpr std::uint16_t kPartDirty = 0x0002;
inline constexpr std::uint16_t kPartVisible = 0x0004;
inline constexpr std::uint16_t kPartDefault = 0x0010;
inline constexpr std::uint16_t kPartCancel = 0x0020;
inline constexpr std::uint16_t kPartTakesKeys = 0x0040;
inline constexpr std::uint16_t kPartFocus = 0x0100;
inline constexpr std::uint16_t kPartKeyPressed = 0x0200;
inline constexpr std::uint16_t kPartMousePressed = 0x0400;
inline constexpr std::uint16_t kPartPointerInside = 0x0800;
inline constexpr std::uint16_t kPartClassState = 0x1000;

inline void set_bits16(std::uint16_t& word, std::uint16_t bits) { word = static_cast<std::uint16_t>(word | bits); }
inline void clear_bits16(std::uint16_t& word, std::uint16_t bits) { word = static_cast<std::uint16_t>(word & ~bits); }
[[nodiscard]] inline bool test_bits16(std::uint16_t word, std::uint16_t bits) { return (word & bits) == bits; }
[[nodiscard]] inline bool test_bits16_clear(std::uint16_t word, std::uint16_t bits) { return (word & bits) == 0; }

// Largest position, size or text offset a view file may give: sums of them
// stay far inside 32 bits.
inline constexpr std::int32_t kMaxCoordinate = 0x100000;
// Deepest nesting of groups a view file may have.
inline constexpr std::int32_t kMaxGroupDepth = 16;
// Smallest record of a child inside a group: its tag and a part record.
inline constexpr std::uint32_t kMinChildBytes = 30;

// The view file as the part readers see it: little-endian fields over a
// stream whose size is known, so that counts and texts can be checked
// against what is left.
class PartReader {
 public:
  PartReader(StreamIO& stream, std::uint32_t size) : stream_(stream), size_(size) {}

  bool i32(std::int32_t& v);
  bool i16(std::int16_t& v);
  bool u16(std::uint16_t& v);
  bool u8(std::uint8_t& v);
  // A position, size or offset: an int32 within kMaxCoordinate either way.
  bool coord(std::int32_t& v);
  // A NUL-terminated text measured with TextSize and read whole.
  bool text(std::string& out);
  [[nodiscard]] std::uint32_t remaining() const;
  [[nodiscard]] StreamIO& stream() { return stream_; }

  std::int32_t depth = 0;

 private:
  StreamIO& stream_;
  std::uint32_t size_;
};

// Length of the NUL-terminated text at the stream's position, NUL included;
// the position is left where it was. A failing byte read, or one past limit
// bytes, raises error 22.
[[nodiscard]] std::uint32_t TextSize(StreamIO& stream, std::uint32_t limit = UINT32_MAX);

class Part : public PartAllocated {
 public:
  Part() = default;
  Part(const Part&) = delete;
  Part& operator=(const Part&) = delete;
  virtual ~Part() = default;

  // True when tag is this class's tag or the tag of one of its bases.
  [[nodiscard]] virtual bool isKindOf(std::int32_t tag) const { return tag == kPart; }
  // This class's own tag.
  [[nodiscard]] virtual std::int32_t typeTag() const { return kPart; }
  // Draws when visible and forced or dirty; origin is the parent's top-left.
  virtual void draw(bool force, std::int32_t ox, std::int32_t oy) {}
  // True when the event was consumed.
  virtual bool handleEvent(const UIEvent& event, std::int32_t ox, std::int32_t oy) { return false; }
  // The idle tick.
  virtual void update() {}
  // Reads the class's record; false on a short read or bad values.
  virtual bool Read(PartReader& in);

  // A new empty part of tag 0-22; null for 9 and anything outside.
  [[nodiscard]] static Part* create(std::int32_t tag);

  void show() { set_bits16(flags, kPartVisible); }
  void hide() { clear_bits16(flags, kPartVisible); }
  void enable() { set_bits16(flags, kPartEnabled); }
  void disable() { clear_bits16(flags, kPartEnabled); }
  void setDirty() { set_bits16(flags, kPartDirty); }
  [[nodiscard]] bool isVisible() const { return test_bits16(flags, kPartVisible); }
  [[nodiscard]] bool isEnabled() const { return test_bits16(flags, kPartEnabled); }
  [[nodiscard]] bool isDirty() const { return test_bits16(flags, kPartDirty); }
  [[nodiscard]] std::int32_t getId() const { return id; }
  [[nodiscard]] std::int32_t getGroupId() const { return groupId; }
  void getPosition(std::int32_t& px, std::int32_t& py) const { px = x; py = y; }
  void setPosition(std::int32_t px, std::int32_t py) { x = px; y = py; }
  void getSize(std::int32_t& w, std::int32_t& h) const { w = width; h = height; }
  void setSize(std::int32_t w, std::int32_t h) { width = w; height = h; }
  void setId(std::int32_t v) { id = v; }
  void setGroupId(std::int32_t v) { groupId = v; }
  void setFlags(std::uint16_t v) { flags = v; }
  [[nodiscard]] std::uint16_t getFlags() const { return flags; }

  std::int32_t id = 0;
  std::int32_t groupId = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t flags = 0;

 protected:
  // True when the part draws this pass (visible, and forced or dirty).
  [[nodiscard]] bool drawsNow(bool force) const { return isVisible() && (force || isDirty()); }
  // The part's inclusive rectangle at origin (ox, oy).
  void rectAt(std::int32_t ox, std::int32_t oy, std::int32_t& l, std::int32_t& t, std::int32_t& r,
              std::int32_t& b) const {
    l = ox + x;
    t = oy + y;
    r = l + width - 1;
    b = t + height - 1;
  }
  // The half-open rectangle test.
  [[nodiscard]] bool inside(std::int32_t ox, std::int32_t oy, std::int32_t px, std::int32_t py) const;
};

class ControlPart : public Part {
 public:
  [[nodiscard]] bool isKindOf(std::int32_t tag) const override { return tag == kControlPart || Part::isKindOf(tag); }
  [[nodiscard]] std::int32_t typeTag() const override { return kControlPart; }
  bool Read(PartReader& in) override;

  [[nodiscard]] virtual bool isDefault() const { return test_bits16(flags, kPartDefault | kPartTakesKeys); }
  [[nodiscard]] virtual bool isCancel() const { return test_bits16(flags, kPartCancel | kPartTakesKeys); }
  [[nodiscard]] virtual bool takesKeys() const { return test_bits16(flags, kPartTakesKeys); }
  [[nodiscard]] virtual bool hasFocus() const { return test_bits16(flags, kPartFocus); }
  virtual void setFocus();
  virtual void killFocus();
  [[nodiscard]] virtual bool contains(std::int32_t ox, std::int32_t oy, std::int32_t px, std::int32_t py) const {
    return inside(ox, oy, px, py);
  }

  std::uint8_t focusColor = 0;
};

class GroupPart : public Part {
 public:
  ~GroupPart() override;
  [[nodiscard]] bool isKindOf(std::int32_t tag) const override { return tag == kGroupPart || Part::isKindOf(tag); }
  [[nodiscard]] std::int32_t typeTag() const override { return kGroupPart; }
  void draw(bool force, std::int32_t ox, std::int32_t oy) override;
  bool handleEvent(const UIEvent& event, std::int32_t ox, std::int32_t oy) override;
  void update() override;
  bool Read(PartReader& in) override;

  // Depth-first: a child of that id and kind, else inside a child group.
  [[nodiscard]] virtual Part* find(std::int32_t id, std::int32_t tag);
  // Children of kind tag, iterated with the group's cursor.
  virtual Part* first(std::int32_t tag);
  virtual Part* last(std::int32_t tag);
  virtual Part* next(std::int32_t tag);
  virtual Part* prev(std::int32_t tag);
  [[nodiscard]] virtual bool contains(std::int32_t ox, std::int32_t oy, std::int32_t px, std::int32_t py) const {
    return inside(ox, oy, px, py);
  }
  // Depth-first, the first control that is a default button.
  [[nodiscard]] ControlPart* findDefault();

  // The focus walk (Tab order is the depth-first order of the controls).
  [[nodiscard]] ControlPart* getFocus() const;
  ControlPart* focusById(std::int32_t id);
  ControlPart* focusFirst();
  ControlPart* focusLast();
  ControlPart* focusNext();
  ControlPart* focusPrev();
  void clearFocus();

  // Takes a child over (building trees in code); false when it is null.
  bool add(Part* child);
  [[nodiscard]] std::int32_t getCount() const { return static_cast<std::int32_t>(children.size()); }
  [[nodiscard]] Part* child(std::int32_t i) const {
    return i >= 0 && i < getCount() ? children[static_cast<std::size_t>(i)] : nullptr;
  }
  [[nodiscard]] std::int32_t getCursor() const { return cursor; }
  [[nodiscard]] std::int32_t getFocusIndex() const { return focusIndex; }

 private:
  void deleteChildren();
  // From child `from` in steps of `step`: the first of kind tag, which the cursor then marks.
  Part* scan(std::int32_t from, std::int32_t step, std::int32_t tag);
  // From child `from` in steps of `step`: the first child that take gives a control becomes the focus path.
  ControlPart* walkFocus(std::int32_t from, std::int32_t step, const std::function<ControlPart*(Part*)>& take);

  std::vector<Part*> children;
  std::int32_t cursor = -1;
  std::int32_t focusIndex = -1;
};
