// IntervalIn: the input window of velmo.
#pragma once

#include <QComboBox>

#include "editorshared/qt/timer_in_window.h"
#include "windows/interval_page.h"

namespace velmo {

// The IntervalIn widgets over an IntervalPage: the page holds every value and the window only
// mirrors it.
class IntervalInWindow final : public editorshared::TimerInWindow {
 public:
  IntervalInWindow(IntervalPage& page, const QFont& font, QWidget* parent);

 private:
  void show_fields() override;

  IntervalPage& page_;
  QComboBox* interval_ = nullptr;
};

}  // namespace velmo
