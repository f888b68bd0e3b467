// The files the CSV export reads from the work folder itself. When an
// editor has its work copy open (the .$P$ file of the first file of a
// kind exists), the export shows what the user sees: every file of the
// kind is then read from its work copy.
#pragma once

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace csvexport {

struct WorkFileName {
  const char* settings;   // e.g. "W_WRDCAL.PLC"
  const char* work_copy;  // e.g. "W_WRDCAL.$P$"; nullptr: always the settings file
};

// The contents of `files`, in their order, from `work_folder` (names
// found without regard to case); nullopt when one of them is missing or
// cannot be read, or the work folder is not named.
std::optional<std::vector<std::string>> read_work_files(const std::filesystem::path& work_folder,
                                                         std::span<const WorkFileName> files);

// Copies the record at `offset` of `bytes`; false when the file is too short
// to hold it whole.
template <typename Record>
bool record_at(const std::string& bytes, std::size_t offset, Record& out) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(Record)) return false;
  std::memcpy(&out, bytes.data() + offset, sizeof(Record));
  return true;
}

}  // namespace csvexport
