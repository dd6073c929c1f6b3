/*
 * Decides once per process whether SDL or headless operation is used: the environment variable
 * wins if it holds a known name, otherwise a non-empty display variable selects SDL. The choice is
 * made at the first query and kept in an atomic, which use_backend can replace.
 */
#include "platform/backend.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

[[nodiscard]] bool has_display() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

[[nodiscard]] Backend backend_from_environment() {
  const char* chosen = std::getenv("IRONVALE_BACKEND");
  if (chosen != nullptr && std::strcmp(chosen, "headless") == 0) return Backend::headless;
  if (chosen != nullptr && std::strcmp(chosen, "sdl") == 0) return Backend::sdl;
  return has_display() ? Backend::sdl : Backend::headless;
}

std::atomic<Backend>& backend_slot() {
  static std::atomic<Backend> slot{backend_from_environment()};
  return slot;
}

}  // namespace

Backend active_backend() { return backend_slot().load(); }

bool is_headless() { return active_backend() == Backend::headless; }

// Returns the previous backend so that a caller can put it back.
Backend use_backend(Backend backend) { return backend_slot().exchange(backend); }

}  // namespace platform
