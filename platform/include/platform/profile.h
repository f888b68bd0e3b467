// Private-profile INI files with the behaviour the suite's settings files
// were written for:
// - section and key names compare without regard to ASCII case; the first of
//   duplicate sections or keys is the one that counts;
// - spaces and tabs around names and values are dropped; a value in a pair
//   of double or of single quotes loses the quotes;
// - a UTF-8 byte-order mark at the start is not part of the first line (and
//   stays in a rewritten file);
// - lines end in CR LF, LF or a lone CR; a rewritten file keeps each line's
//   ending (new lines take the file's first one, CR LF in a new file),
//   comments and the order of everything else;
// - 8-bit text (the Japanese code page) passes byte for byte;
// - a missing key is told apart from an empty one;
// - every write replaces the file atomically (temporary file in the same
//   folder, fsync, rename) under a lock that belongs to the file itself, so
//   writers take turns whatever path or namespace they come from; a
//   rewritten file keeps its permissions, a linked file is rewritten where
//   the link points;
// - a bare file name ("W_TAVRO.INI") means that file in windows_dir(); the
//   file name matches an existing file without regard to case.
// A missing file reads as empty; a file that exists but cannot be read is an
// error for the Result forms and the default for the Windows-style forms.
// Writers refuse names and values that would add lines of their own (line
// breaks, NUL, '=' in a key, ']' in a section name).
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"
#include "platform/result.h"

namespace platform::profile {

using Path = std::filesystem::path;

// Value of section/key; nullopt when the file, section or key is missing.
PLATFORM_API Result<std::optional<std::string>> read_value(const Path& file,
                                                           std::string_view section,
                                                           std::string_view key);

// GetPrivateProfileString: the value, else `fallback` without its trailing
// blanks; at most `max_chars` bytes (the caller's buffer size - 1) when not
// 0, never ending in half of a two-byte character.
PLATFORM_API std::string get_string(const Path& file, std::string_view section,
                                    std::string_view key, std::string_view fallback,
                                    std::size_t max_chars = 0);

// GetPrivateProfileInt: optional blanks, sign and leading decimal digits;
// `fallback` when the key is missing, 0 when the value has no digits.
PLATFORM_API int get_int(const Path& file, std::string_view section, std::string_view key,
                         int fallback);

// A file read once, for readers that take several keys and must not see a
// save that happened between two of them. A missing or unreadable file
// gives an empty snapshot (every key missing), and so does a default one.
class PLATFORM_API Snapshot {
 public:
  static Snapshot load(const Path& file);
  // The settings held in the bytes of a file.
  static Snapshot parse(std::string_view bytes);
  // The same rules as the functions of the same names below.
  std::optional<std::string> read_value(std::string_view section, std::string_view key) const;
  std::string get_string(std::string_view section, std::string_view key, std::string_view fallback,
                         std::size_t max_chars = 0) const;
  int get_int(std::string_view section, std::string_view key, int fallback) const;

 private:
  struct Contents;
  std::shared_ptr<const Contents> contents_;
};

// "key=value" lines of a section as stored (comments dropped), in order.
PLATFORM_API Result<std::vector<std::string>> read_section(const Path& file,
                                                           std::string_view section);
// Key names of a section, in order, each as often as it stands there (a
// line "=value" gives an empty name).
PLATFORM_API Result<std::vector<std::string>> read_keys(const Path& file, std::string_view section);
// Section names, in order, each as often as it stands in the file.
PLATFORM_API Result<std::vector<std::string>> read_section_names(const Path& file);
PLATFORM_API bool has_section(const Path& file, std::string_view section);

// WritePrivateProfileString forms. Creating the file creates no folder (a
// missing folder is an error, code ENOENT). Deleting from a missing file
// succeeds and creates nothing. delete_key removes every line of that key
// in the section, so no duplicate comes to light afterwards.
PLATFORM_API Status write_string(const Path& file, std::string_view section, std::string_view key,
                                 std::string_view value);
PLATFORM_API Status write_int(const Path& file, std::string_view section, std::string_view key,
                              int value);
PLATFORM_API Status delete_key(const Path& file, std::string_view section, std::string_view key);
PLATFORM_API Status delete_section(const Path& file, std::string_view section);
// Several keys in one replacement of the file: a reader sees all of them
// or none. Nothing is written when one name or value is refused.
struct Value {
  std::string section;
  std::string key;
  std::string value;
};
PLATFORM_API Status write_values(const Path& file, const std::vector<Value>& values);
// Replaces a whole section with "key=value" lines.
PLATFORM_API Status write_section(const Path& file, std::string_view section,
                                  const std::vector<std::string>& lines);

}  // namespace platform::profile
