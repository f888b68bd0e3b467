// CManagerApp: the manager process from start to end. InitInstance takes
// the resources and settings, makes sure this is the only manager of its
// index, publishes the frame and signals the core library that it is
// ready; Run serves requests and ticks until the manager ends; ExitInstance
// gives everything back, the single-instance mutex last.
#pragma once

#include <string>

#include "command_line.h"
#include "line.h"
#include "main_frame.h"
#include "manager_settings.h"
#include "platform/event_loop.h"
#include "platform/sync.h"
#include "plcresources/dlg_font.h"
#include "plcresources/res_dll.h"
#include "timing.h"

namespace commmanager {

// Process exit codes.
inline constexpr int kExitDone = 0;
inline constexpr int kExitAlreadyRunning = 1;
inline constexpr int kExitBadCommandLine = 2;
inline constexpr int kExitStartFailed = 3;

inline constexpr const char* kResourceBaseName = "commres";
inline constexpr int kAlreadyRunningString = 129;

class CManagerApp {
 public:
  CManagerApp(const ManagerCommandLine& command, const LineCatalog& lines,
              const ManagerTiming& timing);
  ~CManagerApp();
  CManagerApp(const CManagerApp&) = delete;
  CManagerApp& operator=(const CManagerApp&) = delete;

  // 1 to run the loop, 0 to end at once (exit_code() says why).
  int InitInstance();
  int Run();
  // The clean-up after the loop; the process's exit code.
  int ExitInstance();

  int exit_code() const { return exit_code_; }
  const ManagerSettings& settings() const { return settings_; }
  const plcresources::CResDll& resources() const { return resources_; }
  const plcresources::CDlgFont& dialog_font() const { return font_; }

 private:
  void FailStart(const std::string& why);
  void ReleaseBlocks();

  plcresources::CDlgFont font_;
  ManagerCommandLine command_;
  ManagerSettings settings_;
  platform::EventLoop loop_;
  CMainFrame frame_;
  std::string mutex_name_;
  platform::NamedMutex mutex_;
  std::string ready_event_name_;
  plcresources::CResDll resources_;
  int exit_code_ = kExitDone;
};

// The whole program: command line in, exit code out.
int run_manager(int argc, const char* const* argv, const LineCatalog& lines);

}  // namespace commmanager
