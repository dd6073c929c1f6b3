#pragma once
// Profile files: the "[section]" / "key=value" text files both programs keep
// their settings in. Sections and keys compare without regard to ASCII case,
// the first of a repeated section or key wins, a missing file reads as empty,
// reads never create a file, and every write replaces the file atomically
// (a ProfileBatch makes several calls one replacement).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Maps a profile file name as the programs spell it to a host path: a name with
// a folder part (".\local.reg") is resolved against the working directory; a
// bare name ("BRACKMOOR.INI") lives in the system settings folder.
[[nodiscard]] std::filesystem::path profile_file_path(std::string_view name);

// The system settings folder bare profile names resolve into. Defaults to
// $IRONVALE_WINDOWS_DIR, else the working directory.
void set_profile_system_folder(const std::filesystem::path& folder);
[[nodiscard]] std::filesystem::path profile_system_folder();

// Copies the value of section/key (or def when the key is missing) into buf:
// at most size - 1 bytes and a NUL. Returns the number of bytes copied.
// An empty value and a missing key with def "" cannot be told apart.
std::size_t profile_get_string(const std::filesystem::path& file, std::string_view section,
                               std::string_view key, std::string_view def, char* buf,
                               std::size_t size);

// The value of section/key as a decimal integer: def when the key is missing
// or empty; else blanks, an optional sign and digits, wrapped to 32 bits (no
// digits give 0).
[[nodiscard]] std::int32_t profile_get_int(const std::filesystem::path& file,
                                           std::string_view section, std::string_view key,
                                           std::int32_t def);

// Copies the section's entries in file order as "key=value\0...\0\0" into buf.
// Only whole entries that fit (with the final NUL) are copied. Returns the
// number of bytes before the final NUL; 0 for a missing or empty section.
std::size_t profile_get_section(const std::filesystem::path& file, std::string_view section,
                                char* buf, std::size_t size);

// Writes section/key = value: replaced in place when the key exists, else
// appended to its section, else in a new section at the end. A null value
// deletes the key, a null key the whole section. Every other line is kept.
// Returns false, leaving the file as it was, when the write fails or a name or
// value would corrupt the file (line breaks, ']' in a section, '=' in a key,
// a key starting with '[' or ';').
bool profile_write_string(const std::filesystem::path& file, std::string_view section,
                          const char* key, const char* value);

// Makes the profile calls on one file, from construction to commit(), one
// step: the file is read once, every call reads and changes that copy, and
// commit() replaces the file once when anything changed. Batches on the same
// file nest and only the outermost writes; a batch that ends without commit()
// drops its changes. One thread.
class ProfileBatch {
 public:
  explicit ProfileBatch(const std::filesystem::path& file);
  ~ProfileBatch();
  ProfileBatch(const ProfileBatch&) = delete;
  ProfileBatch& operator=(const ProfileBatch&) = delete;

  // False, leaving the file as it was, when the file could not be read or
  // the replacement failed.
  [[nodiscard]] bool commit();

 private:
  std::filesystem::path file_;
  bool outermost_ = false;
};

// Profile files this process has replaced so far (for measurements).
[[nodiscard]] std::uint64_t profile_replacement_count();

// Test hook: the next atomic profile writes fail after this many bytes of the
// new contents reach the disk, as a crash or a full disk would leave them.
// A negative count switches the fault off.
void profile_fail_writes_after(std::int64_t bytes);

}  // namespace platform
