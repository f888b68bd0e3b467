// The mail settings editor as a program: one copy at a time, the work
// folder and the definitions read, the main window run.
#pragma once

#include <functional>

#include "mailui/prompts.h"
#include "qt/editor_windows.h"

namespace mailedit {

inline constexpr const char* kInstanceName = "TAVRO-mailedit";

struct EditorRunOptions {
  mailui::Prompts* prompts = nullptr;  // nullptr: message boxes
  // Put in place of the default actions' (help, export, configurator).
  std::function<EditorActions(QWidget* owner, const CMailDataArray*, mailui::Prompts&)> actions;
  std::function<void(MainWindow&)> on_shown;
  std::function<void()> on_brought_forward;
};

// Runs the editor in a QApplication that exists: 0, also for a second
// start; 1 when it cannot start (its message has been shown).
int run_editor(const EditorRunOptions& options);

}  // namespace mailedit
