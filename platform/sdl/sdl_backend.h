#pragma once
// The sdl backend's side of the platform layer (private to platform/).
// Nothing here is called in the headless backend.

#include <cstdint>
#include <string>

namespace platform::sdl {

// Shows a box (UTF-8 texts) over the main window when there is one.
// False when no box could be shown; answer is set only on success.
[[nodiscard]] bool show_message_box(const std::string& caption_utf8, const std::string& text_utf8,
                                    std::uint32_t flags, std::int32_t& answer);

}  // namespace platform::sdl
