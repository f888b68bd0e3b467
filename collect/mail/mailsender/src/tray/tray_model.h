// The tray icon's state without widgets: its tip, whether it shows the
// failure state, and its menu.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/services.h"
#include "texts/mail_texts.h"

namespace mailsender {

class TrayModel {
 public:
  TrayModel(const MailTexts& texts, bool started_by_main) : texts_(texts), started_by_main_(started_by_main) {}

  struct Item {
    int command;
    std::string text;  // in the Japanese code page where it is not ASCII
    bool enabled;
  };

  std::string tip() const { return texts_.text(failed_ ? kTextTipFailed : kTextTip); }
  bool failed() const { return failed_; }
  // The first failure: the error log can be opened from now on.
  void set_failed() { failed_ = true; }
  // "Error log" once a failure was logged; "Exit" unless the main program
  // started the mail manager (it closes it itself).
  std::vector<Item> menu() const;

 private:
  const MailTexts& texts_;
  bool started_by_main_;
  bool failed_ = false;
};

// Opens the error log with the desktop's viewer; a box says when there is
// none.
void OpenErrorLog(const std::filesystem::path& log, const MailTexts& texts, MessageBoxes& boxes);

}  // namespace mailsender
