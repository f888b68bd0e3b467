// The mail manager's icon in the notification area: its tip, a failure
// state once a mail failed, and the menu with "Error log" and "Exit".
#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

#include "core/mail_manager.h"
#include "tray/tray_model.h"

namespace mailsender {

// Message boxes shown by the tray's program, from whichever thread: each
// appears in the window thread without holding the caller up.
class QtMessageBoxes final : public MessageBoxes {
 public:
  void show(std::string_view text) override;
};

class TrayIcon : public QObject {
 public:
  TrayIcon(MailManager& manager, MessageBoxes& boxes);
  // Shows the failure state.
  void update();

 private:
  void rebuild_menu();
  MailManager& manager_;
  MessageBoxes& boxes_;
  TrayModel model_;
  QSystemTrayIcon icon_;
  QMenu menu_;
};

}  // namespace mailsender
