// The configurator's texts: the mail resource file of the configured
// language (see mailui::MailTexts), and the numbers of its strings and
// dialogs the configurator shows.
#pragma once

#include "mailui/mail_texts.h"

namespace mailsetter {

using SetterTexts = mailui::MailTexts;
using mailui::kNoResourceText;
using mailui::kResourceEnglish;
using mailui::kResourceJapanese;
// The other text the program holds itself.
inline constexpr const char* kCannotCreateFolderText = "Creation of a directory went wrong.";

// Strings of the resource file.
inline constexpr int kTextAbout = 101;          // the About entry
inline constexpr int kTextFolderTitle = 150;    // the folder chooser's title
inline constexpr int kTextFolderFilter = 151;
inline constexpr int kTextDeleteRetry = 154;    // %1: how many mails
inline constexpr int kTextNoRetryMail = 155;
inline constexpr int kTextCreateFolder = 156;   // %1: the folder
inline constexpr int kTextPassRange = 157;
inline constexpr int kTextRecordRange = 158;
inline constexpr int kTextNoWorkFolder = 600;
inline constexpr int kTextNotAbsolute = 601;   // %1: the folder
inline constexpr int kTextNotSaved = 602;      // %1: why
inline constexpr int kTextDeleteFailed = 603;  // %1: the file, %2: why
inline constexpr int kTextNoFolder = 604;      // a folder box is empty

// Dialogs of the resource file.
inline constexpr int kDialogAbout = 100;
inline constexpr int kDialogSettings = 102;

}  // namespace mailsetter
