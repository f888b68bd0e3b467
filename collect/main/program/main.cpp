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
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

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

// A request to end is taken on a thread of its own, so that it reaches the
// program at once even while the main loop waits on a PLC that does not
// answer: from then on no exchange starts, and the loop closes the program
// as soon as the exchange under way has ended.
class TerminationThread {
 public:
  explicit TerminationThread(tavro::CTavroApp& app) {
    auto watch = platform::TerminationWatch::start(loop_, [&app] { app.RequestClose(); });
    if (!watch) {
      std::fprintf(stderr, "tavro: %s\n", watch.error().message.c_str());
      return;
    }
    watch_ = std::move(*watch);
    thread_ = std::thread([this] { loop_.run(); });
  }
  ~TerminationThread() {
    if (thread_.joinable()) {
      loop_.quit(0);
      thread_.join();
    }
    watch_.reset();
  }
  TerminationThread(const TerminationThread&) = delete;
  TerminationThread& operator=(const TerminationThread&) = delete;

 private:
  platform::EventLoop loop_;
  std::unique_ptr<platform::TerminationWatch> watch_;
  std::thread thread_;
};

int run(tavro::CTavroApp& app, const std::function<int()>& run_loop) {
  // A request to end that comes during the start is served once the loop runs.
  TerminationThread termination(app);
  if (!app.InitInstance()) {
    app.ExitInstance();
    return kExitStartFailed;
  }
  run_loop();
  const int code = app.ExitInstance();
  if (app.left_threads_behind()) {
    // A thread still waits in an exchange with a PLC that stopped
    // answering: end without tearing down what it uses.
    std::fflush(nullptr);
    std::_Exit(code);
  }
  // What follows (the destructors of the application, the toolkit and the
  // libraries) is bounded by the close's time too.
  app.LetCloseWatchOutlive();
  return code;
}

int run_headless() {
  platform::EventLoop loop;
  tavro::HeadlessEnvironment env;
  tavro::FrameView view;
  tavro::CoreCalls core;
  tavro::CTavroApp app(loop, env, view, core);
  return run(app, [&loop] { return loop.run(); });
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
    if (app) app->RequestClose();
  });
  app = std::make_unique<tavro::CTavroApp>(loop, env, frame, core);
  QSocketNotifier notifier(loop.fd(), QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, [&loop] {
    // exit(), not quit(): a quit first asks every window to close again.
    if (!loop.dispatch(0)) QCoreApplication::exit(0);
  });
  return run(*app, [&loop] {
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
