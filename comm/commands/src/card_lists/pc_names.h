// PC files of the memory-card list commands: found as the platform finds
// a Windows path's files (an existing file of any letter case).
#pragma once

#include <filesystem>
#include <string>

namespace plccmd {

// `name` itself when it exists, else a file of its folder whose name
// differs only in letter case, else `name` as given.
std::filesystem::path resolve_pc_file(const std::string& name);

}  // namespace plccmd
