#include "platform/debug.h"

#include <gtest/gtest.h>

namespace {

// Under the test runner no debugger is attached: a break must be a no-op
// rather than a trap that ends the process.
TEST(Debug, BreakWithoutDebuggerReturns) {
  if (platform::debugger_present()) GTEST_SKIP() << "running under a debugger";
  platform::debug_break();
  SUCCEED();
}

}  // namespace
