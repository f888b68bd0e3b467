/*
 * Implements the commonlib user interface with Qt Widgets. Yes/No/Cancel questions run as modal
 * message boxes. The notice window is a single dialog: open_notice builds it once, update_notice
 * fills it and shows it, and close_notice deletes it. The QPointer members become null if the
 * dialog is destroyed elsewhere, and each notice method checks them first. qt_user_interface hands
 * out one static instance, and only when the application object is a QApplication.
 */
#include "qt/qt_user_interface.h"

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QVBoxLayout>

#include "box_language.h"
#include "window_fit.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace commonlib {
namespace {

// The language that ask_yes_no_cancel passes on, since it is given none.
constexpr std::int16_t kEnglish = 1;

// Every caption and label goes through this one conversion from the callers' byte strings.
QString display_text(std::string_view text) {
  return QString::fromStdString(platform::cp932_to_utf8_lossy(text));
}

class QtUserInterface final : public UserInterface {
 public:
  Answer ask_yes_no_cancel(std::uint32_t owner, std::string_view caption, std::string_view text) override {
    return ask_yes_no_cancel_in(owner, caption, text, kEnglish);
  }

  Answer ask_yes_no_cancel_in(std::uint32_t, std::string_view caption, std::string_view text,
                              std::int16_t language) override {
    QApplication::beep();
    // activeWindow() may be null, and then the box has no parent.
    QMessageBox box(QMessageBox::Question, display_text(caption), display_text(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    QApplication::activeWindow());
    plcresources::set_box_language(box, language);
    // exec() blocks in a local event loop; any result other than Yes or No counts as cancel.
    switch (box.exec()) {
      case QMessageBox::Yes: return Answer::yes;
      case QMessageBox::No: return Answer::no;
      default: return Answer::cancel;
    }
  }

  // The owner is ignored and this never fails; repeated calls reuse the same dialog.
  bool open_notice(std::uint32_t) override {
    if (notice_) return true;
    auto* dialog = new QDialog(nullptr, Qt::Window);
    dialog->setObjectName("TAVROMSG");
    // With this off, a user closing the window only hides it, so the pointers stay valid for the
    // next update.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* label = new QLabel(dialog);
    label->setObjectName("1002");
    label->setFont(QFont("Courier New"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label);
    notice_ = dialog;
    label_ = label;
    return true;
  }

  void update_notice(const NoticeState& state) override {
    // Does nothing until open_notice has made the dialog.
    if (!notice_) return;
    label_->setText(display_text(state.text));
    notice_->setWindowTitle(display_text(state.caption));
    plcresources::fit_caption(notice_);
    notice_->showNormal();
    notice_->raise();
    notice_->activateWindow();
    notice_->repaint();
    // The callers go on with long work on this thread: let the window paint
    // and settle before they do.
    for (int i = 0; i < 10; ++i) {
      QCoreApplication::processEvents();
      platform::sleep_ms(10);
    }
    // Each update holds the calling thread for about 200 ms, plus the time spent handling events.
    platform::sleep_ms(100);
  }

  void close_notice() override {
    // Deleting a null pointer does nothing; deleting the dialog also deletes its child label, so
    // both pointers are cleared.
    delete notice_.data();
    notice_ = nullptr;
    label_ = nullptr;
  }

 private:
  QPointer<QDialog> notice_;
  QPointer<QLabel> label_;
};

}  // namespace

UserInterface* qt_user_interface() {
  // A plain QCoreApplication, or no application object at all, gives nullptr; the static is made
  // on the first call that passes this test.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  static QtUserInterface ui;
  return &ui;
}

}  // namespace commonlib
