#pragma once
// The headless backend's input script (private to platform/).

#include <vector>

#include "platform/window.h"

namespace platform::headless {

// Moves the scripted events whose frame has come (clock_frame_number) to out,
// in order. The script from $IRONVALE_INPUT_SCRIPT is loaded on first use.
void take_due_events(std::vector<InputEvent>& out);

// True while scripted events are still waiting.
[[nodiscard]] bool has_pending_events();

[[nodiscard]] Point screen_size();

}  // namespace platform::headless
