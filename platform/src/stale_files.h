// Clearing the namespace folder of what dead processes left behind: objects
// whose last holder was killed and endpoints of processes that ended
// without closing them. Each kind is cleared by the file that knows its
// locks, and only where its own lock proves that nobody uses it any more.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/export.h"

namespace platform::detail {

// Runs when a process opens the namespace folder `dir`. Exported for the
// platform's own tests, which sweep a folder again after killing a process.
PLATFORM_API void sweep_stale_files(const std::filesystem::path& dir);

// `files` are the names of the files in `dir`.
void sweep_unheld_objects(const std::filesystem::path& dir, const std::vector<std::string>& files);
void sweep_dead_endpoints(const std::filesystem::path& dir, const std::vector<std::string>& files);

}  // namespace platform::detail
