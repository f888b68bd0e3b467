// mailedit: the mail settings editor.
#include <QApplication>

#include "platform/program_help.h"
#include "qt/editor_app.h"

namespace {

constexpr std::string_view kUsage =
    "usage: mailedit\n"
    "The mail settings editor: the mail definitions, address book and permitted\n"
    "senders of the work folder. It takes no arguments.\n";
constexpr platform::ProgramHelp kHelp{.name = "mailedit", .usage = kUsage, .windowed = true};

}  // namespace

int main(int argc, char** argv) {
  // When answer_help gives a code for these arguments, the program exits with it before any Qt
  // application is made.
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  QApplication app(argc, argv);
  // Runs the editor with default-constructed options.
  return mailedit::run_editor({});
}
