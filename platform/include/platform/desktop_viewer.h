// Opening a document with the desktop's viewer (the program that opens
// files by their type).
#pragma once

#include <filesystem>

#include "platform/export.h"

namespace platform {

inline constexpr const char* kDesktopOpener = "xdg-open";

// Starts the desktop opener on `file` (looked up on PATH, never in the
// current folder, started with an argument vector, never through a shell;
// the file is passed as an absolute path, so it is never taken for an
// option): false when there is no opener or it cannot be started. The
// opener takes a file and nothing else: a place inside the document
// cannot be asked for.
PLATFORM_API bool open_with_desktop_viewer(const std::filesystem::path& file);

}  // namespace platform
