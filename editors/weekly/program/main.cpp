// weektimer: the weekly-timer settings editor (W_TimSet.plc of the work
// folder). One instance at a time; exit status 0 after the window closed,
// 1 when another instance runs or the file is of another version.
#include <QApplication>

#include "editorshared/qt/qt_prompts.h"
#include "editorshared/startup.h"
#include "qt/weekly_editor.h"
#include "records/weekly_texts.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  editorshared::QtPrompts prompts;
  return editorshared::start_editor(weektimer::identity(), editorshared::kBuildLanguage, prompts,
                                    editorshared::bound_neighbours(), weektimer::run);
}
