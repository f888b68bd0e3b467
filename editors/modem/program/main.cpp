// dialevents: the modem connection editor (W_Zeror.plc of the work folder
// and the lowest waits in its TAVRO.INI). One instance at a time; exit
// status 0 after the window closed, 1 when another instance runs or the
// file is of another version.
#include <QApplication>

#include "editorshared/qt/qt_prompts.h"
#include "editorshared/startup.h"
#include "platform/program_help.h"
#include "qt/modem_editor.h"
#include "records/modem_texts.h"

namespace {

constexpr std::string_view kUsage =
    "usage: dialevents\n"
    "The modem connection editor: W_Zeror.plc of the work folder that the location\n"
    "INI (W_TAVRO.INI) names, and [Telephone] of its TAVRO.INI.\n"
    "One instance at a time; it takes no arguments.\n";
constexpr platform::ProgramHelp kHelp{.name = "dialevents", .usage = kUsage, .windowed = true};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  QApplication application(argc, argv);
  editorshared::QtPrompts prompts;
  return editorshared::start_editor(dialevents::identity(), editorshared::kBuildLanguage, prompts,
                                    editorshared::bound_neighbours(), dialevents::run);
}
