// The input window of a timer (weekly, interval): the number, the switch
// and the timer's own rows, then the output's rows: the station (cmbLocal),
// the device (cmbDevice, txtDevice), the output form (cmbEvent) and the
// comment (txtDetail). "V" locks the station and the form.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "editorshared/qt/form_window.h"
#include "editorshared/qt/input_window.h"
#include "editorshared/timer_page.h"

namespace editorshared {

// How the output's text boxes take their text.
struct TimerBoxes {
  BoxKind number_kind = BoxKind::device_number;
  bool number_clipboard_keys_pass = true;
  std::size_t number_max = 4;
  std::size_t comment_max = 40;
  int comment_chars = 42;  // the comment box's least width, in M's
};

class TimerInWindow : public InputWindow {
 protected:
  TimerInWindow(TimerPageModel& page, const QString& name, const QFont& font, QWidget* parent);

  // Makes the output's boxes; call after the timer's own boxes.
  void make_output(const TimerBoxes& boxes);
  // The grid: `labels` from the top, the number and the switch, the
  // timer's `own_rows`, then the output's; the tab order runs from the
  // switch through `own_tab` to the output's boxes.
  void place(const std::vector<QLabel*>& labels, std::initializer_list<QLayout*> own_rows,
             std::initializer_list<QWidget*> own_tab);
  // The switch and the output's fields into their boxes (for show_fields).
  void show_output();
  void show_states() override;

  TimerPageModel& timer_page_;
  QComboBox* station_ = nullptr;
  QComboBox* device_ = nullptr;
  QLineEdit* device_number_ = nullptr;
  QComboBox* form_ = nullptr;
  QLineEdit* comment_ = nullptr;
};

}  // namespace editorshared
