// WeeklyIn: the input window of weektimer.
#pragma once

#include <QCheckBox>
#include <array>

#include "editorshared/qt/timer_in_window.h"
#include "windows/weekly_page.h"

namespace weektimer {

class WeeklyInWindow final : public editorshared::TimerInWindow {
 public:
  WeeklyInWindow(WeeklyPage& page, const QFont& font, QWidget* parent);

 private:
  void show_fields() override;

  // The page whose fields the time box and check boxes edit, and which show_fields displays.
  WeeklyPage& page_;
  QLineEdit* time_ = nullptr;
  // One box per weekday, filled by the constructor in field order.
  std::array<QCheckBox*, kWeekdays> weekdays_{};
};

}  // namespace weektimer
