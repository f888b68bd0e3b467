// setupcopy: helps the installer. "REMOVEALL" removes the installation's
// package files (those its manifest lists) but tavro_pack.exe; any other
// text but "RESET" and "REMOVEALLRESET" copies them into a new private
// temporary folder and starts the set-up program from there with
// "PACKAGE". The machine is never restarted from here.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/program_help.h"
#include "setup_rules.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> manifest_files(const fs::path& own) {
  auto text = platform::atomic_file::read(own / setup::kManifestName);
  if (!text || !text->has_value()) return {};
  return setup::package_files(**text);
}

// A folder of its own, readable by this user alone, that no earlier run
// or other user can have prepared.
fs::path fresh_package_folder() {
  std::string pattern = (platform::temp_dir() / "Tavro_Disk.XXXXXX").string();
  std::error_code ec;
  fs::create_directories(platform::temp_dir(), ec);
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}


constexpr std::string_view kUsage =
    "usage: setupcopy COMMAND\n"
    "Helps the installer (COMMAND compared exactly):\n"
    "  REMOVEALL       removes the installation's package files but tavro_pack.exe\n"
    "  RESET, REMOVEALLRESET\n"
    "                  (REMOVEALL first) asks for a restart, which it leaves to you\n"
    "  anything else   copies the package files into a new private temporary folder\n"
    "                  and starts the set-up program there with PACKAGE\n"
    "Without a command it does nothing.\n";
constexpr platform::ProgramHelp kHelp{.name = "setupcopy", .usage = kUsage};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  const std::string line = setup::command_line(std::vector<std::string>(argv + 1, argv + argc));
  const setup::CopyCommand command = setup::copy_command(line);
  if (command == setup::CopyCommand::none) return 0;
  // The installer that started us ends first.
  std::this_thread::sleep_for(std::chrono::seconds(2));

  const fs::path own = platform::install_dir();
  std::error_code ec;
  if (command == setup::CopyCommand::remove_all || command == setup::CopyCommand::remove_all_reset) {
    for (const std::string& name : manifest_files(own)) {
      if (!setup::is_kept_package(name)) fs::remove(own / name, ec);
    }
  } else if (command == setup::CopyCommand::copy) {
    const fs::path package = fresh_package_folder();
    if (package.empty()) return 0;
    for (const std::string& name : manifest_files(own)) {
      if (fs::is_regular_file(own / name, ec)) {
        fs::copy_file(own / name, package / name, fs::copy_options::overwrite_existing, ec);
      }
    }
    platform::StartOptions options;
    options.working_dir = package;
    options.detached = true;
    (void)platform::Process::start(package / setup::kSetupProgram, {"PACKAGE"}, options);
  }
  if (setup::asks_restart(command)) {
    std::cerr << "setupcopy: the machine is not restarted from here; restart it when the "
                 "installation is complete."
              << std::endl;
  }
  return 0;
}
