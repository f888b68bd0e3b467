/*
 * Closes and restarts the mail manager without blocking the main loop. Close posts a close message
 * to the manager's endpoint. If the manager's mutex can already be created anew, Close finishes at
 * once; otherwise it records the start tick, and Step, called on each pass, watches for the end.
 * Step gives up waiting once the end wait has passed, after logging a time-out. Ended then starts
 * a new manager only when the last Close asked for one.
 */
#include "mail/mail_manager.h"

#include <string>
#include <utility>

#include "app/tavro_app.h"
#include "app/texts.h"
#include "mail/mail_messages.h"
#include "platform/endpoint.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/sync.h"

namespace tavro {

namespace {

// True when the mail manager's mutex could be made anew: none runs.
bool manager_gone() {
  auto mutex = platform::NamedMutex::open_or_create(kMailManagerName);
  return mutex && mutex->created_new();
}

}  // namespace

void MailManagerControl::Close(bool start_after) {
  if (const platform::EndpointId id = platform::find_endpoint(kMailManagerName); id != 0) {
    static_cast<void>(platform::post_message(id, platform::kMsgClose, 0, 0));
  }
  start_after_ = start_after;
  // The manager ends once the pass under way is over.
  if (manager_gone()) {
    closing_ = false;
    Ended();
    return;
  }
  // A second Close while one is under way keeps the first start tick, so the end wait is not
  // pushed back.
  if (!closing_) since_ = app_.environment().tick();
  closing_ = true;
}

void MailManagerControl::Step() {
  if (!closing_) return;
  if (!manager_gone()) {
    if (app_.environment().tick() - since_ <= kMailManagerEndWaitMs) return;
    app_.LogTimeOut("App CloseMailManager");
  }
  closing_ = false;
  Ended();
}

void MailManagerControl::Ended() {
  // The flag is cleared before the start, so a later Ended cannot start a second manager.
  if (std::exchange(start_after_, false)) StartMailManager(app_);
}

bool StartMailManager(CTavroApp& app) {
  std::string folder = platform::executable_path().parent_path().string();
  // An empty path becomes "/"; a path without a closing slash gets one.
  if (folder.empty() || folder.back() != '/') folder += '/';
  platform::StartOptions options;
  options.detached = true;
  options.background = true;
  auto started = platform::Process::start_installed(kMailManagerProgram, {kProgramName, folder}, options);
  if (started) return true;
  const std::string text = app.Message(msg::kMailManagerNotStarted);
  app.WriteMessageLog(place_text("App StartMailManager", msg::kMailManagerNotStarted, text), logcode::kMailManager);
  app.environment().error_box(text, kProgramName);
  return false;
}

}  // namespace tavro
