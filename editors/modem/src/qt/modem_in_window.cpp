/*
 * Builds and fills the ModemIn entry form for one modem site, reading and writing the ModemPage's
 * fields. The constructor creates the number boxes, the four switched trigger rows and the
 * notify-station list. It wires each control's changes back into page_.fields and lays the
 * controls out in a twelve-row grid with a set tab order. show_fields copies the fields into the
 * controls, with the check box and station list signals blocked so that filling them writes
 * nothing back. show_states then enables or locks controls according to the current switches.
 */
#include "qt/modem_in_window.h"

#include <QHBoxLayout>
#include <QSignalBlocker>

#include "editorshared/qt/qt_text.h"
#include "records/modem_texts.h"

namespace dialevents {
namespace {

using editorshared::BoxKind;

// Indexes 0 to 11 caption the grid rows in array order, which is not row order: 11 is placed above
// 9 and 10. Index 12 follows the time-limit box, and 13 to 15 stand before the once, always and
// event device boxes.
constexpr const char* kLabels[] = {"No.",      "処理",      "VOLKA No.", "接続 No.",
                                   "1回ﾄﾘｶﾞ",  "常時ﾄﾘｶﾞ",  "制限時間",  "電話番号",
                                   "通知接点", "通知ｲﾍﾞﾝﾄ", "ｺﾒﾝﾄ",      "通知接点局番",
                                   "分",       "V",         "V",         "V"};

}  // namespace

ModemInWindow::ModemInWindow(ModemPage& page, const QFont& font, QWidget* parent)
    : InputWindow(page, "ModemIn", font, parent), page_(page) {
  const editorshared::EditorSession& session = page.list().session();
  const std::vector<QLabel*> labels = label_array("Label", kLabels);
  // Entry 0 captions the used check box, and all three captions go to make_switched below.
  const SwitchCaptions captions = switch_captions(session);
  event_->setText(editorshared::to_qt(captions[0]));
  ModemFields& f = page_.fields;

  numbers_[0] = text_box("txtNumber0", BoxKind::station_number, kSiteNumberChars, f.network);
  numbers_[1] = text_box("txtNumber1", BoxKind::station_number, kSiteNumberChars, f.connection);
  numbers_[2] = text_box("txtNumber2", BoxKind::station_number, kTimeChars, f.time_limit);
  for (QLineEdit* box : numbers_) box->setAlignment(Qt::AlignRight);
  // The two numbers follow the line's position: shown, never typed.
  lock_box(numbers_[0], true);
  lock_box(numbers_[1], true);
  auto* relay = button("cmdDetail", caption_of("Button", "Browse", "参照(&W)"),
                       [this] { page_.open_relay_settings(); });
  auto* local = button("cmdLocal", caption_of("Button", "Local", "参照(&P)"),
                       [this] { page_.start_station_tool(); });

  // Sets up four trigger rows (once, always, notify contact, notify event), each with a device box
  // of kDeviceChars. The callback passes the no-limit switch on to the page.
  make_switched(f, captions, {kDeviceChars, kDeviceChars, kDeviceChars, kDeviceChars},
                page_.devices(), [this](bool on) { page_.set_no_limit(on); });
  connect(event_, &QCheckBox::toggled, this, [this](bool on) { page_.fields.used = on; });
  telephone_ = text_box("txtTelephone", BoxKind::telephone, kTelephoneChars, f.telephone);
  comment_ = text_box("txtDetail", BoxKind::free_text, kCommentChars, f.comment);

  stations_ = new QListWidget(this);
  stations_->setObjectName("lstLocal");
  stations_->setSelectionMode(QAbstractItemView::MultiSelection);
  // Adds one entry per notify station, labelled by its number from 0, so list row i maps directly
  // to fields.stations[i].
  for (int i = 0; i < settingsfiles::kModemNotifyStations; ++i)
    stations_->addItem(QString::number(i));
  // Any selection change rewrites every station flag, so the fields always mirror the whole list
  // as 1 or 0.
  connect(stations_, &QListWidget::itemSelectionChanged, this, [this] {
    for (int i = 0; i < stations_->count(); ++i)
      page_.fields.stations[i] = stations_->item(i)->isSelected() ? 1 : 0;
  });
  const QFontMetrics metrics(font);
  // Makes the list six text lines tall and eight 'M' widths wide, whatever the font.
  stations_->setFixedHeight(metrics.height() * 6);
  stations_->setFixedWidth(metrics.horizontalAdvance(QString(8, QLatin1Char('M'))));

  const auto& [switches, devices, no_limit, device] = switched_;
  fields_->addWidget(labels[0], 0, 0);
  fields_->addWidget(number_, 0, 1);
  fields_->addWidget(labels[1], 1, 0);
  fields_->addWidget(event_, 1, 1);
  fields_->addWidget(labels[2], 2, 0);
  fields_->addLayout(row({numbers_[0], relay}), 2, 1);
  fields_->addWidget(labels[3], 3, 0);
  fields_->addLayout(row({numbers_[1], local}), 3, 1);
  fields_->addWidget(labels[4], 4, 0);
  fields_->addLayout(row({switches[0], labels[13], devices[0]}), 4, 1);
  fields_->addWidget(labels[5], 5, 0);
  fields_->addLayout(row({switches[1], labels[14], devices[1]}), 5, 1);
  fields_->addWidget(labels[6], 6, 0);
  fields_->addLayout(row({no_limit, numbers_[2], labels[12]}), 6, 1);
  fields_->addWidget(labels[7], 7, 0);
  fields_->addWidget(telephone_, 7, 1);
  fields_->addWidget(labels[8], 8, 0);
  // The notify-contact row shows the switched set's own device widget where the other trigger rows
  // show a "V" label.
  fields_->addLayout(row({switches[2], device, devices[2]}), 8, 1);
  fields_->addWidget(labels[11], 9, 0);
  fields_->addWidget(stations_, 9, 1);
  fields_->addWidget(labels[9], 10, 0);
  fields_->addLayout(row({switches[3], labels[15], devices[3]}), 10, 1);
  fields_->addWidget(labels[10], 11, 0);
  fields_->addWidget(comment_, 11, 1);
  fields_->setColumnStretch(1, 1);
  for (QLineEdit* box : {numbers_[0], numbers_[1], numbers_[2]}) {
    box->setFixedWidth(metrics.horizontalAdvance(QString(4, QLatin1Char('M'))));
  }
  for (QLineEdit* box : devices)
    box->setFixedWidth(metrics.horizontalAdvance(QString(6, QLatin1Char('M'))));
  comment_->setMinimumWidth(metrics.horizontalAdvance(QString(42, QLatin1Char('M'))));
  // The tab chain starts at the used box and leaves out the two locked numbers, the two buttons
  // and the item number.
  setTabOrder(event_, switches[0]);
  setTabOrder(switches[0], devices[0]);
  setTabOrder(devices[0], switches[1]);
  setTabOrder(switches[1], devices[1]);
  setTabOrder(devices[1], no_limit);
  setTabOrder(no_limit, numbers_[2]);
  setTabOrder(numbers_[2], telephone_);
  setTabOrder(telephone_, switches[2]);
  setTabOrder(switches[2], device);
  setTabOrder(device, devices[2]);
  setTabOrder(devices[2], stations_);
  setTabOrder(stations_, switches[3]);
  setTabOrder(switches[3], devices[3]);
  setTabOrder(devices[3], comment_);
}

void ModemInWindow::show_fields() {
  const ModemFields& f = page_.fields;
  show_switched();
  {
    // Blocked so that setting the box does not fire toggled and write fields.used back.
    const QSignalBlocker blocker(event_);
    event_->setChecked(f.used);
  }
  {
    // Without the blocker, each setSelected would fire itemSelectionChanged and rewrite
    // fields.stations from a half-filled list.
    const QSignalBlocker blocker(stations_);
    for (int i = 0; i < stations_->count(); ++i)
      stations_->item(i)->setSelected(f.stations[i] != 0);
  }
  set_box_text(numbers_[0], f.network);
  set_box_text(numbers_[1], f.connection);
  set_box_text(numbers_[2], f.time_limit);
  set_box_text(telephone_, f.telephone);
  set_box_text(comment_, f.comment);
}

void ModemInWindow::show_states() {
  const ModemFields& f = page_.fields;
  show_switched_states();
  // The station list is usable only while the notify contact is switched on, and the time-limit
  // box is locked while no limit is chosen.
  stations_->setEnabled(f.contact_on);
  lock_box(numbers_[2], f.no_limit);
}

}  // namespace dialevents
