/*
 * Builds file names in one shared string, so a returned pointer lasts until either function runs
 * again.
 */
#include "COLOR.h"

#include <string>

namespace {
std::string g_name;
}  // namespace

const char* numbered_file_name(const char* prefix, std::int32_t number, const char* ext) {
  g_name = prefix;
  if (number >= 0) g_name += std::to_string(number);
  g_name += '.';
  g_name += ext;
  return g_name.c_str();
}

const char* file_name_with_extension(const char* name, const char* ext) {
  // -1 leaves the number out.
  return numbered_file_name(name, -1, ext);
}
