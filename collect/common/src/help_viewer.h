// The suite's help file, opened with the desktop's viewer.
#pragma once

#include <filesystem>

#include "platform/desktop_viewer.h"

namespace commonlib {

inline constexpr const char* kHelpFileName = "TAVRO.CHM";

// The help file of the program folder (EXESTART); empty when there is none.
std::filesystem::path help_file();

using platform::open_with_desktop_viewer;

}  // namespace commonlib
