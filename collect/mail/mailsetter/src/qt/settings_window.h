// The settings dialog of the mail configurator (dialog 102): a thin view
// over ConfiguratorModel; control ids are the widgets' object names.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "model/configurator.h"

namespace mailsetter {

// Ids of what the view adds: the labels, the groups, the note beside the
// password and the About button.
inline constexpr int kIdGroupSending = 1080;
inline constexpr int kIdGroupFolders = 1081;
inline constexpr int kIdGroupReceiving = 1082;
inline constexpr int kIdPasswordNote = 1083;
inline constexpr int kIdAboutButton = 1084;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

class SettingsWindow final : public QDialog {
 public:
  SettingsWindow(ConfiguratorModel& model, mailui::Prompts& prompts, QWidget* parent = nullptr);

  // What OK does: the model's checks; on success the dialog is accepted.
  void accept() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLineEdit* edit(int id, std::string* field);
  QCheckBox* check(int id, bool* field);
  void refresh_enabling();
  void show_about();

  ConfiguratorModel& model_;
  mailui::Prompts& prompts_;
  QComboBox* dial_up_ = nullptr;
};

}  // namespace mailsetter
