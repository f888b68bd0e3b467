// backuptool: gathers the suite's data files into a list and packs them
// into PCBackup.exe of the work folder, a program that writes them out
// again where it is run. One instance at a time; no command line.
#include <QApplication>

#include "backup_texts.h"
#include "editorshared/qt/qt_prompts.h"
#include "editorshared/startup.h"
#include "qt/backup_window.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  editorshared::QtPrompts prompts;
  return editorshared::start_editor(backuptool::identity(), editorshared::kBuildLanguage, prompts,
                                    editorshared::bound_neighbours(), backuptool::run);
}
