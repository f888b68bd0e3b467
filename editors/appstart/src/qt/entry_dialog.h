// Dialog 130: one application start a page, over EntryPage.
#pragma once

#include <QDialog>

#include "windows/entry_page.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace appstart {

class EntryDialog : public QDialog {
 public:
  EntryDialog(EntryPage& page, QWidget* parent);

  // Loads the relay devices and shows the first entry: false when there
  // are none (the page's result is then no_devices).
  bool prepare();
  // prepare(), then the dialog modally: EntryPage::Result.
  int run();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void build();
  void read_fields();
  void show_fields();
  // Reads the fields, runs `step` and shows the page; ends the dialog when
  // the page has a result.
  template <typename Step>
  void act(Step step);

  EntryPage& page_;
  QLabel* status_ = nullptr;
  QLabel* number_ = nullptr;
  QCheckBox* execute_ = nullptr;
  QComboBox* trigger_kind_ = nullptr;
  QLineEdit* trigger_number_ = nullptr;
  QLabel* station_label_ = nullptr;
  QComboBox* station_ = nullptr;
  QPushButton* station_picker_ = nullptr;
  QCheckBox* relay_flag_ = nullptr;
  QComboBox* node_ = nullptr;
  QComboBox* relay_kind_ = nullptr;
  QLineEdit* relay_number_ = nullptr;
  QCheckBox* event_flag_ = nullptr;
  QLineEdit* event_number_ = nullptr;
  QLineEdit* file_name_ = nullptr;
  QLineEdit* argument_ = nullptr;
  QLineEdit* comment_ = nullptr;
  bool showing_ = false;
};

}  // namespace appstart
