// msgwindow: the message window sheetlink starts for a message whose
// channel has no window yet. Shows it until its button is pressed, the
// close message comes or the user closes it; the exit code is 0.
#include <QApplication>
#include <QSocketNotifier>

#include "platform/event_loop.h"
#include "qt/session.h"
#include "sheetlink/sheetlink.h"

int main(int argc, char** argv) {
  const auto channel = msgwindow::choose_channel([] { return SheetGetMessageKind(); });
  if (!channel) return 0;
  QApplication qt(argc, argv);
  platform::EventLoop loop;
  msgwindow::SheetlinkPort sheet;
  msgwindow::MessageWindowSession session(*channel, msgwindow::configured_message_base(), sheet, loop,
                                          [] { QCoreApplication::exit(0); });
  if (!session.open()) return 0;
  QSocketNotifier notifier(loop.fd(), QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, [&loop] {
    if (!loop.dispatch(0)) QCoreApplication::exit(0);
  });
  if (!loop.dispatch(0)) return 0;
  QApplication::exec();
  return 0;
}
