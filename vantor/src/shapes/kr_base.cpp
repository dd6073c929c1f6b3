/*
 * Keeps a position and angles that are turned into a transform only when asked for, and opens
 * resources by name. The search path and an optional resource volume are shared by the whole
 * program: with a volume set, names are looked up in it alone, otherwise along the path. A
 * KrSearchPath switches the path to a file's own folder while it lives. Streams from
 * kr_open_resource go back through kr_close_resource, which decides whether to delete them.
 */
#include "kr_base.h"

#include <algorithm>
#include <cstring>

#include "filstrm.h"
#include "m_wrap.h"
#include "platform/files.h"
#include "volstrm.h"

namespace {

char search_path_text[KR_SEARCH_PATH_MAX + 1] = ".";
VolumeRStream* resource_volume = nullptr;

// Where the folder part of a name ends: just past its last separator, or
// past a drive's colon when there is no separator.
[[nodiscard]] std::size_t folder_end(std::string_view name) {
  // "a\b.x" gives 2, "c:b.x" gives 2 and "b.x" gives 0.
  const std::size_t separator = name.find_last_of("\\/");
  if (separator != std::string_view::npos) return separator + 1;
  return name.size() >= 2 && name[1] == ':' ? 2 : 0;
}

}  // namespace

// ---- placement ----------------------------------------------------------------------

KrContext::KrContext() { transform.identity(); }

void KrContext::setLoc(const IntPoint3& point) {
  position = point;
  dirty = 1;
}

void KrContext::setDir(std::int32_t first, std::int32_t second, std::int32_t third) {
  angles.set(first, second, third);
  dirty = 1;
}

void KrContext::moveDir(const IntEulerAngles& delta) {
  angles.set(wrap::add(angles.pitch, delta.pitch), wrap::add(angles.roll, delta.roll),
             wrap::add(angles.heading, delta.heading));
  dirty = 1;
}

const FixedTransform& KrContext::getTransform() {
  // Several moves in a row cost one rebuild, but any new setter has to raise dirty or the old
  // transform is returned.
  if (dirty != 0) {
    transform.set(angles, position);
    dirty = 0;
  }
  return transform;
}

// ---- search path --------------------------------------------------------------------

void kr_set_search_path(std::string_view path) {
  // A longer path is cut here; the array has one more byte for the terminator.
  const std::size_t length = std::min(path.size(), KR_SEARCH_PATH_MAX);
  std::memcpy(search_path_text, path.data(), length);
  search_path_text[length] = '\0';
}

const char* kr_get_search_path() { return search_path_text; }

std::uint32_t kr_find_file(std::string_view name, std::uint32_t bufferSize, char* buffer) {
  const std::string found = platform::search_path(search_path_text, name);
  // A path that does not fit would be opened cut short: treat it as absent.
  if (found.empty() || found.size() >= bufferSize) return 0;
  std::memcpy(buffer, found.c_str(), found.size() + 1);
  return static_cast<std::uint32_t>(found.size());
}

KrSearchPath::KrSearchPath(std::string_view fileName) {
  const std::size_t end = folder_end(fileName);
  directory_ = std::string(fileName.substr(0, end));
  fileName_ = std::string(fileName.substr(end));
  if (directory_.empty()) return;
  saved_ = search_path_text;
  kr_set_search_path(directory_);
  replaced_ = true;
}

KrSearchPath::~KrSearchPath() {
  // Nested objects must end in reverse order of creation, or an inner folder is left as the path.
  if (replaced_) kr_set_search_path(saved_);
}

// ---- resources ----------------------------------------------------------------------

void kr_set_resource_volume(VolumeRStream* volume) { resource_volume = volume; }

VolumeRStream* kr_get_resource_volume() { return resource_volume; }

StreamIO* kr_open_resource(std::string_view name) {
  if (resource_volume != nullptr) return resource_volume->openByName(name) ? resource_volume : nullptr;
  char path[256];
  if (kr_find_file(name, sizeof path, path) == 0) return nullptr;
  auto* const file = new FileRStream(path);
  if (file->getStatus() != StreamIO::Ok) {
    delete file;
    return nullptr;
  }
  return file;
}

void kr_close_resource(StreamIO* stream) {
  if (stream == nullptr) return;
  stream->close();
  // The volume is shared and only closed. It must still be the one set when the stream was opened,
  // or it would be deleted here.
  if (stream != resource_volume) delete stream;
}
