// What formularun, messagerun and bitconvert share: one settings file of
// the work folder that the main program published, read whole, with its
// version tested.
#pragma once

#include <string_view>
#include <vector>

namespace workfile_loader {

// Results, as the converters' Init calls give them.
inline constexpr int kLoaded = 0;
inline constexpr int kNotInstalled = -5;  // no work folder published, or no such file in it
inline constexpr int kUnreadable = -2;    // cannot be read, or shorter than its head
inline constexpr int kOtherVersion = -3;

struct LoadedFile {
  int code = kNotInstalled;
  std::vector<char> bytes;  // the whole file when loaded
};

// Reads `name` (found without regard to case) from the published work
// folder; `head_size` bytes at least, starting with the current version.
LoadedFile load_work_file(std::string_view name, std::size_t head_size);

}  // namespace workfile_loader
