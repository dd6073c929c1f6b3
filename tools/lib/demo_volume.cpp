/*
 * Writes the entries into a new volume in the order given, stopping at the first failed step with
 * a message that names the file.
 */
#include "demo_volume.h"

#include "volstrm.h"

bool write_stored_volume(const std::filesystem::path& file, const std::vector<DemoVolumeEntry>& entries,
                         const std::uint32_t spare_slots, std::string& why) {
  VolumeRWStream volume;
  if (!volume.createVolume(file.string(), static_cast<std::uint32_t>(entries.size()) + spare_slots, 1024)) {
    why = "cannot create " + file.string();
    return false;
  }
  for (const DemoVolumeEntry& entry : entries) {
    if (!volume.addBytesByName(entry.name, VolumeStored, entry.bytes)) {
      why = "cannot add " + entry.name + " to " + file.string();
      return false;
    }
  }
  // Closing can fail too, so success is reported only after it.
  if (!volume.closeVolume()) {
    why = "cannot finish " + file.string();
    return false;
  }
  return true;
}
