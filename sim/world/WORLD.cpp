/*
 * Keeps the mission's objects in global stores, converts their little-endian file bytes and picks
 * the scenery near the camera. world_load reads scenery records from a file, and
 * world_static_object_create turns them into drawable records, ties them to waiting world objects
 * and hangs box shadows on them. Records and lists refer to one another by raw pointer, so a new
 * mission starts with world_reset, which empties them together. The shape set and the ground must
 * be ready before world_load, which drops unknown shapes and asks for ground heights.
 * world_objects_in_range relies on the scenery standing at the front of active_list_b.
 */
#include "WORLD.h"

#include "DOBJ.h"
#include "DUMMY.h"
#include "MAIN.h"
#include "ACTOR.h"
#include "KRNEW.h"
#include "SCENE.h"
#include "SHADOW.h"
#include "SIMSTUBS.h"
#include "VOLUME.h"
#include "COLOR.h"
#include "filstrm.h"
#include "kr_bsp.h"
#include "kr_shape.h"
#include "m_wrap.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// Built byte by byte, low byte first, so neither alignment nor the machine's byte order matters:
// 34 12 (hex) gives 0x1234. The caller guarantees that at + 1 lies inside the span.
std::uint16_t get16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::int32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
  // The bytes become unsigned before shifting, because a top byte of 0x80 or more would not fit a
  // signed int at bit 24. FE FF FF FF gives -2.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
                                   (static_cast<std::uint32_t>(b[at + 2]) << 16) |
                                   (static_cast<std::uint32_t>(b[at + 3]) << 24));
}
void put16(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::span<std::uint8_t> b, std::size_t at, std::int32_t value) {
  // Shifting the unsigned image keeps the two's complement bits: -2 is written as FE FF FF FF,
  // which get32 reads back as -2.
  const auto v = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Unforced calls of world_objects_in_range that may still reuse the last list; at 0 the next call
// rebuilds it.
std::int32_t range_countdown = 0;

}  // namespace

std::vector<WorldObject> world_objects;
std::array<DynamicObject, VEHICLE_POOL_SIZE> vehicle_pool;
std::array<EffectRecord, EFFECT_RING_SIZE> effect_ring;
std::int32_t effect_last_taken = 0;
DynamicObject player_object;
std::deque<SceneryRecord> scenery_records;
std::vector<DrawRecord*> active_list_a;
std::vector<DrawRecord*> active_list_b;

// Row 63 ("Bridge") is listed with the bridges and with the buildings; it is
// kept with the bridges, as its name says.
const std::array<ObjectType, OBJECT_TYPE_COUNT> object_types = {{
    {1300, 4, 2, 11, 0, 676},  // 0 Q-17
    {1301, 4, 2, 11, 0, 1457},  // 1 F-16
    {1302, 4, 2, 11, 0, 624},  // 2 OV-10
    {1303, 4, 2, 11, 0, 676},  // 3 A-37
    {1304, 1, 2, 8, 0, 416},  // 4 AH-64
    {1305, 0, 0, 1, 0, 93},  // 5 M-1
    {1306, 3, 1, 3, 0, 93},  // 6 M-2
    {1307, 0, 0, 1, 0, 93},  // 7 M-4
    {1308, 8, 1, 0, 0, 93},  // 8 HUMM-V
    {1309, 3, 1, 3, 0, 93},  // 9 M-113
    {1310, 8, 3, 0, 0, 93},  // 10 Supply Truck
    {1311, 8, 3, 0, 0, 93},  // 11 Bus
    {1312, 8, 3, 0, 0, 93},  // 12 Car
    {1313, 8, 3, 0, 0, 93},  // 13 Truck
    {1314, 8, 1, 0, 0, 93},  // 14 FA-A
    {1315, 8, 1, 0, 0, 93},  // 15 FA-B
    {1316, 8, 1, 0, 0, 93},  // 16 FA-C
    {1317, 8, 1, 0, 0, 93},  // 17 FA-D
    {1318, 8, 1, 0, 0, 93},  // 18 FA-E
    {1319, 8, 1, 0, 0, 93},  // 19 FA-F
    {1320, 20, 2, 8, 5, 1352},  // 20 MiG 21
    {1321, 20, 2, 8, 5, 1561},  // 21 MiG 29
    {1322, 20, 2, 8, 5, 832},  // 22 A-5
    {1323, 17, 2, 8, 5, 312},  // 23 Mi-24
    {1324, 20, 2, 8, 5, 520},  // 24 C-12
    {1325, 16, 0, 1, 0, 93},  // 25 T-72
    {1325, 16, 0, 1, 0, 93},  // 26 T-72
    {1326, 18, 1, 2, 1, 93},  // 27 BMP
    {1327, 26, 1, 0, 2, 93},  // 28 Scud
    {1328, 24, 1, 0, 2, 93},  // 29 Jeep
    {1310, 24, 3, 0, 2, 93},  // 30 Supply Truck
    {1329, 25, 1, 10, 4, 93},  // 31 ZSU-23
    {1330, 26, 1, 0, 2, 93},  // 32 BM-21
    {1331, 22, 1, 4, 4, 93},  // 33 SA-5
    {1332, 22, 1, 4, 4, 93},  // 34 SA-6
    {1333, 21, 1, 6, 4, 93},  // 35 SA-8
    {1334, 21, 1, 7, 4, 93},  // 36 SA-13
    {1335, 25, 1, 10, 4, 0},  // 37 Light AAA
    {1336, 25, 1, 10, 4, 0},  // 38 Heavy AAA
    {1337, 16, 0, 1, 0, 0},  // 39 Artillery
    {1338, 26, 1, 0, 7, 0},  // 40 Fixed Scud
    {1339, 26, 1, 0, 2, 0},  // 41 RODONG Missile
    {1340, 24, 3, 0, 2, 93},  // 42 Black Limo
    {1341, 24, 3, 0, 2, 93},  // 43 Mercedes
    {1312, 24, 3, 0, 2, 93},  // 44 Car
    {1342, 27, 1, 4, 2, 93},  // 45 Gunboat
    {1311, 24, 3, 0, 2, 93},  // 46 Bus
    {1313, 24, 3, 0, 2, 93},  // 47 Truck
    {1343, 24, 3, 0, 2, 93},  // 48 4x4 Vehicle
    {1344, 24, 3, 0, 2, 93},  // 49 Police Car
    {1345, 26, 1, 0, 7, 0},  // 50 ICBM
    {1300, 20, 2, 11, 5, 676},  // 51 Q-17
    {1346, 27, 0, 10, 2, 0},  // 52 Corvette
    {1347, 24, 3, 0, 7, 0},  // 53 Tent
    {1348, 24, 1, 0, 2, 93},  // 54 EA_C
    {1349, 24, 1, 0, 2, 93},  // 55 EA_D
    {1350, 23, 4, 0, 3, 0},  // 56 Bridge
    {1350, 23, 4, 0, 3, 0},  // 57 Bridge
    {1351, 23, 5, 0, 7, 0},  // 58 Bunker
    {1352, 23, 5, 0, 7, 0},  // 59 Shelter
    {1353, 23, 5, 0, 7, 0},  // 60 Radar Base
    {1354, 23, 5, 0, 7, 0},  // 61 Tall King
    {1355, 23, 5, 0, 7, 0},  // 62 Oil Derik
    {1350, 23, 4, 0, 3, 0},  // 63 Bridge
    {1356, 23, 5, 0, 7, 0},  // 64 Guard Tower
    {1357, 23, 5, 0, 7, 0},  // 65 Small Hangar
    {1358, 23, 5, 0, 7, 0},  // 66 Large Hangar
    {1359, 23, 5, 0, 7, 0},  // 67 Small Building
    {1360, 23, 5, 0, 7, 0},  // 68 Large Building
    {1361, 23, 5, 0, 7, 0},  // 69 Antenna Array
    {1362, 23, 5, 0, 7, 0},  // 70 Control Tower
    {1362, 23, 5, 0, 7, 0},  // 71 Control Tower
    {1363, 23, 5, 0, 7, 0},  // 72 Command Shelter
    {1347, 23, 3, 0, 7, 0},  // 73 Tent
    {1364, 23, 5, 0, 7, 0},  // 74 Hacienda
    {1365, 23, 5, 0, 7, 0},  // 75 Research Lab
    {1366, 23, 5, 0, 7, 0},  // 76 Processing Lab
    {1367, 23, 5, 0, 7, 0},  // 77 Powerhouse
    {1368, 23, 5, 0, 7, 0},  // 78 Storage Building
    {1369, 23, 5, 0, 7, 0},  // 79 Office Building
    {1370, 23, 5, 0, 7, 0},  // 80 Halvorn Building
    {1367, 23, 5, 0, 7, 0},  // 81 Powerhouse
    {1371, 23, 5, 0, 7, 0},  // 82 Maint. Building
    {1367, 23, 5, 0, 7, 0},  // 83 Powerhouse
    {1372, 23, 5, 0, 7, 0},  // 84 Generator
    {1373, 23, 5, 0, 7, 0},  // 85 Yellow Cake
    {1374, 23, 5, 0, 7, 0},  // 86 Oil Tank
    {1375, 23, 5, 0, 7, 0},  // 87 Colombian Home
    {1375, 23, 5, 0, 7, 0},  // 88 Colombian Home
    {1376, 23, 5, 0, 7, 0},  // 89 Iraqi Home
    {1376, 23, 5, 0, 7, 0},  // 90 Iraqi Home
    {1377, 23, 5, 0, 7, 0},  // 91 Korean Home
    {1377, 23, 5, 0, 7, 0},  // 92 Korean Home
    {1378, 23, 5, 0, 7, 0},  // 93 Monastary
    {1379, 23, 5, 0, 7, 0},  // 94 Mosque
    {1380, 7, 5, 0, 7, 0},  // 95 Temple
    {1375, 23, 5, 0, 7, 0},  // 96 Colombian Home
    {1376, 23, 5, 0, 7, 0},  // 97 Iraqi Home
    {1377, 23, 5, 0, 7, 0},  // 98 Korean Home
    {1381, 23, 5, 0, 7, 0},  // 99 Refinery
    {1382, 23, 5, 0, 7, 0},  // 100 Pipe
    {1383, 23, 5, 0, 7, 0},  // 101 Drug Factory
    {1383, 23, 5, 0, 7, 0},  // 102 Drug Factory
    {1384, 23, 5, 0, 7, 0},  // 103 Medium Building
    {1352, 23, 3, 0, 7, 0},  // 104 Shelter
    {1385, 23, 5, 0, 7, 0},  // 105 Fuel Tank
    {1386, 7, 5, 0, 0, 0},  // 106 Radar
    {1357, 7, 5, 0, 0, 0},  // 107 Small Hangar
    {1358, 7, 5, 0, 0, 0},  // 108 Large Hangar
    {1359, 7, 5, 0, 0, 0},  // 109 Small Building
    {1360, 7, 5, 0, 0, 0},  // 110 Large Building
    {1362, 7, 5, 0, 0, 0},  // 111 Control Tower
    {1362, 7, 5, 0, 0, 0},  // 112 Control Tower
    {1387, 7, 5, 0, 0, 0},  // 113 Command Center
    {1374, 7, 5, 0, 0, 0},  // 114 Oil Tank
    {1384, 7, 5, 0, 0, 0},  // 115 Medium Building
    {1388, 7, 5, 0, 0, 0},  // 116 Home
    {1389, 7, 5, 0, 0, 0},  // 117 Storage
    {1355, 7, 5, 0, 0, 0},  // 118 Oil Derik
    {1382, 7, 5, 0, 0, 0},  // 119 Pipe
    {1372, 7, 5, 0, 0, 0},  // 120 Generator
}};

// Fields are picked up one by one because the stored layout is packed: the 32-bit position starts
// at offset 30, which a plain struct would not reproduce. Coordinates come out as stored, without
// WORLD_OFFSET.
WorldObject world_object_decode(std::span<const std::uint8_t, WORLD_OBJECT_BYTES> b) {
  WorldObject o;
  o.kind = b[0];
  o.type = b[1];
  o.group = get16(b, 2);
  o.flags = b[4];
  o.vehicle = b[5];
  o.state = b[6];
  o.route = b[7];
  o.engagement = b[8];
  o.hits = b[9];
  o.cruise_speed = static_cast<std::int16_t>(get16(b, 10));
  o.speed = static_cast<std::int16_t>(get16(b, 12));
  o.target_slot = static_cast<std::int16_t>(get16(b, 14));
  o.target = 0;  // offset 16 held a running pointer: not meaningful in a file
  o.static_record = nullptr;
  // The signed cast matters: a stored 0xFFFF becomes -1, which is WO_NO_POINT.
  o.route_point = static_cast<std::int16_t>(get16(b, 20));
  o.relative_point = static_cast<std::int16_t>(get16(b, 22));
  o.ammo = static_cast<std::int16_t>(get16(b, 24));
  o.reload = static_cast<std::int16_t>(get16(b, 26));
  o.attack_mode = b[28];
  o.attack_phase = b[29];
  o.position = IntPoint3(get32(b, 30), get32(b, 34), get32(b, 38));
  o.orientation = IntEulerAngles(get32(b, 42), get32(b, 46), get32(b, 50));
  o.direction = IntPoint3(get32(b, 54), get32(b, 58), get32(b, 62));
  return o;
}

// Mirror of world_object_decode; an offset changed in one must change in the other. The running
// target and static_record are not stored, so a round trip loses both.
void world_object_encode(const WorldObject& o, std::span<std::uint8_t, WORLD_OBJECT_BYTES> b) {
  b[0] = o.kind;
  b[1] = o.type;
  put16(b, 2, o.group);
  b[4] = o.flags;
  b[5] = o.vehicle;
  b[6] = o.state;
  b[7] = o.route;
  b[8] = o.engagement;
  b[9] = o.hits;
  put16(b, 10, static_cast<std::uint16_t>(o.cruise_speed));
  put16(b, 12, static_cast<std::uint16_t>(o.speed));
  put16(b, 14, static_cast<std::uint16_t>(o.target_slot));
  // Fills the four bytes of the old pointer so that the output does not depend on what the buffer
  // held before.
  put32(b, 16, 0);
  put16(b, 20, static_cast<std::uint16_t>(o.route_point));
  put16(b, 22, static_cast<std::uint16_t>(o.relative_point));
  put16(b, 24, static_cast<std::uint16_t>(o.ammo));
  put16(b, 26, static_cast<std::uint16_t>(o.reload));
  b[28] = o.attack_mode;
  b[29] = o.attack_phase;
  put32(b, 30, o.position.x);
  put32(b, 34, o.position.y);
  put32(b, 38, o.position.z);
  put32(b, 42, o.orientation.pitch);
  put32(b, 46, o.orientation.roll);
  put32(b, 50, o.orientation.heading);
  put32(b, 54, o.direction.x);
  put32(b, 58, o.direction.y);
  put32(b, 62, o.direction.z);
}

// The reference points into a vector, so it must not be kept across anything that resizes
// world_objects. Index 0 passes the check although that entry is reserved.
WorldObject& world_object(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= world_objects.size())
    assertvm_fail("WORLD", 100, "world object index");
  return world_objects[static_cast<std::size_t>(index)];
}

const ObjectType& object_type(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= OBJECT_TYPE_COUNT) assertvm_fail("WORLD", 110, "object type");
  return object_types[static_cast<std::size_t>(index)];
}

// Compares addresses without reading the record, so effect, scenery and player records, and null,
// simply yield -1.
std::int32_t vehicle_index(const DrawRecord* record) {
  for (std::int32_t i = 0; i < VEHICLE_POOL_SIZE; ++i)
    if (record == &vehicle_pool[static_cast<std::size_t>(i)]) return i;
  return -1;
}

namespace {

// The box shadows the scenery records point at; they go with the records.
std::vector<std::unique_ptr<BoxShadow>>& box_shadow_store() {
  // The vector is allocated once and not destroyed at exit, so no shadow destructor runs during
  // static teardown, when other modules' globals may already be gone.
  static std::vector<std::unique_ptr<BoxShadow>>& store = *new std::vector<std::unique_ptr<BoxShadow>>;
  return store;
}

// Records and shadows must go together, since the records hold plain pointers to shadows owned by
// the store. The active lists are not touched here; the caller has to see that they keep no
// pointer to old scenery.
void scenery_clear() {
  scenery_records.clear();
  box_shadow_store().clear();
}

// The detail part of the shape's tree: the root's last child, then first
// children down to it; null when there is none.
const KrPartList* shadow_detail_part(const KrShape& shape) {
  // Without this an empty shape would ask for part -1 below.
  if (shape.getNumParts() == 0) return nullptr;
  const KrPartBase* node = shape.getPart(shape.getNumParts() - 1);
  // The depth limit ends the walk after 64 levels, even if the tree is malformed and leads back to
  // itself.
  for (std::int32_t depth = 0; node != nullptr && depth < 64; ++depth) {
    const auto* list = dynamic_cast<const KrPartList*>(node);
    // A leaf on the path has no children to follow, so the shape has no detail part to offer.
    if (list == nullptr) return nullptr;
    if (node->getClassId() == KR_CLASS_DETAIL_PART) return list;
    // An empty list gives null, which ends the loop and returns null.
    node = list->getNumParts() != 0 ? list->getPart(0) : nullptr;
  }
  return nullptr;
}

// Up to two shadows, one per child part standing on the ground.
void box_shadows_make(SceneryRecord& record) {
  // A shape number outside the set, or a slot with no shape loaded, leaves the record without
  // shadows.
  if (record.shape >= shape_set.size() || shape_set[record.shape].shape == nullptr) return;
  const KrPartList* detail = shadow_detail_part(*shape_set[record.shape].shape);
  if (detail == nullptr) return;
  std::size_t made = 0;
  // The limit of two matches the size of SceneryRecord::shadows. Parts that are skipped use up no
  // slot.
  for (std::int32_t i = 0; i < detail->getNumParts() && made < 2; ++i) {
    const KrPartBase* part = detail->getPart(i);
    if (part == nullptr) continue;
    const IntBox3& box = part->getBounds();
    // The part must start exactly at height 0 and rise at least 1: heights 0 to 40 cast a shadow,
    // while 5 to 40 (floating) and 0 to 0 (flat) do not.
    if (box.min.z != 0 || box.max.z < 1) continue;
    auto shadow = std::make_unique<BoxShadow>();
    shadow->setup(shadow_bitmap_name(record.shape), 1);
    // Of the record's angles just the heading is passed on. The sun's aim is read at this moment,
    // so it must be set before scenery is created.
    shadow->place(box, record.angles.heading, krnew_sun_aim());
    // The record borrows the pointer and the store owns the shadow. Growth of the store moves the
    // owning pointers, not the shadows, so the borrowed ones stay valid. The address is taken
    // before the move empties shadow.
    record.shadows[made++] = shadow.get();
    box_shadow_store().push_back(std::move(shadow));
  }
}

}  // namespace

// Leaves world_objects alone; that table belongs to the scenario load.
void world_reset() {
  for (DynamicObject& v : vehicle_pool) v = DynamicObject{};
  for (EffectRecord& e : effect_ring) e = EffectRecord{};
  effect_last_taken = 0;
  player_object = DynamicObject{};
  // The lists are emptied before the scenery they point at is destroyed.
  active_list_a.clear();
  active_list_b.clear();
  scenery_clear();
  // Makes the next range call build a fresh list instead of reusing one that points at the scenery
  // just cleared.
  world_range_reset();
}

// The position is returned as stored; world_load adds the world offset.
SceneryFileRecord scenery_file_record_decode(std::span<const std::uint8_t, SCENERY_FILE_RECORD_BYTES> b) {
  SceneryFileRecord r;
  r.shape = get16(b, 0);
  // Read as signed, an angle past half a turn turns negative but keeps its direction: 49152
  // becomes -16384, both three quarters of a 65536 turn.
  r.pitch = static_cast<std::int16_t>(get16(b, 2));
  r.roll = static_cast<std::int16_t>(get16(b, 4));
  r.heading = static_cast<std::int16_t>(get16(b, 6));
  r.position = IntPoint3(get32(b, 8), get32(b, 12), get32(b, 16));
  return r;
}

// Takes a shape number, not a row of object_types. Shapes not listed get shadows, so a new flat or
// shadowless shape has to be added here.
bool shape_has_box_shadow(std::int32_t shape) {
  switch (shape) {
    case 0: case 1: case 6: case 8: case 9: case 28: case 34: case 38: case 39: case 40: case 41:
    case 55: case 56: case 64:
      return false;
    default:
      return true;
  }
}

const char* shadow_bitmap_name(std::int32_t shape) {
  switch (shape) {
    case 20: return "arrayb.bmp";
    case 37: return "powerb.bmp";
    case 11: return "guardb.bmp";
    case 7: return "oilderb.bmp";
    case 10: return "grdtowb.bmp";
    default: return "shadowb.bmp";
  }
}

// Expects the final position, ground height included, because the same position is used for the
// target search and for placing. The returned reference stays valid as more scenery is added,
// since a deque does not move its elements at the end.
SceneryRecord& world_static_object_create(const SceneryFileRecord& file) {
  // Returns the index of a world object; 0 means none, which works because entry 0 is reserved.
  const std::int32_t waiting = actor_find_static_target(file.shape, file.position);
  scenery_records.emplace_back();
  SceneryRecord& r = scenery_records.back();
  r.sound = SOUND_NONE;
  r.angles = IntEulerAngles(file.pitch, file.roll, file.heading);
  dobj_place(r, file.shape, &file.position);
  // Set after placing and with OR, so the flags dobj_place leaves in the record are kept.
  r.flags2 |= DO2_SCENERY;
  if (waiting != 0) actor_link_static_target(waiting, r);
  // Comes last because box_shadows_make reads the shape and heading from the finished record.
  if (shape_has_box_shadow(file.shape)) box_shadows_make(r);
  return r;
}

// The old scenery goes first, so a missing file leaves none rather than the previous mission's.
// The active lists are not cleared here and must hold no old scenery by then.
void world_load(const char* prefix, std::int32_t mission) {
  scenery_clear();
  const std::string path = campaign_file_path(numbered_file_name(prefix, mission, "wld"), 0);
  FileRStream stream;
  if (!stream.open(path)) return;
  std::vector<SceneryFileRecord> records;
  std::array<std::uint8_t, SCENERY_FILE_RECORD_BYTES> bytes{};
  // An incomplete record at the end of the file fails the read and is dropped.
  while (stream.read(static_cast<std::uint32_t>(bytes.size()), bytes.data())) {
    SceneryFileRecord r = scenery_file_record_decode(bytes);
    // Wrapping addition keeps extreme file values from being signed overflow. A stored x of -1000
    // becomes 130072.
    r.position.x = wrap::add(r.position.x, WORLD_OFFSET);
    r.position.y = wrap::add(r.position.y, WORLD_OFFSET);
    records.push_back(r);
  }
  for (SceneryFileRecord& r : records) {
    if (r.shape >= shape_set.size()) continue;  // a shape the set does not hold is never drawn
    // Shapes 0, 1, 8 and 9 keep the height from the file; the others are stood on the ground. The
    // lookup uses x and y, so the offset must already be added.
    if (r.shape != 0 && r.shape != 1 && r.shape != 8 && r.shape != 9)
      r.position.z = ground_height(r.position);
    world_static_object_create(r);
  }
}

void world_range_reset() { range_countdown = 0; }

// The caller keeps list and count between calls and hands the count back, because a skipped
// refresh leaves list untouched. Records linked in the meantime show up at the next refresh, or at
// once with force.
std::int32_t world_objects_in_range(const Kr_CAM& camera, std::span<DrawRecord*, RANGE_LIST_LIMIT> list,
                                    std::int32_t previous_count, bool force) {
  if (!force && range_countdown > 0) {
    --range_countdown;
    return previous_count;
  }
  // The next 15 unforced calls return early, counting 15 down to 0, and the one after them
  // rebuilds. A forced call restarts the count too.
  range_countdown = 15;
  // Without an eye, distances are measured from the world origin.
  const IntPoint3 eye = camera.eye != nullptr ? camera.eye->position : IntPoint3(0, 0, 0);
  // The selection reaches as far as the view but at most 64000 units, which also bounds how much
  // scenery enters the list.
  const std::int64_t reach = std::min<std::int64_t>(scene_view_distance(), 64000);
  std::int32_t count = 0;
  auto append = [&](DrawRecord* r) {
    // Stops at 447 entries, so the last of the 448 slots stays unused.
    if (count >= RANGE_LIST_LIMIT - 1) assertvm_fail("WORLD", 500, "Too many objects in range!");
    list[static_cast<std::size_t>(count++)] = r;
  };
  // The front of list B is taken to be the scenery; the minimum keeps the loop inside the list if
  // fewer records are linked than exist.
  const std::size_t scenery = std::min(scenery_records.size(), active_list_b.size());
  for (std::size_t i = 0; i < scenery; ++i) {
    DrawRecord* r = active_list_b[i];
    // Widened to 64 bits because the difference of two 32-bit coordinates may not fit in 32.
    const std::int64_t dx = std::llabs(static_cast<std::int64_t>(r->position.x) - eye.x);
    const std::int64_t dy = std::llabs(static_cast<std::int64_t>(r->position.y) - eye.y);
    // Tests a square around the eye and ignores height. With a reach of 64000, offsets of 50000
    // and 60000 are inside although the straight distance is about 78000. Scenery left out loses
    // its on-screen flag, which would otherwise remain from an earlier frame.
    if (std::max(dx, dy) < reach)
      append(r);
    else
      r->flags2 &= static_cast<std::uint8_t>(~DO2_ON_SCREEN);
  }
  // Dynamic records go in whatever their distance, and they count towards the same limit.
  for (std::size_t i = scenery; i < active_list_b.size(); ++i) append(active_list_b[i]);
  return count;
}
