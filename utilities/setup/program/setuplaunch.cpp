// setuplaunch "TAVRO Installer": starts the set-up program of its own
// folder again, for a reinstallation.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/folders.h"
#include "platform/process.h"
#include "platform/program_help.h"
#include "setup_rules.h"

namespace {

constexpr std::string_view kUsage =
    "usage: setuplaunch \"TAVRO Installer\"\n"
    "Starts the set-up program of its own folder again, for a reinstallation; any\n"
    "other command line does nothing.\n";
constexpr platform::ProgramHelp kHelp{.name = "setuplaunch", .usage = kUsage};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  if (!setup::is_reinstall(setup::command_line(std::vector<std::string>(argv + 1, argv + argc)))) return 0;
  // The installer that started us ends first.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  platform::StartOptions options;
  options.detached = true;
  (void)platform::Process::start(platform::install_dir() / setup::kSetupProgram, {"REINSTALL"}, options);
  return 0;
}
