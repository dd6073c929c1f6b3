/*
 * Raises SIGTRAP only while a tracer is attached, which shows as a nonzero TracerPid in
 * /proc/self/status; otherwise breaks are ignored.
 */
#include "platform/debug.h"

#include <csignal>
#include <fstream>
#include <string>

namespace platform {

bool debugger_present() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("TracerPid:")) return std::stoi(line.substr(10)) != 0;
  }
  return false;
}

void debug_break() {
  if (debugger_present()) std::raise(SIGTRAP);
}

}  // namespace platform
