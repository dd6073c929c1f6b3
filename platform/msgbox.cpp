/*
 * Answers message boxes from a script, from a box shown through a registered function, or from a
 * default for the box type, and records each one. message_box() takes the next scripted answer
 * first; without one it calls the shower unless headless, and uses the default when no box could
 * be shown. The script starts from an environment variable and can be extended or cleared in code.
 * Script and records share one mutex, which is held for each short access and not while a box is
 * on screen.
 */
#include "platform/msgbox.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/backend.h"
#include "platform/strings.h"
#include "sdl/sdl_backend.h"

namespace platform {
namespace {

struct BoxState {
  std::mutex mutex;
  std::deque<std::int32_t> script;
  std::vector<BoxRecord> records;

  // Runs at the first use of state(), so the variable is read once and later changes to it are not
  // seen.
  BoxState() {
    if (const char* words = std::getenv("IRONVALE_BOX_ANSWERS")) {
      const std::vector<std::int32_t> answers = parse_box_answers(words);
      script.assign(answers.begin(), answers.end());
    }
  }
};

BoxState& state() {
  static BoxState instance;
  return instance;
}

[[nodiscard]] bool take_scripted(std::int32_t& answer) {
  BoxState& s = state();
  const std::lock_guard lock(s.mutex);
  // The test and the pop happen under one lock, so two threads cannot take the same answer.
  if (s.script.empty()) return false;
  answer = s.script.front();
  s.script.pop_front();
  return true;
}

void record(std::string_view caption, std::string_view text, std::uint32_t flags,
            std::int32_t answer) {
  BoxState& s = state();
  const std::lock_guard lock(s.mutex);
  s.records.push_back({std::string(caption), std::string(text), flags, answer});
}

void write_line(std::string_view caption, std::string_view text, std::int32_t answer) {
  const std::string line = box_line(caption, text, answer) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

[[nodiscard]] char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

sdl::BoxShower& box_shower() {
  static sdl::BoxShower shower = nullptr;
  return shower;
}

}  // namespace

void sdl::set_box_shower(BoxShower shower) { box_shower() = shower; }

// A box that offers a choice gets its declining answer. The mask drops the other flag bits, so
// they do not affect the choice.
std::int32_t default_box_answer(std::uint32_t flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    default: return IDOK;
  }
}

bool box_answer_fits(std::uint32_t flags, std::int32_t answer) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return answer == IDOK || answer == IDCANCEL;
    case MB_RETRYCANCEL: return answer == IDRETRY || answer == IDCANCEL;
    case MB_YESNO: return answer == IDYES || answer == IDNO;
    // Types without a case count as a plain OK box here and in default_box_answer(); the two
    // switches must agree, or a default could fail to fit its own box.
    default: return answer == IDOK;
  }
}

std::string_view box_answer_name(std::int32_t answer) {
  switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDRETRY: return "Retry";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "?";
  }
}

// Blanks are dropped even inside a word, and unknown words are skipped without holding a place: "
// Yes, maybe,NO" gives IDYES, IDNO.
std::vector<std::int32_t> parse_box_answers(std::string_view words) {
  std::vector<std::int32_t> answers;
  while (!words.empty()) {
    const std::size_t comma = words.find(',');
    std::string word;
    for (const char c : words.substr(0, comma)) {
      if (c != ' ' && c != '\t') word += lower(c);
    }
    words = comma == std::string_view::npos ? std::string_view() : words.substr(comma + 1);
    if (word == "ok") answers.push_back(IDOK);
    else if (word == "cancel") answers.push_back(IDCANCEL);
    else if (word == "retry") answers.push_back(IDRETRY);
    else if (word == "yes") answers.push_back(IDYES);
    else if (word == "no") answers.push_back(IDNO);
  }
  return answers;
}

std::string box_line(std::string_view caption, std::string_view text, std::int32_t answer) {
  std::string line = "BOX " + cp1252_to_utf8(caption) + " | ";
  const std::string body = cp1252_to_utf8(text);
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r') {
      // CR LF counts as one break, and a lone CR or LF also becomes a written-out \n, so a box
      // stays on one output line.
      if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
      line += "\\n";
    } else if (body[i] == '\n') {
      line += "\\n";
    } else {
      line += body[i];
    }
  }
  line += " | ";
  line += box_answer_name(answer);
  return line;
}

std::int32_t message_box(std::string_view caption, std::string_view text, std::uint32_t flags) {
  std::int32_t answer = 0;
  const bool scripted = take_scripted(answer);
  // An answer that does not fit is still used up: a scripted IDYES for an OK/Cancel box yields
  // IDCANCEL, and the next box gets the next answer.
  if (scripted && !box_answer_fits(flags, answer)) answer = default_box_answer(flags);
  if (!scripted) {
    answer = default_box_answer(flags);
    const sdl::BoxShower show = box_shower();
    if (!is_headless() &&
        (show == nullptr || !show(cp1252_to_utf8(caption), cp1252_to_utf8(text), flags, answer))) {
      // The shower receives answer by name and may have changed it before failing, so the default
      // is set again.
      answer = default_box_answer(flags);
      write_line(caption, text, answer);  // nobody can see a box: tell stderr
    }
  }
  // Headless runs print scripted and default answers alike. The line above is limited to runs that
  // are not headless, so nothing is printed twice.
  if (is_headless()) write_line(caption, text, answer);
  record(caption, text, flags, answer);
  return answer;
}

void box_script_answers(const std::vector<std::int32_t>& answers) {
  BoxState& s = state();
  const std::lock_guard lock(s.mutex);
  s.script.insert(s.script.end(), answers.begin(), answers.end());
}

void box_clear_script() {
  BoxState& s = state();
  const std::lock_guard lock(s.mutex);
  s.script.clear();
}

std::vector<BoxRecord> box_records() {
  BoxState& s = state();
  const std::lock_guard lock(s.mutex);
  // Returns a copy made under the lock, so the caller can read it while other boxes are recorded.
  return s.records;
}

void box_clear_records() {
  BoxState& s = state();
  const std::lock_guard lock(s.mutex);
  s.records.clear();
}

}  // namespace platform
