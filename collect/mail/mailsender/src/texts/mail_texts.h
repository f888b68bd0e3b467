// The mail manager's texts: the mail resource file, chosen by the LANGUAGE
// of the mail settings, beside the program.
#pragma once

#include "mailui/mail_texts.h"

namespace mailsender {

using mailui::kNoResourceText;
using mailui::kResourceEnglish;
using mailui::kResourceJapanese;
using mailui::MailTexts;
inline constexpr const char* kMessageCaption = "MAILSENDER";

// String numbers of the resource file.
inline constexpr int kTextNoNetwork = 103;        // the network layer cannot be started
inline constexpr int kTextTip = 110;              // tray tip and X-Mailer value
inline constexpr int kTextTipFailed = 111;        // tray tip once a mail failed
inline constexpr int kTextAttachmentNotice = 159;  // %1: the attached file
inline constexpr int kTextNoViewer = 160;         // %1: the file that cannot be opened
inline constexpr int kTextNoWorkFolder = 170;
inline constexpr int kTextFolderNotSet = 171;     // %1: the key, %2: the settings file
inline constexpr int kTextConnectFailed = 1000;   // %1: step tag, %2: protocol
inline constexpr int kTextCommandFailed = 1001;
inline constexpr int kTextQuitFailed = 1002;
inline constexpr int kTextStepFailed = 1003;      // %1: step name, %2: protocol
inline constexpr int kTextServerError = 1004;     // %1: step tag, %2: the reply
inline constexpr int kTextPartFailed = 1005;
inline constexpr int kTextFileFailed = 1006;      // %1: step tag
// Tray menu items, by their commands.
inline constexpr int kCommandErrorLog = 32772;
inline constexpr int kCommandExit = 57665;

}  // namespace mailsender
