/*
 * Reads and writes INI settings files after the manner of the Windows profile functions. Each call
 * resolves the path (a bare name means the Windows folder, matched without regard to case), checks
 * that folder and loads the whole file into an ini::Document. Writes go through
 * atomic_file::update with a callback that edits the document and hands back an empty optional
 * when the change reports nothing changed. Snapshot loads once and answers many reads from one
 * shared document. String reads cut to max_chars without splitting a CP932 character; integer
 * reads parse the leading digits.
 */
#include "platform/profile.h"

#include <cstdint>

#include "platform/atomic_file.h"
#include "ini_document.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace platform::profile {
namespace {

// A bare file name means a file of the Windows folder, as the settings
// functions have always treated it; names match without regard to case.
Path resolve(const Path& file) {
  if (file.empty()) return file;
  // A name with a folder part is looked up in that folder.
  const Path dir = file.has_parent_path() ? file.parent_path() : windows_dir();
  return resolve_file_ci(dir, file.filename().string());
}

// A bare name's folder steers the suite: refuse it when others may write
// to it.
Status check_folder(const Path& file) {
  // Only bare names are checked; a path that names its own folder passes.
  return file.has_parent_path() ? Status() : check_config_dir(windows_dir());
}

// The document of the file; an empty one when the file does not exist.
Result<ini::Document> load(const Path& file) {
  if (file.empty()) return make_error("no settings file given");
  if (auto trusted = check_folder(file); !trusted) return trusted.error();
  auto bytes = atomic_file::read(resolve(file));
  if (!bytes) return bytes.error();
  return ini::Document(bytes->value_or(std::string()));
}

Status modify(const Path& file, const std::function<bool(ini::Document&)>& change) {
  if (file.empty()) return make_error("no settings file given");
  if (auto trusted = check_folder(file); !trusted) return trusted.error();
  return atomic_file::update(
      resolve(file),
      [&](const std::optional<std::string>& old) -> Result<std::optional<std::string>> {
        ini::Document doc(old.value_or(std::string()));
        // change returns false when nothing changed, and then an empty optional goes back to
        // update instead of new text.
        if (!change(doc)) return std::optional<std::string>();
        return std::optional<std::string>(doc.render());
      });
}

// At most `max_chars` bytes, never ending in half of a two-byte character.
std::string truncated(std::string_view text, std::size_t max_chars) {
  // A max_chars of 0 means no limit.
  if (max_chars == 0 || text.size() <= max_chars) return std::string(text);
  std::size_t end = 0;
  while (end < max_chars) {
    // Example: max_chars 2 and text "a", lead, trail: position 0 steps 1, then the two-byte step
    // would reach 3 > 2, so only "a" is kept. A lead byte in the last position counts as one byte.
    const std::size_t step =
        (is_cp932_lead_byte(static_cast<unsigned char>(text[end])) && end + 1 < text.size()) ? 2
                                                                                             : 1;
    if (end + step > max_chars) break;
    end += step;
  }
  return std::string(text.substr(0, end));
}

// Optional blanks, an optional sign and the leading decimal digits; no
// digits read as 0. The digits wrap at 32 bits as the Windows function's
// unsigned result does, so a value written unsigned reads back the same.
int parse_leading_int(std::string_view text) {
  text = trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10u + static_cast<std::uint32_t>(c - '0');
  }
  // Negation wraps too: "-5" gives 4294967291, which reads as -5; "4294967295" reads as -1.
  if (negative) value = 0u - value;
  return static_cast<int>(value);
}

Status check_names(std::string_view section, std::string_view key) {
  if (auto s = ini::check_section_name(section); !s) return s;
  return ini::check_key_name(key);
}

std::optional<std::string> value_in(const ini::Document& doc, std::string_view section,
                                    std::string_view key) {
  const auto raw = doc.raw_value(section, key);
  if (!raw) return std::nullopt;
  return std::string(ini::unquote(*raw));
}

// The default string loses its trailing blanks (leading and inner ones
// stay), as the Windows function strips them.
std::string_view default_string(std::string_view fallback) {
  // Example: "  a b  " becomes "  a b", and an all-blank default becomes empty.
  const std::size_t last = fallback.find_last_not_of(" \t");
  return fallback.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

std::string string_or(const std::optional<std::string>& value, std::string_view fallback,
                      std::size_t max_chars) {
  // An empty default gives an empty result; the value, when present, wins even if it is empty.
  return value ? truncated(*value, max_chars) : truncated(default_string(fallback), max_chars);
}

int int_or(const std::optional<std::string>& value, int fallback) {
  return value ? parse_leading_int(*value) : fallback;
}

}  // namespace

Result<std::optional<std::string>> read_value(const Path& file, std::string_view section,
                                              std::string_view key) {
  auto doc = load(file);
  if (!doc) return doc.error();
  return value_in(*doc, section, key);
}

std::string get_string(const Path& file, std::string_view section, std::string_view key,
                       std::string_view fallback, std::size_t max_chars) {
  auto value = read_value(file, section, key);
  // A file that cannot be read is treated like a missing key, so the fallback is returned.
  return string_or(value ? *value : std::nullopt, fallback, max_chars);
}

int get_int(const Path& file, std::string_view section, std::string_view key, int fallback) {
  auto value = read_value(file, section, key);
  // A value with no leading digits reads as 0, not as fallback; only a missing key or a failed
  // read gives fallback.
  return int_or(value ? *value : std::nullopt, fallback);
}

struct Snapshot::Contents {
  ini::Document document;
};

Snapshot Snapshot::load(const Path& file) {
  Snapshot snapshot;
  // A failed load leaves an empty document, so every later read returns its fallback.
  auto doc = platform::profile::load(file);
  auto contents = std::make_shared<Contents>();
  if (doc) contents->document = std::move(*doc);
  snapshot.contents_ = std::move(contents);
  return snapshot;
}

Snapshot Snapshot::parse(std::string_view bytes) {
  Snapshot snapshot;
  auto contents = std::make_shared<Contents>();
  contents->document = ini::Document(bytes);
  snapshot.contents_ = std::move(contents);
  return snapshot;
}

std::optional<std::string> Snapshot::read_value(std::string_view section,
                                                 std::string_view key) const {
  if (!contents_) return std::nullopt;  // a snapshot of nothing
  const auto raw = contents_->document.raw_value(section, key);
  if (!raw) return std::nullopt;
  return std::string(ini::unquote(*raw));
}

std::string Snapshot::get_string(std::string_view section, std::string_view key,
                                 std::string_view fallback, std::size_t max_chars) const {
  const auto value = read_value(section, key);
  // Follows the same fallback and truncation rules as the free get_string.
  return truncated(value ? std::string_view(*value) : default_string(fallback), max_chars);
}

int Snapshot::get_int(std::string_view section, std::string_view key, int fallback) const {
  const auto value = read_value(section, key);
  return value ? parse_leading_int(*value) : fallback;
}

Result<std::vector<std::string>> read_section(const Path& file, std::string_view section) {
  auto doc = load(file);
  if (!doc) return doc.error();
  return doc->section_lines(section);
}

Result<std::vector<std::string>> read_keys(const Path& file, std::string_view section) {
  auto doc = load(file);
  if (!doc) return doc.error();
  return doc->key_names_as_written(section);
}

Result<std::vector<std::string>> read_section_names(const Path& file) {
  auto doc = load(file);
  if (!doc) return doc.error();
  return doc->section_names_as_written();
}

bool has_section(const Path& file, std::string_view section) {
  auto doc = load(file);
  // A file that fails to load is reported as having no such section.
  return doc && doc->has_section(section);
}

Status write_string(const Path& file, std::string_view section, std::string_view key,
                    std::string_view value) {
  if (auto s = check_names(section, key); !s) return s;
  if (auto s = ini::check_value(value); !s) return s;
  // Names and value are checked before the file is touched, so a bad input leaves it as it was.
  return modify(file, [&](ini::Document& doc) { return doc.set_value(section, key, value); });
}

Status write_values(const Path& file, const std::vector<Value>& values) {
  for (const Value& v : values) {
    if (auto s = check_names(v.section, v.key); !s) return s;
    if (auto s = ini::check_value(v.value); !s) return s;
  }
  return modify(file, [&](ini::Document& doc) {
    bool changed = false;
    // changed stays on the right of ||, so every value is still set after one has already changed.
    for (const Value& v : values) changed = doc.set_value(v.section, v.key, v.value) || changed;
    return changed;
  });
}

Status write_int(const Path& file, std::string_view section, std::string_view key, int value) {
  // A negative number is written with its '-' and reads back the same through parse_leading_int.
  return write_string(file, section, key, std::to_string(value));
}

Status delete_key(const Path& file, std::string_view section, std::string_view key) {
  if (auto s = check_names(section, key); !s) return s;
  return modify(file, [&](ini::Document& doc) { return doc.delete_key(section, key); });
}

Status delete_section(const Path& file, std::string_view section) {
  if (auto s = ini::check_section_name(section); !s) return s;
  return modify(file, [&](ini::Document& doc) { return doc.delete_section(section); });
}

Status write_section(const Path& file, std::string_view section,
                     const std::vector<std::string>& lines) {
  if (auto s = ini::check_section_name(section); !s) return s;
  for (const std::string& line : lines) {
    if (auto s = ini::check_value(line); !s) return s;
    const std::string_view t = trim(line);
    // A line that starts with '[' after trimming would read back as a new section header, so it is
    // refused.
    if (!t.empty() && t.front() == '[')
      return make_error("a section line cannot start a section: " + line);
  }
  return modify(file, [&](ini::Document& doc) { return doc.replace_section(section, lines); });
}

}  // namespace platform::profile
