// Puts the built programs beside the data, so the system starts its other
// program from the working directory as it expects.

#include "demo.h"

#include <system_error>

#ifndef IRONVALE_PROGRAM_DIR
#define IRONVALE_PROGRAM_DIR ""
#endif

DEMO_WRITER(900, "programs") {
  namespace fs = std::filesystem;
  const fs::path bin = IRONVALE_PROGRAM_DIR;
  for (const char* name : {"q17sim", "q17shell"}) {
    const fs::path from = bin / name;
    if (!fs::exists(from)) continue;
    const fs::path to = dir / name;
    std::error_code ec;
    fs::remove(to, ec);
    fs::create_symlink(from, to, ec);
    if (ec) {
      why = "cannot link " + to.string() + ": " + ec.message();
      return false;
    }
  }
  return true;
}
