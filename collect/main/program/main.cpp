// tavro: the main data-collection program.
//
//   tavro [--headless]
//
// With the windowed parts built it shows its frame (a picture while it
// starts, then minimised); --headless, or a build without them, runs on
// the event loop alone with its boxes on standard error. A close message
// to the frame, SIGTERM or SIGINT close it in order. Exit status: 0 after
// a normal end, 1 when the start failed (another TAVRO runs, or a setting
// is missing), 2 for a bad command line.
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "app/core_seam.h"
#include "app/environment.h"
#include "app/tavro_app.h"
#include "platform/event_loop.h"
#include "platform/program_help.h"
#include "platform/termination.h"

#ifdef TAVRO_WITH_QT
#include <QApplication>
#include <QSocketNotifier>

#include "view/main_frame.h"
#endif

namespace {

constexpr int kExitStartFailed = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "usage: tavro [--headless]\n"
    "The main data-collection program, on the work folder that the location INI\n"
    "(W_TAVRO.INI) names.\n"
    "  --headless  no windows: its boxes go to standard error\n"
    "SIGTERM, SIGINT or a close message close it in order.\n";
bool headless_option(std::string_view word) { return word == "--headless"; }
constexpr platform::ProgramHelp kHelp{.name = "tavro", .usage = kUsage, .takes = headless_option};

int run(platform::EventLoop& loop, tavro::CTavroApp& app, const std::function<int()>& run_loop) {
  // A request to end that comes during the start is served once the loop runs.
  auto watch = platform::TerminationWatch::start(loop, [&app] { app.OnClose(); });
  if (!watch) std::fprintf(stderr, "tavro: %s\n", watch.error().message.c_str());
  if (!app.InitInstance()) {
    app.ExitInstance();
    return kExitStartFailed;
  }
  run_loop();
  return app.ExitInstance();
}

int run_headless() {
  platform::EventLoop loop;
  tavro::HeadlessEnvironment env;
  tavro::FrameView view;
  tavro::CoreCalls core;
  tavro::CTavroApp app(loop, env, view, core);
  return run(loop, app, [&loop] { return loop.run(); });
}

#ifdef TAVRO_WITH_QT
int run_windowed(int argc, char** argv) {
  QApplication qt(argc, argv);
  // The program ends when the application's loop does, not when its last
  // window (the frame, or a box) goes.
  QApplication::setQuitOnLastWindowClosed(false);
  platform::EventLoop loop;
  tavro::WindowedEnvironment env;
  tavro::CoreCalls core;
  std::unique_ptr<tavro::CTavroApp> app;
  tavro::MainFrame frame([&app] {
    if (app) app->OnClose();
  });
  app = std::make_unique<tavro::CTavroApp>(loop, env, frame, core);
  QSocketNotifier notifier(loop.fd(), QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, [&loop] {
    // exit(), not quit(): a quit first asks every window to close again.
    if (!loop.dispatch(0)) QCoreApplication::exit(0);
  });
  return run(loop, *app, [&loop] {
    // Work that came in while the program started.
    if (!loop.dispatch(0)) return 0;
    return QApplication::exec();
  });
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = platform::answer_help(argc, argv, kHelp)) return *code;
  bool headless = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0) {
      headless = true;
    } else {
      std::fprintf(stderr, "usage: tavro [--headless]\n");
      return kExitUsage;
    }
  }
#ifdef TAVRO_WITH_QT
  if (!headless) return run_windowed(argc, argv);
#endif
  static_cast<void>(headless);
  return run_headless();
}
