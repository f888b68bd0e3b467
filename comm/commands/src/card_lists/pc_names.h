// PC files of the memory-card list commands: found as the platform finds
// a Windows path's files (an existing file of any letter case), and the
// codes of their failures.
#pragma once

#include <filesystem>
#include <string>

namespace plccmd {

inline constexpr int kErrPcOpen = -10300;           // a PC file cannot be opened or examined
inline constexpr int kErrPcRead = -10302;           // reading a PC file failed
inline constexpr int kErrPcWrite = -10303;          // writing (or deleting) a PC file failed
inline constexpr int kErrPcStagingMemory = -10310;  // no memory for a buffer

// `name` itself when it exists, else a file of its folder whose name
// differs only in letter case, else `name` as given.
std::filesystem::path resolve_pc_file(const std::string& name);

}  // namespace plccmd
