// Driving an editor's window from a test: a QApplication for the test
// process, the window of an opening as the registration entry runs it,
// and a second call of the entry from another process.
#pragma once

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "editorkit/qt/editor_window.h"
#include "editorkit/qt/registration.h"
#include "platform/process.h"
#include "testsupport/environment.h"
#include "testsupport/qt/when_shown.h"

namespace editor_test {

inline QApplication& application() {
  static int argc = 1;
  static char name[] = "editor-tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

inline editorkit::EditorWindow* as_editor(QWidget* w) {
  return dynamic_cast<editorkit::EditorWindow*>(w);
}

// Triggers the menu command named `name` ("MenuExit", "60", ...).
inline bool trigger(QWidget* window, const QString& name) {
  auto* action = window->findChild<QAction*>(name);
  if (action == nullptr || !action->isEnabled()) return false;
  action->trigger();
  return true;
}

// Polls on the window's own loop until `done` holds, then runs `then`;
// gives up after 30 s (the test then fails on what it expected).
inline void when(std::function<bool()> done, std::function<void()> then) {
  auto* poll = new QTimer;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(poll, &QTimer::timeout, [=] {
    if (done() || clock->elapsed() > 30000) {
      poll->stop();
      poll->deleteLater();
      then();
    }
  });
  poll->start(5);
}

// `plugineditor <library> <number> <mode>` started beside the tests; its
// output (what the entry returned) lands in a file.
struct HostRun {
  platform::Process process;
  std::filesystem::path output;
  std::optional<int> exit_code;

  bool ended() {
    if (!exit_code) exit_code = process.wait(0);
    return exit_code.has_value();
  }
  std::string printed() const { return testsupport::read_file(output); }
};

inline std::unique_ptr<HostRun> start_host(const std::string& library, int number, int mode) {
  auto run = std::make_unique<HostRun>();
  run->output = testsupport::make_temp_dir("host") / "out.txt";
  platform::StartOptions options;
  options.output_file = run->output;
  auto process =
      platform::Process::start(platform::executable_path().parent_path() / "plugineditor",
                               {library, std::to_string(number), std::to_string(mode)}, options);
  if (!process) return nullptr;
  run->process = std::move(*process);
  return run;
}

// What an opening of an editor's window went through.
struct WindowRun {
  bool shown = false;
  std::int16_t result = 0;
  std::int16_t second_call = 0;    // from this process, while the window was open
  int brought_here = 0;            // the window brought forward by that call
  int brought_from_elsewhere = 0;  // ... and by plugineditor in another process
  std::optional<int> host_exit;
  std::string host_printed;
};

// Opens the editor through its registration entry; once its window
// (`dialog`) shows, `look` sees it, the entry is called again from this
// process and from plugineditor in another (both must find the window open
// and bring it forward), and then `leave` leaves it (by default Exit).
inline WindowRun run_window(const editorkit::EditorPlugin& plugin, const std::string& library,
                            std::int16_t number, std::int16_t mode,
                            const std::function<void(QWidget*)>& look,
                            const QString& leave = "MenuExit") {
  application();
  WindowRun run;
  std::unique_ptr<HostRun> host;
  const auto shown = testsupport::when_shown(
      QString::fromStdString(std::string(plugin.identity.dialog)), [&](QWidget* window) {
        look(window);
        run.second_call = editorkit::run_registration(plugin, 1, mode, nullptr);
        when([window] { return as_editor(window)->brought_to_front() >= 1; },
             [&, window] {
               run.brought_here = as_editor(window)->brought_to_front();
               host = start_host(library, 1, 1);
               if (!host) {
                 static_cast<QDialog*>(window)->done(0);
                 return;
               }
               when(
                   [&, window] {
                     return host->ended() &&
                            as_editor(window)->brought_to_front() > run.brought_here;
                   },
                   [&, window] {
                     run.brought_from_elsewhere =
                         as_editor(window)->brought_to_front() - run.brought_here;
                     trigger(window, leave);
                     // A window that stays (a question declined) is closed all the
                     // same, so that the test ends and fails on what it expected.
                     if (window->isVisible()) static_cast<QDialog*>(window)->done(0);
                   });
             });
      });
  run.result = editorkit::run_registration(plugin, number, mode, nullptr);
  run.shown = *shown;
  if (host) {
    run.host_exit = host->exit_code;
    run.host_printed = host->printed();
  }
  return run;
}

}  // namespace editor_test
