/*
 * Shows message boxes and an open-file chooser through Qt, taking and returning text in the
 * callers' code page by way of to_qt and from_qt. The constructor picks a button-language code
 * once from the language word and hands it to the toolkit and to the lock-wait windows; ask makes
 * the same choice again for each box. Both dialogs are parented by owner() to the active modal
 * widget when there is one, otherwise to the active window.
 */
#include "editorshared/qt/qt_prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <filesystem>
#include <system_error>

#include "box_language.h"
#include "editorshared/qt/qt_text.h"
#include "lock_wait_window.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "window_fit.h"

namespace editorshared {
namespace {

// Maps the shared Icon kinds onto Qt's box icons; Icon::none falls through to NoIcon.
QMessageBox::Icon box_icon(Icon icon) {
  switch (icon) {
    case Icon::critical:
      return QMessageBox::Critical;
    case Icon::exclamation:
      return QMessageBox::Warning;
    case Icon::question:
      return QMessageBox::Question;
    case Icon::information:
      return QMessageBox::Information;
    case Icon::none:
      break;
  }
  return QMessageBox::NoIcon;
}

// The language codes of the boxes' buttons.
constexpr int kJapaneseCode = 0;
constexpr int kEnglishCode = 1;

// Prefers an open modal dialog over the active window, so a box raised from inside a dialog is
// owned by that dialog; the result can be null when no window of the application is active.
QWidget* owner() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

}  // namespace

QtPrompts::QtPrompts(std::string_view language) : language_(language) {
  // English goes with the UI-text INI and Japanese otherwise; the lambda captures the code by
  // value, so the lock-wait windows keep it after the constructor returns.
  const int code = uses_ui_text_ini(language_) ? kEnglishCode : kJapaneseCode;
  plcresources::use_toolkit_language(code);
  lock_waits_ = std::make_unique<plcresources::LockWaitWindows>([code] { return code; });
}

QtPrompts::~QtPrompts() = default;

Answer QtPrompts::ask(const Prompt& prompt) {
  QMessageBox box(box_icon(prompt.icon), to_qt(prompt.caption), to_qt(prompt.text),
                  QMessageBox::NoButton, owner());
  box.setObjectName("MessageBox");
  switch (prompt.buttons) {
    case Buttons::ok:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case Buttons::yes_no:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case Buttons::yes_no_cancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  // Runs after setStandardButtons, so the buttons it sees are the final set for this box.
  plcresources::set_box_language(box, uses_ui_text_ini(language_) ? kEnglishCode : kJapaneseCode);
  // A short question must not cut its caption.
  plcresources::fit_caption(&box);
  // exec blocks until the box closes; any result other than Yes, No or Ok falls through to the
  // dismissal answer below, which is no for yes_no and cancel for ok and yes_no_cancel.
  switch (box.exec()) {
    case QMessageBox::Yes:
      return Answer::yes;
    case QMessageBox::No:
      return Answer::no;
    case QMessageBox::Ok:
      return Answer::ok;
    default:
      break;
  }
  // Escape or the close box: the answer that changes nothing.
  return prompt.buttons == Buttons::yes_no ? Answer::no : Answer::cancel;
}

// Returns the chosen existing file in the code page, or nullopt when the chooser is cancelled or
// hands back no path.
std::optional<std::string> QtPrompts::choose_file(const FileChoice& choice) {
  QFileDialog dialog(owner(), to_qt(choice.caption));
  dialog.setObjectName("System");
  // Qt's own dialog is used here, and the object name, button labels and fit_file_dialog below all
  // act on it.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilter(to_qt(choice.pattern));
  if (!choice.ok_caption.empty())
    dialog.setLabelText(QFileDialog::Accept, to_qt(choice.ok_caption));
  if (!choice.cancel_caption.empty())
    dialog.setLabelText(QFileDialog::Reject, to_qt(choice.cancel_caption));
  // The start path names the current choice; without one the chooser opens
  // in the program folder.
  const std::filesystem::path start =
      platform::cp932_to_utf8(choice.start_path).value_or(std::string());
  // The error_code overload keeps is_regular_file from throwing; a failed check counts as no file
  // and falls back to the install folder.
  std::error_code ec;
  if (!start.empty() && std::filesystem::is_regular_file(start, ec)) {
    dialog.setDirectory(QString::fromStdString(start.parent_path().string()));
    dialog.selectFile(QString::fromStdString(start.string()));
  } else {
    dialog.setDirectory(QString::fromStdString(platform::install_dir().string()));
  }
  plcresources::fit_file_dialog(&dialog);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty() || files.front().isEmpty()) return std::nullopt;
  return from_qt(files.front());
}

}  // namespace editorshared
