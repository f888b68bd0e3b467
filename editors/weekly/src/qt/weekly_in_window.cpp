#include "qt/weekly_in_window.h"

#include <QHBoxLayout>
#include <QSignalBlocker>

#include "editorshared/key_rules.h"
#include "editorshared/qt/qt_text.h"
#include "editorshared/qt/window_parts.h"
#include "records/weekly_texts.h"

namespace weektimer {
namespace {

using editorshared::BoxKind;
using editorshared::to_qt;

constexpr const char* kLabels[] = {"No.",    "処理",   "指定時刻", "曜日指定",
                                   "局番",   "ﾃﾞﾊﾞｲｽ", "出力形式", "ｺﾒﾝﾄ"};
constexpr const char* kDayCaptions[] = {"月", "火", "水", "木", "金", "土", "日"};
constexpr std::size_t kTimeBox = 5;

}  // namespace

WeeklyInWindow::WeeklyInWindow(WeeklyPage& page, const QFont& font, QWidget* parent)
    : InputWindow(page, "WeeklyIn", font, parent), page_(page) {
  const editorshared::EditorSession& session = page.list().session();
  const std::vector<QLabel*> labels = label_array("Label", kLabels);
  WeeklyFields& f = page_.fields;
  event_->setText(caption_of("EventFlag", "Caption", "する"));
  connect(event_, &QCheckBox::toggled, this, [this](bool on) { page_.fields.event = on; });

  time_ = text_box("txtTime", BoxKind::time_of_day, kTimeBox, f.time);
  const std::vector<std::string> days = session.captions("CheckBox", kDayCaptions);
  auto* week = new QHBoxLayout;
  for (std::size_t day = 0; day < kWeekdays; ++day) {
    auto* box = new QCheckBox(to_qt(days[day]), this);
    box->setObjectName("chkWeekly" + QString::number(day));
    connect(box, &QCheckBox::toggled, this, [this, day](bool on) { page_.fields.weekdays[day] = on; });
    weekdays_[day] = box;
    week->addWidget(box);
  }
  week->addStretch();

  station_ = new QComboBox(this);
  station_->setObjectName("cmbLocal");
  connect(station_, &QComboBox::currentIndexChanged, this,
          [this](int index) { page_.fields.station = index; });
  device_ = new QComboBox(this);
  device_->setObjectName("cmbDevice");
  connect(device_, &QComboBox::currentIndexChanged, this,
          [this](int index) { act([&] { page_.choose_device(index); }); });
  device_number_ = text_box("txtDevice", BoxKind::timer_device_number, kDeviceNumberMax,
                            f.device_number, false);
  form_ = new QComboBox(this);
  form_->setObjectName("cmbEvent");
  connect(form_, &QComboBox::currentIndexChanged, this,
          [this](int index) { page_.fields.form = index; });
  comment_ = text_box("txtDetail", BoxKind::free_text, kCommentMax, f.comment);

  auto* device = new QHBoxLayout;
  device->addWidget(device_);
  device->addWidget(device_number_);
  device->addStretch();
  fields_->addWidget(labels[0], 0, 0);
  fields_->addWidget(number_, 0, 1);
  fields_->addWidget(labels[1], 1, 0);
  fields_->addWidget(event_, 1, 1);
  fields_->addWidget(labels[2], 2, 0);
  fields_->addLayout(row({time_}), 2, 1);
  fields_->addWidget(labels[3], 3, 0);
  fields_->addLayout(week, 3, 1);
  fields_->addWidget(labels[4], 4, 0);
  fields_->addLayout(row({station_}), 4, 1);
  fields_->addWidget(labels[5], 5, 0);
  fields_->addLayout(device, 5, 1);
  fields_->addWidget(labels[6], 6, 0);
  fields_->addLayout(row({form_}), 6, 1);
  fields_->addWidget(labels[7], 7, 0);
  fields_->addWidget(comment_, 7, 1);
  fields_->setColumnStretch(1, 1);
  const QFontMetrics metrics(font);
  time_->setFixedWidth(metrics.horizontalAdvance(QString(7, QLatin1Char('M'))));
  device_number_->setFixedWidth(metrics.horizontalAdvance(QString(6, QLatin1Char('M'))));
  comment_->setMinimumWidth(metrics.horizontalAdvance(QString(26, QLatin1Char('M'))));
  QWidget* previous = event_;
  for (QWidget* next : std::initializer_list<QWidget*>{time_, weekdays_[0], weekdays_[1],
                                                       weekdays_[2], weekdays_[3], weekdays_[4],
                                                       weekdays_[5], weekdays_[6], station_,
                                                       device_, device_number_, form_, comment_}) {
    setTabOrder(previous, next);
    previous = next;
  }
}

void WeeklyInWindow::show_fields() {
  const WeeklyFields& f = page_.fields;
  {
    const QSignalBlocker blocker(event_);
    event_->setChecked(f.event);
  }
  // The time box shows HH:MM while it has no focus.
  set_box_text(time_, time_->hasFocus() ? f.time : editorshared::time_of_digits(f.time).text);
  for (std::size_t day = 0; day < kWeekdays; ++day) {
    const QSignalBlocker blocker(weekdays_[day]);
    weekdays_[day]->setChecked(f.weekdays[day]);
  }
  editorshared::set_box_items(*station_, page_.station_items(), f.station);
  editorshared::set_box_items(*device_, page_.device_items(), f.device);
  editorshared::set_box_items(*form_, page_.form_items(), f.form);
  set_box_text(device_number_, f.device_number);
  set_box_text(comment_, f.comment);
}

void WeeklyInWindow::show_states() {
  station_->setEnabled(page_.station_and_form_enabled());
  form_->setEnabled(page_.station_and_form_enabled());
}

}  // namespace weektimer
