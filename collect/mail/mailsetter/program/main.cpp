// mailsetter: the mail configurator.
#include <QApplication>

#include "platform/folders.h"
#include "platform/program_help.h"
#include "qt/configurator_app.h"

namespace {

constexpr std::string_view kUsage =
    "usage: mailsetter\n"
    "The mail configurator: the mail server, account and folders of the mail\n"
    "settings in the work folder. It takes no arguments.\n";
constexpr platform::ProgramHelp kHelp{.name = "mailsetter", .usage = kUsage, .windowed = true};

}  // namespace

int main(int argc, char** argv) {
  // A help request is answered, and the program exits with its code before any Qt set-up.
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  // The QApplication must exist before run_configurator builds its widgets.
  QApplication app(argc, argv);
  mailsetter::RunOptions options;
  // Resource files are looked up in the executable's own folder.
  options.resource_folder = platform::executable_path().parent_path();
  return mailsetter::run_configurator(options);
}
