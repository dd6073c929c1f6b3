/*
 * Draws ornamental frames from corner bitmaps joined by bands of flat colour. A Frame record works
 * out the screen edges and the corner sizes once per draw, and its helpers fill the stretches
 * between the corners. The double and single frames share drawPanel and differ only in the height
 * of the top border and the set of pieces. Panel edges and band offsets are matched by number, so
 * changing one means changing its neighbours.
 */
#include "g_bitmap.h"
#include "g_surfac.h"
#include "ui_access.h"
#include "ui_host.h"
#include "ui_ornaments.h"

namespace {

struct Size {
  std::int32_t w = 0, h = 0;
};

[[nodiscard]] Size piece_size(std::int32_t piece) {
  const GFXBitmap* b = ui_piece(piece);
  // A missing piece counts as 0 by 0, so the bands run on to the edge where it would have been.
  return b != nullptr ? Size{b->width, b->height} : Size{};
}

// The part's rectangle with inclusive corners and the four corner pieces' sizes.
struct Frame {
  GFXSurface* s = nullptr;
  std::int32_t L = 0, T = 0, R = 0, B = 0, width = 0, height = 0;
  Size tl, tr, bl, br;

  void band(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint8_t colour) const {
    // A part too small for its borders produces reversed ranges, which are dropped here.
    if (x1 <= x2 && y1 <= y2) s->fillRect(IntRect(x1, y1, x2, y2), colour);
  }
  // Columns x1..x2 over the side rows.
  void side(std::int32_t x1, std::int32_t x2, std::uint8_t colour) const { band(x1, T + tl.h, x2, B - bl.h, colour); }
  // Rows y1..y2 over the top and bottom columns.
  void across(std::int32_t y1, std::int32_t y2, std::uint8_t colour) const { band(L + tl.w, y1, R - tr.w, y2, colour); }
  // The fill starts one pixel inside the outline, so a panel two pixels wide is all outline: band
  // gets x1 greater than x2.
  void panel(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint8_t fill) const {
    s->drawRect(IntRect(x1, y1, x2, y2), 31);
    band(x1 + 1, y1 + 1, x2 - 1, y2 - 1, fill);
  }
  // Expects four consecutive pieces: top left, top right, bottom left, bottom right. side takes
  // its heights from the left pieces and across its widths from the top ones, so the remaining
  // pieces need matching sizes for the bands to meet them.
  void corners(std::int32_t first) const {
    ui_draw_piece(first, L, T);
    ui_draw_piece(first + 1, L + width - tr.w, T);
    ui_draw_piece(first + 2, L, T + height - bl.h);
    ui_draw_piece(first + 3, L + width - br.w, T + height - br.h);
  }
};

[[nodiscard]] Frame frame_of(GFXSurface* s, const Part& p, std::int32_t ox, std::int32_t oy, std::int32_t firstPiece) {
  Frame f;
  f.s = s;
  f.L = ox + p.x;
  f.T = oy + p.y;
  f.width = p.width;
  f.height = p.height;
  // Edges are inclusive: L = 110 with a width of 200 gives R = 309.
  f.R = f.L + p.width - 1;
  f.B = f.T + p.height - 1;
  f.tl = piece_size(firstPiece);
  f.tr = piece_size(firstPiece + 1);
  f.bl = piece_size(firstPiece + 2);
  f.br = piece_size(firstPiece + 3);
  return f;
}

}  // namespace

void FrameDividerOrnament::draw(bool force, std::int32_t ox, std::int32_t oy) {
  if (!drawsNow(force)) return;
  clear_bits16(flags, kPartDirty);
  GFXSurface* s = ui_surface();
  if (s == nullptr) return;
  // Pieces 28 and 29 are the two ends. frame_of also measures 30 and 31, whose sizes are not used
  // here.
  const Frame f = frame_of(s, *this, ox, oy, 28);
  ui_draw_piece(28, f.L, f.T);
  ui_draw_piece(29, f.L + width - f.tr.w, f.T);
  const std::uint8_t colours[4] = {25, 21, 25, 31};
  for (std::int32_t i = 0; i < 4; ++i) f.band(f.L + f.tl.w, f.T + 1 + i, f.R - f.tr.w, f.T + 1 + i, colours[i]);
}

// d is the height of the top border. The bands take 11 columns on the left, 12 on the right and 28
// rows at the bottom, which is why the panel spans L + 11 to R - 12 and T + d to B - 28.
void FramePanelOrnament::drawPanel(std::int32_t ox, std::int32_t oy, std::int32_t d, std::int32_t firstPiece) {
  GFXSurface* s = ui_surface();
  if (s == nullptr) return;
  const Frame f = frame_of(s, *this, ox, oy, firstPiece);
  const std::int32_t L = f.L, T = f.T, R = f.R, B = f.B;
  f.panel(L + 11, T + d, R - 12, B - 28, 28);
  f.corners(firstPiece);
  f.side(L, L + 4, 28);
  f.side(L + 5, L + 6, 26);
  f.side(L + 7, L + 7, 25);
  f.side(L + 8, L + 8, 24);
  f.side(L + 9, L + 10, 21);
  f.side(R - 5, R, 31);
  f.side(R - 8, R - 6, 30);
  f.side(R - 9, R - 9, 29);
  f.side(R - 10, R - 10, 22);
  f.side(R - 11, R - 11, 21);
  f.across(T, T + 1, 23);
  // This band absorbs the difference in d: 44 gives rows T + 2 to T + 38, and 30 gives T + 2 to T
  // + 24.
  f.across(T + 2, T + d - 6, 26);
  f.across(T + d - 5, T + d - 1, 25);
  struct Rows {
    std::int32_t from, to;
    std::uint8_t colour;
  };
  // Offsets count upwards from B with the larger one first, so {27, 24} covers B - 27 to B - 24.
  // Together the entries cover 0 to 27 without a gap.
  const Rows bottom[] = {{3, 0, 28},   {5, 4, 29},   {7, 6, 30},   {10, 8, 31},  {12, 11, 30}, {16, 13, 29},
                         {20, 17, 28}, {21, 21, 26}, {22, 22, 25}, {23, 23, 24}, {27, 24, 25}};
  for (const Rows& r : bottom) f.across(B - r.from, B - r.to, r.colour);
}

void FrameDoubleOrnament::draw(bool force, std::int32_t ox, std::int32_t oy) {
  if (!drawsNow(force)) return;
  clear_bits16(flags, kPartDirty);
  drawPanel(ox, oy, 44, 6);
}

void FrameSingleOrnament::draw(bool force, std::int32_t ox, std::int32_t oy) {
  if (!drawsNow(force)) return;
  clear_bits16(flags, kPartDirty);
  drawPanel(ox, oy, 30, 10);
}

void FrameTextOrnament::draw(bool force, std::int32_t ox, std::int32_t oy) {
  if (!drawsNow(force)) return;
  clear_bits16(flags, kPartDirty);
  GFXSurface* s = ui_surface();
  if (s == nullptr) return;
  const Frame f = frame_of(s, *this, ox, oy, 14);
  // Leaves 3 columns on the left, 2 on the right, 5 rows above and 6 below, exactly what the bands
  // that follow fill.
  f.panel(f.L + 3, f.T + 5, f.R - 2, f.B - 6, 18);
  f.corners(14);
  f.side(f.L, f.L, 24);
  f.side(f.L + 1, f.L + 2, 21);
  f.side(f.R, f.R, 16);
  f.side(f.R - 1, f.R - 1, 21);
  f.across(f.T, f.T + 4, 25);
  f.across(f.B, f.B, 25);
  f.across(f.B - 1, f.B - 1, 24);
  f.across(f.B - 5, f.B - 2, 25);
}
