/*
 * Builds the WeeklyIn window on top of the shared timer input window, adding a time box and seven
 * weekday check boxes beside the shared output controls. Edits go straight into page_.fields, the
 * check boxes through their toggled signals. show_fields copies page_.fields back into the
 * controls, blocking signals while it does so, so that showing a value never writes it back.
 */
#include "qt/weekly_in_window.h"

#include <QHBoxLayout>
#include <QSignalBlocker>

#include "editorshared/key_rules.h"
#include "editorshared/qt/qt_text.h"
#include "records/weekly_texts.h"

namespace weektimer {
namespace {

using editorshared::BoxKind;
using editorshared::to_qt;

constexpr const char* kLabels[] = {"No.",  "処理",   "指定時刻", "曜日指定",
                                   "局番", "ﾃﾞﾊﾞｲｽ", "出力形式", "ｺﾒﾝﾄ"};
constexpr const char* kDayCaptions[] = {"月", "火", "水", "木", "金", "土", "日"};
constexpr std::size_t kTimeBox = 5;

}  // namespace

WeeklyInWindow::WeeklyInWindow(WeeklyPage& page, const QFont& font, QWidget* parent)
    : TimerInWindow(page, "WeeklyIn", font, parent), page_(page) {
  const editorshared::EditorSession& session = page.list().session();
  const std::vector<QLabel*> labels = label_array("Label", kLabels);
  time_ = text_box("txtTime", BoxKind::time_of_day, kTimeBox, page_.fields.time);
  const std::vector<std::string> days = session.captions("CheckBox", kDayCaptions);
  auto* week = new QHBoxLayout;
  for (std::size_t day = 0; day < kWeekdays; ++day) {
    auto* box = new QCheckBox(to_qt(days[day]), this);
    box->setObjectName("chkWeekly" + QString::number(day));
    // day is captured by value, so box n only ever sets weekdays[n].
    connect(box, &QCheckBox::toggled, this,
            [this, day](bool on) { page_.fields.weekdays[day] = on; });
    weekdays_[day] = box;
    week->addWidget(box);
  }
  week->addStretch();

  make_output({.number_kind = BoxKind::timer_device_number,
               .number_clipboard_keys_pass = false,
               .number_max = kDeviceNumberMax,
               .comment_max = kCommentMax,
               .comment_chars = 26});
  place(labels, {row({time_}), week},
        {time_, weekdays_[0], weekdays_[1], weekdays_[2], weekdays_[3], weekdays_[4], weekdays_[5],
         weekdays_[6]});
  // A fixed width of seven 'M' advances in the window's font, which does not follow the box's
  // text.
  time_->setFixedWidth(QFontMetrics(font).horizontalAdvance(QString(7, QLatin1Char('M'))));
}

void WeeklyInWindow::show_fields() {
  const WeeklyFields& f = page_.fields;
  show_output();
  // The time box shows HH:MM while it has no focus.
  set_box_text(time_, time_->hasFocus() ? f.time : editorshared::time_of_digits(f.time).text);
  for (std::size_t day = 0; day < kWeekdays; ++day) {
    // Blocking the box's signals keeps setChecked from firing toggled, which would otherwise write
    // the same value back into page_.fields.
    const QSignalBlocker blocker(weekdays_[day]);
    weekdays_[day]->setChecked(f.weekdays[day]);
  }
}

}  // namespace weektimer
