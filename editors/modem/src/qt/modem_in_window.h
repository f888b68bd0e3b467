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
  std::array<QLineEdit*, 3> numbers_{};  // txtNumber(0..2)
  QLineEdit* telephone_ = nullptr;
  QListWidget* stations_ = nullptr;  // lstLocal
  QLineEdit* comment_ = nullptr;     // txtDetail
};

}  // namespace dialevents
