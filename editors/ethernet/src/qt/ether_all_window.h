// EthernetAll: lanevents' overall send and receive settings.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <array>

#include "editorshared/qt/form_window.h"
#include "windows/ether_all.h"

namespace lanevents {

// Holds the model by reference: the model must outlive the window.
class EtherAllWindow final : public editorshared::FormWindow {
 public:
  EtherAllWindow(EtherAllModel& model, const QFont& font, QWidget* parent);
  // Has the model load and redraws the widgets; call it before exec().
  void load();

 private:
  void show_fields() override;
  void show_states() override;

  EtherAllModel& model_;
  // 0–2 send triggers, 3 general reception, 4 abnormal reception; this order matches show_fields.
  std::array<QCheckBox*, 5> switches_{};   // chkEvent(0..4)
  std::array<QLineEdit*, 3> triggers_{};   // txtDevice(0..2)
  // 0 read register, 1 retry count, 2 resend wait, 3 port being entered.
  std::array<QLineEdit*, 4> details_{};    // txtDetail(0..3)
  // 0 send lines, 1 receive lines.
  std::array<QComboBox*, 2> lines_{};      // cmbLocal(0..1)
  std::array<QPushButton*, 2> entries_{};  // cmdEnt(0..1)
  QListWidget* ports_ = nullptr;           // lstData
};

}  // namespace lanevents
