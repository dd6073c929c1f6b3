// Bitmap arrays: indexed sets of bitmaps with user bytes and an id map.
#include <algorithm>
#include <cstring>
#include <new>

#include "filstrm.h"
#include "g_bitmap.h"
#include "g_chunk.h"

using namespace gfxchunk;

namespace {
// Loads, looks up, rearranges and saves a numbered set of bitmaps kept in parallel arrays: the
// bitmaps, an optional block of user bytes and an optional id list. Reading walks a chain of
// tagged records, with the head first because its entry count sizes the arrays. Lookups turn an id
// into a slot through indexOf, directly or by binary search when an id list exists. expandIds
// trades that list for a table indexed by id, and saving turns the holes back into an id list. The
// array owns its bitmaps, and release empties it before a refill.
constexpr std::int32_t kMaxEntries = 65536;
constexpr std::int32_t kMaxUserBytes = 4096;
// What getUserData hands out when an array has no user block.
const std::uint8_t kNoUserData[kMaxUserBytes] = {};
}  // namespace

// Deletes the bitmaps as well as the arrays, so pointers handed out by getBitmap die here.
// Resetting the fields lets read and assign refill the same object and makes a repeated call
// harmless.
void GFXBitmapArray::release() {
  if (bitmaps != nullptr) {
    for (std::int32_t i = 0; i < count; ++i) delete bitmaps[i];
  }
  delete[] bitmaps;
  delete[] userData;
  delete[] idMap;
  bitmaps = nullptr;
  userData = nullptr;
  idMap = nullptr;
  count = 0;
  userBytesPerEntry = 0;
}

// Without an id map the id is the slot, and -1 marks one out of range. With a map, an absent id
// gives slot 0, so getBitmap and getUserData fall back to the first entry. has compares the id
// again to tell that fallback from a real hit: with ids 5 and 9, asking for 7 lands on 5 and is
// reported absent.
std::int32_t GFXBitmapArray::indexOf(std::int32_t id) const {
  if (idMap == nullptr) return (id >= 0 && id < count) ? id : -1;
  std::int32_t lo = 0, hi = count - 1;
  while (lo <= hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    if (idMap[mid] == id) return mid;
    if (idMap[mid] < id) lo = mid + 1;
    else hi = mid - 1;
  }
  return 0;
}

bool GFXBitmapArray::has(std::int32_t id) const {
  const std::int32_t i = indexOf(id);
  if (i < 0 || i >= count || bitmaps == nullptr || bitmaps[i] == nullptr) return false;
  return idMap == nullptr || idMap[i] == id;
}

GFXBitmap* GFXBitmapArray::getBitmap(std::int32_t id) const {
  const std::int32_t i = indexOf(id);
  return (i >= 0 && i < count && bitmaps != nullptr) ? bitmaps[i] : nullptr;
}

const std::uint8_t* GFXBitmapArray::getUserData(std::int32_t id) const {
  const std::int32_t i = indexOf(id);
  // The shared zero block is as long as the largest user entry accepted, so a caller can read a
  // full entry from it without testing for a missing block.
  if (userData == nullptr || i < 0 || i >= count) return kNoUserData;
  return userData + static_cast<std::ptrdiff_t>(i) * userBytesPerEntry;
}

GFXBitmapArray* GFXBitmapArray::load(std::string_view name, std::uint32_t flags) {
  auto* a = new (std::nothrow) GFXBitmapArray;
  if (a != nullptr && !a->readFile(name, flags)) {
    delete a;
    a = nullptr;
  }
  return a;
}

GFXBitmapArray* GFXBitmapArray::loadFromStream(StreamIO& s, std::uint32_t flags) {
  auto* a = new (std::nothrow) GFXBitmapArray;
  if (a != nullptr && !a->read(s, flags)) {
    delete a;
    a = nullptr;
  }
  return a;
}

bool GFXBitmapArray::readFile(std::string_view name, std::uint32_t flags) {
  FileRStream file(name);
  if (!ok(file)) {
    release();
    return false;
  }
  return read(file, flags);
}

bool GFXBitmapArray::read(StreamIO& s, std::uint32_t flags) {
  release();
  // -1 means no head has been seen. After that it counts the records still due, so reading stops
  // at the last one and leaves whatever follows in the stream alone.
  std::int32_t expected = -1;
  std::int32_t n = 0;
  std::int32_t nextSlot = 0;
  bool good = true;
  while (good && expected != 0) {
    std::uint32_t t = 0, size = 0;
    if (!readHeader(s, t, size)) { good = false; break; }
    if (t == kZBMA) continue;
    if (t == kHead) {
      std::uint32_t records = 0;
      good = size >= 8 && bitmaps == nullptr && s.readU32(records) && s.readI32(n) && skip(s, size - 8) &&
             n >= 0 && n <= kMaxEntries;
      if (!good) break;
      expected = static_cast<std::int32_t>(records & 0xFFFFFF);
      // An empty set still gets one element, because a non-null table is what marks the head as
      // seen and makes a second head fail. The trailing () nulls the slots, which matters when
      // fewer bitmaps arrive than the head announced.
      bitmaps = new (std::nothrow) GFXBitmap*[n == 0 ? 1 : n]();
      good = bitmaps != nullptr;
      count = n;
      continue;
    }
    if (expected < 0) { good = false; break; }
    if (t == kUser) {
      // The block must divide evenly among the entries: 12 bytes for 3 entries gives 4 each, while
      // 13 also gives 4 and is refused because 4 * 3 is not 13. With no entries, just size 0
      // passes.
      const std::uint32_t per = n == 0 ? 0 : size / static_cast<std::uint32_t>(n);
      good = userData == nullptr && size <= kMaxRecord && per <= static_cast<std::uint32_t>(kMaxUserBytes) &&
             per * static_cast<std::uint32_t>(n) == size;
      if (good) {
        userData = new (std::nothrow) std::uint8_t[size == 0 ? 1 : size];
        good = userData != nullptr && readAll(s, size, userData);
        userBytesPerEntry = static_cast<std::int32_t>(per);
      }
    } else if (t == kRmap) {
      good = idMap == nullptr && size == 4u * static_cast<std::uint32_t>(n);
      if (good) {
        idMap = new (std::nothrow) std::int32_t[n == 0 ? 1 : n];
        good = idMap != nullptr;
        for (std::int32_t i = 0; good && i < n; ++i) {
          // Strictly rising ids serve the binary search in indexOf and also expandIds, which takes
          // the last id as the highest and needs a separate slot for each entry.
          good = s.readI32(idMap[i]) && idMap[i] >= 0 && idMap[i] < kMaxEntries && (i == 0 || idMap[i] > idMap[i - 1]);
        }
      }
    } else if (t == kZBMP) {
      // The bitmap record's size word is not its length: walk it.
      GFXBitmap* b = GFXBitmap::loadFromStream(s, flags);
      good = b != nullptr;
      // Bitmaps beyond the announced count are still parsed, to move the stream past them, and
      // then dropped.
      if (good && nextSlot < count) bitmaps[nextSlot++] = b;
      else delete b;
    } else {
      good = skip(s, size);
    }
    --expected;
  }
  good = good && ok(s);
  if (good && (flags & kExpandIds) && idMap != nullptr) good = expandIds();
  if (!good) release();
  return good;
}

bool GFXBitmapArray::expandIds() {
  if (idMap == nullptr) return true;
  // Ids 2, 5 and 9 give a table of 10 slots, seven of them null. Once expanded, an absent id
  // yields a null bitmap instead of the first entry.
  const std::int32_t n = count == 0 ? 0 : idMap[count - 1] + 1;
  auto** table = new (std::nothrow) GFXBitmap*[n == 0 ? 1 : n]();
  std::uint8_t* user = nullptr;
  if (table != nullptr && userData != nullptr) {
    user = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(n) * userBytesPerEntry + 1]();
  }
  // Both new blocks must exist before the old ones are touched, so a failed allocation leaves the
  // arrays as they were.
  if (table == nullptr || (userData != nullptr && user == nullptr)) {
    delete[] table;
    return false;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    table[idMap[i]] = bitmaps[i];
    if (user != nullptr) {
      std::memcpy(user + static_cast<std::ptrdiff_t>(idMap[i]) * userBytesPerEntry,
                  userData + static_cast<std::ptrdiff_t>(i) * userBytesPerEntry, static_cast<std::size_t>(userBytesPerEntry));
    }
  }
  delete[] bitmaps;
  delete[] userData;
  delete[] idMap;
  bitmaps = table;
  userData = user;
  idMap = nullptr;
  count = n;
  return true;
}

namespace {

// Entries actually stored: an expanded table has holes, which are written as
// an id map of the present entries so that ids survive.
std::int32_t present_count(const GFXBitmapArray& a) {
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < a.count; ++i) n += a.bitmaps[i] != nullptr ? 1 : 0;
  return n;
}

}  // namespace

std::int32_t GFXBitmapArray::getSaveSize() const {
  const std::int32_t stored = present_count(*this);
  // Holes force an id list even without a map: with slots 0 and 3 filled out of 4, ids 0 and 3 are
  // stored, or the second bitmap would come back as 1.
  const bool ids = idMap != nullptr || stored != count;
  std::int32_t size = ids ? 24 + 4 * stored : 16;
  if (userData != nullptr) size += 8 + stored * userBytesPerEntry;
  for (std::int32_t i = 0; i < count; ++i) {
    if (bitmaps[i] != nullptr) size += bitmaps[i]->getSaveSize();
  }
  return size;
}

bool GFXBitmapArray::write(StreamIO& s, std::uint32_t flags) {
  const std::int32_t stored = present_count(*this);
  const bool ids = idMap != nullptr || stored != count;
  const auto idOf = [&](std::int32_t i) { return idMap != nullptr ? idMap[i] : i; };
  writeHeader(s, kZBMA, static_cast<std::uint32_t>(getSaveSize()));
  writeHeader(s, kHead, 8);
  // Counts the records after the head, not the head itself, to match the countdown in read.
  s.writeU32(static_cast<std::uint32_t>(stored + (userData != nullptr ? 1 : 0) + (ids ? 1 : 0)));
  s.writeI32(stored);
  if (userData != nullptr) {
    writeHeader(s, kUser, static_cast<std::uint32_t>(stored * userBytesPerEntry));
    for (std::int32_t i = 0; i < count; ++i) {
      if (bitmaps[i] != nullptr)
        s.write(static_cast<std::uint32_t>(userBytesPerEntry), userData + static_cast<std::ptrdiff_t>(i) * userBytesPerEntry);
    }
  }
  if (ids) {
    writeHeader(s, kRmap, static_cast<std::uint32_t>(4 * stored));
    for (std::int32_t i = 0; i < count; ++i) {
      if (bitmaps[i] != nullptr) s.writeI32(idOf(i));
    }
  }
  for (std::int32_t i = 0; i < count; ++i) {
    // Embedded bitmaps must stay tagged records for read to recognise them, so a request for BMP
    // output is masked off.
    if (bitmaps[i] != nullptr) bitmaps[i]->write(s, flags & ~kWriteBMP);
  }
  return ok(s);
}

bool GFXBitmapArray::save(std::string_view name, std::uint32_t flags) {
  FileWStream file;
  if (!file.create(name)) return false;
  return write(file, flags) && file.flush();
}

// Takes over the bitmap pointers in `in` but copies the ids and user bytes. The old bitmaps are
// deleted first, so `in` must not hold ones this array already owns. The ids are not checked here
// and must be ascending for lookups to work.
bool GFXBitmapArray::assign(std::int32_t n, GFXBitmap** in, const std::int32_t* ids, std::int32_t userBytes,
                            const std::uint8_t* user) {
  release();
  if (n < 0 || n > kMaxEntries || userBytes < 0 || userBytes > kMaxUserBytes) return false;
  bitmaps = new (std::nothrow) GFXBitmap*[n == 0 ? 1 : n]();
  if (bitmaps == nullptr) return false;
  count = n;
  for (std::int32_t i = 0; i < n; ++i) bitmaps[i] = in[i];
  if (ids != nullptr) {
    idMap = new (std::nothrow) std::int32_t[n == 0 ? 1 : n];
    if (idMap == nullptr) return false;
    std::copy(ids, ids + n, idMap);
  }
  if (user != nullptr && userBytes > 0) {
    userData = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(n) * userBytes + 1];
    if (userData == nullptr) return false;
    std::memcpy(userData, user, static_cast<std::size_t>(n) * userBytes);
    userBytesPerEntry = userBytes;
  }
  return true;
}
