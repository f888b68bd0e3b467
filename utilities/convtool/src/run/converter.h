// One run of convtool over a data folder: the default files, the version
// detection, the conversion chain of the folder's class, the stamping and
// the rebuild of the FTP download name table.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "layouts/command_line.h"

namespace convtool {

// Exit codes.
inline constexpr int kExitDone = 0;
inline constexpr int kExitSoundUnreadable = 1;  // W_SOUND.PLC cannot be opened
inline constexpr int kExitSoundShort = 2;       // W_SOUND.PLC is shorter than its head
inline constexpr int kExitRefused = 3;          // newer files were not to be overwritten
inline constexpr int kExitIncomplete = 4;       // a file could not be read, made, converted or marked
inline constexpr int kExitUsage = 5;            // no folder, an unknown option or a folder over 256 bytes

// How the run speaks: `say` gets each message, `ask` the one question
// (true: Yes).
struct Console {
  std::function<void(const std::string&)> say;
  std::function<bool(const std::string&)> ask;
};

// The files of the detection list, in order, and the stamping list.
const std::vector<std::string>& detection_list();
const std::vector<std::string>& stamping_list();

// Runs convtool on the folder; the exit code.
int run(const std::string& folder_text, const Console& console);

}  // namespace convtool
