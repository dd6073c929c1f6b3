// Texture lists (".txl"): loaded from a file and from a volume entry (the
// pictures they name beside them), every texture checked to lie on its
// sheet, taken and let go by name as materials do, and saved again: a saved
// list reloads to the same bytes.

#include "fuzz.h"

#include "g_bitmap.h"
#include "kr_base.h"
#include "kr_tex.h"
#include "shape_data_writer.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Loads the input as a texture list twice, from a plain file and from a volume entry, and requires
// both loads to agree on success and on the bytes they save. The saved list must then load and
// save unchanged. The pictures a list can name are written as files once, and packed anew into the
// volume for each input. KrTextureManager keeps its sheets as global state that the helpers walk,
// so destroyAll has to stand between loads.
const char* const kPictures[] = {"t0", "t1", "wide"};

// Each pixel is seed + x + y, cut to 8 bits: in the 256 by 20 picture with seed 3 the last one is
// 3 + 255 + 19 = 277, stored as 21.
std::shared_ptr<GFXBitmap> picture(std::int32_t w, std::int32_t h, std::uint8_t seed) {
  std::shared_ptr<GFXBitmap> b(GFXBitmap::create(w, h));
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) *b->pixelAt(x, y) = static_cast<std::uint8_t>(seed + x + y);
  return b;
}

std::vector<NamedTexture> pictures() {
  return {{kPictures[0], picture(16, 16, 1)}, {kPictures[1], picture(40, 8, 2)}, {kPictures[2], picture(256, 20, 3)}};
}

std::vector<fuzz::Bytes> picture_bytes() {
  std::vector<fuzz::Bytes> out;
  for (const NamedTexture& t : pictures()) out.push_back(bitmap_bmp_bytes(*t.bitmap));
  return out;
}

void write_pictures_once() {
  static const bool written = [] {
    const std::vector<fuzz::Bytes> bytes = picture_bytes();
    for (std::size_t i = 0; i < bytes.size(); ++i) (void)fuzz::write_file(kPictures[i], bytes[i]);
    return true;
  }();
  (void)written;
}

std::string volume_with(std::span<const std::uint8_t> list) {
  const std::string path = fuzz::scratch_path("textures.vol");
  std::error_code ec;
  std::filesystem::remove(path, ec);
  VolumeRWStream volume;
  bool ok = volume.createVolume(path, 8, 256) && volume.addBytesByName("input.txl", VolumeStored, list);
  const std::vector<fuzz::Bytes> bytes = picture_bytes();
  for (std::size_t i = 0; i < bytes.size(); ++i) ok = ok && volume.addBytesByName(kPictures[i], VolumeStored, bytes[i]);
  // closeVolume stands before ok so that the volume is closed even after a failed step; the check
  // then demands that the writer took any list, however malformed.
  ok = volume.closeVolume() && ok;
  FUZZ_CHECK(ok);
  return path;
}

void check_sheets() {
  std::int32_t sheets = 0;
  for (const KrTextureManager::Sheet* s = KrTextureManager::firstSheet(); s != nullptr; s = s->next, ++sheets) {
    for (const KrTextureManager::MapDef* m = s->maps; m != nullptr; m = m->next) {
      FUZZ_CHECK(m->x >= 0 && m->y >= 0 && m->w >= 1 && m->h >= 1);
      // A texture may end exactly on the sheet's edge: x 240 with w 16 passes, x 241 does not.
      FUZZ_CHECK(m->x + m->w <= 256 && m->y + m->h <= 256);
      // The zero refCount holds only while no texture is taken, so call this straight after a load
      // or once everything is released.
      FUZZ_CHECK(m->sheet == s && m->sheetBitmap == s->bitmap && m->refCount == 0);
      const GFXBitmap& b = *m->bitmap;
      // volatile keeps the compiler from dropping the read, so a pixel buffer smaller than its
      // stated size can show up under a memory checker.
      volatile std::uint8_t corner = *b.pixelAt(b.width - 1, b.height - 1);
      (void)corner;
    }
  }
  FUZZ_CHECK(sheets == KrTextureManager::sheetCount());
}

fuzz::Bytes saved(const char* name) {
  const std::string path = fuzz::scratch_path(name);
  FUZZ_CHECK(KrTextureManager::saveList(path));
  return fuzz::read_file(path);
}

void take_and_release_all() {
  // Names are copied out before any is taken, so the walk over the sheets is finished when
  // getTexture and releaseTexture work on the manager. Textures without a name are passed over.
  std::vector<std::string> names;
  for (const KrTextureManager::Sheet* s = KrTextureManager::firstSheet(); s != nullptr; s = s->next)
    for (const KrTextureManager::MapDef* m = s->maps; m != nullptr; m = m->next)
      if (const char* n = KrTextureManager::nameOf(m)) names.emplace_back(n);
  for (const std::string& n : names) {
    KrTextureManager::MapDef* const m = KrTextureManager::getTexture(n.c_str(), nullptr);
    FUZZ_CHECK(m != nullptr);
    KrTextureManager::releaseTexture(m);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  write_pictures_once();
  KrTextureManager::destroyAll();
  kr_set_resource_volume(nullptr);
  kr_set_search_path(".");
  const std::string file = fuzz::write_file("input.txl", {data, size});
  const bool fileOk = KrTextureManager::loadList(file);
  check_sheets();
  // Stays empty after a refused load, and is then never compared, because both loads must agree
  // before the volume branch runs.
  const fuzz::Bytes fromFile = fileOk ? saved("from_file.txl") : fuzz::Bytes{};
  KrTextureManager::destroyAll();

  VolumeRStream volume;
  FUZZ_CHECK(volume.openVolume(volume_with({data, size})));
  kr_set_resource_volume(&volume);
  const bool volumeOk = KrTextureManager::loadList("input.txl");
  // The manager's side must not keep a pointer to this local volume, and the reload further down
  // is meant to read from files again.
  kr_set_resource_volume(nullptr);
  FUZZ_CHECK(fileOk == volumeOk);
  if (volumeOk) {
    check_sheets();
    FUZZ_CHECK(saved("from_volume.txl") == fromFile);
    take_and_release_all();
    KrTextureManager::destroyAll();
    // What the saver wrote loads back and saves to the same bytes.
    FUZZ_CHECK(KrTextureManager::loadList(fuzz::scratch_path("from_file.txl")));
    FUZZ_CHECK(saved("again.txl") == fromFile);
  }
  KrTextureManager::destroyAll();
  return 0;
}

IRONVALE_FUZZ_SEEDS(seeds) {
  std::string why;
  const std::string path = fuzz::scratch_path("seed.txl");
  // All seeds share one path, so each is read back before the next call overwrites it.
  if (write_texture_list(path, pictures(), why)) seeds.push_back({"three", fuzz::read_file(path)});
  if (write_texture_list(path, {pictures()[0]}, why)) seeds.push_back({"one", fuzz::read_file(path)});
  if (write_texture_list(path, {}, why)) seeds.push_back({"empty", fuzz::read_file(path)});
}
