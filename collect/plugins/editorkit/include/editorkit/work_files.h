// The files of a plug-in editor: its settings files in the work folder,
// read and replaced under their shared file locks, and its work copies
// beside them, which are its own and take no lock.
//
// An editor never edits a settings file in place. It copies it to a work
// copy ("<stem>.$P$", its comment file to "<stem>.$C$") on opening, edits
// the copies, and on Save replaces the settings file whole with the copy:
// a reader (the main program, the converters, the CSV export) sees the old
// file or the new one, never half of either, and a save that fails or is
// killed leaves the old file as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace editorkit {

namespace fs = std::filesystem;
using platform::Result;
using platform::Status;

// Work copy kinds.
inline constexpr std::string_view kSettingsCopy = ".$P$";
inline constexpr std::string_view kCommentsCopy = ".$C$";

// "W_USRFFL.PLC" with ".$P$" gives "W_USRFFL.$P$".
std::string work_copy_name(std::string_view settings_name, std::string_view kind);

// The work folder (WORKFILE of the location INI) and the files in it.
class WorkFolder {
 public:
  explicit WorkFolder(fs::path dir) : dir_(std::move(dir)) {}
  const fs::path& dir() const { return dir_; }
  // An existing file of any letter case, else the name as given.
  fs::path file(std::string_view name) const;

 private:
  fs::path dir_;
};

// The whole file, read under the read side of `lock`; nullopt when it does
// not exist. An unreadable file or a lock not had in time is an error.
Result<std::optional<std::string>> read_locked(const fs::path& file, std::string_view lock);
// Replaces `file` with `bytes` under the write side of `lock`; a failed
// replacement is tried once more.
Status replace_locked(const fs::path& file, std::string_view bytes, std::string_view lock);
// Creates `file` with `bytes` under the write side of `lock`, unless it has
// come into being meanwhile.
Status create_locked(const fs::path& file, std::string_view bytes, std::string_view lock);

// A settings file as an editor opens it: read under its read lock, and,
// when it does not exist, first made with `fresh` under its write lock.
// What a save killed before its rename left beside the file is removed.
struct SettingsFile {
  enum class Failure { none, unreadable, not_created };
  std::string bytes;
  Failure failure = Failure::none;
  explicit operator bool() const { return failure == Failure::none; }
};
SettingsFile read_or_create_locked(const fs::path& file, std::string_view lock,
                                   std::string_view fresh);

// Work copies.
Result<std::string> read_whole(const fs::path& file);
Status write_whole(const fs::path& file, std::string_view bytes);
Status read_at(const fs::path& file, std::uint64_t offset, void* data, std::size_t size);
Status write_at(const fs::path& file, std::uint64_t offset, const void* data, std::size_t size);

// The work copies one opening made, removed together when the editor is
// left (or its opening fails), and also when a signal ends the process
// while the editor is open. The settings copy goes first: while it exists,
// the CSV export reads the copies instead of the settings files.
class WorkCopies {
 public:
  WorkCopies() = default;
  WorkCopies(const WorkCopies&) = delete;
  WorkCopies& operator=(const WorkCopies&) = delete;
  ~WorkCopies() { remove(); }

  // Makes the comment copy first and the settings copy last.
  Status make(const fs::path& path, std::string_view bytes);
  void remove();

 private:
  std::vector<fs::path> made_;  // in the order made
};

}  // namespace editorkit
