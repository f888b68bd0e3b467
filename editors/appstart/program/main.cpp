// appstarter: the application-start settings editor (W_WINEXE.PLC of the
// work folder).
#include <QApplication>

#include "editorshared/qt/qt_prompts.h"
#include "platform/program_help.h"
#include "qt/app_starter.h"

namespace {

constexpr std::string_view kUsage =
    "usage: appstarter\n"
    "The application-start settings editor: W_WINEXE.PLC of the work folder that\n"
    "the location INI (W_TAVRO.INI) names.\n"
    "One instance at a time; it takes no arguments.\n";
constexpr platform::ProgramHelp kHelp{.name = "appstarter", .usage = kUsage, .windowed = true};

}  // namespace

int main(int argc, char** argv) {
  // Help arguments are answered before QApplication is made, and their exit code ends the program;
  // any other argument list goes on to the editor.
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  QApplication application(argc, argv);
  editorshared::QtPrompts prompts;
  // The prompts live in this frame for the whole editor run, and the editor's result becomes the
  // program's exit code.
  return appstart::run_appstarter(prompts, editorshared::bound_neighbours());
}
