/*
 * Loads one settings file from the published work folder. It asks commonlib for the folder, finds
 * the file without regard to case, reads it whole in binary, then tests its length against
 * head_size and its version. Every result but kLoaded comes back with the bytes cleared.
 */
#include "workfile_loader/load_work_file.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "commonlib/library.h"
#include "platform/folders.h"
#include "settingsfiles/plc_file_header.h"

namespace workfile_loader {

namespace {

constexpr std::size_t kFolderBuffer = 260;

}  // namespace

LoadedFile load_work_file(std::string_view name, std::size_t head_size) {
  LoadedFile loaded;
  std::array<char, kFolderBuffer> folder{};
  commonlib_W_vGetWorkFolder(folder.data());
  // An empty folder, like a missing or non-regular file below, keeps the default code
  // kNotInstalled.
  if (folder[0] == '\0') return loaded;
  const auto path = platform::find_file_ci(folder.data(), name);
  std::error_code ec;
  if (!path || !std::filesystem::is_regular_file(*path, ec)) return loaded;

  std::ifstream in(*path, std::ios::binary);
  if (!in) {
    loaded.code = kUnreadable;
    return loaded;
  }
  loaded.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A file shorter than head_size is unreadable even when it was read without error, e.g. 10 bytes
  // against a head of 16.
  if (in.bad() || loaded.bytes.size() < head_size) {
    loaded.code = kUnreadable;
  } else if (!settingsfiles::version_matches(loaded.bytes)) {
    loaded.code = kOtherVersion;
  } else {
    loaded.code = kLoaded;
    return loaded;
  }
  loaded.bytes.clear();
  return loaded;
}

}  // namespace workfile_loader
