/*
 * Builds the SoundIn window's widgets on top of InputWindow, lays them into its grid and wires
 * each control to the SoundPage. The combo box reaches the page through act() and choose_device,
 * the event check box writes fields.event directly, and the three buttons call pick_station,
 * browse and play. show_fields copies the page's fields into the widgets and blocks signals, so
 * that showing values does not feed back into the page. show_states hides or disables the station
 * row from the page's station_shown and station_enabled.
 */
#include "qt/sound_in_window.h"

#include <QSignalBlocker>

#include "editorshared/qt/qt_text.h"
#include "records/sound_texts.h"

namespace soundevents {
namespace {

using editorshared::BoxKind;

// Built-in captions, indexed as Caption0 to Caption5 in the ini; index 2 is the station row's
// label.
constexpr const char* kLabels[] = {"No.", "処理", "VOLKA No.", "ﾄﾘｶﾞ", "ｻｳﾝﾄﾞ名称", "ｺﾒﾝﾄ"};
constexpr int kStationLabel = 2;

}  // namespace

SoundInWindow::SoundInWindow(SoundPage& page, const QFont& font, QWidget* parent)
    : InputWindow(page, "SoundIn", font, parent), page_(page) {
  const editorshared::EditorSession& session = page.list().session();
  std::vector<QLabel*> labels;
  // With no Label/Max entry the count is 0, and every label keeps its built-in text.
  const int label_count = session.ui_ini.whole_number("Label", "Max").value_or(0);
  for (int i = 0; i < 6; ++i) {
    const std::string key = "Caption" + std::to_string(i);
    // Example: Max=3 reads Caption0 to Caption2 from the ini and keeps the built-in texts for
    // labels 3 to 5.
    const QString caption = session.uses_ini() && i < label_count
                                ? caption_of("Label", key, kLabels[i])
                                : QString::fromUtf8(kLabels[i]);
    labels.push_back(label("lblList" + QString::number(i), caption));
  }
  // Kept so that show_states can hide the label together with the station box and picker.
  station_label_ = labels[kStationLabel];

  device_ = new QComboBox(this);
  device_->setObjectName("cmbDevice0");
  device_->addItems({"M", "V"});
  connect(device_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // The guard skips index -1, which the combo box reports when it has no current item.
    if (index >= 0) act([&] { page_.choose_device(index); });
  });
  device_number_ =
      text_box("txtDevice", BoxKind::device_number, kDeviceNumberMax, page_.fields.device_number);
  station_ = text_box("txtNumber", BoxKind::station_number, kStationMax, page_.fields.station);
  picker_ = button("cmdDetail", caption_of("Button", "Browse", "参照(&W)"),
                   [this] { page_.pick_station(); });
  path_ = text_box("txtDetail0", BoxKind::free_text, kPathMax, page_.fields.path);
  auto* browse =
      button("cmdBrowse", caption_of("Button", "Browse1", "参照(&B)"), [this] { page_.browse(); });
  auto* play =
      button("cmdPlay", caption_of("Button", "Play", "再生(&P)"), [this] { page_.play(); });
  comment_ = text_box("txtDetail1", BoxKind::free_text, kCommentMax, page_.fields.comment);
  connect(event_, &QCheckBox::toggled, this, [this](bool on) { page_.fields.event = on; });

  // The grid: the labels, the fields, the buttons beside them.
  auto* trigger = new QHBoxLayout;
  trigger->addWidget(device_);
  trigger->addWidget(device_number_);
  trigger->addStretch();
  auto* station = new QHBoxLayout;
  station->addWidget(station_);
  station->addWidget(picker_);
  station->addStretch();
  // The grid rows do not follow label indexes: label 3 (trigger) sits in row 2, and label 2
  // (station) in row 3.
  fields_->addWidget(labels[0], 0, 0);
  fields_->addWidget(number_, 0, 1);
  fields_->addWidget(labels[1], 1, 0);
  fields_->addWidget(event_, 1, 1);
  fields_->addWidget(labels[3], 2, 0);
  fields_->addLayout(trigger, 2, 1);
  fields_->addWidget(labels[kStationLabel], 3, 0);
  fields_->addLayout(station, 3, 1);
  fields_->addWidget(labels[4], 4, 0);
  fields_->addWidget(path_, 4, 1);
  fields_->addWidget(browse, 4, 2);
  fields_->addWidget(play, 4, 3);
  fields_->addWidget(labels[5], 5, 0);
  fields_->addWidget(comment_, 5, 1);
  fields_->setColumnStretch(1, 1);
  const QFontMetrics metrics(font);
  // Widths are counted in 'M's of the editor font, so a larger font widens the boxes with it.
  path_->setMinimumWidth(metrics.horizontalAdvance(QString(48, QLatin1Char('M'))));
  device_number_->setFixedWidth(metrics.horizontalAdvance(QString(6, QLatin1Char('M'))));
  station_->setFixedWidth(metrics.horizontalAdvance(QString(4, QLatin1Char('M'))));
  // The tab order follows the grid's reading order, from the event box down to the comment.
  setTabOrder(event_, device_);
  setTabOrder(device_, device_number_);
  setTabOrder(device_number_, station_);
  setTabOrder(station_, picker_);
  setTabOrder(picker_, path_);
  setTabOrder(path_, browse);
  setTabOrder(browse, play);
  setTabOrder(play, comment_);
}

void SoundInWindow::show_fields() {
  const SoundFields& f = page_.fields;
  {
    // Without the blocker, setChecked would fire toggled and write fields.event back from inside a
    // show.
    const QSignalBlocker blocker(event_);
    event_->setChecked(f.event);
  }
  {
    // Blocking stops currentIndexChanged from calling choose_device, which would notify the page
    // while it is being shown.
    const QSignalBlocker blocker(device_);
    device_->setCurrentIndex(f.device);
  }
  set_box_text(device_number_, f.device_number);
  set_box_text(station_, f.station);
  set_box_text(path_, f.path);
  set_box_text(comment_, f.comment);
}

void SoundInWindow::show_states() {
  const bool shown = page_.station_shown();
  station_label_->setVisible(shown);
  station_->setVisible(shown);
  picker_->setVisible(shown);
  // For device V the station row stays visible but is disabled; station_shown alone decides
  // whether it is hidden.
  station_->setEnabled(page_.station_enabled());
  picker_->setEnabled(page_.station_enabled());
}

}  // namespace soundevents
