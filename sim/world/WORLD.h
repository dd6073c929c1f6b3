#pragma once
// The simulator's object records: the mission's world objects (read from the
// scenario), the fixed object type table, the drawable records (the player's
// aircraft, the vehicle pool, the effect ring, the scenery of the world-object
// file), the two active lists, the world-object file and the per-frame range
// selection of scenery.

#include "m_base.h"
#include "sfx.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

class BoxShadow;
struct Kr_CAM;
struct SceneryRecord;

// ---- world objects ----------------------------------------------------------------

// Kind byte: low four bits the kind, bit 0x10 the side.
inline constexpr std::uint8_t WO_KIND_MASK = 0x0F;
inline constexpr std::uint8_t WO_SIDE = 0x10;
inline constexpr std::uint8_t WO_KIND_HELICOPTER = 1;
inline constexpr std::uint8_t WO_KIND_AIRCRAFT = 4;
inline constexpr std::uint8_t WO_KIND_STATIC = 7;

// flags
inline constexpr std::uint8_t WO_DESTROYED = 0x01;
inline constexpr std::uint8_t WO_MISSILE_SITE = 0x02;
inline constexpr std::uint8_t WO_KILL_PENDING = 0x04;
inline constexpr std::uint8_t WO_WEAPONS_FREE = 0x08;
inline constexpr std::uint8_t WO_ROUTE_BACKWARDS = 0x10;
inline constexpr std::uint8_t WO_DORMANT = 0x20;
inline constexpr std::uint8_t WO_ACTIVE = 0x40;

// state
inline constexpr std::uint8_t WO_STATE_START_ROUTE = 0;
inline constexpr std::uint8_t WO_STATE_IDLE = 1;
inline constexpr std::uint8_t WO_STATE_STRAIGHT = 2;
inline constexpr std::uint8_t WO_STATE_TURNING = 4;
inline constexpr std::uint8_t WO_STATE_ATTACK_GROUND = 8;
inline constexpr std::uint8_t WO_STATE_ATTACK_AIR = 16;

// engagement
inline constexpr std::uint8_t WO_HIDDEN = 0x01;
inline constexpr std::uint8_t WO_NOT_TARGET = 0x02;
inline constexpr std::uint8_t WO_SHOT_MODE = 0x04;
inline constexpr std::uint8_t WO_AA_MODE = 0x08;
inline constexpr std::uint8_t WO_HIT_BY_UNIT = 0x10;
inline constexpr std::uint8_t WO_FALLING = 0x20;

inline constexpr std::uint8_t WO_NO_VEHICLE = 255;
inline constexpr std::int16_t WO_NO_POINT = -1;
inline constexpr std::int32_t WORLD_OFFSET = 131072;  // added to x and y at load
inline constexpr std::size_t WORLD_OBJECT_BYTES = 66;

// A world object as the simulation runs it. Where the stored record held a
// pointer (offset 16) the running one keeps typed references.
struct WorldObject {
  std::uint8_t kind = 0;
  std::uint8_t type = 0;  // row of object_types; checked < 121 at load
  std::uint16_t group = 0;
  std::uint8_t flags = 0;
  std::uint8_t vehicle = WO_NO_VEHICLE;  // kind 7: 1 when its scenery is linked
  std::uint8_t state = 0;
  std::uint8_t route = 0;
  std::uint8_t engagement = 0;
  std::uint8_t hits = 0;
  std::int16_t cruise_speed = 0;
  std::int16_t speed = 0;
  std::int16_t target_slot = 0;
  std::int16_t target = 0;                      // world object index, 0 none
  SceneryRecord* static_record = nullptr;       // kind 7: its scenery record
  std::int16_t route_point = WO_NO_POINT;
  std::int16_t relative_point = WO_NO_POINT;
  std::int16_t ammo = 0;
  std::int16_t reload = 0;
  std::uint8_t attack_mode = 0;
  std::uint8_t attack_phase = 0;
  IntPoint3 position{0, 0, 0};
  IntEulerAngles orientation{0, 0, 0};
  IntPoint3 direction{0, 0, 0};

  [[nodiscard]] std::uint8_t kindClass() const { return kind & WO_KIND_MASK; }
  [[nodiscard]] bool side1() const { return (kind & WO_SIDE) != 0; }
  [[nodiscard]] bool destroyed() const { return (flags & WO_DESTROYED) != 0; }
};

// The stored 66 bytes <-> the running record. The stored target word is
// read and ignored; the writer emits 0.
[[nodiscard]] WorldObject world_object_decode(std::span<const std::uint8_t, WORLD_OBJECT_BYTES> bytes);
void world_object_encode(const WorldObject& object, std::span<std::uint8_t, WORLD_OBJECT_BYTES> bytes);

// The mission's world objects: entry 0 reserved, entry 1 the player.
// Filled by scenario_load, alive to the end of the process.
extern std::vector<WorldObject> world_objects;
// Entry index of world_objects; an index outside the table ends the
// program through "System Assert" (module WORLD).
[[nodiscard]] WorldObject& world_object(std::int32_t index);

// ---- object types ------------------------------------------------------------------

struct ObjectType {
  std::uint32_t name_id;
  std::uint8_t kind;  // as WorldObject::kind
  std::uint8_t object_class;  // OBJECT_CLASS_*
  std::uint8_t weapon_class;  // 0..11
  std::uint8_t kill_class;    // 0..7, index of the result's kill counter
  std::uint16_t cruise_speed;
};

inline constexpr std::uint8_t OBJECT_CLASS_ARMOUR = 0;
inline constexpr std::uint8_t OBJECT_CLASS_ARMED = 1;
inline constexpr std::uint8_t OBJECT_CLASS_AIRCRAFT = 2;
inline constexpr std::uint8_t OBJECT_CLASS_SOFT = 3;
inline constexpr std::uint8_t OBJECT_CLASS_BRIDGE = 4;
inline constexpr std::uint8_t OBJECT_CLASS_BUILDING = 5;

inline constexpr std::size_t OBJECT_TYPE_COUNT = 121;
extern const std::array<ObjectType, OBJECT_TYPE_COUNT> object_types;
// Row index of the table; an index of 121 or more ends the program through
// "System Assert" (module WORLD). Scenario load checks every stored index.
[[nodiscard]] const ObjectType& object_type(std::int32_t index);

// ---- drawable records -----------------------------------------------------------------

// second flags
inline constexpr std::uint8_t DO2_HIDDEN = 0x80;
inline constexpr std::uint8_t DO2_SCENERY = 0x20;
inline constexpr std::uint8_t DO2_ATTACHED = 0x08;
inline constexpr std::uint8_t DO2_ON_SCREEN = 0x04;
inline constexpr std::uint8_t DO2_NO_ROUTINE = 0x02;
// flags
inline constexpr std::uint8_t DO_IN_USE = 0x80;
inline constexpr std::uint8_t DO_DECOY_USED = 0x40;
inline constexpr std::uint8_t DO_INBOUND = 0x20;  // weapon inbound or decoy claimed
inline constexpr std::uint8_t DO_TRACKED = 0x10;
inline constexpr std::uint8_t DO_SIDE = 0x08;
inline constexpr std::uint8_t DO_FLARE_MARK = 0x04;

struct DrawRecord;
// The per-frame (line-of-sight) routine of a record.
using DrawRoutine = void (*)(DrawRecord& record);

// The fields every drawable record shares.
struct DrawRecord {
  SoundHandle sound = SOUND_NONE;
  std::uint8_t flags2 = 0;
  std::uint8_t flags = 0;
  std::uint16_t shape = 0;
  std::int32_t radius = 0;
  IntPoint3 position{0, 0, 0};
  IntEulerAngles angles{0, 0, 0};
  DrawRoutine routine = nullptr;
  std::vector<std::uint8_t> counters;  // animation frame counters, one per sequence
  DrawRecord* link = nullptr;        // the link use of the counters word

  [[nodiscard]] bool inUse() const { return (flags & DO_IN_USE) != 0; }
};

// The 30 bytes of object-specific state. The first two words are the screen
// position while second flag 0x04 is set; the rest belongs to the modules
// that use the record.
struct ObjectState {
  std::int16_t screen_x = 0;
  std::int16_t screen_y = 0;
  union {
    struct {
      std::int32_t pitch_offset;  // attached vehicle: added to the object's angles
      std::int32_t roll_offset;
    } vehicle;
    std::int32_t longs[6];
    std::int16_t words[13];
    std::uint8_t bytes[26] = {};
  };
};
static_assert(sizeof(ObjectState::bytes) + 4 == 30);

struct DynamicObject : DrawRecord {
  ObjectState state;
  IntPoint3 velocity{0, 0, 0};
  std::int16_t reload = 0;  // sites
  std::int16_t lock = 0;    // sites
  std::array<std::uint8_t, 13> player_state{};
};

// A record of the effect ring: the shared fields only.
struct EffectRecord : DrawRecord {};

// A static record of the world-object file.
struct SceneryRecord : DrawRecord {
  IntPoint3 second_point{0, 0, 0};
  BoxShadow* shadows[2] = {nullptr, nullptr};
};

// ---- pools and lists --------------------------------------------------------------------

inline constexpr std::int32_t VEHICLE_POOL_SIZE = 50;
inline constexpr std::int32_t EFFECT_RING_SIZE = 64;
inline constexpr std::int32_t RANGE_LIST_LIMIT = 448;

extern std::array<DynamicObject, VEHICLE_POOL_SIZE> vehicle_pool;
extern std::array<EffectRecord, EFFECT_RING_SIZE> effect_ring;
extern std::int32_t effect_last_taken;  // 0 at start: the first search begins at 1
extern DynamicObject player_object;

// The scenery of the world-object file, in file order; never freed. A deque,
// so that the lists' pointers stay valid as records are added.
extern std::deque<SceneryRecord> scenery_records;

// List A: every linked record in linking order. List B: the scenery first
// (scenery_records.size() of them), then the linked dynamic records.
extern std::vector<DrawRecord*> active_list_a;
extern std::vector<DrawRecord*> active_list_b;

// Index of record in vehicle_pool, or -1 when it is not a pool record.
[[nodiscard]] std::int32_t vehicle_index(const DrawRecord* record);

// Empties pools, ring, player record, scenery and lists (a new mission, tests).
void world_reset();

// ---- world-object file and range ------------------------------------------------------------

inline constexpr std::size_t SCENERY_FILE_RECORD_BYTES = 20;

// One record of the world-object file (angles 16-bit, 65536 one turn).
struct SceneryFileRecord {
  std::uint16_t shape = 0;
  std::int16_t pitch = 0, roll = 0, heading = 0;
  IntPoint3 position{0, 0, 0};
};
[[nodiscard]] SceneryFileRecord scenery_file_record_decode(
    std::span<const std::uint8_t, SCENERY_FILE_RECORD_BYTES> bytes);

// True for the shapes that carry box shadows.
[[nodiscard]] bool shape_has_box_shadow(std::int32_t shape);
// The shadow bitmap of a scenery shape ("shadowb.bmp" for most).
[[nodiscard]] const char* shadow_bitmap_name(std::int32_t shape);

// Reads "s<mission>.wld" of the current campaign into scenery records, read
// until the first short record. A missing file leaves no scenery.
void world_load(const char* prefix, std::int32_t mission);
// Makes and links one scenery record from a file record (with the world
// offset already applied); returns it.
SceneryRecord& world_static_object_create(const SceneryFileRecord& record);

// The render candidates of this frame: in-range scenery, then every dynamic
// record of list B. Refreshes every 16th call unless forced; otherwise the
// previous count stays valid. 448 or more entries end in "System Assert".
std::int32_t world_objects_in_range(const Kr_CAM& camera, std::span<DrawRecord*, RANGE_LIST_LIMIT> list,
                                    std::int32_t previous_count, bool force);
// Forgets the refresh countdown (a new mission, tests).
void world_range_reset();
