// The combat share of the demo: "AA.DAT", and the enemies of the demo
// missions (anti-aircraft guns, a missile site, tanks on a route, a fighter)
// added to the scenarios the mission part wrote before this one.

#include "demo.h"

#include "SNARIO.h"
#include "aa_writer.h"
#include "m_wrap.h"
#include "scenario_writer.h"

#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

WorldObject enemy(std::uint8_t type, std::int32_t x, std::int32_t y) {
  WorldObject o;
  o.type = type;
  o.kind = object_types[type].kind;
  o.position = IntPoint3(x, y, 0);
  o.flags = WO_ACTIVE | WO_WEAPONS_FREE;
  o.state = WO_STATE_IDLE;
  o.route_point = WO_NO_POINT;
  o.target_slot = -1;
  o.ammo = 20;
  return o;
}

// Decoding moved objects and set route points by the world offset; the
// writer takes them as stored.
void undo_world_offsets(Scenario& s) {
  std::vector<bool> relative(s.route_points.size(), false);
  for (WorldObject& o : s.objects) {
    o.position.x = wrap::sub(o.position.x, WORLD_OFFSET);
    o.position.y = wrap::sub(o.position.y, WORLD_OFFSET);
    if (o.relative_point >= 0 && static_cast<std::size_t>(o.relative_point) < relative.size())
      relative[static_cast<std::size_t>(o.relative_point)] = true;
  }
  for (std::size_t i = 0; i < s.route_points.size(); ++i) {
    if (relative[i]) continue;
    IntPoint3& p = s.route_points[i];
    if (p.x != ROUTE_UNSET) p.x = wrap::sub(p.x, WORLD_OFFSET);
    if (p.y != ROUTE_UNSET) p.y = wrap::sub(p.y, WORLD_OFFSET);
  }
}

std::uint16_t add_object(Scenario& s, const WorldObject& o) {
  s.objects.push_back(o);
  const auto index = static_cast<std::uint16_t>(s.objects.size() - 1);
  (o.kind & WO_SIDE ? s.side1_list : s.side0_list).push_back(index);
  return index;
}

// A route over the given points at the end of the scenario's lists; its index.
std::uint8_t add_route(Scenario& s, std::initializer_list<IntPoint3> points, std::initializer_list<std::uint16_t> targets,
                       std::uint8_t flags) {
  RouteRecord r{0, flags, static_cast<std::uint8_t>(points.size()), static_cast<std::uint8_t>(targets.size()),
                static_cast<std::uint16_t>(s.route_target_list.size()),
                static_cast<std::uint16_t>(s.route_point_list.size())};
  for (const IntPoint3& p : points) {
    s.route_point_list.push_back(static_cast<std::uint16_t>(s.route_points.size()));
    s.route_points.push_back(p);
  }
  s.route_target_list.insert(s.route_target_list.end(), targets);
  s.routes.push_back(r);
  return static_cast<std::uint8_t>(s.routes.size() - 1);
}

// The guns and the site cover the way east from the airfield; the tanks
// drive at the convoy's road; the fighter patrols and engages the player.
void add_enemies(Scenario& s) {
  WorldObject gun = enemy(37, 6000, 3000);
  gun.engagement = WO_AA_MODE;
  add_object(s, gun);
  gun = enemy(38, 7000, 1200);
  gun.engagement = WO_AA_MODE;
  add_object(s, gun);
  WorldObject site = enemy(34, 12000, 4000);
  site.flags = static_cast<std::uint8_t>(site.flags | WO_MISSILE_SITE);
  add_object(s, site);

  const std::uint16_t convoy = 4 < s.objects.size() ? 4 : 1;
  const std::uint8_t road = add_route(s, {IntPoint3(16000, 2500, 0), IntPoint3(9000, 2000, 0)}, {convoy}, 0);
  for (const std::int32_t dy : {0, 400}) {
    WorldObject tank = enemy(25, 17000, 2500 + dy);
    tank.route = road;
    tank.state = WO_STATE_START_ROUTE;
    tank.cruise_speed = static_cast<std::int16_t>(object_types[25].cruise_speed);
    add_object(s, tank);
  }

  const std::uint8_t patrol =
      add_route(s, {IntPoint3(20000, 0, 4000), IntPoint3(20000, 12000, 4000), IntPoint3(8000, 8000, 4000)}, {1}, 0x20);
  WorldObject fighter = enemy(20, 22000, 6000);
  fighter.position.z = 4000;
  fighter.route = patrol;
  fighter.state = WO_STATE_START_ROUTE;
  add_object(s, fighter);
}

bool read_file(const fs::path& path, std::vector<std::uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool add_enemies_to(const fs::path& path, std::int32_t mission, std::string& why) {
  std::vector<std::uint8_t> bytes;
  if (!read_file(path, bytes)) return true;  // no such mission: nothing to arm
  Scenario s;
  ScenarioFault fault;
  if (!scenario_decode(bytes, s, fault)) {
    why = path.string() + ": " + fault.text;
    return false;
  }
  undo_world_offsets(s);
  if (mission > 0) add_enemies(s);
  return write_scenario_file(path, s, why);
}

}  // namespace

DEMO_WRITER(800, "AA.DAT") {
  if (!write_aa_file(dir / "AA.DAT", demo_aa_values(), why)) return false;
  for (std::int32_t m = 0; m < 3; ++m)
    if (!add_enemies_to(dir / "cmp1" / ("s" + std::to_string(m) + ".sss"), m, why)) return false;
  return true;
}
