/*
 * Builds two dialogs. ReceptionWindow edits a ReceptionModel made from a station's reception and
 * keeps an answer only when the model's ok() yields one. EtherInWindow lays out a StationPage's
 * fields on the InputWindow base's grid, and edits write into page_.fields. Its four IP octet
 * boxes go through eventFilter, so left and right arrows cross between octets and digits are
 * screened by address_digit_taken. open_reception runs ReceptionWindow modally and hands an
 * accepted answer back to the page.
 */
#include "qt/ether_in_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "editorshared/qt/qt_text.h"
#include "qt/value_combo.h"
#include "records/ether_texts.h"

namespace lanevents {
namespace {

using editorshared::BoxKind;

// Station form captions by index: 0–13 are row titles, 14–15 and 23 the marks before device boxes,
// 16–20 the units, and 21–22 the port ranges.
constexpr const char* kLabels[] = {"相手先局番",
                                   "処理",
                                   "相手先名称",
                                   "1回ﾄﾘｶﾞ",
                                   "常時ﾄﾘｶﾞ",
                                   "制限時間",
                                   "IPUNITﾕﾆｯﾄ",
                                   "ﾀｲﾑｱｳﾄ",
                                   "相手先IPｱﾄﾞﾚｽ",
                                   "相手先ﾎﾟｰﾄNo.",
                                   "ｺﾝﾋﾟｭｰﾀﾎﾟｰﾄNo.",
                                   "ｺﾝﾋﾟｭｰﾀ局番",
                                   "通知接点",
                                   "通知ｲﾍﾞﾝﾄ",
                                   "V",
                                   "V",
                                   "分",
                                   "通信",
                                   "秒",
                                   "接続",
                                   "秒",
                                   "(1025 - 32767)",
                                   "(0,1025 - 32767)",
                                   "V"};
// Reception form captions by index: four row titles, then the mark before the event box and the
// wait unit.
constexpr const char* kAllInLabels[] = {
    "相手先局番", "受信ｺﾝﾋﾟｭｰﾀ局番", "受信接続許可ｲﾍﾞﾝﾄ", "受信接続許可待ち時間", "V", "min"};

}  // namespace

// ------------------------------------------------------------- EthernetAllIn

ReceptionWindow::ReceptionWindow(ReceptionModel& model, const QFont& font, QWidget* parent)
    : FormWindow(model, "EthernetAllIn", font, parent), model_(model) {
  const editorshared::EditorSession& session = model.session();
  const std::vector<QLabel*> labels = label_array("LabelAllIn", kAllInLabels);
  // The PLC station number is shown read-only in a boxed label.
  auto* number = label("lblNumber", QString::number(model.given().plc_number));
  number->setFrameShape(QFrame::Box);
  number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The combo offers 1 to kRecvPcNumberHighest. Whether it is enabled is fixed here from the given
  // reception's ipunit; show_states does not change it.
  pc_number_ = value_combo(this, "cmbDB0", numbers(1, kRecvPcNumberHighest),
                           [this](int v) { model_.pc_number = v; });
  pc_number_->setEnabled(model.given().ipunit);
  event_ = text_box("txtDevice0", BoxKind::device_number, kEventChars, model_.event);
  event_->setAlignment(Qt::AlignRight);
  wait_ = value_combo(this, "cmbDB1", permit_waits(), [this](int v) { model_.wait = v; });
  // The INI caption is used only when CheckBoxAllIn Max is at least 1; otherwise the built-in text
  // is used.
  const int check_count =
      session.uses_ini() ? session.ui_ini.whole_number("CheckBoxAllIn", "Max").value_or(0) : 0;
  automatic_ = new QCheckBox(
      check_count > 0 ? caption_of("CheckBoxAllIn", "Caption0", "接続許可ｲﾍﾞﾝﾄを自動的にONする")
                      : QString::fromUtf8("接続許可ｲﾍﾞﾝﾄを自動的にONする"),
      this);
  automatic_->setObjectName("chkDB0");
  // show_states is called at once so that the wait combo greys out as soon as automatic is
  // checked.
  connect(automatic_, &QCheckBox::toggled, this, [this](bool on) {
    model_.automatic = on;
    show_states();
  });
  const int frame_count =
      session.uses_ini() ? session.ui_ini.whole_number("FrameAllIn", "Max").value_or(0) : 0;
  auto* frame = new QGroupBox(frame_count > 0 ? caption_of("FrameAllIn", "Caption0", "一般受信用")
                                              : QString::fromUtf8("一般受信用"),
                              this);
  frame->setObjectName("frmDB0");
  auto* grid = new QGridLayout;
  grid->addWidget(labels[0], 0, 0);
  grid->addWidget(number, 0, 1);
  grid->addWidget(labels[1], 1, 0);
  grid->addWidget(pc_number_, 1, 1);
  auto* inner = new QGridLayout(frame);
  inner->addWidget(labels[2], 0, 0);
  inner->addWidget(labels[4], 0, 1);
  inner->addWidget(event_, 0, 2);
  inner->addWidget(labels[3], 1, 0);
  inner->addWidget(wait_, 1, 2);
  inner->addWidget(labels[5], 1, 3);
  inner->addWidget(automatic_, 2, 0, 1, 4);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  // When ok() returns nullopt the dialog stays open and answer_ keeps its previous state.
  auto* ok = button("cmdOK", caption_of("Button", "OK", "OK(&O)"), [this] {
    if (std::optional<Reception> answer = model_.ok()) {
      answer_ = answer;
      done(QDialog::Accepted);
    }
  });
  ok->setDefault(true);
  buttons->addWidget(ok);
  // Cancel is ignored while the model reports busy.
  buttons->addWidget(button("cmdCancel", caption_of("Button", "Cancel", "ｷｬﾝｾﾙ(&C)"), [this] {
    if (!model_.busy()) done(QDialog::Rejected);
  }));
  buttons->addWidget(
      button("cmdHelp", caption_of("Button", "Help", "ﾍﾙﾌﾟ(&H)"), [this] { model_.help(); }));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(message_);
  layout->addLayout(grid);
  layout->addWidget(frame);
  layout->addLayout(buttons);
  // This constructor refreshes itself, so the form shows the model's values with no separate load
  // call.
  refresh();
}

void ReceptionWindow::show_fields() {
  show_value(pc_number_, model_.pc_number);
  show_value(wait_, model_.wait);
  set_box_text(event_, model_.event);
  // Blocked so that setting the box does not rerun the toggled lambda.
  const QSignalBlocker blocker(automatic_);
  automatic_->setChecked(model_.automatic);
}

void ReceptionWindow::show_states() {
  // An automatic permission needs no wait, so the wait combo is disabled.
  wait_->setEnabled(!model_.automatic);
}

// ---------------------------------------------------------------- EthernetIn

EtherInWindow::EtherInWindow(StationPage& page, const QFont& font, QWidget* parent)
    : InputWindow(page, "EthernetIn", font, parent), page_(page) {
  const editorshared::EditorSession& session = page.list().session();
  const std::vector<QLabel*> labels = label_array("Label", kLabels);
  const StateCaptions captions = state_captions(session);
  // The base's event_ becomes the "used" switch.
  event_->setObjectName("chkEvent0");
  event_->setText(editorshared::to_qt(captions[0]));
  connect(event_, &QCheckBox::toggled, this, [this](bool on) { page_.fields.used = on; });
  StationFields& f = page_.fields;
  name_ = text_box("txtDetail", BoxKind::free_text, kNameBytes, f.name);
  // Builds the four switch and device pairs: one-shot trigger, constant trigger, notify contact
  // and notify event, with these character limits in that order. The no-limit switch is passed to
  // the page.
  make_switched(f, captions, {kEventChars, kEventChars, kContactChars, kEventChars},
                page_.devices(), [this](bool on) { page_.set_no_limit(on); });
  ipunit_ = new QCheckBox(editorshared::to_qt(captions[3]), this);
  ipunit_->setObjectName("chkEvent1");
  // show_states must run here, because pc_number_ is enabled only while ipunit is on.
  connect(ipunit_, &QCheckBox::toggled, this, [this](bool on) {
    page_.fields.ipunit = on;
    show_states();
  });
  // 0 is the time limit, 1 the partner port and 2 the computer port.
  numbers_[0] = text_box("txtNumber0", BoxKind::station_number, kTimeChars, f.time_limit);
  numbers_[1] = text_box("txtNumber1", BoxKind::station_number, kPortChars, f.partner_port);
  numbers_[2] = text_box("txtNumber2", BoxKind::station_number, kPortChars, f.pc_port);
  for (QLineEdit* box : numbers_) box->setAlignment(Qt::AlignRight);
  for (int i = 0; i < 4; ++i) {
    address_[i] = text_box("txtIP" + QString::number(i), BoxKind::station_number, kAddressChars,
                           f.address[i]);
    address_[i]->setAlignment(Qt::AlignCenter);
    // The filter routes arrows and digits typed in the octets through eventFilter.
    address_[i]->installEventFilter(this);
  }
  comm_timeout_ = value_combo(this, "cmbDB0", comm_timeouts(),
                              [this](int v) { page_.fields.comm_timeout = v; });
  connect_timeout_ = value_combo(this, "cmbDB1", connect_timeouts(),
                                 [this](int v) { page_.fields.connect_timeout = v; });
  pc_number_ = value_combo(this, "cmbLocal0", numbers(1, kPcNumberHighest),
                           [this](int v) { page_.fields.pc_number = v; });
  auto* server = button("cmdServer", caption_of("Button", "Server", "受信詳細設定(&S)"),
                        [this] { open_reception(); });

  // Unpacks the base's switch group: the four switches, their device boxes, the no-limit switch,
  // and the widget shown on the contact row.
  const auto& [switches, devices, no_limit, device] = switched_;
  auto* dots = new QHBoxLayout;
  dots->setSpacing(0);
  for (int i = 0; i < 4; ++i) {
    // A dot label goes between octets, never before the first one.
    if (i > 0) dots->addWidget(new QLabel(".", this));
    dots->addWidget(address_[i]);
  }
  dots->addStretch();
  number_->setFrameShape(QFrame::Box);
  fields_->addWidget(labels[0], 0, 0);
  fields_->addWidget(number_, 0, 1);
  fields_->addWidget(labels[1], 1, 0);
  fields_->addWidget(event_, 1, 1);
  fields_->addWidget(labels[2], 2, 0);
  fields_->addWidget(name_, 2, 1);
  fields_->addWidget(labels[3], 3, 0);
  fields_->addLayout(row({switches[0], labels[14], devices[0]}), 3, 1);
  fields_->addWidget(labels[4], 4, 0);
  fields_->addLayout(row({switches[1], labels[15], devices[1]}), 4, 1);
  fields_->addWidget(labels[5], 5, 0);
  fields_->addLayout(row({no_limit, numbers_[0], labels[16]}), 5, 1);
  fields_->addWidget(labels[6], 6, 0);
  fields_->addWidget(ipunit_, 6, 1);
  fields_->addWidget(labels[7], 7, 0);
  fields_->addLayout(
      row({labels[17], comm_timeout_, labels[18], labels[19], connect_timeout_, labels[20]}), 7, 1);
  fields_->addWidget(labels[8], 8, 0);
  fields_->addLayout(dots, 8, 1);
  fields_->addWidget(labels[9], 9, 0);
  fields_->addLayout(row({numbers_[1], labels[21]}), 9, 1);
  fields_->addWidget(labels[10], 10, 0);
  fields_->addLayout(row({numbers_[2], labels[22]}), 10, 1);
  fields_->addWidget(labels[11], 11, 0);
  fields_->addWidget(pc_number_, 11, 1, Qt::AlignLeft);
  fields_->addWidget(labels[12], 12, 0);
  // The contact row carries `device` where the other switched rows carry a mark label.
  fields_->addLayout(row({switches[2], device, devices[2]}), 12, 1);
  fields_->addWidget(labels[13], 13, 0);
  fields_->addLayout(row({switches[3], labels[23], devices[3]}), 13, 1);
  fields_->addWidget(server, 14, 1, Qt::AlignLeft);
  fields_->setColumnStretch(1, 1);
  const QFontMetrics metrics(font);
  // Fixed widths: octets fit four digits, device boxes six wide letters, numbers seven digits; the
  // name box gets at least 42 wide letters.
  for (QLineEdit* box : address_)
    box->setFixedWidth(metrics.horizontalAdvance(QString(4, QLatin1Char('0'))));
  for (QLineEdit* box : devices)
    box->setFixedWidth(metrics.horizontalAdvance(QString(6, QLatin1Char('M'))));
  for (QLineEdit* box : numbers_)
    box->setFixedWidth(metrics.horizontalAdvance(QString(7, QLatin1Char('0'))));
  name_->setMinimumWidth(metrics.horizontalAdvance(QString(42, QLatin1Char('M'))));
  // The tab order follows the rows from top to bottom; each adjacent pair is chained.
  QWidget* order[] = {event_,           name_,       switches[0], devices[0],  switches[1],
                      devices[1],       no_limit,    numbers_[0], ipunit_,     comm_timeout_,
                      connect_timeout_, address_[0], address_[1], address_[2], address_[3],
                      numbers_[1],      numbers_[2], pc_number_,  switches[2], device,
                      devices[2],       switches[3], devices[3],  server};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

bool EtherInWindow::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QLineEdit*>(watched);
  const auto at = std::find(address_.begin(), address_.end(), box);
  // Events for any object other than an octet box go to the base filter.
  if (box == nullptr || at == address_.end()) return InputWindow::eventFilter(watched, event);
  const auto index = static_cast<std::size_t>(at - address_.begin());
  if (event->type() == QEvent::FocusIn && arrow_moved_) {
    // Moved by an arrow: the caret stays where the arrow put it.
    arrow_moved_ = false;
    // Qt selects all of a box's text when it takes focus by tab or backtab. Deselecting on the
    // next event-loop turn runs after that, so the caret stays where the arrow put it.
    QTimer::singleShot(0, box, [box] { box->deselect(); });
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* press = static_cast<QKeyEvent*>(event);
  if (press->key() == Qt::Key_Left || press->key() == Qt::Key_Right) {
    const bool left = press->key() == Qt::Key_Left;
    // address_arrow decides from the caret and the selection length whether the arrow leaves the
    // box.
    const AddressMove move =
        address_arrow(left, box->cursorPosition(), static_cast<int>(box->selectedText().size()));
    // Moving back puts the caret at the end of the previous octet; moving forward puts it at the
    // start of the next one.
    if (move == AddressMove::previous && index > 0) {
      arrow_moved_ = true;
      address_[index - 1]->setFocus(Qt::BacktabFocusReason);
      address_[index - 1]->setCursorPosition(static_cast<int>(address_[index - 1]->text().size()));
      return true;
    }
    if (move == AddressMove::next && index + 1 < address_.size()) {
      arrow_moved_ = true;
      address_[index + 1]->setFocus(Qt::TabFocusReason);
      address_[index + 1]->setCursorPosition(0);
      return true;
    }
    // At the first or last octet, or when the arrow stays inside the box, QLineEdit moves the
    // caret itself.
    return false;
  }
  // Up and down are swallowed in the octet boxes.
  if (press->key() == Qt::Key_Up || press->key() == Qt::Key_Down) return true;
  const QString typed = press->text();
  if (typed.size() == 1 && typed[0].isDigit() && !box->isReadOnly()) {
    // The digit replaces the selection if there is one, so the check starts from the selection's
    // start rather than the caret.
    const int start = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
    if (!address_digit_taken(editorshared::from_qt(box->text()), box->cursorPosition(), start,
                             static_cast<int>(box->selectedText().size()),
                             static_cast<char>(typed[0].unicode()))) {
      // A rejected digit is consumed and never reaches the box.
      return true;
    }
  }
  return false;
}

void EtherInWindow::open_reception() {
  // While the page is busy the reception form does not open.
  if (page_.busy()) return;
  ReceptionModel model(page_.session(), page_.caption(), page_.reception());
  ReceptionWindow form(model, font_, this);
  form.exec();
  // Only an OK answer is handed to the page; refresh runs in either case.
  if (form.answer()) page_.take_reception(*form.answer());
  refresh();
}

void EtherInWindow::show_fields() {
  const StationFields& f = page_.fields;
  show_switched();
  // Both boxes are blocked so that setChecked does not write back into the fields or call
  // show_states.
  for (QCheckBox* box : {static_cast<QCheckBox*>(event_), ipunit_}) {
    const QSignalBlocker blocker(box);
    box->setChecked(box == event_ ? f.used : f.ipunit);
  }
  show_value(comm_timeout_, f.comm_timeout);
  show_value(connect_timeout_, f.connect_timeout);
  show_value(pc_number_, f.pc_number);
  set_box_text(name_, f.name);
  set_box_text(numbers_[0], f.time_limit);
  set_box_text(numbers_[1], f.partner_port);
  set_box_text(numbers_[2], f.pc_port);
  for (std::size_t i = 0; i < 4; ++i) set_box_text(address_[i], f.address[i]);
}

void EtherInWindow::show_states() {
  const StationFields& f = page_.fields;
  show_switched_states();
  pc_number_->setEnabled(f.ipunit);
  // The time limit box is locked while no limit is chosen.
  lock_box(numbers_[0], f.no_limit);
}

}  // namespace lanevents
