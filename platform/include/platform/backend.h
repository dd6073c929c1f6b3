#pragma once
// The backend the platform layer runs on, chosen once at start from
// $IRONVALE_BACKEND: "sdl" (a real window, sound and message boxes) or
// "headless" (memory framebuffer, scripted input and boxes, virtual clock).
// Without the variable, "sdl" where a display exists, else "headless".
// In headless mode no SDL call is ever made.

namespace platform {

enum class Backend { sdl, headless };

// The active backend; decided at the first call.
[[nodiscard]] Backend active_backend();

// True in the headless backend.
[[nodiscard]] bool is_headless();

// Tests: switch the backend before any window, box or clock use. Returns the
// previous one. Never call it while a window is open.
Backend use_backend(Backend backend);

}  // namespace platform
