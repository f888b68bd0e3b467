// Opening a document with the desktop's viewer.
#pragma once

#include <filesystem>

namespace commonlib {

inline constexpr const char* kHelpFileName = "TAVRO.CHM";
inline constexpr const char* kDesktopOpener = "xdg-open";

// The help file of the program folder (EXESTART); empty when there is none.
std::filesystem::path help_file();

// Starts the desktop opener on `file` (looked up on PATH, started with an
// argument vector, never through a shell): false when there is no opener
// or it cannot be started.
bool open_with_desktop_viewer(const std::filesystem::path& file);

}  // namespace commonlib
