// A program for the end-to-end tests that others start: it writes each of
// its arguments after the first on a line of its own into the file that
// the first one names, and exits 0.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string_view>

#include "platform/program_help.h"

namespace {

constexpr std::string_view kUsage =
    "usage: e2e_arguments_marker FILE [WORD ...]\n"
    "Writes each WORD on a line of its own into FILE, for the end-to-end tests of\n"
    "the programs that start others.\n";
constexpr platform::ProgramHelp kHelp{.name = "e2e_arguments_marker", .usage = kUsage};

}  // namespace

int main(int argc, char** argv) {
  // Only the first word is judged: the words after it are written as they
  // are, options or not.
  if (const auto code = platform::answer_help(std::min(argc, 2), argv, kHelp)) return *code;
  if (argc < 2) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
    return platform::kExitUsage;
  }
  std::ofstream out(argv[1], std::ios::binary);
  for (int i = 2; i < argc; ++i) out << argv[i] << '\n';
  return out ? 0 : 1;
}
