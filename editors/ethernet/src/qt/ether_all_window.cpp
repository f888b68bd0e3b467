/*
 * Builds the EthernetAll dialog: a send frame and a receive frame whose widgets are bound to the
 * fields of an EtherAllModel. Edits flow straight into model_.fields through the text boxes, the
 * combo callbacks and the signal lambdas. The two reception switches are the exception: they go
 * through act() and EtherAllModel::set_reception. The model's add_port and take_port handle the
 * port list. load() has the model read its values and then calls refresh(). show_fields copies the
 * model back into the widgets with signals blocked, and show_states enables the reception controls
 * only while the model reports reception on.
 */
#include "qt/ether_all_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "editorshared/qt/qt_text.h"
#include "qt/value_combo.h"
#include "records/ether_texts.h"

namespace lanevents {
namespace {

using editorshared::BoxKind;

// LabelAll captions, looked up by index in the layouts below, so reordering them moves captions to
// the wrong rows. Indices 0–5 are the send row titles, 6–8 the marks before the trigger boxes,
// 9–11 the units and range, 12–16 the receive row titles, 17 the port range and 18 the prefix
// before the read register.
constexpr const char* kLabels[] = {"全設定ﾄﾘｶﾞ",
                                   "接続中断ﾄﾘｶﾞ",
                                   "接続終了ﾄﾘｶﾞ",
                                   "ﾘﾄﾗｲ回数",
                                   "再送待ち時間",
                                   "送信回線数",
                                   "V",
                                   "V",
                                   "V",
                                   "回",
                                   "秒",
                                   "(0 - 999)",
                                   "一般受信設定",
                                   "異常受信設定",
                                   "読込ﾚｼﾞｽﾀ",
                                   "受信回線数",
                                   "受信ﾎﾟｰﾄNo.",
                                   "(1025 - 32767)",
                                   "DT"};
// Fallback captions of the two frames, used for any index the INI's FrameAll Max does not cover.
constexpr const char* kFrames[] = {"送信全体設定", "受信全体設定"};

}  // namespace

EtherAllWindow::EtherAllWindow(EtherAllModel& model, const QFont& font, QWidget* parent)
    : FormWindow(model, "EthernetAll", font, parent), model_(model) {
  const editorshared::EditorSession& session = model.session();
  const std::vector<QLabel*> labels = label_array("LabelAll", kLabels);
  // Without an INI, or without the Max key, the count is 0 and both frames take the built-in
  // texts.
  const int frame_count =
      session.uses_ini() ? session.ui_ini.whole_number("FrameAll", "Max").value_or(0) : 0;
  std::array<QGroupBox*, 2> frames{};
  for (int i = 0; i < 2; ++i) {
    // For example, with Max = 1, frame 0 takes FrameAll Caption0 from the INI while frame 1 falls
    // back to its built-in text.
    const QString caption = i < frame_count
                                ? caption_of("FrameAll", "Caption" + std::to_string(i), kFrames[i])
                                : QString::fromUtf8(kFrames[i]);
    frames[i] = new QGroupBox(caption, this);
    frames[i]->setObjectName("frmDB" + QString::number(i));
  }
  // Switches 0–2 are the send triggers and take captions[0] in the send frame; switches 3 and 4
  // are general and abnormal reception and take captions[5] in the receive frame.
  const StateCaptions captions = state_captions(session);
  EtherAllFields& f = model_.fields;
  for (int i = 0; i < 5; ++i) {
    switches_[i] =
        new QCheckBox(editorshared::to_qt(captions[i < 3 ? 0 : 5]), i < 3 ? frames[0] : frames[1]);
    switches_[i]->setObjectName("chkEvent" + QString::number(i));
  }
  // Trigger switches write trigger_on directly. Each trigger's device box is a device_number box
  // limited to kEventChars and bound to trigger[i].
  for (int i = 0; i < 3; ++i) {
    connect(switches_[i], &QCheckBox::toggled, this,
            [this, i](bool on) { model_.fields.trigger_on[i] = on; });
    triggers_[i] = text_box("txtDevice" + QString::number(i), BoxKind::device_number, kEventChars,
                            f.trigger[i]);
    triggers_[i]->setAlignment(Qt::AlignRight);
  }
  // Either reception switch passes the current state of both, so the model always sees the pair
  // together through act().
  for (int i = 3; i < 5; ++i) {
    connect(switches_[i], &QCheckBox::toggled, this, [this] {
      act([&] { model_.set_reception(switches_[3]->isChecked(), switches_[4]->isChecked()); });
    });
  }
  // Parallel arrays: details_[0] is the read register, 1 the retry count, 2 the resend wait and 3
  // the port being entered.
  const std::size_t limits[] = {kRegisterChars, kRetryChars, kWaitChars, kPortChars};
  std::string* boxes[] = {&f.read_register, &f.retry, &f.resend, &f.port};
  for (int i = 0; i < 4; ++i) {
    details_[i] =
        text_box("txtDetail" + QString::number(i), BoxKind::station_number, limits[i], *boxes[i]);
    details_[i]->setAlignment(Qt::AlignRight);
  }
  // Both combos offer 0 up to kLinesHighest; the chosen value goes into send_lines or
  // receive_lines.
  lines_[0] = value_combo(this, "cmbLocal0", numbers(0, kLinesHighest),
                          [this](int v) { model_.fields.send_lines = v; });
  lines_[1] = value_combo(this, "cmbLocal1", numbers(0, kLinesHighest),
                          [this](int v) { model_.fields.receive_lines = v; });
  // ">>" asks the model to add the entered port to the list and "<<" to take the selected one out;
  // the model holds both the list and the selection.
  entries_[0] =
      button("cmdEnt0", caption_of("Button", "Caption0", ">>"), [this] { model_.add_port(); });
  entries_[1] =
      button("cmdEnt1", caption_of("Button", "Caption1", "<<"), [this] { model_.take_port(); });
  ports_ = new QListWidget(this);
  ports_->setObjectName("lstData");
  // Qt reports -1 when no row is current, for example after the list empties, and that -1 is
  // stored as is.
  connect(ports_, &QListWidget::currentRowChanged, this,
          [this](int row) { model_.fields.selected_port = row; });
  const QFontMetrics metrics(font);
  // Nine digit widths wide and six text lines high, enough for the five-character right-justified
  // entries.
  ports_->setFixedWidth(metrics.horizontalAdvance(QString(9, QLatin1Char('0'))));
  ports_->setFixedHeight(metrics.height() * 6);

  // Send grid columns: 0 title, 1 switch, 2 mark, 3 value box, 4 unit, 5 range.
  auto* send = new QGridLayout(frames[0]);
  for (int i = 0; i < 3; ++i) {
    send->addWidget(labels[i], i, 0);
    send->addWidget(switches_[i], i, 1);
    send->addWidget(labels[6 + i], i, 2);
    send->addWidget(triggers_[i], i, 3);
  }
  send->addWidget(labels[3], 3, 0);
  send->addWidget(details_[1], 3, 3);
  send->addWidget(labels[9], 3, 4);
  send->addWidget(labels[4], 4, 0);
  send->addWidget(details_[2], 4, 3);
  send->addWidget(labels[10], 4, 4);
  send->addWidget(labels[11], 4, 5);
  send->addWidget(labels[5], 5, 0);
  send->addWidget(lines_[0], 5, 3);
  // Receive grid: reception switches span columns 1–2, and the read register box sits after its
  // prefix label.
  auto* receive = new QGridLayout(frames[1]);
  receive->addWidget(labels[12], 0, 0);
  receive->addWidget(switches_[3], 0, 1, 1, 2);
  receive->addWidget(labels[13], 1, 0);
  receive->addWidget(switches_[4], 1, 1, 1, 2);
  receive->addWidget(labels[14], 2, 0);
  receive->addWidget(labels[18], 2, 1);
  receive->addWidget(details_[0], 2, 2);
  receive->addWidget(labels[15], 3, 0);
  receive->addWidget(lines_[1], 3, 2);
  receive->addWidget(labels[16], 4, 0);
  // Port entry: the box above its range, the >> and << buttons, then the list, all spanning
  // columns 1–3 of row 4.
  auto* entry = new QVBoxLayout;
  entry->addWidget(details_[3]);
  entry->addWidget(labels[17]);
  auto* moves = new QVBoxLayout;
  moves->addWidget(entries_[0]);
  moves->addWidget(entries_[1]);
  auto* port_row = new QHBoxLayout;
  port_row->addLayout(entry);
  port_row->addLayout(moves);
  port_row->addWidget(ports_);
  receive->addLayout(port_row, 4, 1, 1, 3);
  for (QLineEdit* box : triggers_)
    box->setFixedWidth(metrics.horizontalAdvance(QString(5, QLatin1Char('M'))));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  // Exit is the default button and closes the dialog; the caller's exec() then returns.
  auto* exit = button("cmdExit", caption_of("Button", "Exit", "戻る(&E)"), [this] { close(); });
  exit->setDefault(true);
  buttons->addWidget(exit);
  buttons->addWidget(
      button("cmdHelp", caption_of("Button", "Help", "ﾍﾙﾌﾟ(&H)"), [this] { model_.help(); }));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(message_);
  auto* both = new QHBoxLayout;
  both->addWidget(frames[0]);
  both->addWidget(frames[1]);
  layout->addLayout(both);
  layout->addLayout(buttons);
}

// The model must read first so that refresh shows the loaded values.
void EtherAllWindow::load() {
  model_.load();
  refresh();
}

void EtherAllWindow::show_fields() {
  const EtherAllFields& f = model_.fields;
  const bool switched[] = {f.trigger_on[0], f.trigger_on[1], f.trigger_on[2], f.general_recv,
                           f.abnormal_recv};
  // Blocking keeps setChecked from firing toggled, which would write back or call set_reception.
  for (std::size_t i = 0; i < switches_.size(); ++i) {
    const QSignalBlocker blocker(switches_[i]);
    switches_[i]->setChecked(switched[i]);
  }
  for (std::size_t i = 0; i < 3; ++i) set_box_text(triggers_[i], f.trigger[i]);
  const std::string* boxes[] = {&f.read_register, &f.retry, &f.resend, &f.port};
  for (std::size_t i = 0; i < 4; ++i) set_box_text(details_[i], *boxes[i]);
  show_value(lines_[0], f.send_lines);
  show_value(lines_[1], f.receive_lines);
  // Without the blocker, clear() would report row -1 and overwrite selected_port before it is
  // restored below.
  const QSignalBlocker blocker(ports_);
  ports_->clear();
  for (const int port : f.ports)
    ports_->addItem(QString::number(port).rightJustified(5, QLatin1Char(' ')));
  ports_->setCurrentRow(f.selected_port);
}

void EtherAllWindow::show_states() {
  // Every receive-side control follows this single flag; the read register and port boxes are
  // locked rather than disabled.
  const bool on = model_.reception_on();
  lines_[1]->setEnabled(on);
  entries_[0]->setEnabled(on);
  entries_[1]->setEnabled(on);
  ports_->setEnabled(on);
  lock_box(details_[0], !on);
  lock_box(details_[3], !on);
}

}  // namespace lanevents
