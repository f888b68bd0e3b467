#include "start/mail_manager_start.h"

#include "platform/folders.h"
#include "platform/process.h"
#include "ui/show_message.h"

namespace maillink {

void start_mail_manager() {
  platform::StartOptions options;
  options.working_dir = platform::install_dir();
  options.detached = true;
  // A mail manager lives long: it keeps none of the caller's streams open.
  options.background = true;
  auto started = platform::Process::start_installed(kMailManagerProgram, {}, options);
  if (!started) show_message(started.error().message);
}

}  // namespace maillink
