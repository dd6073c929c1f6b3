/*
 * Keeps one cell number for each of a fixed count of sequences, with bounds checks on access, and
 * a file-wide pointer to the state in use, which is null until a caller sets it.
 */
#include "kr_cell.h"

#include "v_assert.h"

namespace {
KrCellState* current_cell_state = nullptr;
}

KrCellState* kr_current_cell_state() { return current_cell_state; }
void kr_set_current_cell_state(KrCellState* state) { current_cell_state = state; }

KrCellState::KrCellState(std::int32_t count, const std::uint32_t* lengths) {
  // The simulator would run on with no cells: the failure ends the program in both builds.
  if (count <= 0 || lengths == nullptr) {
    vantor_report(ASSERT_FATAL, "..\\vantor\\inc\\kr_cell", "KrCellState::KrCellState: invalid sequence coune or length",
                  139);
    return;
  }
  count_ = count;
  // Only the pointer is kept, so the caller's array has to outlive this state.
  lengths_ = lengths;
  cells_.assign(static_cast<std::size_t>(count), 0);
}

std::int32_t KrCellState::getCell(std::int32_t sequence) const {
  // -1 tells a bad sequence number apart from a fresh sequence, which starts at cell 0.
  if (sequence < 0 || sequence >= count_) return -1;
  return cells_[static_cast<std::size_t>(sequence)];
}

void KrCellState::setCell(std::int32_t sequence, std::int32_t cell) {
  if (sequence >= 0 && sequence < count_) cells_[static_cast<std::size_t>(sequence)] = cell;
}
