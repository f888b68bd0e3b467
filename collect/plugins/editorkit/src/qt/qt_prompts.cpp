#include "qt/qt_prompts.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "box_language.h"
#include "editorkit/qt/text.h"
#include "platform/text.h"
#include "window_fit.h"

namespace editorkit {
namespace {

QWidget* parent_window() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

QMessageBox::Icon qt_icon(Icon icon) {
  switch (icon) {
    case Icon::information:
      return QMessageBox::Information;
    case Icon::question:
      return QMessageBox::Question;
    case Icon::warning:
      return QMessageBox::Warning;
    case Icon::error:
      return QMessageBox::Critical;
    case Icon::none:
      break;
  }
  return QMessageBox::NoIcon;
}

// The window that stands while a load or a save runs. It goes when the
// work is done, never before: Escape or its close button would end its
// loop with the work not done.
class WaitWindow final : public QDialog {
 public:
  using QDialog::QDialog;
  void reject() override {}
};

class QtPrompts final : public Prompts {
 public:
  Answer show(const Box& box) override {
    QMessageBox message(qt_icon(box.icon), to_qt(box.caption), to_qt(box.text),
                        QMessageBox::NoButton, parent_window());
    message.setObjectName(QString::fromStdString(box.name));
    switch (box.buttons) {
      case Buttons::ok:
        message.setStandardButtons(QMessageBox::Ok);
        break;
      case Buttons::yes_no:
        message.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        message.setDefaultButton(box.default_no ? QMessageBox::No : QMessageBox::Yes);
        break;
      case Buttons::yes_no_cancel:
        message.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        message.setDefaultButton(QMessageBox::Yes);
        message.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    // The editors' own texts are English; the answers are named in the
    // language of the program that opened the editor (English when none
    // gave one), not the desktop's.
    plcresources::set_box_language(message, plcresources::toolkit_language());
    plcresources::fit_caption(&message);
    switch (message.exec()) {
      case QMessageBox::Yes:
        return Answer::yes;
      case QMessageBox::No:
        return Answer::no;
      case QMessageBox::Cancel:
        return Answer::cancel;
      case QMessageBox::Ok:
        return Answer::ok;
      default:
        break;
    }
    // Closed without a button: what Escape means for the box.
    return box.buttons == Buttons::yes_no_cancel ? Answer::cancel
           : box.buttons == Buttons::yes_no      ? Answer::no
                                                 : Answer::ok;
  }

  void busy(std::string_view caption, std::string_view text,
            const std::function<void()>& work) override {
    WaitWindow wait(parent_window());
    wait.setObjectName("W_WAITDISP");
    wait.setWindowTitle(to_qt(caption));
    auto* label = new QLabel(to_qt(text), &wait);
    label->setObjectName(control_name(330));
    auto* layout = new QVBoxLayout(&wait);
    layout->addWidget(label);
    // The work runs once the window is up, on this thread; nothing else
    // runs meanwhile.
    QTimer::singleShot(50, &wait, [&] {
      work();
      wait.accept();
    });
    wait.exec();
  }
};

}  // namespace

Prompts* qt_prompts() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  static QtPrompts prompts;
  return &prompts;
}

QString to_qt(std::string_view cp932) {
  return QString::fromStdString(platform::cp932_to_utf8_lossy(cp932));
}

std::string from_qt(const QString& text) {
  return platform::utf8_to_cp932_lossy(text.toStdString());
}

QString control_name(int id) {
  return QString::number(id);
}

}  // namespace editorkit
