// The settings store of the demo: the shipped global.reg (campaigns, their
// missions, the music titles, the language) and a local.reg holding the
// preferences and a launch block for the first campaign's mission 0.

#include "demo.h"

#include "platform/profile.h"

#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// titles[i] is the display name of missions[i], and write_global reads all eight pairs. A shorter
// list would leave null pointers, from which put() can't build a std::string.
struct Campaign {
  const char* name;
  const char* missions[8];  // key (number, type, briefing letters) = display name
  const char* titles[8];
};

// Each key has a fixed width: two digits, three characters of type and five letters, with "AI"
// padded by a space. write_local relies on this when it cuts off the first six characters.
constexpr Campaign kCampaigns[] = {
    {"Iron Ridge",
     {"00BAIAACAB", "01CASBBACA", "02AI CAABB", "03BAIDABCA", "04CASAADCB", "05BAIBCDAA",
      "06AI ACBDA", "07CASDDCBA"},
     {"First Light", "Ridge Line", "Cold Wind", "Bridgehead", "Iron Gate", "Long Valley",
      "High Pass", "Last Stand"}},
    {"Grey Coast",
     {"00CASAABAC", "01BAICABAD", "02AI BBCAA", "03CASDACBB", "04BAIACDBA", "05AI DBCAA",
      "06CASCADBB", "07BAIBBDDA"},
     {"Landfall", "Harbour Run", "Sea Fog", "Lighthouse", "Salt Marsh", "Breakwater",
      "Tidewater", "Far Shore"}},
    {"Red Valley",
     {"00AI AACBA", "01BAIBADCA", "02CASCBADA", "03AI DCABB", "04BAIABDCC", "05CASBCADD",
      "06AI CDBAA", "07BAIDADCB"},
     {"Dust Devil", "River Ford", "Red Mesa", "Canyon", "Dry Lake", "Sun Gate", "Stone Road",
      "Valley End"}},
};

constexpr const char* kMusic[] = {"Take Off",     "Low Level", "Target Run", "Flak Alley",
                                  "Homeward",     "Briefing",  "Night Sortie", "Ridge Line",
                                  "Grey Horizon", "Red Dust",  "Debrief",    "Finale"};

// Keeps the first failure and ignores every later put, so callers can write a whole store without
// checking and ask ok() once at the end. The message then names the key that failed first.
class Writer {
 public:
  explicit Writer(fs::path file) : file_(std::move(file)) {}
  void put(const std::string& section, const std::string& key, const std::string& value) {
    if (ok_ && !platform::profile_write_string(file_, section, key.c_str(), value.c_str())) {
      ok_ = false;
      failed_ = section + "/" + key;
    }
  }
  // Numbers are stored as decimal text: Flags, given as 0x57, is written as "87".
  void put(const std::string& section, const std::string& key, int value) {
    put(section, key, std::to_string(value));
  }
  [[nodiscard]] bool ok(std::string& why) const {
    if (!ok_) why = "cannot write " + failed_ + " into " + file_.string();
    return ok_;
  }

 private:
  fs::path file_;
  bool ok_ = true;
  std::string failed_;
};

std::string campaign_section(const Campaign& c) { return std::string("Campaigns\\") + c.name; }

void write_global(Writer& g) {
  int index = 0;
  for (const Campaign& c : kCampaigns) g.put("Campaign List", "Campaign" + std::to_string(index++), c.name);
  g.put("Campaigns", "Campaign", static_cast<int>(std::size(kCampaigns)));
  for (std::size_t i = 0; i < std::size(kCampaigns); ++i) g.put("Campaigns", "Mission" + std::to_string(i), 8);
  // The campaign list counts from 0 but Dir and Ted count from 1, so Iron Ridge is Campaign0 with
  // Dir 1.
  int number = 1;
  for (const Campaign& c : kCampaigns) {
    const std::string section = campaign_section(c);
    // The shell takes "Path" and "Dir" to be the first two keys.
    g.put(section, "Path", section);
    g.put(section, "Dir", number);
    for (int m = 0; m < 8; ++m) g.put(section, c.missions[m], c.titles[m]);
    g.put(section, "Ted", number);
    ++number;
  }
  for (std::size_t i = 0; i < std::size(kMusic); ++i) g.put("Music", "Track" + std::to_string(i + 1), kMusic[i]);
  g.put("Language", "Installed", "english");
}

void write_local(Writer& l) {
  // A machine of the top class, music on, windowed.
  const char* p = "Preferences";
  const std::pair<const char*, int> prefs[] = {
      {"Flags", 0x57}, {"Music", 7}, {"Time", 2},   {"Shape", 4},  {"Detail", 2},
      {"Texture", 4},  {"Haze", 4},  {"Threat", 1}, {"Damage", 0}, {"Ammo", 0},
      {"Latency", 12}, {"JoyMinX", -1}, {"JoyMinY", -1}, {"JoyMinT", -1}, {"JoyMinR", -1},
      {"JoyMaxX", -1}, {"JoyMaxY", -1}, {"JoyMaxT", -1}, {"JoyMaxR", -1},
  };
  for (const auto& [key, value] : prefs) l.put(p, key, value);

  const Campaign& first = kCampaigns[0];
  const std::string pilot = "Demo Pilot";
  // The pilot's name links three places: the status, the pilot list and the section under Pilots.
  // All of them use this one string, so they can't drift apart.
  l.put("Status", "Pilot", pilot);
  l.put("Status", "Campaign", 0);
  l.put("Status", "Mission", 0);
  l.put("Pilot List", "Next", 1);
  l.put("Pilot List", "Pilot0", pilot);
  const std::string record = "Pilots\\" + pilot;
  for (const char* key : {"Campaign", "Mission", "Score", "Status"}) l.put(record, key, 0);
  for (int i = 0; i < 8; ++i) l.put(record, "Kills" + std::to_string(i), 0);
  for (int i = 0; i < 10; ++i) l.put(record, "Data" + std::to_string(i), 0);
  l.put(record, "BData", 0);

  // The launch block, in the order the shell writes it; the weapons give the
  // simulator's own default stores.
  const char* s = "Sim Data";
  // load and qty run in parallel, one pair for each position 0 to 9: Load3 is 1 with a Qty3 of 3.
  // Positions 1 to 8 are mirrored, 1 with 8 through 4 with 5, so change both sides together.
  const int load[10] = {0, 4, 3, 1, 6, 6, 1, 3, 4, 10};  // rocket pods on the middle pylons
  const int qty[10] = {2, 1, 2, 3, 1, 1, 3, 2, 1, 1};
  l.put(s, "Play_Mode", 2);
  // Only the first six characters of the key go in: "00BAIAACAB" becomes "00BAIA", which is the
  // number, the type and one briefing letter.
  l.put(s, "Mission", campaign_section(first) + "\\" + std::string(first.missions[0]).substr(0, 6));
  l.put(s, "Ammo", 0);
  l.put(s, "Q17", 0);
  l.put(s, "Threat", 1);
  for (int i = 0; i < 10; ++i) l.put(s, "Load" + std::to_string(i), load[i]);
  for (int i = 0; i < 10; ++i) l.put(s, "Qty" + std::to_string(i), qty[i]);
}

}  // namespace

DEMO_WRITER(100, "settings") {
  std::error_code ec;
  // Starting without the old files means that no key of an earlier run remains and that Path and
  // Dir really are the first keys of their sections. A file that isn't there is no error for
  // remove.
  for (const char* name : {"global.reg", "local.reg"}) fs::remove(dir / name, ec);
  Writer global(dir / "global.reg");
  write_global(global);
  if (!global.ok(why)) return false;
  Writer local(dir / "local.reg");
  write_local(local);
  return local.ok(why);
}
