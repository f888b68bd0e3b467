// commmanager: the manager process of one port (see src/manager_app.h).
#include "line.h"
#include "manager_app.h"
#include "platform/program_help.h"

namespace {

constexpr std::string_view kUsage =
    "usage: commmanager -INDEX -LANGUAGE -TOOL\n"
    "The manager process of one port. A program's task start (QorStart) starts it\n"
    "with the manager's index, the language and the tool code; it is not started by\n"
    "hand.\n";
constexpr platform::ProgramHelp kHelp{
    .name = "commmanager", .usage = kUsage, .takes = platform::number_switch};

}  // namespace

int main(int argc, char** argv) {
  // When answer_help gives an exit code, main returns it without starting the manager.
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  // Otherwise the arguments and the built lines go to run_manager, whose result is the exit code.
  return commmanager::run_manager(argc, argv, commmanager::built_lines());
}
