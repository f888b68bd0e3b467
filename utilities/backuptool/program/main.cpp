// backuptool: gathers the suite's data files into a list and packs them
// into PCBackup.exe of the work folder, a program that writes them out
// again where it is run. One instance at a time; no command line.
#include <QApplication>

#include "backup_texts.h"
#include "editorshared/qt/qt_prompts.h"
#include "editorshared/startup.h"
#include "platform/program_help.h"
#include "qt/backup_window.h"

namespace {

constexpr std::string_view kUsage =
    "usage: backuptool\n"
    "Gathers data files of the suite into a list and packs them into PCBackup.exe\n"
    "of the work folder, which writes them out again where it is run.\n"
    "One instance at a time; it takes no arguments.\n";
constexpr platform::ProgramHelp kHelp{.name = "backuptool", .usage = kUsage, .windowed = true};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  QApplication application(argc, argv);
  editorshared::QtPrompts prompts;
  return editorshared::start_editor(backuptool::identity(), editorshared::kBuildLanguage, prompts,
                                    editorshared::bound_neighbours(), backuptool::run);
}
