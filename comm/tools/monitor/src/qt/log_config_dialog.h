// The Configuration dialog (modeless): the log-file switch of every port
// and the folder of the log files. OK stores them and closes, unless a
// value could not be stored: then it names those and stays open.
#pragma once

#include <QDialog>

#include "config/log_config.h"

class QLineEdit;

namespace commmonitor {

class LogConfigDialog final : public QDialog {
 public:
  explicit LogConfigDialog(QWidget* parent);

  const LogConfigModel& model() const { return model_; }

 private:
  void browse();
  void ok();

  LogConfigModel model_;
  QLineEdit* folder_ = nullptr;
};

}  // namespace commmonitor
