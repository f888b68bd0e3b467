/*
 * Takes the single-instance guard, then builds the document, the list over it and the window over
 * the list, shows the window, loads the file and runs Qt's event loop until the window ends it.
 */
#include "qt/app_starter.h"

#include <QApplication>
#include <variant>

#include "editorshared/instance_guard.h"
#include "qt/app_start_window.h"

namespace appstart {

int run_appstarter(editorshared::Prompts& prompts, editorshared::Neighbours& neighbours) {
  auto guard = editorshared::InstanceGuard::take(kInstanceName);
  if (std::holds_alternative<editorshared::InstanceGuard::Refusal>(guard)) {
    prompts.show(app_string(strings::kAlreadyRunning), app_string(strings::kTitle),
                 editorshared::Icon::exclamation);
    return 1;
  }
  if (const auto* error = std::get_if<platform::Error>(&guard)) {
    prompts.show(error->message, app_string(strings::kTitle), editorshared::Icon::critical);
    return 1;
  }
  WinExecDocument document(LoadLocation());
  AppStartList list(document, prompts);
  AppStartWindow window(list, prompts, neighbours);
  window.show();
  // Only a version mismatch ends the program here; a failed load still enters the event loop, with
  // the list left empty.
  if (window.start() == StartResult::version_mismatch) return 1;
  return QApplication::exec();
}

}  // namespace appstart
