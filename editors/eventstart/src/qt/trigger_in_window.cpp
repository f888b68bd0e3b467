/*
 * Builds the TriggerIn input window over a TriggerPage. The constructor makes the widgets, binds
 * each one to a field of page_.fields or to a page action, lays them out in a two-column grid and
 * fixes the tab order. show_fields copies the fields into the widgets, and show_states shows or
 * hides the station row and locks the sheet name. Check boxes are written with their signals
 * blocked, so showing a field never feeds back into the page.
 */
#include "qt/trigger_in_window.h"

#include <QButtonGroup>
#include <QSignalBlocker>

#include "editorshared/qt/qt_text.h"
#include "records/trigger_texts.h"

namespace trigevents {
namespace {

using editorshared::BoxKind;
using editorshared::to_qt;

// The indices used below follow this order: 7 is the station label, and 8 and 9 are prefixes
// placed before the trigger and event-number boxes.
constexpr const char* kLabels[] = {"No.",   "処理", "ﾄﾘｶﾞ",      "起動条件", "通知ｲﾍﾞﾝﾄ",
                                   "ｼｰﾄ名", "ｺﾒﾝﾄ", "VOLKA No.", "M",        "V"};
constexpr int kStationLabel = 7;
constexpr const char* kConditionCaptions[] = {"OFF -> ON", "ON  -> OFF"};

}  // namespace

TriggerInWindow::TriggerInWindow(TriggerPage& page, const QFont& font, QWidget* parent)
    : InputWindow(page, "TriggerIn", font, parent), page_(page) {
  const editorshared::EditorSession& session = page.list().session();
  const std::vector<QLabel*> labels = label_array("Label", kLabels);
  station_label_ = labels[kStationLabel];
  TriggerFields& f = page_.fields;
  // The event check writes straight into the fields, while the sheet check goes through act and
  // the page so that its dependent states are updated.
  connect(event_, &QCheckBox::toggled, this, [this](bool on) { page_.fields.event = on; });

  station_ = text_box("txtNumber", BoxKind::station_number, kStationMax, f.station);
  picker_ = button("cmdDetail", caption_of("Button", "Browse", "参照(&W)"),
                   [this] { page_.pick_station(); });
  trigger_ = text_box("txtDevice0", BoxKind::device_number, kDeviceNumberMax, f.trigger_number);
  // The loop below reads captions[0] and captions[1], so it relies on the session giving at least
  // two condition captions.
  const std::vector<std::string> captions =
      session.captions("EventType", kConditionCaptions, "List");
  auto* group = new QButtonGroup(this);
  for (int i = 0; i < 2; ++i) {
    auto* option = new QRadioButton(to_qt(captions[i]), this);
    option->setObjectName("optTrigger" + QString::number(i));
    // The button id is the condition value, 0 or 1, that idClicked hands to choose_condition;
    // idClicked fires only on a click, so setChecked in show_fields does not trigger it.
    group->addButton(option, i);
    conditions_[i] = option;
  }
  connect(group, &QButtonGroup::idClicked, this,
          [this](int id) { act([&] { page_.choose_condition(id); }); });
  event_number_ =
      text_box("txtDevice2", BoxKind::device_number, kDeviceNumberMax, f.event_number);
  sheet_check_ = new QCheckBox(
      caption_of("EventFlag", "Caption1", "ｼｰﾄ名のﾁｪｯｸ及びｼｰﾄ変更時ｲﾆｼｬﾙ処理する"), this);
  sheet_check_->setObjectName("chkTrigger");
  connect(sheet_check_, &QCheckBox::toggled, this,
          [this](bool on) { act([&] { page_.set_sheet_check(on); }); });
  sheet_name_ = text_box("txtDetail0", BoxKind::free_text, kSheetNameBytes, f.sheet_name);
  comment_ = text_box("txtDetail1", BoxKind::free_text, kCommentBytes, f.comment);

  fields_->addWidget(labels[0], 0, 0);
  fields_->addWidget(number_, 0, 1);
  fields_->addWidget(labels[1], 1, 0);
  fields_->addWidget(event_, 1, 1);
  fields_->addWidget(station_label_, 2, 0);
  fields_->addLayout(row({station_, picker_}), 2, 1);
  fields_->addWidget(labels[2], 3, 0);
  fields_->addLayout(row({labels[8], trigger_}), 3, 1);
  fields_->addWidget(labels[3], 4, 0);
  fields_->addLayout(row({conditions_[0], conditions_[1]}), 4, 1);
  fields_->addWidget(labels[4], 5, 0);
  fields_->addLayout(row({labels[9], event_number_}), 5, 1);
  fields_->addWidget(sheet_check_, 6, 1);
  fields_->addWidget(labels[5], 7, 0);
  fields_->addWidget(sheet_name_, 7, 1);
  fields_->addWidget(labels[6], 8, 0);
  fields_->addWidget(comment_, 8, 1);
  // Only the field column stretches, which keeps the labels at their natural width.
  fields_->setColumnStretch(1, 1);
  const QFontMetrics metrics(font);
  // Widths are measured in 'M's of the editor font: 4 for the station, 6 for each device number,
  // and at least 42 for the comment.
  station_->setFixedWidth(metrics.horizontalAdvance(QString(4, QLatin1Char('M'))));
  trigger_->setFixedWidth(metrics.horizontalAdvance(QString(6, QLatin1Char('M'))));
  event_number_->setFixedWidth(metrics.horizontalAdvance(QString(6, QLatin1Char('M'))));
  comment_->setMinimumWidth(metrics.horizontalAdvance(QString(42, QLatin1Char('M'))));
  // The tab chain starts at the event check; number_ is not part of it.
  QWidget* previous = event_;
  for (QWidget* next : std::initializer_list<QWidget*>{
           station_, picker_, trigger_, conditions_[0], conditions_[1], event_number_,
           sheet_check_, sheet_name_, comment_}) {
    setTabOrder(previous, next);
    previous = next;
  }
}

void TriggerInWindow::show_fields() {
  const TriggerFields& f = page_.fields;
  {
    const QSignalBlocker blocker(event_);
    event_->setChecked(f.event);
  }
  {
    const QSignalBlocker blocker(sheet_check_);
    sheet_check_->setChecked(f.sheet_check);
  }
  // Any condition other than 0 selects the second option; for example, condition 5 shows as the
  // second button.
  conditions_[f.condition == 0 ? 0 : 1]->setChecked(true);
  set_box_text(station_, f.station);
  set_box_text(trigger_, f.trigger_number);
  set_box_text(event_number_, f.event_number);
  set_box_text(sheet_name_, f.sheet_name);
  set_box_text(comment_, f.comment);
}

void TriggerInWindow::show_states() {
  // The station label, box and browse button are shown or hidden together.
  const bool shown = page_.station_shown();
  station_label_->setVisible(shown);
  station_->setVisible(shown);
  picker_->setVisible(shown);
  // The sheet name is typed only while its check is on; it keeps its text.
  lock_box(sheet_name_, !page_.fields.sheet_check);
}

}  // namespace trigevents
