/*
 * Holds surface materials and lists of them: how they are read, written, copied, and prepared for
 * drawing. Preparing a material finds its texture or nearest palette colour and from that its
 * render mode; preparations are counted, and the texture is given back on the last release. A list
 * stores one or more sets of equal size in a single array and owns each material in it.
 * kr_load_material_list() ties this together by opening a file, loading the list and preparing it.
 */
#include "kr_mat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "g_pal.h"
#include "g_poly.h"
#include "g_surfac.h"
#include "kr_base.h"
#include "kr_gfx.h"
#include "kr_read.h"
#include "streamio.h"

namespace {

// Seven 4-byte fields and the 4-byte name length.
constexpr std::uint32_t kMaterialFixedSize = 32;
// The smallest stored material chunk: header and fixed fields.
constexpr std::uint32_t kMinMaterialChunk = 8 + kMaterialFixedSize;
// Upper limit on the slots reserved before any material has loaded.
constexpr std::int64_t kFirstReservation = 256;

// [type][(perspective ? 3 : 0) + lighting]
constexpr std::int32_t kRenderModes[4][6] = {
    {0, 0, 0, 0, 0, 0},
    {1, 2, 3, 1, 2, 3},
    {1, 2, 3, 1, 2, 3},
    {4, 5, 6, 7, 8, 9},
};

const char* const kLightingNames[3] = {"Unlit", "Flat", "Smooth"};

[[nodiscard]] const GFXPalette* surface_palette(const KrRenderInterface* ri) {
  if (ri == nullptr || ri->getSurface() == nullptr) return nullptr;
  return ri->getSurface()->getPalette();
}

// Skips by reading into a scratch buffer, so 100 bytes take reads of 64 and 36. A stream that ends
// early gives false.
bool skip_bytes(StreamIO& stream, std::uint32_t count) {
  std::uint8_t scratch[64];
  while (count > 0) {
    const std::uint32_t step = std::min<std::uint32_t>(count, sizeof scratch);
    if (!kr_read_all(stream, step, scratch)) return false;
    count -= step;
  }
  return true;
}

}  // namespace

ClassItem* kr_factory_material(StreamIO& stream, void* argument) {
  return kr_make_and_read<KrMaterial>(stream, argument);
}

ClassItem* kr_factory_material_list(StreamIO& stream, void* argument) {
  return kr_make_and_read<KrMaterialList>(stream, argument);
}

// ---- KrMaterial ---------------------------------------------------------------------

KrMaterial::KrMaterial() = default;

KrMaterial::KrMaterial(const KrMaterial& other) : ClassItem(other) { *this = other; }

KrMaterial& KrMaterial::operator=(const KrMaterial& other) {
  if (this == &other) return *this;
  // Must come before the fields change, because release() looks at the old type to decide whether
  // a texture has to be given back. The other material's texture reference and prepare count are
  // not taken over, so the copy needs its own prepare().
  unprepare();
  type = other.type;
  wordA = other.wordA;
  lighting = other.lighting;
  wordB = other.wordB;
  paletteIndex = other.paletteIndex;
  rgb = other.rgb;
  flags = other.flags;
  std::memcpy(name, other.name, sizeof name);
  return *this;
}

KrMaterial::~KrMaterial() { unprepare(); }

void KrMaterial::setName(std::string_view text) {
  // A longer name is cut to leave room for the end byte, and the rest of the field is zeroed, so
  // strlen() on it is well defined.
  const std::size_t length = std::min(text.size(), kNameSize - 1);
  std::memcpy(name, text.data(), length);
  std::memset(name + length, 0, kNameSize - length);
}

void KrMaterial::prepare(const GFXPalette* palette) {
  // Only the first prepare does the work. Later ones just raise the count, and the palette they
  // pass is ignored.
  if (prepareCount++ != 0) return;
  switch (type) {
    case Null:
    case Palette:
      // These types have no use for texture flags; clearing them also removes the perspective bit,
      // so the render mode comes from the first three columns of the table.
      flags = 0;
      break;
    case RGB: {
      flags = 0;
      // An explicit palette wins; otherwise the one on the current interface's surface is used, if
      // there is one.
      const GFXPalette* const target = palette != nullptr ? palette : surface_palette(kr_current_render_interface());
      // Without any palette the colour stays as stored.
      if (target != nullptr) paletteIndex = target->nearestColor(rgb & 0xFFFFFF);
      break;
    }
    case Texture:
      texture = KrTextureManager::getTexture(name, nullptr);
      // The orientation bits start at bit 3, so 0x28 in that field is mapping 5 in mapUV().
      mapping = static_cast<std::int32_t>((flags & kOrientationMask) >> 3);
      break;
    default:
      break;
  }
  // Has to follow the texture lookup, since a texture material without a texture gets mode 0.
  setRenderMode();
}

void KrMaterial::setPerspective(bool on) {
  flags = on ? (flags | kPerspective) : (flags & ~kPerspective);
  setRenderMode();
}

void KrMaterial::setRenderMode() {
  // Types and lighting values from a file can be anything, and both index the table below, so they
  // are checked first.
  const bool known = type >= Null && type <= Texture && lighting >= Unlit && lighting <= Smooth;
  // A texture that was not found has no sheet to draw from.
  if (!known || (type == Texture && texture == nullptr)) {
    renderMode = 0;
    return;
  }
  // A smooth texture with perspective reads the last row at column 3 + 2, which is mode 9; without
  // perspective it is column 2, mode 6.
  renderMode = kRenderModes[type][((flags & kPerspective) != 0 ? 3 : 0) + lighting];
}

void KrMaterial::release() {
  // A release without a matching prepare does nothing.
  if (prepareCount == 0) return;
  if (--prepareCount != 0) return;
  if (type == Texture && texture != nullptr) KrTextureManager::releaseTexture(texture);
  texture = nullptr;
  mapping = kNoMapping;
}

// Starts over as a plain texture material and leaves it prepared once, so one release() or the
// destructor gives the texture back.
void KrMaterial::prepareTexture(std::string_view bitmap) {
  *this = KrMaterial();
  type = Texture;
  setName(bitmap);
  prepare(nullptr);
}

void KrMaterial::unprepare() {
  if (prepareCount == 0) return;
  // However many preparations are open, setting the count to 1 makes the next release the last
  // one.
  prepareCount = 1;
  release();
}

void KrMaterial::resolveRGB(const KrRenderInterface& ri) {
  if (type != RGB) return;
  const GFXPalette* const palette = surface_palette(&ri);
  if (palette == nullptr) return;
  paletteIndex = palette->nearestColor(rgb & 0xFFFFFF);
  // The change is lasting: the material is a palette material from now on, and a later prepare()
  // no longer searches for its colour. Without a palette it stays RGB and can be resolved later.
  type = Palette;
}

void KrMaterial::mapUV(const KrTexCoord& in, GFXTexCoord& out) const {
  // Before a texture is prepared there is no rectangle to scale to, so the coordinates pass
  // through unchanged.
  if (texture == nullptr || mapping == kNoMapping) {
    out.u = in.s;
    out.v = in.t;
    return;
  }
  float s = in.s;
  float t = in.t;
  // Mappings 1 to 3 mirror one or both axes, and 4 to 7 also swap them. Each case reads from in,
  // so a swap never sees a value already changed. Mapping 4 turns (0.25, 0.5) into (0.5, 0.75).
  switch (mapping) {
    case 1: s = 1.0f - in.s; break;
    case 2: t = 1.0f - in.t; break;
    case 3: s = 1.0f - in.s; t = 1.0f - in.t; break;
    case 4: s = in.t; t = 1.0f - in.s; break;
    case 5: s = 1.0f - in.t; t = 1.0f - in.s; break;
    case 6: s = in.t; t = in.s; break;
    case 7: s = 1.0f - in.t; t = in.s; break;
    default: break;
  }
  // Goes from fractions to texels on the sheet: s 0.5 on a texture 64 wide that starts at x 128
  // gives 160.
  out.u = s * texture->w + texture->x;
  out.v = t * texture->h + texture->y;
}

// Gives the whole sheet the texture lies on, which is why mapUV() adds the texture's own position.
const GFXBitmap* KrMaterial::getTextureBitmap() const {
  return texture != nullptr ? texture->sheetBitmap : nullptr;
}

std::uint32_t KrMaterial::getStoredSize() const {
  const std::size_t length = std::strlen(name);
  // A name is stored with its end byte, and an empty name takes no bytes at all: "wall" gives 32 +
  // 1 + 4 = 37. This has to agree with what write() puts out.
  return length == 0 ? kMaterialFixedSize : static_cast<std::uint32_t>(kMaterialFixedSize + 1 + length);
}

bool KrMaterial::read(StreamIO& stream, void*) {
  // All input goes into locals first, so a read that fails part way leaves the material as it was.
  std::int32_t fields[7] = {};
  for (std::int32_t& field : fields) {
    if (!kr_read_i32(stream, field)) return false;
  }
  std::uint32_t stored = 0;
  if (!kr_read_u32(stream, stored)) return false;
  // Inside a chunk, a name length larger than what is left of the chunk is refused before any of
  // the name is read.
  if (class_current_frame() != nullptr && stored > class_frame_remaining(stream)) return false;
  // The field holds 19 characters; the rest of a longer name is skipped.
  const std::uint32_t kept = std::min<std::uint32_t>(stored, kNameSize - 1);
  char text[kNameSize] = {};
  if (!kr_read_all(stream, kept, text) || !skip_bytes(stream, stored - kept)) return false;
  // Gives back the old texture while type still says there is one; the new contents then need a
  // fresh prepare().
  unprepare();
  type = fields[0];
  wordA = fields[1];
  lighting = fields[2];
  wordB = fields[3];
  paletteIndex = fields[4];
  rgb = static_cast<std::uint32_t>(fields[5]);
  flags = static_cast<std::uint32_t>(fields[6]);
  std::memcpy(name, text, sizeof name);
  return true;
}

bool KrMaterial::write(StreamIO& stream, void*) const {
  const std::uint32_t length = static_cast<std::uint32_t>(std::strlen(name));
  const std::uint32_t stored = length == 0 ? 0 : length + 1;
  bool ok = stream.writeI32(type) && stream.writeI32(wordA) && stream.writeI32(lighting) &&
            stream.writeI32(wordB) && stream.writeI32(paletteIndex) && stream.writeU32(rgb) &&
            stream.writeU32(flags) && stream.writeU32(stored);
  if (ok && stored != 0) ok = stream.write(stored, name);
  return ok;
}

void KrMaterial::dump(std::int32_t detail, std::int32_t indent) const {
  ClassItem::dump(detail, indent);
  if (detail == 0) return;
  const int pad = indent;
  switch (type) {
    case Null:
      std::printf("%*cNull\n", pad, ' ');
      return;
    case Palette:
      std::printf("%*cPalette: #%d, ", pad, ' ', static_cast<int>(paletteIndex));
      break;
    case RGB:
      // Red is the low byte and blue the third, so 0x0000FF prints as (255,0,0).
      std::printf("%*cRGB: (%d,%d,%d) ", pad, ' ', static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>((rgb >> 16) & 0xFF));
      break;
    case Texture:
      std::printf("%*cTexture: %s, ", pad, ' ', name);
      if ((flags & kTransparent) != 0) std::printf("Transparent, ");
      if ((flags & kTranslucent) != 0) std::printf("Translucent, ");
      if ((flags & kPerspective) != 0) std::printf("Perspective, ");
      break;
    default:
      std::printf("%*cGarbage material type\n", pad, ' ');
      return;
  }
  if (lighting >= Unlit && lighting <= Smooth) std::printf("%s\n", kLightingNames[lighting]);
}

// ---- KrMaterialList -------------------------------------------------------------------

KrMaterialList::KrMaterialList(std::int32_t count, std::int32_t sets)
    : fnMaterials(std::max(count, 0)), setCount(std::max(sets, 1)) {
  // An empty list keeps no array at all, so the loops over total() never touch the pointer.
  if (total() == 0) return;
  materials = static_cast<KrMaterial**>(arena_alloc(sizeof(KrMaterial*) * static_cast<std::size_t>(total())));
  for (std::int32_t i = 0; i < total(); ++i) materials[i] = new KrMaterial;
}

KrMaterialList::KrMaterialList(const KrMaterialList& other)
    : ClassItem(other), fnMaterials(other.fnMaterials), setCount(other.setCount) {
  if (total() == 0) return;
  materials = static_cast<KrMaterial**>(arena_alloc(sizeof(KrMaterial*) * static_cast<std::size_t>(total())));
  // Each material is copied into a new object, so the two lists share nothing and can be destroyed
  // in either order. The copies start unprepared.
  for (std::int32_t i = 0; i < total(); ++i) materials[i] = new KrMaterial(*other.materials[i]);
}

KrMaterialList::~KrMaterialList() { destroyMaterials(); }

void KrMaterialList::destroyMaterials() {
  if (materials != nullptr) {
    // Relies on the counts still describing the old array, so it has to run before they are
    // changed.
    for (std::int32_t i = 0; i < total(); ++i) delete materials[i];
    arena_free(materials);
  }
  materials = nullptr;
}

void KrMaterialList::setCurrentSet(std::int32_t s) {
  if (s < 0 || s >= setCount) return;
  currentSet = s;
  // With 10 materials per set, set 2 starts at 20, and getMaterial(3) then returns entry 23.
  firstIndex = s * fnMaterials;
}

KrMaterial* KrMaterialList::getMaterial(std::int32_t m) const {
  if (m < 0 || m >= fnMaterials) return nullptr;
  return materials[firstIndex + m];
}

// Counts across all sets, whichever is current, unlike getMaterial().
KrMaterial* KrMaterialList::getMaterialAt(std::int32_t i) const {
  return i >= 0 && i < total() ? materials[i] : nullptr;
}

void KrMaterialList::prepare(const GFXPalette* palette) {
  // Covers the materials of all sets, so switching the current set needs no further preparation.
  for (std::int32_t i = 0; i < total(); ++i) materials[i]->prepare(palette);
}

void KrMaterialList::release() {
  for (std::int32_t i = 0; i < total(); ++i) materials[i]->release();
}

void KrMaterialList::resolveRGB(const KrRenderInterface& ri) {
  for (std::int32_t i = 0; i < total(); ++i) materials[i]->resolveRGB(ri);
}

std::uint32_t KrMaterialList::getStoredSize() const {
  // The two counts that write() puts ahead of the materials.
  std::uint32_t size = 8;
  for (std::int32_t i = 0; i < total(); ++i) size += class_chunk_size(*materials[i]);
  return size;
}

std::uint32_t KrMaterialList::getMemorySize() const {
  std::uint32_t size = sizeof(KrMaterialList) + static_cast<std::uint32_t>(sizeof(KrMaterial*)) * total();
  for (std::int32_t i = 0; i < total(); ++i) size += materials[i]->getMemorySize();
  return size;
}

bool KrMaterialList::read(StreamIO& stream, void* argument) {
  // A list never holds a list: refusing one keeps a file of nested list
  // chunks from recursing as deep as it is long.
  static bool reading = false;
  if (reading) return false;
  struct Scope {
    Scope() { reading = true; }
    ~Scope() { reading = false; }
  } const scope;
  std::int32_t count = 0;
  std::int32_t sets = 0;
  if (!kr_read_i32(stream, count) || !kr_read_i32(stream, sets)) return false;
  // Multiplied in 64 bits, so two large counts cannot wrap round to a small total and pass the
  // check.
  const std::int64_t wanted = std::int64_t{count} * sets;
  if (count < 0 || sets < 1 || wanted > INT32_MAX) return false;
  // Materials are taken by count, even past a chunk end stated too short, so
  // the count is held to what actually loads rather than trusted up front;
  // the stated size bounds only a first, small reservation.
  std::vector<KrMaterial*> loaded;
  // Takes the smallest of three limits: 1000 wanted materials with 400 bytes left reserve 400 / 40
  // = 10 slots. The vector still grows if more of them load.
  loaded.reserve(static_cast<std::size_t>(std::min<std::int64_t>(
      {wanted, class_frame_remaining(stream) / kMinMaterialChunk, kFirstReservation})));
  bool ok = true;
  while (ok && static_cast<std::int64_t>(loaded.size()) < wanted) {
    ClassItem* const object = class_load(stream, argument);
    // Any other class, or no object at all, ends the load. The stray object is deleted here
    // because it never reaches the loaded list.
    auto* const material = dynamic_cast<KrMaterial*>(object);
    if (material == nullptr) {
      delete object;
      ok = false;
    } else {
      loaded.push_back(material);
    }
  }
  // The list's own contents are untouched up to this point, so a failed read only has to free what
  // it loaded itself.
  if (!ok) {
    for (KrMaterial* m : loaded) delete m;
    return false;
  }
  // The old array goes first, while the counts that measure it are still in place.
  destroyMaterials();
  fnMaterials = count;
  setCount = sets;
  currentSet = 0;
  firstIndex = 0;
  if (!loaded.empty()) {
    materials = static_cast<KrMaterial**>(arena_alloc(sizeof(KrMaterial*) * loaded.size()));
    std::copy(loaded.begin(), loaded.end(), materials);
  }
  return true;
}

bool KrMaterialList::write(StreamIO& stream, void* argument) const {
  if (!stream.writeI32(fnMaterials) || !stream.writeI32(setCount)) return false;
  // Writes set after set in array order, the same order in which read() fills the array.
  for (std::int32_t i = 0; i < total(); ++i) {
    if (!class_store(*materials[i], stream, argument)) return false;
  }
  return true;
}

void KrMaterialList::dump(std::int32_t detail, std::int32_t indent) const {
  ClassItem::dump(detail, indent);
  if (detail == 0) return;
  std::printf("%*cfnMaterials: %d\n", static_cast<int>(indent), ' ', static_cast<int>(fnMaterials));
  // Each level lowers the detail by one, so detail 1 gives the materials only their base line.
  for (std::int32_t i = 0; i < total(); ++i) materials[i]->dump(detail - 1, indent + 1);
}

KrMaterialList* kr_load_material_list(std::string_view fileName, const GFXPalette* palette) {
  const KrSearchPath scope(fileName);
  StreamIO* const stream = kr_open_resource(scope.fileName());
  if (stream == nullptr) return nullptr;
  ClassItem* const object = class_load(*stream, nullptr);
  // The stream is closed before the result is looked at, so each path below leaves it closed.
  kr_close_resource(stream);
  auto* const list = dynamic_cast<KrMaterialList*>(object);
  if (list == nullptr) {
    delete object;
    return nullptr;
  }
  // The caller owns the returned list, which is already prepared once. Null means that the file
  // did not open or did not hold a material list.
  list->prepare(palette);
  return list;
}
