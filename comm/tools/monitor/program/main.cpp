// commmonitor: the communication monitor. It starts without documents; the
// device tree opens them.
#include <QApplication>

#include "qt/monitor_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("commmonitor"));
  commmonitor::MonitorWindow window;
  window.show();
  return QApplication::exec();
}
