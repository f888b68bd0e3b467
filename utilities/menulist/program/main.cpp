// menulist: the menu bar launcher. Its menu comes from W_MENU.TXT of the
// program folder; it runs once per user.
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include "commonlib/library.h"
#include "instance.h"
#include "menu_bar.h"
#include "platform/event_loop.h"
#include "qt/menu_window.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  platform::EventLoop loop;
  menulist::MenuWindow* window = nullptr;
  auto mark = menulist::claim_instance(loop, [&window] {
    if (window != nullptr) window->bring_to_front();
  });
  if (!mark) {
    menulist::raise_running_instance();
    QMessageBox::critical(nullptr, menulist::kAlreadyOpenCaption, menulist::kAlreadyOpen);
    return 0;
  }
  commonlib_T_Initialize();
  menulist::MenuBar bar(menulist::configured_places(), menulist::process_starter());
  menulist::MenuWindow shown(bar);
  window = &shown;
  QSocketNotifier notifier(loop.fd(), QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, [&loop] {
    if (!loop.dispatch(0)) QCoreApplication::exit(0);
  });
  shown.show();
  if (!loop.dispatch(0)) return 0;
  QApplication::exec();
  return 0;
}
