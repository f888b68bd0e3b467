// The mail configurator as a program: one copy at a time, the settings
// read, the dialog run, the settings written on OK.
#pragma once

#include <filesystem>
#include <functional>

#include "mailui/prompts.h"

namespace platform {
class DialUp;
}

namespace mailsetter {

class SettingsWindow;

inline constexpr const char* kInstanceName = "MAILCONFIGURATOR";

struct RunOptions {
  std::filesystem::path resource_folder;  // where maillinkEnu.res and maillinkJpn.res lie
  mailui::Prompts* prompts = nullptr;     // nullptr: message boxes
  platform::DialUp* dial_up = nullptr;    // nullptr: the system's
  // Called once the dialog shows (tests script it from here).
  std::function<void(SettingsWindow&)> on_shown;
  // Called each time a second start has brought the dialog forward.
  std::function<void()> on_brought_forward;
};

// Runs the configurator in a QApplication that exists; the exit status:
// 0 also for a second start, 1 when it cannot work (no resource file, no
// work folder). A save that fails is shown and the dialog comes back.
int run_configurator(const RunOptions& options);

}  // namespace mailsetter
