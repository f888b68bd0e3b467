// prefedit: the operation-preferences editor (the location INI, TAVRO.INI
// of the work folder and the communication settings of the main program's
// two tasks). One instance at a time; exit status 0 after the window
// closed, 1 when another instance runs.
#include <QApplication>

#include "editorshared/qt/qt_prompts.h"
#include "editorshared/startup.h"
#include "platform/program_help.h"
#include "qt/prefedit_windows.h"
#include "records/prefedit_texts.h"

namespace {

constexpr std::string_view kUsage =
    "usage: prefedit [i]\n"
    "The operation-preferences editor: the location INI (W_TAVRO.INI), TAVRO.INI of\n"
    "the work folder and the main program's two tasks in the communication settings.\n"
    "  i   as the installer starts it: no offer to restart after a save\n";
constexpr platform::ProgramHelp kHelp{.name = "prefedit", .usage = kUsage, .windowed = true};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  QApplication application(argc, argv);
  editorshared::QtPrompts prompts;
  return editorshared::start_editor(prefedit::identity(), editorshared::kBuildLanguage, prompts,
                                    editorshared::bound_neighbours(), prefedit::run);
}
