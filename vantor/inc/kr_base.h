#pragma once
// The pieces every part of the 3-D shape library leans on: the stored-class
// table of group 20, the placement record KrContext, the library's search
// path with its scoped change KrSearchPath, and the one place where the
// library opens a file by name (a resource volume, else the search path).

#include <cstdint>
#include <string>
#include <string_view>

#include "m_base.h"
#include "m_matrix.h"
#include "persist.h"

class StreamIO;
class VolumeRStream;

// ---- stored classes ---------------------------------------------------------------

inline constexpr std::uint32_t KR_CLASS_GROUP = 20;
inline constexpr std::int32_t KR_CLASS_ROWS = 35;

// Registers the library's 35-row class table (once per program, before the
// first shape, material or texture file is read; repeating it is harmless).
void kr_register_classes();
// The table itself, in registration order.
[[nodiscard]] const ClassRow* kr_class_table();

// A live factory: a default-constructed T read from the stream. A read that
// fails gives no object, so the registry skips the chunk.
template <class T>
[[nodiscard]] ClassItem* kr_make_and_read(StreamIO& stream, void* argument) {
  T* const object = new T;
  if (object->read(stream, argument)) return object;
  delete object;
  return nullptr;
}

// Factories of the part-tree and shape classes. Each is defined beside its
// class; until a class exists, its stand-in in kr_classes_pending.cpp gives
// no object (so its chunks are skipped like a retired class's).
ClassItem* kr_factory_part_list(StreamIO& stream, void* argument);
ClassItem* kr_factory_shape(StreamIO& stream, void* argument);
ClassItem* kr_factory_cell_anim_part(StreamIO& stream, void* argument);
ClassItem* kr_factory_detail_part(StreamIO& stream, void* argument);
ClassItem* kr_factory_bsp_part(StreamIO& stream, void* argument);
ClassItem* kr_factory_mesh(StreamIO& stream, void* argument);
ClassItem* kr_factory_bitmap_frame_part(StreamIO& stream, void* argument);
ClassItem* kr_factory_null_part(StreamIO& stream, void* argument);
// Materials (kr_mat.h).
ClassItem* kr_factory_material_list(StreamIO& stream, void* argument);
ClassItem* kr_factory_material(StreamIO& stream, void* argument);

// ---- placement ----------------------------------------------------------------------

// A position and angles whose transform is rebuilt only when used after a
// change. Cameras and shape instances embed one.
class KrContext {
 public:
  KrContext();
  virtual ~KrContext() = default;

  void setLoc(const IntPoint3& point);
  void setDir(std::int32_t first, std::int32_t second, std::int32_t third);
  // Adds delta to each angle (plain 32-bit wrap-around, no reduction).
  void moveDir(const IntEulerAngles& delta);
  [[nodiscard]] const IntPoint3& getLoc() const { return position; }
  [[nodiscard]] const IntEulerAngles& getDir() const { return angles; }
  [[nodiscard]] bool isDirty() const { return dirty != 0; }
  // The transform of the current position and angles (rebuilt when dirty).
  [[nodiscard]] const FixedTransform& getTransform();

 protected:
  FixedTransform transform;
  std::uint8_t dirty = 1;
  IntPoint3 position{0, 0, 0};
  IntEulerAngles angles{0, 0, 0};
};

// ---- search path --------------------------------------------------------------------

inline constexpr std::size_t KR_SEARCH_PATH_MAX = 259;

// Sets the library's ';'-separated search path (cut to 259 characters).
void kr_set_search_path(std::string_view path);
// The current search path (initially ".").
[[nodiscard]] const char* kr_get_search_path();

// Looks name up in the folders of the search path, in order (a name with a
// folder part as given, without regard to case). Writes the full path with
// its NUL into buffer and returns its length; 0 when the file is not found
// or its path does not fit bufferSize (with the NUL).
std::uint32_t kr_find_file(std::string_view name, std::uint32_t bufferSize, char* buffer);

// For the life of a load: the search path becomes the folder of fileName
// (when it has one) and is put back afterwards. Instances nest like scopes.
class KrSearchPath {
 public:
  explicit KrSearchPath(std::string_view fileName);
  ~KrSearchPath();
  KrSearchPath(const KrSearchPath&) = delete;
  KrSearchPath& operator=(const KrSearchPath&) = delete;

  // Drive and folder of the name, with its last separator ("" for a bare name).
  [[nodiscard]] const std::string& directory() const { return directory_; }
  // Name and extension: what the loader opens.
  [[nodiscard]] const std::string& fileName() const { return fileName_; }
  [[nodiscard]] bool replaced() const { return replaced_; }

 private:
  std::string saved_;
  std::string directory_;
  std::string fileName_;
  bool replaced_ = false;
};

// ---- resources ----------------------------------------------------------------------

// The volume the library opens its files from (null: the search path). The
// caller owns it and keeps it open while it is set.
void kr_set_resource_volume(VolumeRStream* volume);
[[nodiscard]] VolumeRStream* kr_get_resource_volume();

// A read stream on the named file: the resource volume's entry when a volume
// is set (the volume itself, positioned on the entry), else a file found on
// the search path. Null when it is not there or cannot be opened.
[[nodiscard]] StreamIO* kr_open_resource(std::string_view name);
// Ends a stream from kr_open_resource: the volume's entry is closed and the
// volume stays open; any other stream is closed and destroyed.
void kr_close_resource(StreamIO* stream);
