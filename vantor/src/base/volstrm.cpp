/*
 * Keeps many entries in one container file, found by name or number, and reads or writes them as
 * streams. A volume starts with a header chunk holding the name area and a fixed table of index
 * records, followed by a tagged chunk per entry. VolumeStream loads and searches that index; the
 * reader maps the file and prefers loose files, while the writer works on the file itself. Both
 * send stream calls to current, which points at a chunk, a coder or a loose file. Writing runs
 * from add through write to finish, and closeVolume saves a changed index.
 */
#include "volstrm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <platform/files.h>

#include "v_assert.h"

struct VolumeMapping {
  platform::MappedFile file;
};

namespace {

constexpr std::uint32_t kTagVolume = chunk_tag("VOL ");
constexpr std::uint32_t kTagHead = chunk_tag("volh");
constexpr std::uint32_t kTagStrings = chunk_tag("vols");
constexpr std::uint32_t kTagIndex = chunk_tag("voli");
constexpr std::uint32_t kTagBlock = chunk_tag("VBLK");
constexpr std::uint32_t kCopyStep = 64 * 1024;
constexpr const char* kAssertFile = "s\\c\\VOLSTRM";

std::uint32_t get_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void put_u32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// A whole transfer: chunk streams report a shortened one as success with EndOfData.
bool read_all(StreamIO& stream, std::uint32_t count, void* out) {
  return stream.read(count, out) && stream.getStatus() == StreamIO::Ok;
}

bool write_all(StreamIO& stream, std::uint32_t count, const void* in) {
  return stream.write(count, in) && stream.getStatus() == StreamIO::Ok;
}

bool valid_compression(std::uint8_t compression) {
  return compression == VolumeStored || compression == VolumeRLE || compression == VolumeLZH;
}

std::uint8_t upper(std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c; }

// Loose files for a numbered entry are matched on eight hex digits with any extension: id 0x2A
// gives "0000002A.*".
std::string id_pattern(std::uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X.*", id);
  return text;
}

}  // namespace

// --- index records ------------------------------------------------------------------

VolumeEntry decode_volume_entry(std::span<const std::uint8_t, kVolumeIndexRecordSize> bytes) {
  VolumeEntry entry;
  entry.id = get_u32(&bytes[0]);
  entry.offset = get_u32(&bytes[4]);
  entry.size = get_u32(&bytes[8]);
  entry.compression = bytes[12];
  entry.named = bytes[13];
  return entry;
}

void encode_volume_entry(const VolumeEntry& entry, std::span<std::uint8_t, kVolumeIndexRecordSize> bytes) {
  put_u32(&bytes[0], entry.id);
  put_u32(&bytes[4], entry.offset);
  put_u32(&bytes[8], entry.size);
  bytes[12] = entry.compression;
  bytes[13] = entry.named;
}

// ASCII letters compare without case, and a shorter name goes before a longer one that begins with
// it: "map" equals "MAP" and precedes "MAP.TER". sortIndex and findByName both depend on this
// order, so changing it breaks lookups in existing volumes.
int volume_name_compare(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const std::uint8_t ca = upper(static_cast<std::uint8_t>(a[i]));
    const std::uint8_t cb = upper(static_cast<std::uint8_t>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool volume_name_less(std::string_view a, std::string_view b) { return volume_name_compare(a, b) < 0; }

// --- common part ------------------------------------------------------------------------

VolumeStream::VolumeStream() { status = NoStream; }

VolumeStream::~VolumeStream() = default;

std::int32_t VolumeStream::getStatus() const { return current != nullptr ? current->getStatus() : NoStream; }

// The name runs to the next NUL; loadIndex keeps one past the area so the scan ends inside
// strings. The view points into strings and dies with clearIndex. An empty result can mean an
// unnamed record or an offset out of range.
std::string_view VolumeStream::entryName(const VolumeEntry& entry) const {
  if (entry.named == 0 || entry.id >= strings.size()) return {};
  return std::string_view(strings.data() + entry.id);
}

// Binary search over the order set by sortIndex: named, then numbered by id, then free. Named
// records count as too small. With A, B, 5, 9 a search for 9 probes B, then 5, then 9.
const VolumeEntry* VolumeStream::findById(std::uint32_t id) const {
  std::int32_t lo = 0;
  std::int32_t hi = static_cast<std::int32_t>(index.size()) - 1;
  while (lo <= hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    const VolumeEntry& entry = index[static_cast<std::size_t>(mid)];
    if (entry.named != 0 || entry.id < id) {
      lo = mid + 1;
    } else if (entry.id > id) {
      hi = mid - 1;
    } else {
      // A free record that happens to match is reported as absent.
      return entry.isFree() ? nullptr : &entry;
    }
  }
  return nullptr;
}

const VolumeEntry* VolumeStream::findByName(std::string_view name) const {
  std::int32_t lo = 0;
  std::int32_t hi = static_cast<std::int32_t>(index.size()) - 1;
  while (lo <= hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    const VolumeEntry& entry = index[static_cast<std::size_t>(mid)];
    // Numbered and free records lie behind the named ones, so the search moves left.
    if (entry.named == 0) {
      hi = mid - 1;
      continue;
    }
    const int order = volume_name_compare(name, entryName(entry));
    if (order == 0) return &entry;
    if (order < 0) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return nullptr;
}

VolumeEntry* VolumeStream::findMutableByName(std::string_view name) {
  return const_cast<VolumeEntry*>(findByName(name));
}

VolumeEntry* VolumeStream::findMutableById(std::uint32_t id) { return const_cast<VolumeEntry*>(findById(id)); }

std::int32_t VolumeStream::sizeByName(std::string_view name) const {
  const VolumeEntry* entry = findByName(name);
  return entry != nullptr ? static_cast<std::int32_t>(entry->size) : -1;
}

std::int32_t VolumeStream::sizeById(std::uint32_t id) const {
  const VolumeEntry* entry = findById(id);
  return entry != nullptr ? static_cast<std::int32_t>(entry->size) : -1;
}

// Points at the bytes behind the chunk header in the mapped file. For a coded entry these are the
// coded bytes, while size counts decoded ones. The pointer holds until unmapFile.
const std::uint8_t* VolumeStream::addressOf(const VolumeEntry* entry) const {
  if (view == nullptr || entry == nullptr || entry->size == 0) return nullptr;
  return view + entry->offset + BlockStream::kHeaderSize;
}

const std::uint8_t* VolumeStream::addressByName(std::string_view name) const {
  return addressOf(findByName(name));
}

const std::uint8_t* VolumeStream::addressById(std::uint32_t id) const { return addressOf(findById(id)); }

void VolumeStream::clearIndex() {
  index.clear();
  strings.clear();
  stringsUsed = 0;
}

// Restores the order both searches need. Records move, so pointers and references into index taken
// before the call may refer to a different entry afterwards.
void VolumeStream::sortIndex() {
  const auto rank = [](const VolumeEntry& e) { return e.named != 0 ? 0 : e.isFree() ? 2 : 1; };
  std::stable_sort(index.begin(), index.end(), [&](const VolumeEntry& a, const VolumeEntry& b) {
    const int ra = rank(a);
    const int rb = rank(b);
    if (ra != rb) return ra < rb;
    if (ra == 0) return volume_name_less(entryName(a), entryName(b));
    return ra == 1 && a.id < b.id;
  });
}

// Reads the header chunks in file order: volh, an optional vols, then voli. Records keep their
// order on disk, which has to be the one sortIndex makes. On false the index may be partly filled;
// both openVolume methods then clean up.
bool VolumeStream::loadIndex(StreamIO& container, std::uint32_t containerSize) {
  clearIndex();
  if (!container.setPosition(0)) return false;
  BlockRStream volume;
  BlockRStream part;
  if (!volume.open(container, kTagVolume) || !part.open(volume, kTagHead)) return false;
  // A header longer than the file would reach over the entries added at its end.
  if (volume.getLength() != 0 && volume.chunkSize() > containerSize) return false;
  part.close();
  if (!part.open(volume)) return false;
  if (part.getTag() == kTagStrings) {
    const std::uint32_t length = part.getLength();
    std::uint32_t used = 0;
    // The area begins with a 4-byte count of used bytes, so a chunk length of 16 leaves room for
    // 12 bytes of names. The length is checked before the allocation, so a false one cannot ask
    // for more memory than the file size suggests.
    if (length < 4 || length > containerSize || !part.readU32(used)) return false;
    const std::uint32_t capacity = length - 4;
    if (used > capacity) return false;
    strings.assign(capacity + 1, '\0');  // the extra NUL ends any name
    if (capacity != 0 && !read_all(part, capacity, strings.data())) return false;
    stringsUsed = used;
    part.close();
    if (!part.open(volume)) return false;
  }
  if (part.getTag() != kTagIndex || part.getLength() > containerSize) return false;
  const std::uint32_t count = part.getLength() / kVolumeIndexRecordSize;
  std::vector<std::uint8_t> records(static_cast<std::size_t>(count) * kVolumeIndexRecordSize);
  if (!records.empty() && !read_all(part, static_cast<std::uint32_t>(records.size()), records.data())) {
    return false;
  }
  index.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    index.push_back(decode_volume_entry(
        std::span<const std::uint8_t, kVolumeIndexRecordSize>(&records[i * kVolumeIndexRecordSize],
                                                              kVolumeIndexRecordSize)));
  }
  part.close();
  // Entries start past the header, its pad included: rewriting the header
  // must not touch them.
  const std::uint64_t headerEnd =
      std::max<std::uint64_t>(std::uint64_t{BlockStream::kHeaderSize} + volume.getPosition(),
                              volume.getLength() != 0 ? volume.chunkSize() : 0);
  volume.close();
  // One bad used entry refuses the whole volume, so addressOf can add offsets to view without a
  // check of its own.
  for (const VolumeEntry& entry : index) {
    if (!entry.isFree() && (entry.offset < headerEnd || !entryFits(entry, container, containerSize))) {
      clearIndex();
      return false;
    }
  }
  if (!namesApart()) {
    clearIndex();
    return false;
  }
  return true;
}

// Each named entry owns a name of its own inside the used part of the area:
// two records naming the same or overlapping bytes would not fit the area
// once the names are packed again, and a name past the used part would be
// written over by the next name added.
bool VolumeStream::namesApart() const {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;  // start, end past the NUL
  for (const VolumeEntry& entry : index) {
    if (entry.isFree() || entry.named == 0) continue;
    const std::size_t length = entryName(entry).size();
    // The sum is 64-bit so a large id cannot wrap. A name "MAP" at 0 takes bytes 0 to 3 with its
    // NUL, and the next may start at 4.
    if (length == 0 || std::uint64_t{entry.id} + length + 1 > stringsUsed) return false;
    spans.emplace_back(entry.id, entry.id + static_cast<std::uint32_t>(length) + 1);
  }
  // Once sorted by start, comparing neighbours is enough to find an overlap anywhere.
  std::sort(spans.begin(), spans.end());
  for (std::size_t i = 1; i < spans.size(); ++i)
    if (spans[i].first < spans[i - 1].second) return false;
  return true;
}

// A used entry must name an existing string and lie inside the file: its
// "VBLK" chunk header, the chunk's declared data and, for a stored entry, its size.
bool VolumeStream::entryFits(const VolumeEntry& entry, StreamIO& container, std::uint32_t containerSize) {
  if (entry.named != 0 && (strings.empty() || entry.id >= strings.size() - 1)) return false;
  const std::uint64_t dataStart = std::uint64_t{entry.offset} + BlockStream::kHeaderSize;
  if (dataStart > containerSize) return false;
  std::uint8_t header[BlockStream::kHeaderSize] = {};
  if (!container.setPosition(entry.offset) || !read_all(container, sizeof header, header)) return false;
  if (get_u32(&header[0]) != kTagBlock) return false;
  const std::uint64_t available = containerSize - dataStart;
  const std::uint64_t length = get_u32(&header[4]) & ~BlockStream::kAlign4;
  if (length > available) return false;
  // Length 0 marks an open-ended chunk that may reach to the end of the file. A stored entry of
  // size 120 fails with a declared length of 100, but passes with length 0 and 500 bytes left.
  // Coded entries are exempt, since their size counts decoded bytes.
  const std::uint64_t room = length != 0 ? length : available;
  return entry.compression != VolumeStored || entry.size <= room;
}

// The coder is closed before the chunk it works on. current stays set, so getStatus still answers
// from the closed stream.
void VolumeStream::closeEntry() {
  if (current != nullptr) current->close();
  chunk.close();
}

bool VolumeStream::openEntry(const VolumeEntry* entry, StreamIO& container) {
  closeEntry();
  if (entry == nullptr) return false;
  // Set before the chunk is opened so that getStatus can report the state after a failed open.
  current = &chunk;
  if (!container.setPosition(entry->offset) || !chunk.open(container, kTagBlock)) return false;
  switch (entry->compression) {
    case VolumeStored: break;
    case VolumeRLE:
      rleReader.attach(chunk);
      current = &rleReader;
      break;
    case VolumeLZH:
      lzhReader.attach(chunk);
      current = &lzhReader;
      break;
    default: chunk.close(); return false;
  }
  return current->getStatus() == Ok;
}

bool VolumeStream::mapFile(std::string_view name) {
  unmapFile();
  if ((platform::file_attributes(name) & platform::FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  const FileHandle handle = platform::file_open(name, platform::OpenMode::read);
  if (handle == kNoFileHandle) return false;
  const std::int64_t size = platform::file_size(handle);
  // Offsets and sizes in the index are 32-bit, so files of 4 GB or more are refused, as are empty
  // ones.
  if (size <= 0 || size > 0xFFFFFFFFll) {
    platform::file_close(handle);
    return false;
  }
  auto mapped = std::make_unique<VolumeMapping>();
  const bool ok = mapped->file.map(handle);
  platform::file_close(handle);
  if (!ok) {
    vantor_report(ASSERT_ERROR, kAssertFile, "MMF: Out of memory!", 254);
    return false;
  }
  mapping = std::move(mapped);
  view = mapping->file.data();
  fileSize = static_cast<std::uint32_t>(size);
  return true;
}

void VolumeStream::unmapFile() {
  mapping.reset();
  view = nullptr;
  fileSize = 0;
}

// --- reader -------------------------------------------------------------------------------

VolumeRStream::~VolumeRStream() { closeVolume(); }

bool VolumeRStream::openVolume(std::string_view name) {
  closeVolume();
  if (!mapFile(name)) return false;
  memory.open(fileSize, static_cast<const void*>(view));
  if (!loadIndex(memory, fileSize)) {
    closeVolume();
    return false;
  }
  volumeOpen = true;
  return true;
}

// Works from the top down: streams that read the mapped bytes go before the mapping itself.
// Clearing current is needed because closeEntry leaves it set.
void VolumeRStream::closeVolume() {
  closeEntry();
  looseFile.close();
  current = nullptr;
  clearIndex();
  memory.close();
  unmapFile();
  volumeOpen = false;
}

// Walks the folders of searchPath, split at ';', and the first match wins. An empty folder means
// the current directory and gives a name without folder, so "mods;;data" tries mods, then ".",
// then data. An empty searchPath turns loose files off, and directories that match are passed
// over.
std::string VolumeRStream::findLoose(std::string_view pattern) const {
  if (searchPath.empty()) return {};
  std::string_view rest = searchPath;
  for (;;) {
    const std::size_t cut = rest.find(';');
    const std::string_view folder = rest.substr(0, cut);
    const std::string where = folder.empty() ? std::string(".") : std::string(folder);
    for (const platform::DirEntry& found : platform::list_directory(where, pattern)) {
      if (found.is_directory) continue;
      return folder.empty() ? found.name : std::string(folder) + "\\" + found.name;
    }
    if (cut == std::string_view::npos) return {};
    rest.remove_prefix(cut + 1);
  }
}

bool VolumeRStream::openLoose(const std::string& path) {
  closeEntry();
  looseFile.open(path);
  current = &looseFile;
  return looseFile.getStatus() == Ok;
}

// A loose file replaces the volume's entry and works with no volume open. If it is found but
// cannot be opened the call fails; there is no fallback to the volume.
bool VolumeRStream::openByName(std::string_view name) {
  const std::string loose = findLoose(name);
  if (!loose.empty()) return openLoose(loose);
  closeEntry();
  if (!volumeOpen) return false;
  // Each entry starts on a fresh view: a failed move must not stick.
  memory.open(fileSize, static_cast<const void*>(view));
  return openEntry(findByName(name), memory);
}

bool VolumeRStream::openById(std::uint32_t id) {
  const std::string loose = findLoose(id_pattern(id));
  if (!loose.empty()) return openLoose(loose);
  closeEntry();
  if (!volumeOpen) return false;
  memory.open(fileSize, static_cast<const void*>(view));
  return openEntry(findById(id), memory);
}

// Follows the same order as openByName, so the size belongs to the data that call would open.
std::int32_t VolumeRStream::sizeByName(std::string_view name) const {
  const std::string loose = findLoose(name);
  if (!loose.empty()) return looseSize(loose);
  return VolumeStream::sizeByName(name);
}

std::int32_t VolumeRStream::sizeById(std::uint32_t id) const {
  const std::string loose = findLoose(id_pattern(id));
  if (!loose.empty()) return looseSize(loose);
  return VolumeStream::sizeById(id);
}

std::int32_t VolumeRStream::looseSize(const std::string& path) const {
  const FileRStream probe(path);
  return probe.getStatus() == Ok ? static_cast<std::int32_t>(probe.getSize()) : -1;
}

std::uint32_t VolumeRStream::getPosition() const { return current != nullptr ? current->getPosition() : 0; }

bool VolumeRStream::setPosition(std::uint32_t position) {
  return current != nullptr && current->setPosition(position);
}

std::uint32_t VolumeRStream::query(std::uint32_t code) const {
  return current != nullptr ? current->query(code) : 0;
}

bool VolumeRStream::read(std::uint32_t count, void* out) {
  return current != nullptr && current->read(count, out);
}

const std::uint8_t* VolumeRStream::peek(std::uint32_t& available) {
  available = 0;
  return current != nullptr ? current->peek(available) : nullptr;
}

// Ends the entry but keeps the volume, its index and its mapping, so another entry can be opened
// next.
void VolumeRStream::close() {
  closeEntry();
  looseFile.close();
}

// --- writer -------------------------------------------------------------------------------

VolumeRWStream::VolumeRWStream() { writable = true; }

// The result is lost here; call closeVolume first to learn whether the index reached the file.
VolumeRWStream::~VolumeRWStream() { (void)closeVolume(); }

bool VolumeRWStream::createVolume(std::string_view name, std::uint32_t entrySlots, std::uint32_t stringCapacity) {
  (void)closeVolume();
  // The limits keep the chunk lengths below 0x80000000 and stop the rounding and the added 4 below
  // from wrapping.
  if (entrySlots > 0x7FFFFFFFu / kVolumeIndexRecordSize || stringCapacity > 0x7FFFFFF0u) return false;
  FileWStream out;
  // Created empty: this stands in for cutting the file after the header.
  if (!out.create(name)) return false;
  bool ok = true;
  {
    BlockRWStream volume;
    BlockRWStream part;
    ok = volume.create(out, kTagVolume, true, 0) && part.create(volume, kTagHead, true, 0);
    part.close();
    if (ok && stringCapacity != 0) {
      // Rounded up to a multiple of 4: a request for 10 bytes gives 12, and the chunk is 16 long
      // with the used count in front.
      const std::uint32_t capacity = (stringCapacity + 3) & ~3u;
      const std::vector<std::uint8_t> area(capacity, 0);
      ok = part.create(volume, kTagStrings, true, capacity + 4) && part.writeU32(0) &&
           write_all(part, capacity, area.data());
      part.close();
    }
    if (ok) {
      std::uint8_t record[kVolumeIndexRecordSize];
      encode_volume_entry(VolumeEntry{}, record);
      ok = part.create(volume, kTagIndex, true, 0);
      // The slots are written as free records now because entries follow the header directly,
      // leaving the table no room to grow later.
      for (std::uint32_t i = 0; ok && i < entrySlots; ++i) ok = write_all(part, sizeof record, record);
      part.close();
    }
    volume.close();
  }
  ok = ok && out.getStatus() == Ok;
  out.close();
  ok = ok && out.getStatus() == NotOpen;
  return ok && openVolume(name);
}

bool VolumeRWStream::openVolume(std::string_view name) {
  (void)closeVolume();
  if (!file.open(name)) return false;
  const std::uint32_t size = file.getSize();
  if (size == 0 || !loadIndex(file, size)) {
    // closeVolume would return at once here because volumeOpen is still false.
    closeFile();
    return false;
  }
  fileSize = size;
  stringsCapacity = strings.empty() ? 0 : static_cast<std::uint32_t>(strings.size() - 1);
  volumeOpen = true;
  return true;
}

void VolumeRWStream::closeFile() {
  closeEntry();
  current = nullptr;
  clearIndex();
  file.close();
  fileSize = 0;
  stringsCapacity = 0;
  writingSlot = -1;
  writingNew = false;
  indexChanged = false;
  volumeOpen = false;
}

// Touches just the record: the entry's bytes stay in the file, and compact leaves them out of the
// new volume. The caller must sort the index afterwards, or the searches go wrong.
void VolumeRWStream::freeEntry(VolumeEntry* entry) {
  *entry = VolumeEntry{};
  indexChanged = true;
}

// Adds behind stringsUsed; gaps left by removed names are not reused until the header is
// rewritten. With 10 of 16 bytes used, a name of 5 letters fits with its NUL and one of 6 does
// not.
bool VolumeRWStream::appendName(std::string_view name, std::uint32_t& offset) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  if (std::uint64_t{stringsUsed} + name.size() + 1 > stringsCapacity) return false;
  offset = stringsUsed;
  std::memcpy(strings.data() + stringsUsed, name.data(), name.size());
  strings[stringsUsed + name.size()] = '\0';
  stringsUsed += static_cast<std::uint32_t>(name.size() + 1);
  return true;
}

bool VolumeRWStream::attachCoder(std::uint8_t compression) {
  switch (compression) {
    case VolumeStored: current = &entryChunk; break;
    case VolumeRLE:
      rleWriter.attach(entryChunk);
      current = &rleWriter;
      break;
    case VolumeLZH:
      lzhWriter.attach(entryChunk);
      current = &lzhWriter;
      break;
    default: entryChunk.close(); return false;
  }
  return current->getStatus() == Ok;
}

bool VolumeRWStream::rewriteInPlace(VolumeEntry* entry) {
  current = &entryChunk;
  if (!file.setPosition(entry->offset) || !entryChunk.open(file, kTagBlock)) return false;
  // An open-ended chunk would let the new bytes run over the entries after it.
  if (entryChunk.getLength() == 0) {
    entryChunk.close();
    return false;
  }
  if (!attachCoder(entry->compression)) return false;
  // Kept as a position in index, so entry must point into it. With writingNew false, finish leaves
  // the record and fileSize alone.
  writingSlot = entry - index.data();
  writingNew = false;
  return true;
}

bool VolumeRWStream::startEntry(VolumeEntry* existing, std::uint32_t id, std::string_view name,
                                VolumeCompression compression, std::uint32_t size) {
  if (!valid_compression(compression)) return false;
  // A stored entry of the same size is overwritten where it lies: no file growth and no index
  // change.
  if (compression == VolumeStored && size > 0 && existing != nullptr &&
      existing->compression == VolumeStored && existing->size == size) {
    return rewriteInPlace(existing);
  }
  // Freeing comes before the slot search, so a replacement works in a full index. existing is
  // stale after the sort, and the old entry stays gone if a later step fails.
  if (existing != nullptr) {
    freeEntry(existing);
    sortIndex();
  }
  const auto slot = std::find_if(index.begin(), index.end(), [](const VolumeEntry& e) { return e.isFree(); });
  if (slot == index.end()) return false;
  VolumeEntry entry;
  entry.id = id;
  if (!name.empty()) {
    if (!appendName(name, entry.id)) return false;
    entry.named = 1;
  }
  entry.offset = fileSize;
  entry.size = size;
  entry.compression = compression;
  current = &entryChunk;
  // Coded entries get an open length: a declared decoded size would cut the coded bytes.
  const std::uint32_t declared = compression == VolumeStored ? size : 0;
  // The record is placed after the chunk is created, so a failure here leaves the slot free.
  if (!file.setPosition(fileSize) || !entryChunk.create(file, kTagBlock, true, declared)) return false;
  *slot = entry;
  indexChanged = true;
  // The new record sits unsorted until finish, which is why the add, remove and open methods call
  // finish before they search.
  writingSlot = slot - index.begin();
  writingNew = true;
  if (attachCoder(compression)) return true;
  (void)finish();
  return false;
}

bool VolumeRWStream::addById(std::uint32_t id, VolumeCompression compression, std::uint32_t size) {
  if (!volumeOpen || id == VolumeEntry::kFreeId) return false;
  (void)finish();
  return startEntry(findMutableById(id), id, {}, compression, size);
}

bool VolumeRWStream::addByName(std::string_view name, VolumeCompression compression, std::uint32_t size) {
  if (!volumeOpen || name.empty()) return false;
  (void)finish();
  return startEntry(findMutableByName(name), 0, name, compression, size);
}

bool VolumeRWStream::addBytes(bool started, std::span<const std::uint8_t> bytes) {
  if (!started) return false;
  const bool written = writeBytes(bytes);
  // finish stands first so that it runs after a failed write too; otherwise the entry would stay
  // open.
  return finish() && written;
}

bool VolumeRWStream::addBytesById(std::uint32_t id, VolumeCompression compression,
                                  std::span<const std::uint8_t> bytes) {
  return addBytes(addById(id, compression, static_cast<std::uint32_t>(bytes.size())), bytes);
}

bool VolumeRWStream::addBytesByName(std::string_view name, VolumeCompression compression,
                                    std::span<const std::uint8_t> bytes) {
  return addBytes(addByName(name, compression, static_cast<std::uint32_t>(bytes.size())), bytes);
}

bool VolumeRWStream::finish() {
  if (writingSlot < 0) return true;
  VolumeEntry& entry = index[static_cast<std::size_t>(writingSlot)];
  // The status is taken before flush and close can change it. EndOfData means more was written
  // than the entry holds: 120 bytes into a stored entry of 100 keeps the entry, yet finish returns
  // false.
  const std::int32_t state = current->getStatus();
  const bool keep = state == Ok || state == EndOfData;
  bool ok = state == Ok;
  // Size 0 at the start means unknown, so the position reached becomes the size. It is read before
  // the coder is detached or the chunk closed.
  if (writingNew && keep && entry.size == 0) entry.size = current->getPosition();
  if (current == &rleWriter) {
    ok = rleWriter.flush() && ok;
    rleWriter.detach();
  } else if (current == &lzhWriter) {
    ok = lzhWriter.flush() && ok;
  }
  entryChunk.close();
  ok = ok && file.getStatus() == Ok;
  if (writingNew) {
    if (keep && file.getStatus() == Ok) {
      fileSize = entry.offset + entryChunk.chunkSize();
    } else {
      // A broken entry is dropped: its bytes past the end of data are overwritten later.
      freeEntry(&entry);
    }
    // Moves the finished record to its place; entry may refer to another record afterwards.
    sortIndex();
  }
  current = &entryChunk;
  writingSlot = -1;
  writingNew = false;
  return ok;
}

bool VolumeRWStream::removeByName(std::string_view name) {
  if (!volumeOpen) return false;
  (void)finish();
  VolumeEntry* entry = findMutableByName(name);
  if (entry == nullptr) return false;
  freeEntry(entry);
  sortIndex();
  return true;
}

bool VolumeRWStream::removeById(std::uint32_t id) {
  if (!volumeOpen) return false;
  (void)finish();
  VolumeEntry* entry = findMutableById(id);
  if (entry == nullptr) return false;
  freeEntry(entry);
  sortIndex();
  return true;
}

// Opens an existing entry for overwriting within its chunk's length; it cannot grow. Its index
// record stays as it is.
bool VolumeRWStream::openByName(std::string_view name) {
  if (!volumeOpen) return false;
  (void)finish();
  VolumeEntry* entry = findMutableByName(name);
  return entry != nullptr && rewriteInPlace(entry);
}

bool VolumeRWStream::openById(std::uint32_t id) {
  if (!volumeOpen) return false;
  (void)finish();
  VolumeEntry* entry = findMutableById(id);
  return entry != nullptr && rewriteInPlace(entry);
}

// Names are packed again in index order, so removed names free their space.
bool VolumeRWStream::writeHeaderChunks() {
  std::uint64_t needed = 0;
  for (const VolumeEntry& entry : index)
    if (entry.named != 0) needed += entryName(entry).size() + 1;
  if (needed > stringsCapacity) return false;
  std::vector<char> area(stringsCapacity, '\0');
  std::uint32_t used = 0;
  for (VolumeEntry& entry : index) {
    if (entry.named == 0) continue;
    // The name is looked up before entry.id changes, since id is its place in the old area. With a
    // freed "OLD.TXT" at 0 and "MAP" at 8, MAP moves to 0 and used becomes 4.
    const std::string_view name = entryName(entry);
    std::memcpy(area.data() + used, name.data(), name.size());
    entry.id = used;
    used += static_cast<std::uint32_t>(name.size() + 1);
  }
  // Encoded after the packing so the records carry the new offsets. strings still has the old
  // layout, so the index in memory is unusable from here; closeVolume clears it next.
  std::vector<std::uint8_t> records(index.size() * kVolumeIndexRecordSize);
  for (std::size_t i = 0; i < index.size(); ++i) {
    encode_volume_entry(index[i], std::span<std::uint8_t, kVolumeIndexRecordSize>(
                                      &records[i * kVolumeIndexRecordSize], kVolumeIndexRecordSize));
  }
  if (!file.setPosition(0)) return false;
  // Existing chunks are opened, not created, and filled with no more bytes than loadIndex found in
  // them, so the entries behind the header stay where they are.
  BlockRWStream volume;
  BlockRWStream part;
  if (!volume.open(file, kTagVolume) || !part.open(volume, kTagHead)) return false;
  part.close();
  if (!part.open(volume)) return false;
  if (part.getTag() == kTagStrings) {
    if (!part.writeU32(used) || (!area.empty() && !write_all(part, static_cast<std::uint32_t>(area.size()), area.data()))) {
      return false;
    }
    part.close();
    if (!part.open(volume)) return false;
  }
  if (part.getTag() != kTagIndex) return false;
  const bool ok = records.empty() || write_all(part, static_cast<std::uint32_t>(records.size()), records.data());
  part.close();
  volume.close();
  return ok && file.getStatus() == Ok;
}

bool VolumeRWStream::closeVolume() {
  if (!volumeOpen) return true;
  bool ok = finish();
  // An untouched index is left as it is on disk.
  if (indexChanged) ok = writeHeaderChunks() && ok;
  closeEntry();
  current = nullptr;
  clearIndex();
  file.close();
  ok = ok && file.getStatus() == NotOpen;
  fileSize = 0;
  stringsCapacity = 0;
  indexChanged = false;
  volumeOpen = false;
  return ok;
}

// Decodes the entry here and encodes it again in target with the same compression, moving up to 64
// KiB at a time: a size of 150000 goes as 65536, 65536 and 18928.
bool VolumeRWStream::copyEntryTo(const VolumeEntry& entry, VolumeRWStream& target) {
  (void)file.setPosition(0);  // clears an end-of-data left by an earlier read
  if (!openEntry(&entry, file)) return false;
  const bool added = entry.named != 0
                         ? target.addByName(entryName(entry), static_cast<VolumeCompression>(entry.compression), entry.size)
                         : target.addById(entry.id, static_cast<VolumeCompression>(entry.compression), entry.size);
  bool ok = added;
  std::vector<std::uint8_t> buffer(std::min(entry.size, kCopyStep));
  for (std::uint32_t left = entry.size; ok && left > 0;) {
    const std::uint32_t step = std::min(left, kCopyStep);
    ok = read_all(*current, step, buffer.data()) && target.write(step, buffer.data());
    left -= step;
    // A coded entry cut short reads on from zero bits for as long as its
    // stated size, which may be gigabytes: it cannot be copied.
    if (left > 0 && current == &lzhReader && lzhReader.sourceEnded()) ok = false;
  }
  closeEntry();
  current = nullptr;
  // finish runs for a failed copy as well, so target is not left with an entry still being
  // written.
  if (added) ok = target.finish() && ok;
  return ok;
}

// Builds a new volume from the used entries, without the space of removed ones. entrySlots and
// stringCapacity must have room for them, or the copy stops and false is returned. This volume
// stays open with its entries.
bool VolumeRWStream::compact(std::string_view newName, std::uint32_t entrySlots, std::uint32_t stringCapacity) {
  if (!volumeOpen) return false;
  (void)finish();
  {
    VolumeRStream probe;
    if (probe.openVolume(newName)) return false;
  }
  VolumeRWStream target;
  if (!target.createVolume(newName, entrySlots, stringCapacity)) return false;
  bool ok = true;
  const std::vector<VolumeEntry> used = index;
  for (const VolumeEntry& entry : used) {
    if (entry.isFree()) continue;
    ok = copyEntryTo(entry, target);
    if (!ok) break;
  }
  // closeVolume goes first so that target is closed and its header written even after a failed
  // copy.
  return target.closeVolume() && ok;
}

std::uint32_t VolumeRWStream::getPosition() const { return current != nullptr ? current->getPosition() : 0; }

bool VolumeRWStream::setPosition(std::uint32_t position) {
  return current != nullptr && current->setPosition(position);
}

std::uint32_t VolumeRWStream::query(std::uint32_t code) const {
  return current != nullptr ? current->query(code) : 0;
}

bool VolumeRWStream::flush() { return current != nullptr && current->flush(); }

// With no entry being written the bytes are refused; a set current alone is not enough, as it
// stays set after finish.
bool VolumeRWStream::write(std::uint32_t count, const void* in) {
  return writingSlot >= 0 && current != nullptr && current->write(count, in);
}

bool VolumeRWStream::read(std::uint32_t count, void* out) {
  return current != nullptr && current->read(count, out);
}
