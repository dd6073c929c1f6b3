/*
 * Builds a tree of Node values and turns it into the bytes of a view file. The builder functions
 * fill in a Node for one kind of part, add() hangs it under a group, and write_view writes the
 * version and then recurses through write_record. A single struct serves all kinds, and the
 * numeric tag alone decides which fields reach the file. Nothing is validated here, so a value set
 * on a part whose tag does not use it is silently dropped.
 */
#pragma once
// Writes view-definition files: an int32 version (1), the root group's
// record without a tag, and inside each group every child as an int32 tag
// and its class record, base fields first, little-endian and unaligned.
// Header only and free of the library, so every test can build fixtures.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace viewwrite {

using Bytes = std::vector<std::uint8_t>;

// Part flags a writer uses.
inline constexpr std::uint16_t kEnabled = 0x1;
// Not part of kWorking; root() adds it.
inline constexpr std::uint16_t kDirty = 0x2;
inline constexpr std::uint16_t kVisible = 0x4;
inline constexpr std::uint16_t kWorking = kEnabled | kVisible;
// 0x50 in all: it already holds the kTakesKeys bit but not kWorking, so combine it with kWorking
// for a button that is enabled and visible.
inline constexpr std::uint16_t kDefaultButton = 0x10 | 0x40;
inline constexpr std::uint16_t kCancelButton = 0x20 | 0x40;
inline constexpr std::uint16_t kTakesKeys = 0x40;

// One part of any class; the fields a class does not have are not written.
struct Node {
  // Selects the record layout in write_record. Left at 0, only the base fields are written.
  std::int32_t tag = 0;
  std::int32_t id = 0, groupId = 0, x = 0, y = 0, w = 0, h = 0;
  std::uint16_t flags = kWorking;
  std::uint8_t focusColor = 0;
  // Edit 3 and list 4.
  std::int16_t maxLength = 0, capacity = 0, rows = 0;
  std::uint8_t background = 0, caret = 0, font = 0, selFont = 0;
  std::int32_t spacing = 0, textX = 0, textY = 0, reserved = 0, repeatCmd = 0, selectCmd = 0;
  // Buttons 5-13.
  std::int32_t command = 0;
  // string_push fills these in the order down, up, down, up.
  std::uint16_t pieces[4] = {};
  std::int32_t listId = 0;
  std::uint8_t fontDown = 0, fontUp = 0;
  // Captions, texts, background names.
  std::string text;
  // Bitmap piece (16) or animation slot (17).
  std::uint16_t piece = 0;
  // Written only for tag 1; children of a node with another tag are lost.
  std::vector<Node> children;

  // The reference points into the children vector, and the next add() on the same parent may move
  // its elements. Finish with a child before adding its sibling.
  Node& add(Node child) {
    children.push_back(std::move(child));
    return children.back();
  }
};

// Keeps the low 8 bits, which lets put16 pass its value unmasked.
inline void put8(Bytes& b, std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v)); }
// Low byte first: 0x1234 becomes 34 12.
inline void put16(Bytes& b, std::uint32_t v) {
  put8(b, v);
  put8(b, v >> 8);
}
inline void put32(Bytes& b, std::int32_t v) {
  // Unsigned, so the shift below is well defined for negative values: -2 becomes FE FF FF FF.
  const auto u = static_cast<std::uint32_t>(v);
  put16(b, u & 0xFFFF);
  put16(b, u >> 16);
}
// No length is written; the zero byte alone marks the end.
inline void put_text(Bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}

// The class record of a node (no tag).
inline void write_record(Bytes& b, const Node& n) {
  // The base fields below take 26 bytes: six of 4 bytes and the flags of 2. The order of the puts
  // is the file layout, so it must not change.
  const std::int32_t t = n.tag;
  put32(b, n.id);
  put32(b, n.groupId);
  put32(b, n.x);
  put32(b, n.y);
  put32(b, n.w);
  put32(b, n.h);
  put16(b, n.flags);
  // The count comes first, then a tag before each child's record. The root gets no tag because
  // write_view calls this function directly.
  if (t == 1) {
    put32(b, static_cast<std::int32_t>(n.children.size()));
    for (const Node& c : n.children) {
      put32(b, c.tag);
      write_record(b, c);
    }
    return;
  }
  if (t == 15) return put_text(b, n.text);
  if (t == 16 || t == 17) return put16(b, n.piece);
  if (t == 22) {
    put8(b, n.font);
    return put_text(b, n.text);
  }
  // Tags outside 2 to 13 that were not handled above end after the base fields.
  if (t < 2 || t > 13) return;
  put8(b, n.focusColor);
  if (t == 3) {
    // The cast keeps the bit pattern of a negative value, so -1 is written as FF FF.
    put16(b, static_cast<std::uint16_t>(n.maxLength));
    put8(b, n.background);
    put8(b, n.caret);
    put8(b, n.font);
    put8(b, n.selFont);
    put32(b, n.textX);
    put32(b, n.textY);
    return;
  }
  if (t == 4) {
    put16(b, static_cast<std::uint16_t>(n.capacity));
    put16(b, static_cast<std::uint16_t>(n.rows));
    put8(b, n.background);
    put8(b, n.font);
    put8(b, n.selFont);
    // repeatCmd goes before selectCmd here, while list() takes its parameters the other way round.
    for (const std::int32_t v : {n.spacing, n.textX, n.textY, n.reserved, n.repeatCmd, n.selectCmd}) put32(b, v);
    return;
  }
  // Tag 2 ends after the focus colour, at 27 bytes.
  if (t == 2) return;
  put32(b, n.command);
  // Tags 5 and 10 carry a command but no pieces and end at 31 bytes.
  if (t == 5 || t == 10) return;
  // Four pieces add 8 bytes, giving 39; tags 6, 9 and 11 stop there.
  for (const std::uint16_t p : n.pieces) put16(b, p);
  if (t == 7) return put32(b, n.listId);
  if (t == 8) {
    put8(b, n.fontDown);
    put8(b, n.fontUp);
    put32(b, n.textX);
    put32(b, n.textY);
    return put_text(b, n.text);
  }
  // The background byte is written for these two tags but not for tag 8, which has two font bytes
  // in its place.
  if (t == 12 || t == 13) {
    put8(b, n.background);
    put8(b, n.font);
    put32(b, n.textX);
    put32(b, n.textY);
    put_text(b, n.text);
  }
}

// The whole file: version 1 and the root group (tag 1 expected).
inline Bytes write_view(const Node& root, std::int32_t version = 1) {
  Bytes b;
  put32(b, version);
  write_record(b, root);
  return b;
}

// ---- builders ----------------------------------------------------------------

inline Node part(std::int32_t tag, std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                 std::uint16_t flags = kWorking) {
  // Fields not set below keep their defaults, so groupId is 0 and the builders add what their kind
  // needs.
  Node n;
  n.tag = tag;
  n.id = id;
  n.x = x;
  n.y = y;
  n.w = w;
  n.h = h;
  n.flags = flags;
  return n;
}
// The root of a screen carries the dirty bit, so the first idle turn draws it.
inline Node root(std::int32_t w = 640, std::int32_t h = 480) { return part(1, 0, 0, 0, w, h, kWorking | kDirty); }
inline Node group(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  return part(1, id, x, y, w, h);
}
inline Node label(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint8_t font,
                  std::string text, std::uint16_t flags = kWorking) {
  Node n = part(22, id, x, y, w, h, flags);
  n.font = font;
  n.text = std::move(text);
  return n;
}
inline Node background(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::string file) {
  // The id is 0, which check_view allows to repeat.
  Node n = part(15, 0, x, y, w, h);
  n.text = std::move(file);
  return n;
}
inline Node frame(std::int32_t tag, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  return part(tag, 0, x, y, w, h);
}
inline Node bitmap(std::int32_t x, std::int32_t y, std::uint16_t piece) {
  // Width and height are written as 0.
  Node n = part(16, 0, x, y, 0, 0);
  n.piece = piece;
  return n;
}
inline Node flic(std::int32_t x, std::int32_t y, std::uint16_t slot, std::int32_t redrawGroup) {
  Node n = part(17, 0, x, y, 640, 480);
  // The slot travels in the piece field. check_view wants it below 5 and wants redrawGroup to be
  // the id of a group in the view.
  n.piece = slot;
  n.groupId = redrawGroup;
  return n;
}
inline Node string_push(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                        std::int32_t command, std::string caption, std::uint16_t pieceUp, std::uint16_t pieceDown,
                        std::uint16_t flags = kWorking | kTakesKeys) {
  Node n = part(8, id, x, y, w, h, flags);
  n.command = command;
  // The parameters name the up piece first, but the down piece is stored first. The second pair
  // repeats the first, and both fonts stay 0 unless set on the returned node.
  n.pieces[0] = pieceDown;
  n.pieces[1] = pieceUp;
  n.pieces[2] = pieceDown;
  n.pieces[3] = pieceUp;
  n.text = std::move(caption);
  return n;
}
inline Node list_push(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                      std::int32_t listId, bool down, std::uint16_t piece) {
  // The operands are promoted to int, hence the cast back. A list push that is down gets 0x1005,
  // otherwise 0x5.
  Node n = part(7, id, x, y, w, h, static_cast<std::uint16_t>(kWorking | (down ? 0x1000 : 0)));
  n.listId = listId;
  for (std::uint16_t& p : n.pieces) p = piece;
  return n;
}
inline Node edit(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                 std::int16_t maxLength, std::uint8_t font) {
  Node n = part(3, id, x, y, w, h);
  n.maxLength = maxLength;
  n.font = font;
  // One font serves both states; change selFont on the result for a different one. With the
  // default rules check_view accepts a maxLength of 2 to 30.
  n.selFont = font;
  n.textX = 2;
  n.textY = 2;
  return n;
}
inline Node list(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t w, std::int16_t capacity,
                 std::int16_t rows, std::uint8_t font, std::int32_t selectCmd = 0, std::int32_t repeatCmd = 0) {
  // The height is written as 0; rows gives the number of lines.
  Node n = part(4, id, x, y, w, 0);
  n.capacity = capacity;
  n.rows = rows;
  n.font = font;
  n.selFont = font;
  n.textX = 4;
  n.selectCmd = selectCmd;
  n.repeatCmd = repeatCmd;
  return n;
}
inline Node toggle(std::int32_t tag, std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                   std::int32_t command, std::string caption, std::int32_t groupId = 0) {
  Node n = part(tag, id, x, y, w, h, kWorking | kTakesKeys);
  n.command = command;
  // A radio toggle passes check_view only if this is the id of the group it is added to directly.
  // The caption is written only for tags 12 and 13.
  n.groupId = groupId;
  n.text = std::move(caption);
  return n;
}

}  // namespace viewwrite
