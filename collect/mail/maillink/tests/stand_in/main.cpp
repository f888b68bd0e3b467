// A stand-in mail manager for the tests of maillink: it records how it was
// started (its arguments, its current folder and its standard output) in "mailsender.started"
// of its current folder, complete or not at all, and ends.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/program_help.h"

namespace {

constexpr std::string_view kUsage =
    "usage: maillink_stand_in_mailsender [--headless] [TAVRO FOLDER]\n"
    "A stand-in mail manager for the tests of maillink, started under the mail\n"
    "manager's name: it records its arguments, its current folder and its standard\n"
    "output in mailsender.started of its current folder, and ends.\n";
// What the mail manager takes.
bool headless_option(std::string_view word) {
  return word == "--headless";
}
constexpr platform::ProgramHelp kHelp{
    .name = "maillink_stand_in_mailsender", .usage = kUsage, .takes = headless_option};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  if (ec) return 1;
  std::string record = "arguments=" + std::to_string(argc - 1) + "\n";
  for (int i = 1; i < argc; ++i) record += std::string("argument=") + argv[i] + "\n";
  record += "folder=" + here.string() + "\n";
  // Where its standard output goes: a long-lived mail manager must hold no
  // stream of its starter.
  record += "stdout=" + fs::read_symlink("/proc/self/fd/1", ec).string() + "\n";
  const fs::path temp = here / "mailsender.started.tmp";
  {
    std::ofstream out(temp, std::ios::binary);
    out << record;
    if (!out) return 1;
  }
  fs::rename(temp, here / "mailsender.started", ec);
  return ec ? 1 : 0;
}
