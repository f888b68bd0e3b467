// appstarter: the application-start settings editor (W_WINEXE.PLC of the
// work folder).
#include <QApplication>

#include "editorshared/qt/qt_prompts.h"
#include "qt/app_starter.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  editorshared::QtPrompts prompts;
  return appstart::run_appstarter(prompts, editorshared::bound_neighbours());
}
