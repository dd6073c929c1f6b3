#pragma once
// Volume archives (".vol"): many data files in one chunked archive with a
// sorted index of named and numbered entries, each stored plain, RLE-coded or
// LZH-coded. VolumeRStream maps the archive and presents the open entry as a
// stream, decoding on the fly; VolumeRWStream creates and updates volumes.
//
// File layout: "VOL " { "volh" (empty), optional "vols" (u32 used, string
// area), "voli" (14-byte index records) }, then one "VBLK" chunk per entry.
// All chunks are padded to 4 bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "blkstrm.h"
#include "filstrm.h"
#include "lzhstrm.h"
#include "memstrm.h"
#include "rlestrm.h"
#include "streamio.h"

enum VolumeCompression : std::uint8_t {
  VolumeStored = 0,
  VolumeRLE = 1,
  VolumeLZH = 3,
};

// One index record as it is held in memory. For a named entry `id` is the
// offset of its NUL-terminated name in the string area.
struct VolumeEntry {
  static constexpr std::uint32_t kFreeId = 0xFFFFFFFFu;

  std::uint32_t id = kFreeId;
  std::uint32_t offset = 0;  // file position of the entry's "VBLK" header
  std::uint32_t size = 0;    // length after decoding
  std::uint8_t compression = VolumeStored;
  std::uint8_t named = 0;

  [[nodiscard]] bool isFree() const { return id == kFreeId && named == 0; }
};

// The stored index record: 14 bytes, little-endian, packed.
inline constexpr std::size_t kVolumeIndexRecordSize = 14;
[[nodiscard]] VolumeEntry decode_volume_entry(std::span<const std::uint8_t, kVolumeIndexRecordSize> bytes);
void encode_volume_entry(const VolumeEntry& entry, std::span<std::uint8_t, kVolumeIndexRecordSize> bytes);

// Order of the index: named entries by name without ASCII case, then numbered
// entries by id, then free slots. True when a sorts before b.
[[nodiscard]] bool volume_name_less(std::string_view a, std::string_view b);
// Name comparison of the searches: <0, 0, >0 comparing upper-cased bytes.
[[nodiscard]] int volume_name_compare(std::string_view a, std::string_view b);

struct VolumeMapping;

class VolumeStream : public StreamIO {
 public:
  ~VolumeStream() override;

  // The current entry stream's status; NoStream when no entry was ever opened.
  [[nodiscard]] std::int32_t getStatus() const override;

  // Opens an entry by name (without ASCII case) or number.
  virtual bool openByName(std::string_view name) = 0;
  virtual bool openById(std::uint32_t id) = 0;
  // Decoded size of an entry, -1 when there is none.
  [[nodiscard]] virtual std::int32_t sizeByName(std::string_view name) const;
  [[nodiscard]] virtual std::int32_t sizeById(std::uint32_t id) const;

  // Address of an entry's stored (for a coded entry: coded) bytes inside the
  // mapped archive; null when not mapped, missing or of size 0.
  [[nodiscard]] const std::uint8_t* addressByName(std::string_view name) const;
  [[nodiscard]] const std::uint8_t* addressById(std::uint32_t id) const;
  // Index lookups by binary search; null when absent.
  [[nodiscard]] const VolumeEntry* findByName(std::string_view name) const;
  [[nodiscard]] const VolumeEntry* findById(std::uint32_t id) const;

  // True while an archive is open.
  [[nodiscard]] bool isOpen() const { return volumeOpen; }
  // The index in its stored order, free slots included.
  [[nodiscard]] std::span<const VolumeEntry> entries() const { return index; }
  // Name of a named entry (empty for a numbered one).
  [[nodiscard]] std::string_view entryName(const VolumeEntry& entry) const;

 protected:
  VolumeStream();
  // Reads "VOL " / "volh" / "vols" / "voli" from container and checks every
  // used entry against the file size; false leaves the index empty.
  bool loadIndex(StreamIO& container, std::uint32_t containerSize);
  // Opens entry data through the chunk stream and its decoder.
  bool openEntry(const VolumeEntry* entry, StreamIO& container);
  void closeEntry();
  void clearIndex();
  // Maps the whole named file read-only (an empty file never maps).
  bool mapFile(std::string_view name);
  void unmapFile();
  void sortIndex();
  [[nodiscard]] VolumeEntry* findMutableByName(std::string_view name);
  [[nodiscard]] VolumeEntry* findMutableById(std::uint32_t id);
  [[nodiscard]] const std::uint8_t* addressOf(const VolumeEntry* entry) const;

 private:
  bool entryFits(const VolumeEntry& entry, StreamIO& container, std::uint32_t containerSize);
  [[nodiscard]] bool namesApart() const;

 protected:

  std::vector<VolumeEntry> index;
  std::vector<char> strings;  // the string area, plus one NUL past its capacity
  std::uint32_t stringsUsed = 0;
  std::unique_ptr<VolumeMapping> mapping;
  const std::uint8_t* view = nullptr;
  std::uint32_t fileSize = 0;  // mapped size; for a writable volume the end of data
  StreamIO* current = nullptr;
  MemRWStream memory;
  BlockRStream chunk;
  RLERStream rleReader;
  LZHRStream lzhReader;
  bool writable = false;
  bool volumeOpen = false;
};

class VolumeRStream : public VolumeStream {
 public:
  VolumeRStream() = default;
  ~VolumeRStream() override;

  // Maps the archive read-only and reads its index; false (all closed) when
  // the file is missing, empty, cannot be mapped or is damaged.
  bool openVolume(std::string_view name);
  void closeVolume();
  // Directories searched for loose files that override entries, separated by
  // ';' (an empty element is the working directory). Empty: no search.
  void setSearchPath(std::string_view path) { searchPath = path; }

  // Loose file first, then the archive entry.
  bool openByName(std::string_view name) override;
  // Loose file "XXXXXXXX.*" (upper-case hex id) first, then the entry.
  bool openById(std::uint32_t id) override;
  [[nodiscard]] std::int32_t sizeByName(std::string_view name) const override;
  [[nodiscard]] std::int32_t sizeById(std::uint32_t id) const override;

  [[nodiscard]] std::uint32_t getPosition() const override;
  bool setPosition(std::uint32_t position) override;
  [[nodiscard]] std::uint32_t query(std::uint32_t code) const override;
  bool write(std::uint32_t count, const void* in) override { return false; }
  bool read(std::uint32_t count, void* out) override;
  // Closes the open entry.
  void close() override;

 private:
  [[nodiscard]] std::string findLoose(std::string_view pattern) const;
  bool openLoose(const std::string& path);
  [[nodiscard]] std::int32_t looseSize(const std::string& path) const;

  std::string searchPath;
  FileRStream looseFile;
};

class VolumeRWStream : public VolumeStream {
 public:
  VolumeRWStream();
  ~VolumeRWStream() override;

  // Writes a new, empty volume with entrySlots free index slots and a string
  // area of stringCapacity bytes (rounded up to 4; 0 = no names), then opens it.
  bool createVolume(std::string_view name, std::uint32_t entrySlots, std::uint32_t stringCapacity);
  // Opens an existing volume for updating.
  bool openVolume(std::string_view name);
  // Starts a new entry; the volume then takes the entry's bytes through write.
  // size 0 = the size is the number of bytes written. A stored entry of the
  // same name or id and the same size > 0 is rewritten in place.
  bool addById(std::uint32_t id, VolumeCompression compression, std::uint32_t size);
  bool addByName(std::string_view name, VolumeCompression compression, std::uint32_t size);
  // Adds a whole entry from bytes: add, write and finish. False on any failure.
  bool addBytesById(std::uint32_t id, VolumeCompression compression, std::span<const std::uint8_t> bytes);
  bool addBytesByName(std::string_view name, VolumeCompression compression,
                      std::span<const std::uint8_t> bytes);
  // Finishes the entry being written. False when a write failed or was cut
  // at a declared size; an entry whose stream broke is removed.
  bool finish();
  // Turns the entry into a free slot.
  bool removeByName(std::string_view name);
  bool removeById(std::uint32_t id);
  // Finishes any entry, writes the string area and the index back and closes.
  bool closeVolume();
  // Copies every used entry into a new volume; false when that file is
  // already a volume or any copy fails.
  bool compact(std::string_view newName, std::uint32_t entrySlots, std::uint32_t stringCapacity);

  // Open an existing entry for rewriting in place.
  bool openByName(std::string_view name) override;
  bool openById(std::uint32_t id) override;

  [[nodiscard]] std::uint32_t getPosition() const override;
  bool setPosition(std::uint32_t position) override;
  [[nodiscard]] std::uint32_t query(std::uint32_t code) const override;
  // Forwarded to the entry's stream; on an LZH entry this ends its coded data.
  bool flush() override;
  bool write(std::uint32_t count, const void* in) override;
  bool read(std::uint32_t count, void* out) override;
  // Finishes the entry being written.
  void close() override { (void)finish(); }

 private:
  bool startEntry(VolumeEntry* existing, std::uint32_t id, std::string_view name,
                  VolumeCompression compression, std::uint32_t size);
  bool rewriteInPlace(VolumeEntry* entry);
  bool attachCoder(std::uint8_t compression);
  bool appendName(std::string_view name, std::uint32_t& offset);
  bool addBytes(bool started, std::span<const std::uint8_t> bytes);
  bool writeHeaderChunks();
  bool copyEntryTo(const VolumeEntry& entry, VolumeRWStream& target);
  void freeEntry(VolumeEntry* entry);
  void closeFile();

  FileRWStream file;
  BlockRWStream entryChunk;
  RLEWStream rleWriter;
  LZHWStream lzhWriter;
  std::uint32_t stringsCapacity = 0;
  std::int64_t writingSlot = -1;  // index slot of the entry being written
  bool writingNew = false;
  bool indexChanged = false;  // the header is rewritten only then
};
