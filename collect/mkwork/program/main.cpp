// tavro-mkwork: writes a work folder with the demo settings, the location
// INI that names it, and the main program's tasks in the communication
// settings, so that the main program can start on the bundled simulator.
//
//   tavro-mkwork [--program FOLDER] [--com N] [--force] WORKFOLDER
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "mkwork/work_folder.h"
#include "platform/program_help.h"

namespace {

// Exit codes: 0 on success, 1 when the folder already holds settings without --force or a write
// fails, 2 for arguments the parser rejects.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// With the lower bound 1 checked in main, --com takes 1 to 15.
constexpr int kComPortMax = 15;

constexpr std::string_view kUsage =
    "usage: tavro-mkwork [--program FOLDER] [--com N] [--mail [--smtp-port N]] [--force] WORKFOLDER\n"
    "  --program  the program folder named in the location INI (default: the\n"
    "             folder of this program, where W_vDevInfo.ini is shipped)\n"
    "  --com      the COM port of the main program's tasks (1-15, default 1)\n"
    "  --mail     mail on: event V20 queues a mail of the demo sheet's cell data\n"
    "             to a loopback SMTP server, and the mail settings are written\n"
    "  --smtp-port  that server's port (default 2525)\n"
    "  --force    write over the settings of an existing work folder\n";
// Its options and their values are judged below.
constexpr platform::ProgramHelp kHelp{
    .name = "tavro-mkwork", .usage = kUsage, .takes = platform::any_option};

// Prints the usage to stderr and returns the usage code, so each rejection in main can end with
// `return usage();`.
int usage() {
  std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // When answer_help yields a code, main exits with it before parsing any argument.
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  mkwork::Layout layout;
  // By default the program folder is this executable's folder; --program replaces it with an
  // absolute path.
  layout.program_folder = mkwork::shipped_data_folder();
  bool force = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An option that needs a value but comes last fails its test and falls through to the final
    // else, e.g. a lone "--com" ends in usage.
    if (arg == "--program" && i + 1 < argc) {
      layout.program_folder = std::filesystem::absolute(argv[++i]);
    } else if (arg == "--com" && i + 1 < argc) {
      char* end = nullptr;
      // The end pointer must reach the string's end: "3x" stops at 'x' and is rejected, "0" and
      // "16" fail the range, and an empty value parses as 0.
      const long port = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || port < 1 || port > kComPortMax) return usage();
      layout.com_port = static_cast<int>(port);
    } else if (arg == "--mail") {
      layout.mail = true;
    } else if (arg == "--smtp-port" && i + 1 < argc) {
      char* end = nullptr;
      const long port = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || port < 1 || port > 65535) return usage();
      layout.smtp_port = static_cast<int>(port);
    } else if (arg == "--force") {
      force = true;
    } else if (!arg.empty() && arg[0] != '-' && layout.work_folder.empty()) {
      layout.work_folder = std::filesystem::absolute(argv[i]);
    } else {
      return usage();
    }
  }
  if (layout.work_folder.empty()) return usage();

  // A work folder in use keeps its settings unless asked otherwise.
  if (!force && mkwork::holds_settings(layout.work_folder)) {
    std::fprintf(stderr, "tavro-mkwork: %s already holds settings; --force writes over them\n",
                 layout.work_folder.c_str());
    return kExitFailed;
  }
  // write_all stops at its first failure and returns that message, printed here.
  if (const mkwork::Failure failure = mkwork::write_all(layout); !failure.empty()) {
    std::fprintf(stderr, "tavro-mkwork: %s\n", failure.c_str());
    return kExitFailed;
  }
  std::printf("program folder: %s\nwork folder:    %s\n", layout.program_folder.c_str(),
              layout.work_folder.c_str());
  // Lists the names from work_folder_files, not from a scan of the folder.
  for (const std::string& name : mkwork::work_folder_files()) std::printf("  %s\n", name.c_str());
  std::printf("sheet: %s (start the main program and open it from the spreadsheet side)\n",
              mkwork::kDemoSheet);
  if (layout.mail) {
    std::printf("mail: V20 queues mail 1 to %s in %s (SMTP 127.0.0.1:%d); V21 says it was queued\n",
                mkwork::kDemoMailTo, (layout.work_folder / mkwork::kMailQueueFolder).c_str(), layout.smtp_port);
  }
  return kExitOk;
}
