/*
 * Shows the manager in the notification area with Qt. The icon and tip come from TrayModel and
 * switch to a warning icon once the manager reports an error. The menu is rebuilt from the model
 * on each update. Message boxes are queued to the application's thread, so show can be called from
 * any thread.
 */
#include "qt/tray_icon.h"

#include <QApplication>
#include <QMessageBox>
#include <QStyle>

#include "platform/text.h"

namespace mailsender {
namespace {

QString display(const std::string& cp932) {
  // Texts are held in CP932 and converted lossily to UTF-8 for Qt.
  return QString::fromStdString(platform::cp932_to_utf8_lossy(cp932));
}

}  // namespace

void QtMessageBoxes::show(std::string_view text) {
  const QString shown = display(std::string(text));
  // The converted text is copied into the lambda, since the caller's view may be gone by the time
  // the queued call runs.
  QMetaObject::invokeMethod(qApp, [shown] {
    auto* box = new QMessageBox(QMessageBox::Information, kMessageCaption, shown, QMessageBox::Ok);
    // Each box deletes itself when closed, and showing it does not block, so several boxes can be
    // open at once.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
  }, Qt::QueuedConnection);
}

TrayIcon::TrayIcon(MailManager& manager, MessageBoxes& boxes)
    : manager_(manager), boxes_(boxes), model_(manager.texts(), manager.started_by_main()) {
  icon_.setContextMenu(&menu_);
  manager_.set_on_error([this] {
    model_.set_failed();
    update();
  });
  update();
  icon_.show();
}

void TrayIcon::update() {
  const QStyle* style = QApplication::style();
  icon_.setIcon(style->standardIcon(model_.failed() ? QStyle::SP_MessageBoxWarning : QStyle::SP_ComputerIcon));
  icon_.setToolTip(display(model_.tip()));
  rebuild_menu();
}

void TrayIcon::rebuild_menu() {
  menu_.clear();
  for (const TrayModel::Item& item : model_.menu()) {
    QAction* action = menu_.addAction(display(item.text));
    // The command id is kept in the action's object name, and the handler below compares the
    // captured copy.
    action->setObjectName(QString::number(item.command));
    action->setEnabled(item.enabled);
    const int command = item.command;
    QObject::connect(action, &QAction::triggered, this, [this, command] {
      if (command == kCommandErrorLog) OpenErrorLog(manager_.error_log_path(), manager_.texts(), boxes_);
      if (command == kCommandExit) manager_.close();
    });
  }
}

}  // namespace mailsender
