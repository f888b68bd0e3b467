// prefedit: the operation-preferences editor (the location INI, TAVRO.INI
// of the work folder and the communication settings of the main program's
// two tasks). One instance at a time; exit status 0 after the window
// closed, 1 when another instance runs.
#include <QApplication>

#include "editorshared/qt/qt_prompts.h"
#include "editorshared/startup.h"
#include "qt/prefedit_windows.h"
#include "records/prefedit_texts.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  editorshared::QtPrompts prompts;
  return editorshared::start_editor(prefedit::identity(), editorshared::kBuildLanguage, prompts,
                                    editorshared::bound_neighbours(), prefedit::run);
}
