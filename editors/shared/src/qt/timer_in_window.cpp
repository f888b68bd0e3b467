/*
 * Builds the output half of a timer input window on top of InputWindow. make_output creates the
 * station, device, device-number, form and comment controls; place lays them into the fields grid
 * after the rows a caller supplies; show_output and show_states copy the page model's output
 * fields and enable states into them. Edits flow back through signal handlers that write into
 * timer_page_.output_fields(), except the device combo, which calls choose_device inside act.
 * make_output must run before the other three methods, since they use the controls it creates.
 */
#include "editorshared/qt/timer_in_window.h"

#include <QSignalBlocker>

#include "editorshared/qt/window_parts.h"

namespace editorshared {

TimerInWindow::TimerInWindow(TimerPageModel& page, const QString& name, const QFont& font,
                             QWidget* parent)
    : InputWindow(page, name, font, parent), timer_page_(page) {
  // event_ comes from InputWindow; here it gets its caption and a handler that mirrors the check
  // into the output event flag.
  event_->setText(caption_of("EventFlag", "Caption", "する"));
  connect(event_, &QCheckBox::toggled, this,
          [this](bool on) { timer_page_.output_fields().event = on; });
}

void TimerInWindow::make_output(const TimerBoxes& boxes) {
  TimerFields& f = timer_page_.output_fields();
  station_ = new QComboBox(this);
  station_->setObjectName("cmbLocal");
  // currentIndexChanged also fires on index changes made in code, but set_box_items blocks signals
  // while filling, so show_output does not write back into the model.
  connect(station_, &QComboBox::currentIndexChanged, this,
          [this](int index) { timer_page_.output_fields().station = index; });
  device_ = new QComboBox(this);
  device_->setObjectName("cmbDevice");
  connect(device_, &QComboBox::currentIndexChanged, this,
          [this](int index) { act([&] { timer_page_.choose_device(index); }); });
  device_number_ = text_box("txtDevice", boxes.number_kind, boxes.number_max, f.device_number,
                            boxes.number_clipboard_keys_pass);
  form_ = new QComboBox(this);
  form_->setObjectName("cmbEvent");
  connect(form_, &QComboBox::currentIndexChanged, this,
          [this](int index) { timer_page_.output_fields().form = index; });
  comment_ = text_box("txtDetail", BoxKind::free_text, boxes.comment_max, f.comment);
  const QFontMetrics metrics(font_);
  // Widths come from the editor font: six 'M' advances for the device number, and comment_chars of
  // them as the comment's least width, so a comment_chars of 20 gives twenty M widths.
  device_number_->setFixedWidth(metrics.horizontalAdvance(QString(6, QLatin1Char('M'))));
  comment_->setMinimumWidth(
      metrics.horizontalAdvance(QString(boxes.comment_chars, QLatin1Char('M'))));
}

// labels needs one entry per grid line: two fixed lines, one per own_rows layout, three output
// lines and the comment line, so with two own rows it reads labels[0] through labels[7].
void TimerInWindow::place(const std::vector<QLabel*>& labels,
                          std::initializer_list<QLayout*> own_rows,
                          std::initializer_list<QWidget*> own_tab) {
  int line = 0;
  fields_->addWidget(labels[line], line, 0);
  fields_->addWidget(number_, line, 1);
  ++line;
  fields_->addWidget(labels[line], line, 0);
  fields_->addWidget(event_, line, 1);
  for (QLayout* own : own_rows) {
    ++line;
    fields_->addWidget(labels[line], line, 0);
    fields_->addLayout(own, line, 1);
  }
  // The device combo and its number box share one grid line, built by row in that order.
  for (QLayout* output : {row({station_}), row({device_, device_number_}), row({form_})}) {
    ++line;
    fields_->addWidget(labels[line], line, 0);
    fields_->addLayout(output, line, 1);
  }
  ++line;
  fields_->addWidget(labels[line], line, 0);
  fields_->addWidget(comment_, line, 1);
  fields_->setColumnStretch(1, 1);

  // The tab chain starts at event_, runs through own_tab in the order given, then the five output
  // controls; number_ is not linked into it here.
  QWidget* previous = event_;
  std::vector<QWidget*> chain(own_tab);
  chain.insert(chain.end(), {station_, device_, device_number_, form_, comment_});
  for (QWidget* next : chain) {
    setTabOrder(previous, next);
    previous = next;
  }
}

void TimerInWindow::show_output() {
  const TimerFields& f = timer_page_.output_fields();
  {
    // The blocker keeps setChecked from firing toggled, which would write the value straight back
    // into the output fields.
    const QSignalBlocker blocker(event_);
    event_->setChecked(f.event);
  }
  set_box_items(*station_, timer_page_.station_items(), f.station);
  set_box_items(*device_, timer_page_.device_items(), f.device);
  set_box_items(*form_, timer_page_.form_items(), f.form);
  set_box_text(device_number_, f.device_number);
  set_box_text(comment_, f.comment);
}

void TimerInWindow::show_states() {
  // Station and form share a single enable state from the page model; the device controls stay as
  // they are.
  station_->setEnabled(timer_page_.station_and_form_enabled());
  form_->setEnabled(timer_page_.station_and_form_enabled());
}

}  // namespace editorshared
