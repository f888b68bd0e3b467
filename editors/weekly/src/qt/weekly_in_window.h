// WeeklyIn: the input window of weektimer.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <array>

#include "editorshared/qt/input_window.h"
#include "windows/weekly_page.h"

namespace weektimer {

class WeeklyInWindow final : public editorshared::InputWindow {
 public:
  WeeklyInWindow(WeeklyPage& page, const QFont& font, QWidget* parent);

 private:
  void show_fields() override;
  void show_states() override;

  WeeklyPage& page_;
  QLineEdit* time_ = nullptr;
  std::array<QCheckBox*, kWeekdays> weekdays_{};
  QComboBox* station_ = nullptr;
  QComboBox* device_ = nullptr;
  QLineEdit* device_number_ = nullptr;
  QComboBox* form_ = nullptr;
  QLineEdit* comment_ = nullptr;
};

}  // namespace weektimer
