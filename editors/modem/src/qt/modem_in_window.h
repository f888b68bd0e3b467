// ModemIn: the entry form of dialevents, one modem site a page.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <array>

#include "editorshared/qt/input_window.h"
#include "windows/modem_page.h"

namespace dialevents {

class ModemInWindow final : public editorshared::InputWindow {
 public:
  ModemInWindow(ModemPage& page, const QFont& font, QWidget* parent);

 private:
  void show_fields() override;
  void show_states() override;

  ModemPage& page_;
  std::array<QCheckBox*, 4> switches_{};  // chkTrigger(0..3)
  std::array<QLineEdit*, 4> devices_{};   // txtDevice(0..3)
  std::array<QLineEdit*, 3> numbers_{};   // txtNumber(0..2)
  QCheckBox* no_limit_ = nullptr;         // chkTime
  QLineEdit* telephone_ = nullptr;
  QComboBox* device_ = nullptr;      // cmbDevice
  QListWidget* stations_ = nullptr;  // lstLocal
  QLineEdit* comment_ = nullptr;     // txtDetail
};

}  // namespace dialevents
