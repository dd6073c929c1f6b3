/*
 * Keeps a queue of scripted input events and releases them as the frame clock reaches them. The
 * text of a script file, named by an environment variable, is cut into lines and words and parsed
 * into InputEvent values; code can append more through script_input. take_due_events then pops the
 * due events from the front. Queue and screen size live in one Script object, whose mutex each
 * access after construction takes.
 */
#include "headless_input.h"

#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"

namespace platform {
namespace {

struct Script {
  std::mutex mutex;
  std::deque<InputEvent> events;
  Point screen{1024, 768};

  // Runs within the first call of script(), whichever function makes it, so events from the file
  // sit ahead of those appended by code. An unset variable or unreadable file just leaves the
  // queue empty.
  Script() {
    const char* file = std::getenv("IRONVALE_INPUT_SCRIPT");
    if (file == nullptr || *file == '\0') return;
    std::vector<std::uint8_t> bytes;
    if (read_whole_file(file, bytes) != FILE_OK) return;
    const std::vector<InputEvent> parsed =
        parse_input_script(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    events.assign(parsed.begin(), parsed.end());
  }
};

Script& script() {
  static Script instance;
  return instance;
}

[[nodiscard]] std::string upper(std::string_view word) {
  std::string out(word);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

// The words are views into line, so its text must outlive them. Counting '\r' as a blank lets
// scripts with CRLF line ends parse alike.
[[nodiscard]] std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

[[nodiscard]] bool parse_number(std::string_view word, std::int64_t& out) {
  if (word.empty()) return false;
  bool negative = false;
  if (word[0] == '-') {
    negative = true;
    word.remove_prefix(1);
  }
  // Twelve digits stay far below the 64-bit limit, so the sum cannot overflow. A lone "-" is
  // refused here as well.
  if (word.empty() || word.size() > 12) return false;
  std::int64_t value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = negative ? -value : value;
  return true;
}

// Returns 0 for an unknown name. The order of the tests matters: "5" is taken as the digit key,
// code 53, while "05" falls through to the numeric form and gives code 5.
[[nodiscard]] std::uint16_t key_from_name(std::string_view name) {
  const std::string word = upper(name);
  if (word.size() == 1 && ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= '0' && word[0] <= '9'))) {
    return static_cast<std::uint16_t>(word[0]);
  }
  if (word.size() >= 2 && word[0] == 'F') {
    std::int64_t n = 0;
    // "F5" gives VK_F1 + 4. "F13" is out of range, matches nothing further down and ends as 0.
    if (parse_number(std::string_view(word).substr(1), n) && n >= 1 && n <= 12) {
      return static_cast<std::uint16_t>(VK_F1 + n - 1);
    }
  }
  static constexpr struct {
    const char* name;
    std::uint16_t key;
  } kNames[] = {{"ESC", VK_ESCAPE},   {"ESCAPE", VK_ESCAPE}, {"ENTER", VK_RETURN},
                {"RETURN", VK_RETURN}, {"SPACE", VK_SPACE},  {"TAB", VK_TAB},
                {"BACKSPACE", VK_BACK}, {"SHIFT", VK_SHIFT}, {"CTRL", VK_CONTROL},
                {"ALT", VK_MENU},     {"UP", VK_UP},         {"DOWN", VK_DOWN},
                {"LEFT", VK_LEFT},    {"RIGHT", VK_RIGHT},   {"PLUS", VK_ADD},
                {"MINUS", VK_SUBTRACT}};
  for (const auto& entry : kNames) {
    if (word == entry.name) return entry.key;
  }
  std::int64_t code = 0;
  if (parse_number(word, code) && code > 0 && code < 256) return static_cast<std::uint16_t>(code);
  return 0;
}

// The word count is part of each form, so a missing or extra word rejects the line. On false,
// event may be partly filled and must be discarded.
[[nodiscard]] bool parse_line(const std::vector<std::string_view>& w, InputEvent& event) {
  std::int64_t frame = 0;
  if (w.size() < 2 || !parse_number(w[0], frame) || frame < 0) return false;
  event = {};
  event.frame = static_cast<std::uint64_t>(frame);
  const std::string kind = upper(w[1]);
  if (kind == "KEY" && w.size() == 4) {
    const std::uint16_t key = key_from_name(w[2]);
    const std::string state = upper(w[3]);
    if (key == 0 || (state != "DOWN" && state != "UP")) return false;
    event.kind = state == "DOWN" ? InputKind::key_down : InputKind::key_up;
    event.a = key;
    return true;
  }
  // Takes exactly one byte, so a character that needs several bytes in UTF-8 is rejected.
  if (kind == "CHAR" && w.size() == 3 && w[2].size() == 1) {
    event.kind = InputKind::text;
    event.a = static_cast<unsigned char>(w[2][0]);
    return true;
  }
  if (kind == "MOVE" && w.size() == 4) {
    std::int64_t x = 0, y = 0;
    if (!parse_number(w[2], x) || !parse_number(w[3], y)) return false;
    // Keeps both coordinates within a signed 16-bit range.
    if (x < -32768 || x > 32767 || y < -32768 || y > 32767) return false;
    event.kind = InputKind::pointer;
    event.a = static_cast<std::int32_t>(x);
    event.b = static_cast<std::int32_t>(y);
    return true;
  }
  if (kind == "BUTTON" && (w.size() == 4 || w.size() == 5)) {
    const std::string which = upper(w[2]);
    const std::string state = upper(w[3]);
    const std::int32_t button = which == "LEFT" ? 0 : which == "RIGHT" ? 1 : which == "MIDDLE" ? 2 : -1;
    if (button < 0 || (state != "DOWN" && state != "UP")) return false;
    // Only a press can be double. "12 BUTTON LEFT DOWN DOUBLE" gives frame 12, a = 0 and b = 2;
    // without the last word b is 1.
    if (w.size() == 5 && (upper(w[4]) != "DOUBLE" || state != "DOWN")) return false;
    event.kind = state == "DOWN" ? InputKind::button_down : InputKind::button_up;
    event.a = button;
    event.b = w.size() == 5 ? 2 : 1;
    return true;
  }
  if (kind == "FOCUS" && w.size() == 3) {
    const std::string state = upper(w[2]);
    if (state != "ON" && state != "OFF") return false;
    event.kind = state == "ON" ? InputKind::focus_gained : InputKind::focus_lost;
    return true;
  }
  if (w.size() == 2) {
    if (kind == "MINIMISE" || kind == "MINIMIZE") event.kind = InputKind::minimised;
    else if (kind == "RESTORE") event.kind = InputKind::restored;
    else if (kind == "CLOSE") event.kind = InputKind::close;
    else if (kind == "PAINT") event.kind = InputKind::paint;
    else if (kind == "QUIT") event.kind = InputKind::quit;
    else return false;
    return true;
  }
  return false;
}

}  // namespace

// A bad line is counted and skipped, so one typo does not lose the rest. Blank lines and lines
// with only a comment are not counted.
std::vector<InputEvent> parse_input_script(std::string_view text, std::int32_t* bad_lines) {
  std::vector<InputEvent> events;
  std::int32_t bad = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline; text then becomes empty and ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    const std::vector<std::string_view> words = words_of(line);
    if (words.empty()) continue;
    InputEvent event;
    if (parse_line(words, event)) {
      events.push_back(event);
    } else {
      ++bad;
    }
  }
  if (bad_lines != nullptr) *bad_lines = bad;
  return events;
}

// Appends without sorting by frame: an event for frame 5 queued behind one for frame 10 is held
// until frame 10.
void script_input(const InputEvent& event) {
  Script& s = script();
  const std::lock_guard lock(s.mutex);
  s.events.push_back(event);
}

void script_input(const std::vector<InputEvent>& events) {
  Script& s = script();
  const std::lock_guard lock(s.mutex);
  s.events.insert(s.events.end(), events.begin(), events.end());
}

// If this is the first use, script() loads the file and its events are dropped here, so they
// cannot turn up later.
void clear_input_script() {
  Script& s = script();
  const std::lock_guard lock(s.mutex);
  s.events.clear();
}

void headless_set_screen_size(std::int32_t width, std::int32_t height) {
  Script& s = script();
  const std::lock_guard lock(s.mutex);
  s.screen = {width, height};
}

namespace headless {

// Adds to out without clearing it. The frame number is read once, so the whole batch is judged
// against the same frame.
void take_due_events(std::vector<InputEvent>& out) {
  Script& s = script();
  const std::lock_guard lock(s.mutex);
  const std::uint64_t now = clock_frame_number();
  // In order: a later-frame event blocks everything behind it.
  while (!s.events.empty() && s.events.front().frame <= now) {
    out.push_back(s.events.front());
    s.events.pop_front();
  }
}

bool has_pending_events() {
  Script& s = script();
  const std::lock_guard lock(s.mutex);
  return !s.events.empty();
}

Point screen_size() {
  Script& s = script();
  const std::lock_guard lock(s.mutex);
  return s.screen;
}

}  // namespace headless
}  // namespace platform
