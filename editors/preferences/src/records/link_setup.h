// The boot-file set-up of the link boards (ZIRADA-R, VIVEVU-V) as the
// older systems of the family needed it: the memory-manager line for the
// board's memory window and the lines of AUTOEXEC.BAT and CONFIG.SYS.
// This system needs no driver set-up, so the save never calls these; they
// work on the root folder and the link software folder they are given and
// touch nothing else (no file of this machine, no restart).
#pragma once

#include <filesystem>
#include <string>

#include "platform/result.h"

namespace prefedit {

inline constexpr int kZiradaBoard = 2;
inline constexpr int kVivevuBoard = 3;

// The memory window to exclude for a board-address code; empty for a code
// outside the table of the PC type (0 or 1) and board.
std::string memory_window(int pc_type, int network_type, int code);
// "DEVICE=" + the Windows folder + the manager's options + the window;
// empty for PC type 1 with VIVEVU-V.
std::string memory_manager_line(const std::string& windows_folder, int pc_type, int network_type,
                                int code);

struct BootLine {
  std::string line;  // empty: nothing to add
  std::string word;  // the program or driver name searched for
};
BootLine autoexec_line(const std::string& link_folder, int pc_type, int network_type);
BootLine config_line(const std::string& link_folder, int pc_type, int network_type);

inline constexpr const char* kBootMarker = "rem - QORNET LinkSoft Add By TAVRO Setup -";

// Whether a boot file already runs `word`: a line that holds it (without
// regard to case) and does not begin with REM.
bool boot_file_has(const std::string& contents, const std::string& word);

struct BootEdit {
  bool autoexec_changed = false;
  bool config_changed = false;
  std::string summary;          // the texts of the changed files, CR LF after each
  bool restart_wanted = false;  // a file changed and the command line is not "i"
};

// Adds the marker and the line at the top of AUTOEXEC.BAT and CONFIG.SYS
// in `root` when the file does not run it yet, keeping the old file as
// .qor; `autoexec_text` and `config_text` start the summary of each
// change. A missing file is an error that names it; a file changed before
// the error stays changed.
platform::Result<BootEdit> update_boot_files(const std::filesystem::path& root,
                                             const std::string& link_folder, int pc_type,
                                             int network_type, const std::string& command_line,
                                             const std::string& autoexec_text,
                                             const std::string& config_text);

}  // namespace prefedit
