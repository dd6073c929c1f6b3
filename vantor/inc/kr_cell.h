#pragma once
// The animation state of one shape instance: the current cell of each of
// its shape's sequences. Cell-animation parts read the current cell state.

#include <cstdint>
#include <vector>

class KrCellState {
 public:
  // count > 0 sequences over the shape's lengths (not owned); a bad count or
  // null lengths is fatal in both builds. Every cell starts at 0.
  KrCellState(std::int32_t count, const std::uint32_t* lengths);

  [[nodiscard]] std::int32_t getSequenceCount() const { return count_; }
  [[nodiscard]] const std::uint32_t* getLengths() const { return lengths_; }
  // The current cell of a sequence, -1 for a sequence that does not exist.
  [[nodiscard]] std::int32_t getCell(std::int32_t sequence) const;
  // Written by the scene code to animate; other sequences are ignored.
  void setCell(std::int32_t sequence, std::int32_t cell);

 private:
  std::int32_t count_ = 0;
  const std::uint32_t* lengths_ = nullptr;
  std::vector<std::int32_t> cells_;
};

// The cell state of the instance being drawn or collected, or null.
[[nodiscard]] KrCellState* kr_current_cell_state();
void kr_set_current_cell_state(KrCellState* state);
