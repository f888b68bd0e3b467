// modemmanager: the destination book and the dialling of modem sites.
#include <QApplication>
#include <string>

#include "app/manager_app.h"
#include "platform/program_help.h"
#include "plcresources/message_box.h"
#include "qt/main_window.h"
#include "qt/qt_prompts.h"

namespace {

// Its command line as the tools start it: "-" and a tool number, "-h" or
// "-H" and a window handle, one after another ("-12", "-h5", "-h5-12").
bool modem_switches(std::string_view word) {
  while (!word.empty()) {
    if (word.front() != '-') return false;
    word.remove_prefix(1);
    if (!word.empty() && (word.front() == 'h' || word.front() == 'H')) word.remove_prefix(1);
    while (!word.empty() && word.front() >= '0' && word.front() <= '9') word.remove_prefix(1);
  }
  return true;
}

constexpr std::string_view kUsage =
    "usage: modemmanager [-TOOL] [-hHANDLE]\n"
    "The modem destination book and the dialling of modem sites.\n"
    "  -TOOL     the calling tool's number (its language and help file)\n"
    "  -hHANDLE  the calling tool's window, brought to the front when a call is up\n"
    "            (-h is this option, not help)\n"
    "  --help    this text\n";
constexpr platform::ProgramHelp kHelp{
    .name = "modemmanager", .usage = kUsage, .takes = modem_switches, .h_is_help = false,
    .windowed = true};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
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
