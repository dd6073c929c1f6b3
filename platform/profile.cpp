#include "platform/profile.h"

#include "platform/files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path>& system_folder_override() {
  static std::optional<fs::path> folder;
  return folder;
}

std::int64_t& write_fault_budget() {
  static std::int64_t bytes = -1;
  return bytes;
}

[[nodiscard]] char fold(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

[[nodiscard]] bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

[[nodiscard]] bool is_blank(char c) { return c == ' ' || c == '\t'; }

[[nodiscard]] std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

[[nodiscard]] std::string_view unquote(std::string_view s) {
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
    return s.substr(1, s.size() - 2);
  }
  return s;
}

// One line of a profile file, classified once; the raw text is kept so that a
// rewrite leaves untouched lines exactly as they were.
struct Line {
  enum class Kind { other, section, entry };
  std::string raw;
  Kind kind = Kind::other;
  std::string_view name;   // section name or key, trimmed (views into raw)
  std::string_view value;  // entry value, trimmed and unquoted
};

// A line reads as far as its first NUL: callers see only C strings, and a NUL
// inside a value would hand on bytes past its end.
[[nodiscard]] std::string_view readable(const std::string& raw) {
  return std::string_view(raw).substr(0, raw.find('\0'));
}

void classify(Line& line) {
  const std::string_view text = trim(readable(line.raw));
  if (text.empty() || text.front() == ';') {
    line.kind = Line::Kind::other;
    return;
  }
  if (text.front() == '[') {
    const std::size_t close = text.find(']');
    line.kind = Line::Kind::section;
    line.name = trim(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return;
  }
  line.kind = Line::Kind::entry;
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) {
    line.name = text;
    line.value = {};
    return;
  }
  line.name = trim(text.substr(0, eq));
  line.value = unquote(trim(text.substr(eq + 1)));
}

// The parsed file. Lines own their text; the views point into it, so the
// vector is filled once and never copied.
class Document {
 public:
  Document() = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Reads the file; a missing file is an empty document. False on a read error.
  bool load(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) {
      exists_ = false;
      return !ec;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return false;
    exists_ = true;
    split(text.str());
    return true;
  }

  [[nodiscard]] bool exists() const { return exists_; }

  // Index of the first header of the section, or npos.
  [[nodiscard]] std::size_t find_section(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (lines_[i].kind == Line::Kind::section && same_name(lines_[i].name, section)) return i;
    }
    return npos;
  }

  // One past the last line of the section whose header is at index header.
  [[nodiscard]] std::size_t section_end(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Kind::section) ++i;
    return i;
  }

  [[nodiscard]] std::size_t find_key(std::size_t header, std::string_view key) const {
    const std::size_t end = section_end(header);
    for (std::size_t i = header + 1; i < end; ++i) {
      if (lines_[i].kind == Line::Kind::entry && same_name(lines_[i].name, key)) return i;
    }
    return npos;
  }

  [[nodiscard]] const Line* find_entry(std::string_view section, std::string_view key) const {
    const std::size_t header = find_section(section);
    if (header == npos) return nullptr;
    const std::size_t at = find_key(header, key);
    return at == npos ? nullptr : &lines_[at];
  }

  [[nodiscard]] const std::vector<Line>& lines() const { return lines_; }

  void replace(std::size_t at, std::string raw) {
    lines_[at].raw = std::move(raw);
    reclassify();
  }
  void insert(std::size_t at, std::string raw) {
    Line line;
    line.raw = std::move(raw);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    reclassify();
  }
  void erase(std::size_t from, std::size_t to) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(from),
                 lines_.begin() + static_cast<std::ptrdiff_t>(to));
    reclassify();
  }

  [[nodiscard]] std::string serialise() const {
    std::string out;
    for (const Line& line : lines_) {
      out += line.raw;
      out += "\r\n";
    }
    return out;
  }

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

 private:
  // Lines end at CR LF, LF or a lone CR; NUL bytes closing the file are no line.
  void split(std::string_view text) {
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find_first_of("\r\n", start);
      if (end == std::string_view::npos) end = text.size();
      Line line;
      line.raw = std::string(text.substr(start, end - start));
      lines_.push_back(std::move(line));
      start = end + 1;
      if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    reclassify();
  }
  // Moving lines can move short strings' buffers, so views are rebuilt.
  void reclassify() {
    for (Line& line : lines_) classify(line);
  }

  std::vector<Line> lines_;
  bool exists_ = false;
};

[[nodiscard]] bool has_line_break(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

[[nodiscard]] bool valid_section(std::string_view section) {
  return !has_line_break(section) && section.find(']') == std::string_view::npos;
}

[[nodiscard]] bool valid_key(std::string_view key) {
  const std::string_view t = trim(key);
  return !t.empty() && !has_line_break(key) && key.find('=') == std::string_view::npos &&
         t.front() != '[' && t.front() != ';';
}

// Stands for a crash part way through writing the new contents: the bytes
// that reached the disk sit in a temporary beside the file, which is untouched.
// The temporary is named as a killed run's would be (no process has the id).
bool crash_mid_write(const fs::path& file, std::string_view text) {
  const std::size_t written = std::min<std::size_t>(text.size(), static_cast<std::size_t>(write_fault_budget()));
  File partial;
  if (partial.open((file.string() + ".tmp2147483647_0"), OpenMode::write_truncate)) {
    (void)partial.write({reinterpret_cast<const std::uint8_t*>(text.data()), written});
  }
  return false;
}

std::uint64_t& replacement_count() {
  static std::uint64_t count = 0;
  return count;
}

// A crash or a full disk leaves either the old or the new file, never a mix.
bool replace_file(const fs::path& file, std::string_view text) {
  if (write_fault_budget() >= 0) return crash_mid_write(file, text);
  (void)remove_stale_temporaries(file.string());
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (write_file_atomic(file.string(), bytes) != FILE_OK) return false;
  ++replacement_count();
  return true;
}

// The copy of a file that an open ProfileBatch works on.
struct OpenBatch {
  fs::path file;  // lexically normal
  Document doc;
  bool loaded = false;
  bool changed = false;
  std::int32_t depth = 1;
};

std::vector<std::unique_ptr<OpenBatch>>& open_batches() {
  static std::vector<std::unique_ptr<OpenBatch>> batches;
  return batches;
}

OpenBatch* open_batch(const fs::path& file) {
  std::vector<std::unique_ptr<OpenBatch>>& batches = open_batches();
  if (batches.empty()) return nullptr;
  const fs::path normal = file.lexically_normal();
  for (const std::unique_ptr<OpenBatch>& b : batches) {
    if (b->file == normal) return b.get();
  }
  return nullptr;
}

// The document one call works on: an open batch's copy of the file, or the
// file read for this call alone.
class Source {
 public:
  explicit Source(const fs::path& file) : file_(file), batch_(open_batch(file)) {
    if (batch_ == nullptr) loaded_ = own_.load(file);
  }
  // Null when the file could not be read.
  [[nodiscard]] Document* document() {
    if (batch_ != nullptr) return batch_->loaded ? &batch_->doc : nullptr;
    return loaded_ ? &own_ : nullptr;
  }
  // After a change: a batch keeps it for its commit, a single call replaces the file now.
  bool changed() {
    if (batch_ != nullptr) {
      batch_->changed = true;
      return true;
    }
    return replace_file(file_, own_.serialise());
  }

 private:
  const fs::path& file_;
  OpenBatch* batch_;
  Document own_;
  bool loaded_ = false;
};

[[nodiscard]] std::string entry_line(std::string_view key, std::string_view value) {
  std::string raw(key);
  raw += '=';
  raw += value;
  return raw;
}

// Applies one write to doc. Returns whether anything changed.
bool apply_write(Document& doc, std::string_view section, const char* key, const char* value) {
  if (key == nullptr) {
    bool changed = false;
    for (std::size_t header = doc.find_section(section); header != Document::npos;
         header = doc.find_section(section)) {
      doc.erase(header, doc.section_end(header));
      changed = true;
    }
    return changed;
  }
  const std::size_t header = doc.find_section(section);
  if (value == nullptr) {
    if (header == Document::npos) return false;
    bool changed = false;
    for (std::size_t at = doc.find_key(header, key); at != Document::npos; at = doc.find_key(header, key)) {
      doc.erase(at, at + 1);
      changed = true;
    }
    return changed;
  }
  if (header == Document::npos) {
    const std::size_t end = doc.lines().size();
    doc.insert(end, "[" + std::string(section) + "]");
    doc.insert(end + 1, entry_line(key, value));
    return true;
  }
  const std::size_t at = doc.find_key(header, key);
  if (at != Document::npos) {
    std::string raw = entry_line(doc.lines()[at].name, value);
    if (raw == doc.lines()[at].raw) return false;
    doc.replace(at, std::move(raw));
    return true;
  }
  // After the section's last entry, so trailing blank lines and comments stay
  // between this section and the next.
  std::size_t insert_at = header + 1;
  const std::size_t end = doc.section_end(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    if (doc.lines()[i].kind == Line::Kind::entry) insert_at = i + 1;
  }
  doc.insert(insert_at, entry_line(key, value));
  return true;
}

}  // namespace

fs::path profile_system_folder() {
  if (system_folder_override()) return *system_folder_override();
  if (const char* env = std::getenv("IRONVALE_WINDOWS_DIR"); env != nullptr && *env != '\0') {
    return fs::path(env);
  }
  return fs::path(".");
}

void set_profile_system_folder(const fs::path& folder) { system_folder_override() = folder; }

fs::path profile_file_path(std::string_view name) {
  if (name.find_first_of("\\/") == std::string_view::npos) {
    return resolve_path((profile_system_folder() / std::string(name)).string());
  }
  return resolve_path(name);
}

std::size_t profile_get_string(const fs::path& file, std::string_view section, std::string_view key,
                               std::string_view def, char* buf, std::size_t size) {
  if (buf == nullptr || size == 0) return 0;
  Source source(file);
  // A default is given without its trailing blanks.
  std::string_view value = def;
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  if (const Document* doc = source.document()) {
    if (const Line* line = doc->find_entry(section, key)) value = line->value;
  }
  const std::size_t n = std::min(value.size(), size - 1);
  if (n > 0) std::memcpy(buf, value.data(), n);
  buf[n] = '\0';
  return n;
}

std::int32_t profile_get_int(const fs::path& file, std::string_view section, std::string_view key,
                             std::int32_t def) {
  Source source(file);
  const Document* doc = source.document();
  if (doc == nullptr) return def;
  const Line* line = doc->find_entry(section, key);
  if (line == nullptr || line->value.empty()) return def;
  std::string_view text = line->value;
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::uint32_t magnitude = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    magnitude = magnitude * 10u + static_cast<std::uint32_t>(c - '0');
  }
  if (negative) magnitude = 0u - magnitude;
  return static_cast<std::int32_t>(magnitude);
}

std::size_t profile_get_section(const fs::path& file, std::string_view section, char* buf,
                                std::size_t size) {
  if (buf == nullptr || size == 0) return 0;
  std::size_t used = 0;
  Source source(file);
  if (const Document* doc = source.document()) {
    const std::size_t header = doc->find_section(section);
    if (header != Document::npos) {
      const std::size_t end = doc->section_end(header);
      for (std::size_t i = header + 1; i < end; ++i) {
        const Line& line = doc->lines()[i];
        if (line.kind != Line::Kind::entry) continue;
        std::string text(line.name);
        if (readable(line.raw).find('=') != std::string_view::npos) text += "=" + std::string(line.value);
        // The entry, its NUL and the closing NUL must fit.
        if (used + text.size() + 2 > size) break;
        if (!text.empty()) std::memcpy(buf + used, text.data(), text.size());
        used += text.size();
        buf[used++] = '\0';
      }
    }
  }
  if (used == 0) {
    buf[0] = '\0';
    if (size > 1) buf[1] = '\0';
    return 0;
  }
  buf[used] = '\0';
  return used;
}

bool profile_write_string(const fs::path& file, std::string_view section, const char* key,
                          const char* value) {
  if (!valid_section(section)) return false;
  if (key != nullptr && !valid_key(key)) return false;
  if (value != nullptr && has_line_break(value)) return false;
  Source source(file);
  Document* doc = source.document();
  if (doc == nullptr) return false;
  if (!apply_write(*doc, section, key, value)) return true;
  return source.changed();
}

void profile_fail_writes_after(std::int64_t bytes) { write_fault_budget() = bytes; }

std::uint64_t profile_replacement_count() { return replacement_count(); }

ProfileBatch::ProfileBatch(const fs::path& file) : file_(file.lexically_normal()) {
  if (OpenBatch* open = open_batch(file_)) {
    ++open->depth;
    return;
  }
  outermost_ = true;
  auto batch = std::make_unique<OpenBatch>();
  batch->file = file_;
  batch->loaded = batch->doc.load(file_);
  open_batches().push_back(std::move(batch));
}

ProfileBatch::~ProfileBatch() {
  std::vector<std::unique_ptr<OpenBatch>>& batches = open_batches();
  for (auto it = batches.begin(); it != batches.end(); ++it) {
    if ((*it)->file != file_) continue;
    if (--(*it)->depth == 0) batches.erase(it);
    return;
  }
}

bool ProfileBatch::commit() {
  OpenBatch* open = open_batch(file_);
  if (open == nullptr || !open->loaded) return false;
  if (!outermost_ || !open->changed) return true;
  if (!replace_file(file_, open->doc.serialise())) return false;
  open->changed = false;
  return true;
}

}  // namespace platform
