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

}  // namespace editor_test
