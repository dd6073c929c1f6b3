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

// The message box's script and log build without SDL; the window code,
// which a program with an SDL window always links, hands them the SDL box.
// Without it a box that nobody can see is told on stderr.
using BoxShower = bool (*)(const std::string& caption_utf8, const std::string& text_utf8, std::uint32_t flags,
                           std::int32_t& answer);
void set_box_shower(BoxShower shower);

}  // namespace platform::sdl
