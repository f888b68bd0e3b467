// TriggerIn: the input window of trigevents.
#pragma once

#include <QRadioButton>
#include <array>

#include "editorshared/qt/input_window.h"
#include "windows/trigger_page.h"

namespace trigevents {

// Modal input window for one trigevents line. It edits page_.fields and asks page_ for its states,
// so the page must outlive the window.
class TriggerInWindow final : public editorshared::InputWindow {
 public:
  TriggerInWindow(TriggerPage& page, const QFont& font, QWidget* parent);

 private:
  void show_fields() override;
  void show_states() override;

  TriggerPage& page_;
  QLineEdit* station_ = nullptr;
  QPushButton* picker_ = nullptr;
  QLabel* station_label_ = nullptr;
  QLineEdit* trigger_ = nullptr;
  // Positions 0 and 1 are the button-group ids and the condition values.
  std::array<QRadioButton*, 2> conditions_{};
  QLineEdit* event_number_ = nullptr;
  QCheckBox* sheet_check_ = nullptr;
  QLineEdit* sheet_name_ = nullptr;
  QLineEdit* comment_ = nullptr;
};

}  // namespace trigevents
