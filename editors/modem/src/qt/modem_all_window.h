// ModemAll: the overall settings form of dialevents.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <array>

#include "editorshared/qt/form_window.h"
#include "windows/modem_all.h"

namespace dialevents {

// model_ is a reference, so the ModemAllModel must outlive the form. open_overall keeps both on
// its stack, with the model declared first.
class ModemAllWindow final : public editorshared::FormWindow {
 public:
  ModemAllWindow(ModemAllModel& model, const QFont& font, QWidget* parent);
  void load();

 private:
  void show_fields() override;

  ModemAllModel& model_;
  std::array<QCheckBox*, 3> switches_{};
  std::array<QLineEdit*, 3> triggers_{};
  std::array<QLineEdit*, 4> details_{};
  QLabel* resend_range_ = nullptr;  // lblList(14)
  QLabel* next_range_ = nullptr;    // lblList(15)
};

}  // namespace dialevents
