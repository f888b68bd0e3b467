// The backup tool's lists: the files of the shown folder that match the
// filter, and the entry list of the files to back up. No widget: the
// window shows these lists and hands the user's selections in.
//
// Names and paths are the file system's bytes (UTF-8 mostly, the Japanese
// code page for some of the suite's files); the window shows them through
// display_text().
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace backuptool {

// Bytes of the name column at the front of an entry line.
inline constexpr std::size_t kNameColumn = 99;
// The pattern of the suite's own settings and data files.
inline constexpr std::string_view kSuitePattern = "*.plc;*.cmt;*.1;*.2;*.3;*.wav;*.xls;tavro.ini";

// An entry line: the file name in a column of exactly 99 bytes (padded
// with blanks, or cut where no character of several bytes is split, in
// UTF-8 or in the code page), then the whole path: the folder, "/", the
// name.
std::string entry_line(std::string_view folder, std::string_view name);
// The whole path an entry line carries (from byte 100 on).
std::string entry_path(std::string_view line);

// A name as the window shows it (UTF-8): the bytes as they stand when they
// are UTF-8, as the file system has them, else read as the Japanese code
// page. A path or an entry line is shown part by part (each folder, the
// name column), so that one name of the code page leaves the others as
// they are.
std::string display_text(std::string_view bytes);
std::string display_path(std::string_view path);
std::string display_entry_line(std::string_view line);

// The pattern of a filter text: the suite's pattern for a text whose first
// five bytes are "TAVRO" in any case, else the text as it stands.
std::string filter_pattern(std::string_view text);
// True when `name` matches one of the wildcards of `pattern` (separated by
// ";"; "*" any run of bytes, "?" one byte; letters in any case). An empty
// pattern matches nothing.
bool matches_pattern(std::string_view name, std::string_view pattern);

// The regular files of `folder` whose names match `pattern`, by name.
std::vector<std::string> list_folder(const std::filesystem::path& folder, std::string_view pattern);

// Ctrl+A selects every item of a list only when one is selected already.
inline bool select_all_by_key(std::size_t selected) { return selected > 0; }

class BackupLists {
 public:
  // Shows `folder` through the filter text `filter`.
  BackupLists(std::filesystem::path folder, std::string_view filter);

  // A folder change: the file list is filled again from the folder; the
  // entry list is not touched, so files already entered show again.
  void show_folder(std::filesystem::path folder);
  // A new filter text: its pattern, then the folder is listed again.
  void set_filter(std::string_view text);

  const std::filesystem::path& folder() const { return folder_; }
  const std::string& pattern() const { return pattern_; }
  const std::vector<std::string>& files() const { return files_; }
  const std::vector<std::string>& entries() const { return entries_; }

  // Add: the selected files (indexes into files()) join the end of the
  // entry list unless the same line is there already; each leaves the file
  // list either way. A file whose name (in any case) another entry has
  // already, of another folder or of this one in another case, is refused:
  // the backup restores every file under its name alone, on systems that
  // may ignore case, so the second would replace the first. It stays in
  // the file list and refused() names it. False when nothing is selected.
  bool add(std::vector<std::size_t> selected);
  // The whole paths of the files the last add refused; a remove refuses
  // nothing.
  const std::vector<std::string>& refused() const { return refused_; }
  // Delete: the selected entries leave the entry list; a file of the shown
  // folder goes back to the end of the file list unless its name is there.
  // False when nothing is selected.
  bool remove(std::vector<std::size_t> selected);
  void add_all();
  void remove_all();

  // OK packs the entries: allowed while there is one.
  bool ok_enabled() const { return !entries_.empty(); }
  // The entries' whole paths, in the list's order.
  std::vector<std::filesystem::path> entry_paths() const;

 private:
  std::filesystem::path folder_;
  std::string pattern_;
  std::vector<std::string> files_;
  std::vector<std::string> entries_;
  std::vector<std::string> refused_;
};

}  // namespace backuptool
