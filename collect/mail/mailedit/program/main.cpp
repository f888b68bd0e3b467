// mailedit: the mail settings editor.
#include <QApplication>

#include "qt/editor_app.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return mailedit::run_editor({});
}
