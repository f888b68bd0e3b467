// IntervalIn: the input window of velmo.
#pragma once

#include <QComboBox>

#include "editorshared/qt/input_window.h"
#include "windows/interval_page.h"

namespace velmo {

class IntervalInWindow final : public editorshared::InputWindow {
 public:
  IntervalInWindow(IntervalPage& page, const QFont& font, QWidget* parent);

 private:
  void show_fields() override;
  void show_states() override;

  IntervalPage& page_;
  QComboBox* interval_ = nullptr;
  QComboBox* station_ = nullptr;
  QComboBox* device_ = nullptr;
  QLineEdit* device_number_ = nullptr;
  QComboBox* form_ = nullptr;
  QLineEdit* comment_ = nullptr;
};

}  // namespace velmo
