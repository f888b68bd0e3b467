#include "mail/mail_manager.h"

#include <string>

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

bool CloseMailManager(CTavroApp& app) {
  if (const platform::EndpointId id = platform::find_endpoint(kMailManagerName); id != 0) {
    static_cast<void>(platform::post_message(id, platform::kMsgClose, 0, 0));
  }
  // The manager ends once the pass under way is over; a new one started
  // before that would find the old one's mutex and end at once.
  for (std::uint32_t waited = 0;; waited += kMailManagerPollMs) {
    if (manager_gone()) return true;
    if (waited >= kMailManagerEndWaitMs) break;
    app.environment().sleep(kMailManagerPollMs);
  }
  app.LogTimeOut("App CloseMailManager");
  return false;
}

bool StartMailManager(CTavroApp& app) {
  std::string folder = platform::executable_path().parent_path().string();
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
