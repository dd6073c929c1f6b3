/*
 * Stores two names back to back, each ended by a NUL. Lengths are checked before the file is
 * opened, so a refused name leaves an existing file as it was.
 */
#include "scene_writer.h"

#include <fstream>

bool write_scene_file(const std::filesystem::path& path, const std::string& database, const std::string& materials,
                      std::string& why) {
  if (database.size() > 19 || materials.size() > 19) {
    why = "scene file names are limited to 19 characters";
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(database.c_str(), static_cast<std::streamsize>(database.size() + 1));
  out.write(materials.c_str(), static_cast<std::streamsize>(materials.size() + 1));
  if (!out) {
    why = "cannot write " + path.string();
    return false;
  }
  return true;
}
