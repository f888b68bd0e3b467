// weektimer: the weekly-timer settings editor (W_TimSet.plc of the work
// folder). One instance at a time; exit status 0 after the window closed,
// 1 when another instance runs or the file is of another version.
#include <QApplication>

#include "editorshared/qt/qt_prompts.h"
#include "editorshared/startup.h"
#include "platform/program_help.h"
#include "qt/weekly_editor.h"
#include "records/weekly_texts.h"

namespace {

constexpr std::string_view kUsage =
    "usage: weektimer\n"
    "The weekly-timer settings editor: W_TimSet.plc of the work folder that the\n"
    "location INI (W_TAVRO.INI) names.\n"
    "One instance at a time; it takes no arguments.\n";
constexpr platform::ProgramHelp kHelp{.name = "weektimer", .usage = kUsage, .windowed = true};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  QApplication application(argc, argv);
  editorshared::QtPrompts prompts;
  return editorshared::start_editor(weektimer::identity(), editorshared::kBuildLanguage, prompts,
                                    editorshared::bound_neighbours(), weektimer::run);
}
