#pragma once
// What runs before the program waits (private to platform/). The window code
// installs the showing of the frame presented since the last wait, so a
// pacing sleep never holds a picture back. Without windows nothing runs.

namespace platform::wait_hook {

using Hook = void (*)();
void install(Hook hook);
// Runs the installed hook, if any.
void run();

}  // namespace platform::wait_hook
