// trigevents: the event-startup settings editor (velmo.plc of the work
// folder). One instance at a time; exit status 0 after the window closed,
// 1 when another instance runs or the file is of another version.
#include <QApplication>

#include "editorshared/qt/qt_prompts.h"
#include "editorshared/startup.h"
#include "platform/program_help.h"
#include "qt/trigger_editor.h"
#include "records/trigger_texts.h"

namespace {

constexpr std::string_view kUsage =
    "usage: trigevents\n"
    "The event-startup settings editor: velmo.plc of the work folder that the\n"
    "location INI (W_TAVRO.INI) names.\n"
    "One instance at a time; it takes no arguments.\n";
constexpr platform::ProgramHelp kHelp{.name = "trigevents", .usage = kUsage, .windowed = true};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  QApplication application(argc, argv);
  editorshared::QtPrompts prompts;
  return editorshared::start_editor(trigevents::identity(), editorshared::kBuildLanguage, prompts,
                                    editorshared::bound_neighbours(), trigevents::run);
}
