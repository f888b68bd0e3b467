// menulist: the menu bar launcher. Its menu comes from W_MENU.TXT of the
// program folder; it runs once per user.
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include "commonlib/library.h"
#include "instance.h"
#include "menu_bar.h"
#include "platform/event_loop.h"
#include "platform/program_help.h"
#include "qt/menu_window.h"

namespace {

constexpr std::string_view kUsage =
    "usage: menulist\n"
    "The menu bar launcher: its menu comes from W_MENU.TXT of the program folder.\n"
    "One instance per user; it takes no arguments.\n";
constexpr platform::ProgramHelp kHelp{.name = "menulist", .usage = kUsage, .windowed = true};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  QApplication qt(argc, argv);
  platform::EventLoop loop;
  menulist::MenuWindow* window = nullptr;
  // The raise callback reads `window` by reference, so it does nothing until the window below is
  // assigned; a raise that arrives earlier is dropped.
  auto mark = menulist::claim_instance(loop, [&window] {
    if (window != nullptr) window->bring_to_front();
  });
  // Another instance holds the mark: it is asked to come forward, and this start ends with exit
  // code 0 after the message box.
  if (!mark) {
    menulist::raise_running_instance();
    QMessageBox::critical(nullptr, menulist::kAlreadyOpenCaption, menulist::kAlreadyOpen);
    return 0;
  }
  commonlib_T_Initialize();
  menulist::MenuBar bar(menulist::configured_places(), menulist::process_starter());
  menulist::MenuWindow shown(bar);
  window = &shown;
  // When the platform loop's descriptor becomes readable, Qt's loop runs dispatch(0); a false
  // result from dispatch exits the application with 0.
  QSocketNotifier notifier(loop.fd(), QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, [&loop] {
    if (!loop.dispatch(0)) QCoreApplication::exit(0);
  });
  shown.show();
  // Messages already pending are handled once before Qt's loop starts.
  if (!loop.dispatch(0)) return 0;
  QApplication::exec();
  return 0;
}
