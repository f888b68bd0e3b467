// plugineditor <library> [number] [mode]: opens a plug-in settings editor
// (filemaster, formulaop, netsetup or msgop) and prints what its entry
// returned.
#include <iostream>
#include <string>
#include <vector>

#include "host.h"
#include "platform/program_help.h"

namespace {

// A number may be negative ("-1").
bool number_word(std::string_view word) {
  return word.size() > 1 && word.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

constexpr platform::ProgramHelp kHelp{
    .name = "plugineditor", .usage = plugineditor::kUsage, .takes = number_word};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto call = plugineditor::parse_arguments(args, std::cerr);
  if (!call) return plugineditor::kExitUsage;
  return plugineditor::run(*call, std::cout, std::cerr);
}
