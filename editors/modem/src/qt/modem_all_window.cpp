/*
 * Builds the ModemAll form. Three trigger rows each have a switch and a device-number box. Four
 * right-aligned number boxes follow for the read register, the retry count, the resend wait and
 * the next-connection wait, all in one grid with their unit and range labels. A switch writes into
 * model_.fields.trigger_on as soon as it is toggled, and text_box ties each box to one of the
 * fields' strings. load has the model read its values and fill the two range labels before
 * refresh. show_fields copies the fields back into the widgets.
 */
#include "qt/modem_all_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "editorshared/qt/qt_text.h"
#include "records/modem_texts.h"

namespace dialevents {
namespace {

using editorshared::BoxKind;

// Labels are used by position: 0 to 6 are row captions, 7 to 9 units, 10 to 12 the trigger
// prefixes, 13 the register prefix, and 14 and 15 range texts that load overwrites.
constexpr const char* kLabels[] = {"全設定ﾄﾘｶﾞ",
                                   "接続中断ﾄﾘｶﾞ",
                                   "接続終了ﾄﾘｶﾞ",
                                   "読込ﾚｼﾞｽﾀ",
                                   "ﾘﾄﾗｲ回数",
                                   "再送待ち時間",
                                   "次接続待ち時間",
                                   "回",
                                   "秒",
                                   "秒",
                                   "V",
                                   "V",
                                   "V",
                                   "DT",
                                   "(90 - 999)",
                                   "(90 - 999)"};

}  // namespace

ModemAllWindow::ModemAllWindow(ModemAllModel& model, const QFont& font, QWidget* parent)
    : FormWindow(model, "ModemAll", font, parent), model_(model) {
  const editorshared::EditorSession& session = model.session();
  const std::vector<QLabel*> labels = label_array("LabelAll", kLabels);
  resend_range_ = labels[14];
  next_range_ = labels[15];
  // The switches use caption 0, and the editor gives caption 1 to the codec.
  const QString on = editorshared::to_qt(switch_captions(session)[0]);
  ModemAllFields& f = model_.fields;
  auto* grid = new QGridLayout;
  for (int i = 0; i < 3; ++i) {
    switches_[i] = new QCheckBox(on, this);
    switches_[i]->setObjectName("chkEvent" + QString::number(i));
    connect(switches_[i], &QCheckBox::toggled, this,
            [this, i](bool checked) { model_.fields.trigger_on[i] = checked; });
    triggers_[i] = text_box("txtDevice" + QString::number(i), BoxKind::device_number, kTriggerChars,
                            f.trigger[i]);
    grid->addWidget(labels[i], i, 0);
    grid->addWidget(switches_[i], i, 1);
    grid->addWidget(labels[10 + i], i, 2);
    grid->addWidget(triggers_[i], i, 3);
  }
  // Limits and fields pair up by index: register, retry, resend wait, next wait.
  const std::size_t limits[] = {kRegisterChars, kRetryChars, kWaitChars, kWaitChars};
  std::string* boxes[] = {&f.read_register, &f.retry, &f.resend, &f.next};
  for (int i = 0; i < 4; ++i) {
    details_[i] =
        text_box("txtDetail" + QString::number(i), BoxKind::station_number, limits[i], *boxes[i]);
    details_[i]->setAlignment(Qt::AlignRight);
  }
  grid->addWidget(labels[3], 3, 0);
  grid->addWidget(labels[13], 3, 2);
  grid->addWidget(details_[0], 3, 3);
  grid->addWidget(labels[4], 4, 0);
  grid->addWidget(details_[1], 4, 3);
  grid->addWidget(labels[7], 4, 4);
  grid->addWidget(labels[5], 5, 0);
  grid->addWidget(details_[2], 5, 3);
  grid->addWidget(labels[8], 5, 4);
  // The range labels sit beside the two wait boxes, in rows 5 and 6.
  grid->addWidget(resend_range_, 5, 5);
  grid->addWidget(labels[6], 6, 0);
  grid->addWidget(details_[3], 6, 3);
  grid->addWidget(labels[9], 6, 4);
  grid->addWidget(next_range_, 6, 5);
  for (QLineEdit* box : triggers_) box->setAlignment(Qt::AlignRight);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* exit = button("cmdExit", caption_of("Button", "Exit", "戻る(&E)"), [this] { close(); });
  // As the default button, Exit is what Enter presses.
  exit->setDefault(true);
  buttons->addWidget(exit);
  buttons->addWidget(
      button("cmdHelp", caption_of("Button", "Help", "ﾍﾙﾌﾟ(&H)"), [this] { model_.help(); }));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(message_);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

void ModemAllWindow::load() {
  // The model loads first, so the range texts and fields exist before the labels and refresh use
  // them.
  model_.load();
  resend_range_->setText(QString::fromStdString(model_.resend_range()));
  next_range_->setText(QString::fromStdString(model_.next_range()));
  refresh();
}

void ModemAllWindow::show_fields() {
  const ModemAllFields& f = model_.fields;
  for (std::size_t i = 0; i < 3; ++i) {
    // The blocker keeps setChecked from firing toggled, which would write the shown value back
    // into the model.
    const QSignalBlocker blocker(switches_[i]);
    switches_[i]->setChecked(f.trigger_on[i]);
    set_box_text(triggers_[i], f.trigger[i]);
  }
  const std::string* boxes[] = {&f.read_register, &f.retry, &f.resend, &f.next};
  for (std::size_t i = 0; i < 4; ++i) set_box_text(details_[i], *boxes[i]);
}

}  // namespace dialevents
