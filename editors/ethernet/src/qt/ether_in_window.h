// EthernetIn: lanevents' station entry form, one station a page, and
// EthernetAllIn, the station's reception permission.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <array>

#include "editorshared/qt/form_window.h"
#include "editorshared/qt/input_window.h"
#include "windows/ether_page.h"

namespace lanevents {

class ReceptionWindow final : public editorshared::FormWindow {
 public:
  ReceptionWindow(ReceptionModel& model, const QFont& font, QWidget* parent);
  // The answer of OK; nullopt after Cancel or the close box.
  const std::optional<Reception>& answer() const { return answer_; }

 private:
  void show_fields() override;
  void show_states() override;

  ReceptionModel& model_;
  QComboBox* pc_number_ = nullptr;  // cmbDB(0)
  QComboBox* wait_ = nullptr;       // cmbDB(1)
  QLineEdit* event_ = nullptr;      // txtDevice(0)
  QCheckBox* automatic_ = nullptr;  // chkDB(0)
  std::optional<Reception> answer_;
};

class EtherInWindow final : public editorshared::InputWindow {
 public:
  EtherInWindow(StationPage& page, const QFont& font, QWidget* parent);

 private:
  void show_fields() override;
  void show_states() override;
  void open_reception();
  bool eventFilter(QObject* watched, QEvent* event) override;

  StationPage& page_;
  std::array<QLineEdit*, 3> numbers_{};   // txtNumber(0..2)
  std::array<QLineEdit*, 4> address_{};   // txtIP(0..3)
  QCheckBox* ipunit_ = nullptr;           // chkEvent(1)
  QComboBox* comm_timeout_ = nullptr;     // cmbDB(0)
  QComboBox* connect_timeout_ = nullptr;  // cmbDB(1)
  QComboBox* pc_number_ = nullptr;        // cmbLocal(0)
  QLineEdit* name_ = nullptr;             // txtDetail
  bool arrow_moved_ = false;
};

}  // namespace lanevents
