// What every pass of the mail manager works with, fixed at its start.
#pragma once

#include <atomic>
#include <filesystem>

#include "core/services.h"
#include "folders/mail_folders.h"
#include "logs/error_log.h"
#include "mailfiles/mail_settings.h"
#include "platform/dialup.h"
#include "socket/mail_socket.h"
#include "texts/mail_texts.h"

namespace mailsender {

struct MailContext {
  const mailfiles::MailSettings& settings;
  bool started_by_main;
  const MailFolders& folders;
  ErrorLog& log;
  const MailTexts& texts;
  const MailClock& clock;
  platform::DialUp& dial_up;
  SocketSettings socket;
  std::filesystem::path temp_root;  // private folders of packed mails go here
  std::filesystem::path work_folder;  // where the permitted-sender list lies
  // Set while the receive pass holds a dial-up connection: a send pass
  // then neither dials nor hangs up.
  std::atomic<bool> dial_up_held{false};
  // The program's close request, which reaches the passes' conversations.
  Interruption interruption{};
};

// The socket settings of the passes, with the close request in them.
inline SocketSettings socket_settings(MailContext& context) {
  SocketSettings settings = context.socket;
  settings.interruption = &context.interruption;
  return settings;
}

}  // namespace mailsender
