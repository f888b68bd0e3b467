// macroevents: the macro-start settings editor (W_Macro.plc of the work
// folder). One instance at a time; exit status 0 after the window closed,
// 1 when another instance runs or the file is of another version.
#include <QApplication>

#include "editorshared/qt/qt_prompts.h"
#include "editorshared/startup.h"
#include "platform/program_help.h"
#include "qt/macro_editor.h"
#include "records/macro_texts.h"

namespace {

constexpr std::string_view kUsage =
    "usage: macroevents\n"
    "The macro-start settings editor: W_Macro.plc of the work folder that the\n"
    "location INI (W_TAVRO.INI) names.\n"
    "One instance at a time; it takes no arguments.\n";
constexpr platform::ProgramHelp kHelp{.name = "macroevents", .usage = kUsage, .windowed = true};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  QApplication application(argc, argv);
  editorshared::QtPrompts prompts;
  return editorshared::start_editor(macroevents::identity(), editorshared::kBuildLanguage, prompts,
                                    editorshared::bound_neighbours(), macroevents::run);
}
