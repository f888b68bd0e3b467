// The mail manager without its windows: its start (single instance, the
// settings read once, its texts, its folders), the timed runs on an event
// loop with the passes in a thread of their own, the deferred close, and
// the endpoint "MAILSENDER.EXE" through which the main program closes it.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/mail_context.h"
#include "core/mail_runs.h"
#include "core/scheduler.h"
#include "platform/endpoint.h"
#include "platform/event_loop.h"
#include "platform/sync.h"
#include "platform/termination.h"

namespace mailsender {

// The name of the single-instance mutex and of the endpoint.
inline constexpr const char* kInstanceName = "MAILSENDER.EXE";
inline constexpr const char* kEndpointClass = "QorMail Manager";

struct ManagerOptions {
  std::string command_line;             // the arguments joined by blanks
  std::filesystem::path resource_folder;  // where maillinkEnu.res and maillinkJpn.res lie
  MailClock* clock = nullptr;           // nullptr: the system's
  MessageBoxes* boxes = nullptr;        // nullptr: standard error
  platform::DialUp* dial_up = nullptr;  // nullptr: the system's
  Waits waits;
  bool watch_termination = true;        // SIGTERM and SIGINT close the program
};

// Exit codes of a start that ends at once.
inline constexpr int kExitSecondInstance = 0;
inline constexpr int kExitCannotWork = 1;

class MailManager {
 public:
  // Starts the mail manager on `loop`. nullptr when it ends at once, with
  // `exit_code` set: a second instance (silently), no work folder or no
  // queue or log folder, or no resource file (each said in a box).
  static std::unique_ptr<MailManager> start(platform::EventLoop& loop, const ManagerOptions& options,
                                            int& exit_code);
  ~MailManager();

  // The deferred close: nothing new starts, and the end comes once the
  // pass under way is over.
  void close();
  bool ended() const { return ended_; }
  // Called in the loop's thread when the program may end (default: the
  // loop's quit).
  void set_on_end(std::function<void()> on_end) { on_end_ = std::move(on_end); }
  // Called in the loop's thread whenever the error log gets an entry.
  void set_on_error(std::function<void()> on_error) { on_error_ = std::move(on_error); }

  bool error_indicator() const { return error_indicator_; }
  bool started_by_main() const { return started_by_main_; }
  const MailTexts& texts() const { return *texts_; }
  std::filesystem::path error_log_path() const { return log_->path(); }
  MailRuns& runs() { return *runs_; }

  struct Parts;

 private:
  explicit MailManager(platform::EventLoop& loop);
  void end();

  platform::EventLoop& loop_;
  platform::NamedMutex instance_;
  mailfiles::MailSettings settings_;
  std::optional<MailTexts> texts_;
  std::unique_ptr<MailFolders> folders_;
  std::unique_ptr<ErrorLog> log_;
  std::unique_ptr<MailContext> context_;
  std::unique_ptr<MailRuns> runs_;
  std::unique_ptr<Parts> parts_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<platform::Endpoint> endpoint_;
  std::unique_ptr<platform::TerminationWatch> termination_;
  std::function<void()> on_end_;
  std::function<void()> on_error_;
  std::atomic<bool> error_indicator_{false};
  bool started_by_main_ = false;
  bool ended_ = false;
};

}  // namespace mailsender
