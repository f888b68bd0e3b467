// mailsetter: the mail configurator.
#include <QApplication>

#include "platform/folders.h"
#include "qt/configurator_app.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  mailsetter::RunOptions options;
  options.resource_folder = platform::executable_path().parent_path();
  return mailsetter::run_configurator(options);
}
