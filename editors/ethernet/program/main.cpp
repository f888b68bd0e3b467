// lanevents: the Ethernet station editor (W_Ether.plc of the work folder).
// One instance at a time; exit status 0 after the window closed, 1 when
// another instance runs or the file is of another version.
#include <QApplication>

#include "editorshared/qt/qt_prompts.h"
#include "editorshared/startup.h"
#include "platform/program_help.h"
#include "qt/ether_editor.h"
#include "records/ether_texts.h"

namespace {

constexpr std::string_view kUsage =
    "usage: lanevents\n"
    "The Ethernet station editor: W_Ether.plc of the work folder that the location\n"
    "INI (W_TAVRO.INI) names.\n"
    "One instance at a time; it takes no arguments.\n";
constexpr platform::ProgramHelp kHelp{.name = "lanevents", .usage = kUsage, .windowed = true};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  QApplication application(argc, argv);
  editorshared::QtPrompts prompts;
  return editorshared::start_editor(lanevents::identity(), editorshared::kBuildLanguage, prompts,
                                    editorshared::bound_neighbours(), lanevents::run);
}
