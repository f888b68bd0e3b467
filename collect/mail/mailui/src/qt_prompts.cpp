/*
 * Answers the Prompts questions with Qt message boxes and file choosers. Texts arrive in the
 * Japanese code page and cross into Qt through to_qt and from_qt. Every box carries the caption
 * and owner held here and is shown through show(). The run's language comes from set_language,
 * else from the toolkit. The lock-wait windows read it through language() on this object rather
 * than keeping a copy.
 */
#include "mailui/qt/qt_prompts.h"

#include <QFileDialog>
#include <QMessageBox>

#include "box_language.h"
#include "lock_wait_window.h"
#include "mailui/qt/qt_text.h"
#include "window_fit.h"

namespace mailui {

namespace {

// The boxes' own texts come from the programs; their answers are named in
// the run's language, and the caption shows whole.
int show(QMessageBox& box, int language) {
  plcresources::set_box_language(box, language);
  plcresources::fit_caption(&box);
  return box.exec();
}

}  // namespace

// lock_waits_ is declared after language_, so it is built after it and destroyed before it, and
// its callback never reads a destroyed field.
QtPrompts::QtPrompts(QWidget* owner, std::string_view caption)
    : owner_(owner),
      caption_(to_qt(caption)),
      lock_waits_(std::make_unique<plcresources::LockWaitWindows>([this] { return language(); })) {}

QtPrompts::~QtPrompts() = default;

void QtPrompts::set_caption(std::string_view caption) { caption_ = to_qt(caption); }

void QtPrompts::set_language(int language) {
  language_ = language;
  // The toolkit is switched as well, so its own dialogs speak the same language.
  plcresources::use_toolkit_language(language);
}

int QtPrompts::language() const {
  if (language_) return *language_;
  // A program with texts of one language (the mail editor's are English)
  // answers in the language the program gave the toolkit, English when it
  // gave none: never in the desktop's.
  return plcresources::toolkit_language();
}

void QtPrompts::notice(std::string_view text, bool stop) {
  QMessageBox box(stop ? QMessageBox::Critical : QMessageBox::Information, caption_, to_qt(text),
                  QMessageBox::Ok, owner_);
  show(box, language());
}

Answer QtPrompts::ask(std::string_view text, bool with_cancel) {
  auto buttons = QMessageBox::Yes | QMessageBox::No;
  if (with_cancel) buttons |= QMessageBox::Cancel;
  QMessageBox box(QMessageBox::Question, caption_, to_qt(text), buttons, owner_);
  switch (show(box, language())) {
    case QMessageBox::Yes:
      return Answer::yes;
    case QMessageBox::No:
      return Answer::no;
    // Any result other than Yes or No, such as the box being closed, means Cancel only when Cancel
    // was offered, and No otherwise.
    default:
      return with_cancel ? Answer::cancel : Answer::no;
  }
}

bool QtPrompts::confirm(std::string_view text) {
  QMessageBox box(QMessageBox::Question, caption_, to_qt(text), QMessageBox::Ok | QMessageBox::Cancel, owner_);
  // Cancel is the default button, so pressing Enter does not confirm.
  box.setDefaultButton(QMessageBox::Cancel);
  return show(box, language()) == QMessageBox::Ok;
}

std::optional<std::string> QtPrompts::choose_folder(std::string_view title, std::string_view start) {
  // The language is set before the chooser is built, so that its own labels come in the run's
  // language.
  plcresources::use_toolkit_language(language());
  QFileDialog chooser(owner_, to_qt(title), to_qt(start));
  chooser.setObjectName(QStringLiteral("FolderPicker"));
  chooser.setFileMode(QFileDialog::Directory);
  chooser.setOption(QFileDialog::ShowDirsOnly, true);
  plcresources::fit_file_dialog(&chooser);
  // An accepted chooser that returns nothing, or an empty path, gives nullopt, just as a cancel
  // does.
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = chooser.selectedFiles().front();
  if (chosen.isEmpty()) return std::nullopt;
  return from_qt(chosen);
}

std::vector<std::string> QtPrompts::choose_files(std::string_view title) {
  plcresources::use_toolkit_language(language());
  std::vector<std::string> out;
  // getOpenFileNames gives an empty list when cancelled, so out stays empty.
  for (const QString& file : QFileDialog::getOpenFileNames(owner_, to_qt(title))) out.push_back(from_qt(file));
  return out;
}

}  // namespace mailui
