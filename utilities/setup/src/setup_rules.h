// What the set-up helpers make of their command lines and of the install
// manifest (the list of the files an installation put into its folder).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace setup {

// The manifest beside the programs: one path a line, relative to the
// install folder, "/" between folders.
inline constexpr const char* kManifestName = "plcsuite.manifest";
inline constexpr const char* kSetupProgram = "Setup.exe";
inline constexpr const char* kKeptPackage = "tavro_pack.exe";

// The command line as one text: the words joined by blanks.
std::string command_line(const std::vector<std::string>& words);

enum class CopyCommand {
  none,              // empty: nothing to do
  reset,             // "RESET"
  remove_all,        // "REMOVEALL"
  remove_all_reset,  // "REMOVEALLRESET"
  copy,              // anything else: copy the package and start the set-up program
};
// Compared exactly, case included.
CopyCommand copy_command(std::string_view line);
bool asks_restart(CopyCommand command);

// Only "TAVRO Installer", exactly, restarts the set-up program.
bool is_reinstall(std::string_view line);

// The package files: the manifest's entries that lie directly in the
// install folder. Entries in subfolders, absolute paths, "." and ".."
// and empty lines are passed over, so nothing outside the folder is
// ever named.
std::vector<std::string> package_files(std::string_view manifest);

// "tavro_pack.exe" in any case stays when the package is removed.
bool is_kept_package(std::string_view name);

}  // namespace setup
