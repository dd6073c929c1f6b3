#pragma once
// Message boxes. The sdl backend shows a real box (texts converted from the
// system's CP1252 bytes to UTF-8), falling back to standard error when no box
// can be shown. The headless backend never blocks: each box takes the next
// scripted answer, else the cautious default (Cancel or No; OK for an OK
// box), and is written to standard error as one line
//   BOX caption | text | answer
// with line breaks in the text written as \n. Every box is recorded for tests.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Button sets (the low four bits of the flags; other bits, such as icons, are ignored).
inline constexpr std::uint32_t MB_OK = 0x0;
inline constexpr std::uint32_t MB_OKCANCEL = 0x1;
inline constexpr std::uint32_t MB_YESNO = 0x4;
inline constexpr std::uint32_t MB_RETRYCANCEL = 0x5;
inline constexpr std::uint32_t MB_TYPEMASK = 0xF;
// Icons: shown as the box's kind in the sdl backend.
inline constexpr std::uint32_t MB_ICONHAND = 0x10;  // also MB_ICONSTOP, MB_ICONERROR
inline constexpr std::uint32_t MB_ICONQUESTION = 0x20;
inline constexpr std::uint32_t MB_ICONEXCLAMATION = 0x30;
inline constexpr std::uint32_t MB_ICONASTERISK = 0x40;  // also MB_ICONINFORMATION
inline constexpr std::uint32_t MB_ICONSTOP = MB_ICONHAND;
inline constexpr std::uint32_t MB_ICONERROR = MB_ICONHAND;
inline constexpr std::uint32_t MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr std::uint32_t MB_ICONINFORMATION = MB_ICONASTERISK;
// Modality and placement: accepted and recorded, no effect here.
inline constexpr std::uint32_t MB_SYSTEMMODAL = 0x1000;
inline constexpr std::uint32_t MB_TASKMODAL = 0x2000;
inline constexpr std::uint32_t MB_SETFOREGROUND = 0x10000;

// Answers.
inline constexpr std::int32_t IDOK = 1;
inline constexpr std::int32_t IDCANCEL = 2;
inline constexpr std::int32_t IDRETRY = 4;
inline constexpr std::int32_t IDYES = 6;
inline constexpr std::int32_t IDNO = 7;

// Shows a box with the given caption and text (CP1252 bytes) and the button
// set in flags; returns the answer id. Messages that arrive meanwhile stay
// queued for the pump.
std::int32_t message_box(std::string_view caption, std::string_view text, std::uint32_t flags);

// The answer a box gives when nobody answers it: IDOK for an OK box, else
// IDCANCEL or IDNO.
[[nodiscard]] std::int32_t default_box_answer(std::uint32_t flags);

// True when answer is one of the buttons of flags' set.
[[nodiscard]] bool box_answer_fits(std::uint32_t flags, std::int32_t answer);

// The word of an answer as the BOX line writes it: "OK", "Cancel", "Retry",
// "Yes", "No" ("?" for anything else).
[[nodiscard]] std::string_view box_answer_name(std::int32_t answer);

// ---- script and record (tests, harnesses) ------------------------------------

// Queues answers for the next boxes, in order, in either backend. An answer
// that is not a button of its box gives the box's default answer instead.
// At start the queue holds $IRONVALE_BOX_ANSWERS, a comma-separated list of
// the words "ok", "cancel", "retry", "yes", "no" (any case).
void box_script_answers(const std::vector<std::int32_t>& answers);

// Parses a comma-separated list of answer words; unknown words are skipped.
[[nodiscard]] std::vector<std::int32_t> parse_box_answers(std::string_view words);

// Drops every answer still queued.
void box_clear_script();

struct BoxRecord {
  std::string caption;  // as passed (CP1252)
  std::string text;
  std::uint32_t flags = 0;
  std::int32_t answer = 0;
};

// Every box shown since start (or the last clear), oldest first.
[[nodiscard]] std::vector<BoxRecord> box_records();
void box_clear_records();

// The BOX line for one box, without the line end.
[[nodiscard]] std::string box_line(std::string_view caption, std::string_view text,
                                   std::int32_t answer);

}  // namespace platform
