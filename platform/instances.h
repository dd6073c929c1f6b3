#pragma once
// Published top-level windows, for the single-instance test across programs
// (private to platform/). Each process holds an exclusive lock on
// "<pid>.lock" for as long as it publishes; each window is a record
// "<pid>-<hwnd>.win" holding its class and title, replaced atomically.

#include <optional>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace platform::instances {

// True when windows are published to a folder (see find_window).
[[nodiscard]] bool publishing();

// Publishes or updates a window's record; withdraws it.
void publish(HWND hwnd, std::string_view class_name, std::string_view title);
void withdraw(HWND hwnd);

// The first live record matching; records of dead processes are removed.
[[nodiscard]] std::optional<ForeignWindow> find(std::string_view class_name, const std::string* title);

// Leaves a request for the owner of window to come to the front.
bool request_raise(const ForeignWindow& window);

// True (once) when another program asked this one to come to the front.
[[nodiscard]] bool take_raise_request();

}  // namespace platform::instances
