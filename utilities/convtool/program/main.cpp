// convtool <data folder>: brings the settings files of the folder to the
// current version. Messages go to standard error; the one question (newer
// files to be overwritten?) is asked on a terminal and answered No without
// one. -h or --help prints the usage; a command line without a folder, with
// an unknown option or with a folder over 256 bytes does nothing.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "layouts/command_line.h"
#include "run/converter.h"

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  const convtool::CommandLine line = convtool::read_command_line(words);
  switch (line.kind) {
    case convtool::CommandLine::Kind::help:
      std::cout << convtool::kUsage << std::flush;
      return convtool::kExitDone;
    case convtool::CommandLine::Kind::usage_error:
      std::cerr << "convtool: " << line.problem << "\n" << convtool::kUsage << std::flush;
      return convtool::kExitUsage;
    case convtool::CommandLine::Kind::too_long:
      std::cerr << "Convert: " << line.problem << std::endl;
      return convtool::kExitUsage;
    case convtool::CommandLine::Kind::convert:
      break;
  }
  convtool::Console console;
  console.say = [](const std::string& message) { std::cerr << "Convert: " << message << std::endl; };
  console.ask = [](const std::string& question) {
    std::cerr << "Convert: " << question << " [y/N] " << std::flush;
    if (!::isatty(STDIN_FILENO)) {
      std::cerr << "N" << std::endl;
      return false;
    }
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES";
  };
  return convtool::run(line.folder, console);
}
