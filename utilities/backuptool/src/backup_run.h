// The backup itself (the OK button): the entries packed into an archive
// of stored entries, the extractor program with the archive appended as
// PCBackup.exe, cut into parts with a batch and a shell script that join
// them again when it is longer than one part. Every file lies in the work
// folder, all with one mode; only the names made here are ever deleted
// there (the archive itself is built under a temporary name of its own).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace backuptool {

inline constexpr std::uint64_t kPartSize = 1213800;
inline constexpr const char* kBaseName = "PCBackup";

// The fifteen pieces of the restore message (code page): 0 to 5 for a
// Japanese build, 6 to 14 for the others.
using RestorePieces = std::array<std::string, 15>;
RestorePieces builtin_restore_pieces();

// Parts of a program of `size` bytes: 0 when it fits in one part.
std::size_t part_count(std::uint64_t size);
// PCBackup.001 ... as named for part `k` (from 1).
std::string part_name(std::size_t k);
// The restore batch for `parts` parts (CR LF line ends) and the same steps
// as a shell script.
std::string restore_batch(std::size_t parts);
std::string restore_script(std::size_t parts);
// What the user is told: which files of `folder` to copy and run.
std::string restore_message(bool japanese, const RestorePieces& pieces, const std::string& folder,
                            std::size_t parts);

struct BackupOutcome {
  bool done = false;      // PCBackup.exe and its parts are all made
  std::size_t parts = 0;
  std::string message;    // the restore message, when done
  std::vector<std::string> failures;  // what went wrong, in order
};

// Cuts PCBackup.exe of `folder` into its parts, with PCBackup.bat and
// PCBackup.sh, when it is longer than one part.
BackupOutcome cut_into_parts(const std::filesystem::path& folder);

// The whole run: `entries` packed into `folder`/PCBackup.exe (built from
// the program `extractor`), cut when needed; the message on success.
// Entries of one name (in any case) from two folders are refused before
// anything is made: written out, the second would replace the first.
BackupOutcome make_backup(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& entries,
                          const std::filesystem::path& extractor, bool japanese, const RestorePieces& pieces);

}  // namespace backuptool
