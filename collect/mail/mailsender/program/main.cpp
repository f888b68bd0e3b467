// mailsender, the mail manager: sends what the mail queue holds, on its
// timers, until the main program (or the user, from its tray icon) closes
// it. Without a notification area, or with --headless, it runs without
// windows and writes its boxes to standard error.
#include <cstdlib>
#include <string>

#include "app/command_line.h"
#include "core/mail_manager.h"
#include "platform/event_loop.h"
#include "platform/folders.h"
#include "platform/program_help.h"

#ifdef MAILSENDER_WITH_QT
#include <QApplication>
#include <QSocketNotifier>

#include "qt/tray_icon.h"
#endif

namespace {

// The text answer_help prints, reached through kHelp.
constexpr std::string_view kUsage =
    "usage: mailsender [--headless] [TAVRO FOLDER]\n"
    "The mail manager: sends the mails queued in the work folder and, started by\n"
    "the main program (TAVRO and its folder), fetches its command mails.\n"
    "One instance at a time; its tray icon's menu or a close message ends it.\n"
    "  --headless  no tray icon: its boxes go to standard error\n";
// Given to answer_help as kHelp's takes; it holds only for --headless.
bool headless_option(std::string_view word) { return word == mailsender::kHeadlessOption; }
constexpr platform::ProgramHelp kHelp{
    .name = "mailsender", .usage = kUsage, .takes = headless_option, .windowed = true};

// The headless flag, and every other argument joined by single blanks into the line that
// parse_command_line later splits.
struct Arguments {
  bool headless = false;
  std::string command_line;
};

// --headless is removed wherever it stands: "TAVRO /w --headless" gives headless true and command
// line "TAVRO /w". One argument that holds blanks cannot be told from several.
Arguments read_arguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == mailsender::kHeadlessOption) {
      arguments.headless = true;
      continue;
    }
    if (!arguments.command_line.empty()) arguments.command_line += ' ';
    arguments.command_line += argument;
  }
  return arguments;
}

mailsender::ManagerOptions options_for(const Arguments& arguments) {
  mailsender::ManagerOptions options;
  options.command_line = arguments.command_line;
  // Resources are looked for beside the executable.
  options.resource_folder = platform::executable_path().parent_path();
  return options;
}

// start sets exit_code when it fails. Once the loop has run to its end, the result is 0.
int run_headless(const Arguments& arguments) {
  platform::EventLoop loop;
  int exit_code = 0;
  auto manager = mailsender::MailManager::start(loop, options_for(arguments), exit_code);
  if (!manager) return exit_code;
  loop.run();
  return 0;
}

#ifdef MAILSENDER_WITH_QT
// Any one of the three variables, when non-empty, counts as a display.
bool has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

int run_with_tray(int argc, char** argv, const Arguments& arguments) {
  QApplication application(argc, argv);
  // Without a tray the program runs headless, with the QApplication still alive for the whole run.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return run_headless(arguments);
  // There is no main window, so closing a message box must not end the program.
  QApplication::setQuitOnLastWindowClosed(false);
  platform::EventLoop loop;
  mailsender::QtMessageBoxes boxes;
  mailsender::ManagerOptions options = options_for(arguments);
  options.boxes = &boxes;
  int exit_code = 0;
  auto manager = mailsender::MailManager::start(loop, options, exit_code);
  if (!manager) return exit_code;
  manager->set_on_end([] { QApplication::quit(); });
  // The platform loop is driven from Qt's: readiness on its descriptor makes it dispatch without
  // waiting, and a false from dispatch ends the application.
  QSocketNotifier notifier(loop.fd(), QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, [&loop] {
    if (!loop.dispatch(0)) QApplication::quit();
  });
  mailsender::TrayIcon tray(*manager, boxes);
  // One dispatch before exec takes work already pending. If that ends the loop or the manager,
  // exec is never entered.
  if (!loop.dispatch(0) || manager->ended()) return 0;
  QApplication::exec();
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  const Arguments arguments = read_arguments(argc, argv);
#ifdef MAILSENDER_WITH_QT
  // The tray is used only in a Qt build, without --headless and with a display; every other case
  // runs headless.
  if (!arguments.headless && has_display()) return run_with_tray(argc, argv, arguments);
#endif
  return run_headless(arguments);
}
