#include "qt/interval_in_window.h"

#include <QHBoxLayout>
#include <QSignalBlocker>

#include "editorshared/qt/qt_text.h"
#include "editorshared/qt/window_parts.h"
#include "records/interval_texts.h"

namespace velmo {
namespace {

using editorshared::BoxKind;

constexpr const char* kLabels[] = {"No.",    "処理",     "処理間隔", "局番",
                                   "ﾃﾞﾊﾞｲｽ", "出力形式", "ｺﾒﾝﾄ"};

}  // namespace

IntervalInWindow::IntervalInWindow(IntervalPage& page, const QFont& font, QWidget* parent)
    : InputWindow(page, "IntervalIn", font, parent), page_(page) {
  const std::vector<QLabel*> labels = label_array("Label", kLabels);
  IntervalFields& f = page_.fields;
  event_->setText(caption_of("EventFlag", "Caption", "する"));
  connect(event_, &QCheckBox::toggled, this, [this](bool on) { page_.fields.event = on; });

  interval_ = new QComboBox(this);
  interval_->setObjectName("cmbInterval");
  connect(interval_, &QComboBox::currentIndexChanged, this,
          [this](int index) { page_.fields.interval = index; });
  station_ = new QComboBox(this);
  station_->setObjectName("cmbLocal");
  connect(station_, &QComboBox::currentIndexChanged, this,
          [this](int index) { page_.fields.station = index; });
  device_ = new QComboBox(this);
  device_->setObjectName("cmbDevice");
  connect(device_, &QComboBox::currentIndexChanged, this,
          [this](int index) { act([&] { page_.choose_device(index); }); });
  device_number_ = text_box("txtDevice", BoxKind::device_number, kDeviceNumberMax,
                            f.device_number);
  form_ = new QComboBox(this);
  form_->setObjectName("cmbEvent");
  connect(form_, &QComboBox::currentIndexChanged, this,
          [this](int index) { page_.fields.form = index; });
  comment_ = text_box("txtDetail", BoxKind::free_text, kCommentMax, f.comment);

  fields_->addWidget(labels[0], 0, 0);
  fields_->addWidget(number_, 0, 1);
  fields_->addWidget(labels[1], 1, 0);
  fields_->addWidget(event_, 1, 1);
  fields_->addWidget(labels[2], 2, 0);
  fields_->addLayout(row({interval_}), 2, 1);
  fields_->addWidget(labels[3], 3, 0);
  fields_->addLayout(row({station_}), 3, 1);
  fields_->addWidget(labels[4], 4, 0);
  fields_->addLayout(row({device_, device_number_}), 4, 1);
  fields_->addWidget(labels[5], 5, 0);
  fields_->addLayout(row({form_}), 5, 1);
  fields_->addWidget(labels[6], 6, 0);
  fields_->addWidget(comment_, 6, 1);
  fields_->setColumnStretch(1, 1);
  const QFontMetrics metrics(font);
  device_number_->setFixedWidth(metrics.horizontalAdvance(QString(6, QLatin1Char('M'))));
  comment_->setMinimumWidth(metrics.horizontalAdvance(QString(42, QLatin1Char('M'))));
  QWidget* previous = event_;
  for (QWidget* next : std::initializer_list<QWidget*>{interval_, station_, device_,
                                                       device_number_, form_, comment_}) {
    setTabOrder(previous, next);
    previous = next;
  }
}

void IntervalInWindow::show_fields() {
  const IntervalFields& f = page_.fields;
  {
    const QSignalBlocker blocker(event_);
    event_->setChecked(f.event);
  }
  editorshared::set_box_items(*interval_, page_.interval_items(), f.interval);
  editorshared::set_box_items(*station_, page_.station_items(), f.station);
  editorshared::set_box_items(*device_, page_.device_items(), f.device);
  editorshared::set_box_items(*form_, page_.form_items(), f.form);
  set_box_text(device_number_, f.device_number);
  set_box_text(comment_, f.comment);
}

void IntervalInWindow::show_states() {
  station_->setEnabled(page_.station_and_form_enabled());
  form_->setEnabled(page_.station_and_form_enabled());
}

}  // namespace velmo
