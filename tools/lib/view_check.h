#pragma once
// Checks a written view file: it must load with the real loader, and obey the
// rules the screens rely on (flags, ids, cross-references, sizes, fonts and
// pieces the program has).

#include <cstdint>
#include <string>
#include <vector>

struct ViewRules {
  std::int32_t fonts = 7;    // the shell has 7, the simulator 6
  std::int32_t pieces = 48;  // entries of "pieces.zba"
  std::int32_t maxEditLength = 30;
};

// True when the bytes load as a view and keep the rules; why names the first fault.
bool check_view(const std::vector<std::uint8_t>& bytes, const ViewRules& rules, std::string& why);
