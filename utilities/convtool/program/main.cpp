// convtool <data folder>: brings the settings files of the folder to the
// current version. Messages go to standard error; the one question (newer
// files to be overwritten?) is asked on a terminal and answered No without
// one.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "run/converter.h"

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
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
  return convtool::run(convtool::data_folder_text(words), console);
}
