// modemmanager: the destination book and the dialling of modem sites.
#include <QApplication>
#include <string>

#include "app/manager_app.h"
#include "plcresources/message_box.h"
#include "qt/main_window.h"
#include "qt/qt_prompts.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  modem_qt::QtResourceMessageBox resource_box;
  plcresources::set_message_box(&resource_box);

  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  modemmanager::ManagerApp app(command_line);
  modem_qt::QtPrompts prompts;
  modem_qt::QtTimers timers;
  modemmanager::MainWindow window(app.state(), prompts, timers);
  prompts.set_parent(&window);
  // A book that cannot be read or shown ends the program at once.
  if (!window.start()) return 0;
  window.setAcceptDrops(true);
  window.show();
  const int code = application.exec();
  plcresources::set_message_box(nullptr);
  return code;
}
