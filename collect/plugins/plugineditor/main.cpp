// plugineditor <library> [number] [mode]: opens a plug-in settings editor
// (filemaster, formulaop, netsetup or msgop) and prints what its entry
// returned.
#include <iostream>
#include <string>
#include <vector>

#include "host.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto call = plugineditor::parse_arguments(args, std::cerr);
  if (!call) return plugineditor::kExitUsage;
  return plugineditor::run(*call, std::cout, std::cerr);
}
