/*
 * Passes the named parts to demo::write_parts and returns its result, dropping why.
 */
#include "demo.h"
#include "fuzz.h"

namespace fuzz {

bool write_demo(const std::string& dir, std::initializer_list<std::string_view> parts) {
  std::vector<std::string> names(parts.begin(), parts.end());
  std::string why;
  return demo::write_parts(dir, names, why);
}

}  // namespace fuzz
