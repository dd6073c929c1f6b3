#pragma once
// Numbered file names ("pal3.zpl").

#include <cstdint>

// prefix, the decimal number when it is >= 0, ".", ext; in a static buffer
// overwritten by the next call.
[[nodiscard]] const char* numbered_file_name(const char* prefix, std::int32_t number, const char* ext);
// name + "." + ext, in the same static buffer.
[[nodiscard]] const char* file_name_with_extension(const char* name, const char* ext);
