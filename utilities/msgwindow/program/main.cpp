// msgwindow: the message window sheetlink starts for a message whose
// channel has no window yet. Shows it until its button is pressed, the
// close message comes or the user closes it; the exit code is 0.
#include <QApplication>
#include <QSocketNotifier>

#include "platform/event_loop.h"
#include "platform/program_help.h"
#include "qt/session.h"
#include "sheetlink/sheetlink.h"

namespace {

constexpr std::string_view kUsage =
    "usage: msgwindow\n"
    "The message window that the spreadsheet link starts for a message of the main\n"
    "program whose channel has no window yet. It takes no arguments.\n";
constexpr platform::ProgramHelp kHelp{.name = "msgwindow", .usage = kUsage, .windowed = true};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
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
