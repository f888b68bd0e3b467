/*
 * Keeps the backup window's two lists as byte strings: the matching regular files of the shown
 * folder, and the entry lines of the files to back up. A filter text becomes a pattern that is
 * matched wildcard by wildcard without regard to case. An entry line holds the name padded or cut
 * to a fixed column, followed by the whole path, so entry_path() recovers the path by position
 * alone. add and remove move rows between the lists by index and refuse a second file of one name;
 * the display helpers convert each path component to UTF-8 separately.
 */
#include "entry_list.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "editorshared/byte_text.h"
#include "platform/text.h"

namespace backuptool {
namespace {

namespace fs = std::filesystem;

// Each byte goes through std::tolower as an unsigned value, as tolower requires; the bytes of a
// several-byte character are folded one by one, never as one unit.
char folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return folded(x) == folded(y); });
}

// Example: for name "ab.plc" and wildcard "*.plc", the star sets resume 0. '.' fails against 'a',
// then against 'b', and each failure restarts one name byte later, until ".plc" lines up at byte
// 2. Trailing stars are then skipped, and only a fully consumed wildcard counts as a match.
bool wildcard_match(std::string_view name, std::string_view wildcard) {
  // Iterative matching with one back-track point for the last "*".
  std::size_t n = 0, w = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (w < wildcard.size() && wildcard[w] == '*') {
      star = w++;
      resume = n;
    } else if (w < wildcard.size() && (wildcard[w] == '?' || folded(wildcard[w]) == folded(name[n]))) {
      ++w;
      ++n;
    } else if (star != std::string_view::npos) {
      w = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (w < wildcard.size() && wildcard[w] == '*') ++w;
  return w == wildcard.size();
}

// The folder and the name of an entry's path.
std::pair<std::string_view, std::string_view> split_path(std::string_view path) {
  // Only '/' separates. A path whose one slash is its first byte keeps "/" as its folder, so "/a"
  // gives ("/", "a"); a name without a slash gets an empty folder.
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {{}, path};
  const std::string_view folder = slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
  return {folder, path.substr(slash + 1)};
}

// The length of the UTF-8 sequence `text` begins with (1 to 4), or 0 when
// it begins with none.
std::size_t utf8_sequence(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  // The ranges follow the UTF-8 well-formed table. E0 and F0 raise the second byte's floor to
  // reject overlong forms; ED and F4 lower its ceiling to keep out surrogates and values past
  // U+10FFFF. C0, C1 and F5 to FF begin no sequence.
  unsigned int low = 0x80, high = 0xBF;  // the second byte's range
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut short at the end of text counts as invalid instead of being read past the end.
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// Empty text counts as UTF-8.
bool is_utf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t n = utf8_sequence(text);
    if (n == 0) return false;
    text.remove_prefix(n);
  }
  return true;
}

// `text` in exactly `width` bytes, cut between two UTF-8 characters.
std::string fix_utf8_len(std::string_view text, std::size_t width) {
  std::size_t n = 0;
  while (n < text.size()) {
    const std::size_t next = n + utf8_sequence(text.substr(n));
    if (next > width) break;
    n = next;
  }
  std::string column(text.substr(0, n));
  column.resize(width, ' ');
  return column;
}

// The selected rows of a list of `size` rows, in order, each once.
std::vector<std::size_t> rows_of(std::vector<std::size_t> selected, std::size_t size) {
  // Sorting and removing duplicates lets erase_rows work from the back. Out-of-range indexes sort
  // last and are dropped: {5,1,1} with size 3 becomes {1}.
  std::sort(selected.begin(), selected.end());
  selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
  while (!selected.empty() && selected.back() >= size) selected.pop_back();
  return selected;
}

template <typename List>
void erase_rows(List& list, const std::vector<std::size_t>& rows) {
  // Erasing from the highest row down keeps the lower indexes valid; the rows must be sorted and
  // unique, as rows_of() leaves them.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) list.erase(list.begin() + static_cast<std::ptrdiff_t>(*it));
}

}  // namespace

std::string entry_line(std::string_view folder, std::string_view name) {
  // The path follows the name column, with a '/' added only when the folder lacks a trailing one,
  // so the root "/" gives "/name".
  std::string line =
      is_utf8(name) ? fix_utf8_len(name, kNameColumn) : editorshared::fix_byte_len_dbcs(name, kNameColumn);
  line += folder;
  if (folder.empty() || folder.back() != '/') line += '/';
  line += name;
  return line;
}

std::string entry_path(std::string_view line) {
  // A line of 99 bytes or fewer carries no path and yields an empty string.
  return line.size() > kNameColumn ? std::string(line.substr(kNameColumn)) : std::string();
}

std::string display_text(std::string_view bytes) {
  if (is_utf8(bytes)) return std::string(bytes);
  // Bytes that are not UTF-8 go through the lossy code-page converter.
  return platform::cp932_to_utf8_lossy(bytes);
}

std::string display_path(std::string_view path) {
  std::string shown;
  // The path is split at each '/' so each component is judged on its own: for "a/b" with a
  // code-page folder and a UTF-8 name, only the folder is converted. Empty components stay empty,
  // which keeps every slash.
  while (true) {
    const std::size_t slash = path.find('/');
    shown += display_text(path.substr(0, slash));
    if (slash == std::string_view::npos) return shown;
    shown += '/';
    path.remove_prefix(slash + 1);
  }
}

std::string display_entry_line(std::string_view line) {
  if (line.size() <= kNameColumn) return display_text(line);
  return display_text(line.substr(0, kNameColumn)) + display_path(line.substr(kNameColumn));
}

std::string filter_pattern(std::string_view text) {
  // Only the first five bytes are compared, without regard to case; a text shorter than five bytes
  // is used as its own pattern.
  if (text.size() >= 5 && same_text(text.substr(0, 5), "TAVRO")) return std::string(kSuitePattern);
  return std::string(text);
}

bool matches_pattern(std::string_view name, std::string_view pattern) {
  while (!pattern.empty()) {
    const std::size_t end = pattern.find(';');
    // Blanks around each wildcard are trimmed and empty wildcards skipped, so "*.txt; ;*.log"
    // holds two wildcards.
    std::string_view wildcard = editorshared::trim_blanks(pattern.substr(0, end));
    pattern.remove_prefix(end == std::string_view::npos ? pattern.size() : end + 1);
    if (!wildcard.empty() && wildcard_match(name, wildcard)) return true;
  }
  return false;
}

std::vector<std::string> list_folder(const fs::path& folder, std::string_view pattern) {
  std::vector<std::string> names;
  std::error_code ec;
  // An error opening or stepping through the folder ends the listing with what was gathered so
  // far. An entry whose type can't be read is skipped as not regular.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    std::string name = it->path().filename().string();
    if (matches_pattern(name, pattern)) names.push_back(std::move(name));
  }
  // The sort is bytewise, so upper-case names come before lower-case ones.
  std::sort(names.begin(), names.end());
  return names;
}

BackupLists::BackupLists(fs::path folder, std::string_view filter)
    : folder_(std::move(folder)), pattern_(filter_pattern(filter)) {
  files_ = list_folder(folder_, pattern_);
}

void BackupLists::show_folder(fs::path folder) {
  folder_ = std::move(folder);
  files_ = list_folder(folder_, pattern_);
}

void BackupLists::set_filter(std::string_view text) {
  pattern_ = filter_pattern(text);
  files_ = list_folder(folder_, pattern_);
}

bool BackupLists::add(std::vector<std::size_t> selected) {
  selected = rows_of(std::move(selected), files_.size());
  // refused_ is cleared before the empty check, so even a call with no valid row clears the last
  // refusal.
  refused_.clear();
  if (selected.empty()) return false;
  const std::string folder = folder_.string();
  std::vector<std::size_t> leaving;
  for (std::size_t index : selected) {
    std::string line = entry_line(folder, files_[index]);
    // Entered already only when the very file is: names that differ in
    // case alone are two files here, and the second meets the same-name
    // refusal below rather than leaving both lists unseen.
    const bool known = std::find(entries_.begin(), entries_.end(), line) != entries_.end();
    if (!known) {
      // Only names are compared, case-insensitively in the code page's sense, against every entry
      // whatever its folder.
      const bool same_name = std::any_of(entries_.begin(), entries_.end(), [&](const std::string& e) {
        return platform::iequals_cp932(split_path(entry_path(e)).second, files_[index]);
      });
      if (same_name) {
        refused_.push_back(entry_path(line));
        continue;
      }
      entries_.push_back(std::move(line));
    }
    // Files already entered leave the file list too, while refused ones stay in it. The result is
    // true even when every selected file was refused.
    leaving.push_back(index);
  }
  erase_rows(files_, leaving);
  return true;
}

bool BackupLists::remove(std::vector<std::size_t> selected) {
  selected = rows_of(std::move(selected), entries_.size());
  refused_.clear();
  if (selected.empty()) return false;
  const std::string shown = folder_.string();
  for (std::size_t index : selected) {
    const std::string path = entry_path(entries_[index]);
    // Named apart: a lambda may not capture a structured binding on every
    // compiler the suite is built with.
    const auto parts = split_path(path);
    const auto& folder = parts.first;
    const auto& name = parts.second;
    // Compared as the file system compares them: a name listed in another
    // case is another file, and this one must come back beside it.
    const bool returns =
        folder == shown && std::find(files_.begin(), files_.end(), name) == files_.end();
    if (returns) files_.emplace_back(name);
  }
  // The entries are erased only after the loop, because the loop reads them through the sorted
  // indexes.
  erase_rows(entries_, selected);
  return true;
}

void BackupLists::add_all() {
  // Every row is selected, so add's refusals and result apply exactly as for a manual selection;
  // an empty list changes nothing.
  std::vector<std::size_t> all(files_.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  add(std::move(all));
}

void BackupLists::remove_all() {
  std::vector<std::size_t> all(entries_.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  remove(std::move(all));
}

std::vector<fs::path> BackupLists::entry_paths() const {
  std::vector<fs::path> paths;
  paths.reserve(entries_.size());
  // Each path is rebuilt from the line's bytes after the name column.
  for (const std::string& line : entries_) paths.emplace_back(entry_path(line));
  return paths;
}

}  // namespace backuptool
