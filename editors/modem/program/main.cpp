// dialevents: the modem connection editor (W_Zeror.plc of the work folder
// and the lowest waits in its TAVRO.INI). One instance at a time; exit
// status 0 after the window closed, 1 when another instance runs or the
// file is of another version.
#include <QApplication>

#include "editorshared/qt/qt_prompts.h"
#include "editorshared/startup.h"
#include "qt/modem_editor.h"
#include "records/modem_texts.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  editorshared::QtPrompts prompts;
  return editorshared::start_editor(dialevents::identity(), editorshared::kBuildLanguage, prompts,
                                    editorshared::bound_neighbours(), dialevents::run);
}
