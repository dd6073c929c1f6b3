#pragma once
// Breaking into a debugger (the shell's "Retry to Break").

namespace platform {

// True when a debugger is attached to this process.
[[nodiscard]] bool debugger_present();

// DebugBreak: stops in the attached debugger and returns when it continues.
// Without a debugger it does nothing (a bare trap would kill the process).
void debug_break();

}  // namespace platform
