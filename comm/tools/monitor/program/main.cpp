// commmonitor: the communication monitor. It starts without documents; the
// device tree opens them.
#include <QApplication>

#include "platform/program_help.h"
#include "qt/monitor_window.h"

namespace {

// The text shown when help is asked for on the command line.
constexpr std::string_view kUsage =
    "usage: commmonitor\n"
    "The communication monitor: the managers and tasks that run, their traffic and\n"
    "device logs live, and the managers' log switches. It takes no arguments.\n";
constexpr platform::ProgramHelp kHelp{.name = "commmonitor", .usage = kUsage, .windowed = true};

}  // namespace

int main(int argc, char** argv) {
  // When answer_help gives a code, main returns it before any QApplication or window is created.
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("commmonitor"));
  commmonitor::MonitorWindow window;
  window.show();
  // exec runs the event loop, and its result becomes the exit code.
  return QApplication::exec();
}
