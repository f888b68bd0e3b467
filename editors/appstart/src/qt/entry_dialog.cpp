/*
 * Builds dialog 130, whose widgets mirror EntryPage's fields, and routes each user action through
 * act(). act() copies the widgets into page_.fields, runs one page step, redraws every widget from
 * the page, and ends the modal loop once the page has a result. The page also decides which
 * controls are enabled, the status text and which number field gets focus. Keystrokes in the three
 * number fields go through eventFilter and number_field_char, and closing the window asks the page
 * whether it may close.
 */
#include "qt/entry_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editorshared/qt/qt_text.h"

namespace appstart {

using editorshared::from_qt;
using editorshared::to_qt;

namespace {

constexpr int kFontPoints = 9;

// Starts from the system's fixed-width font, switches to Courier New when it is installed, and
// always uses 9 points.
QFont dialog_font() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (QFontDatabase::families().contains(QStringLiteral("Courier New"))) {
    font.setFamily(QStringLiteral("Courier New"));
  }
  font.setPointSize(kFontPoints);
  return font;
}

// Right alignment is used for the numeric device fields.
QLineEdit* line_edit(QWidget* parent, const char* id, int max_length, bool right = false) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(id);
  edit->setMaxLength(max_length);
  if (right) edit->setAlignment(Qt::AlignRight);
  return edit;
}

// Returns the widget, so creating and naming it fit in one expression; keyPressEvent finds its
// buttons by these names.
template <typename Widget>
Widget* named(Widget* widget, const char* id) {
  widget->setObjectName(id);
  return widget;
}

// The keys a number field takes besides digits and A-F.
bool editing_key(int key) {
  // True makes eventFilter hand the key to the line edit untouched.
  switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The font is set before build() so that the width taken from font() there uses it. Without a
// parent, the icon stays empty.
EntryDialog::EntryDialog(EntryPage& page, QWidget* parent) : QDialog(parent), page_(page) {
  setObjectName("130");
  setWindowTitle(to_qt(app_string(strings::kTitle)));
  setWindowIcon(parent ? parent->windowIcon() : QIcon());
  setFont(dialog_font());
  build();
}

void EntryDialog::build() {
  auto* layout = new QVBoxLayout(this);
  status_ = named(new QLabel(this), "1017");
  layout->addWidget(status_);

  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  int row = 0;
  grid->addWidget(new QLabel(tr("No."), this), row, 0);
  number_ = named(new QLabel(this), "1000");
  grid->addWidget(number_, row++, 1);

  grid->addWidget(new QLabel(tr("Execute"), this), row, 0);
  execute_ = named(new QCheckBox(tr("Yes"), this), "1001");
  grid->addWidget(execute_, row++, 1);

  grid->addWidget(new QLabel(tr("Trigger device"), this), row, 0);
  trigger_kind_ = named(new QComboBox(this), "1002");
  // Index 0 is M and index 1 is V, which is how read_fields and show_fields map trigger_m.
  trigger_kind_->addItems({"M", "V"});
  grid->addWidget(trigger_kind_, row, 1);
  trigger_number_ = line_edit(this, "1003", kTriggerChars, true);
  grid->addWidget(trigger_number_, row++, 2);

  station_label_ = named(new QLabel(tr("VOLKA No."), this), "1020");
  grid->addWidget(station_label_, row, 0);
  station_ = named(new QComboBox(this), "1021");
  // Combo index 0 shows station 1; station_index stores the combo index, not the station number.
  for (int station = 1; station <= kStationCount; ++station) station_->addItem(QString::number(station));
  grid->addWidget(station_, row, 1);
  station_picker_ = named(new QPushButton(tr("Reference(&W)"), this), "1018");
  grid->addWidget(station_picker_, row++, 2);

  grid->addWidget(new QLabel(tr("Informing relay"), this), row, 0);
  relay_flag_ = named(new QCheckBox(tr("Notify"), this), "1004");
  grid->addWidget(relay_flag_, row++, 1);
  grid->addWidget(new QLabel(tr("Node"), this), row, 0);
  node_ = named(new QComboBox(this), "1005");
  for (int node = 0; node < kNodeCount; ++node) node_->addItem(QString::number(node));
  grid->addWidget(node_, row++, 1);
  grid->addWidget(new QLabel(tr("Relay"), this), row, 0);
  relay_kind_ = named(new QComboBox(this), "1006");
  // Stays empty until prepare() adds the page's relay names.
  grid->addWidget(relay_kind_, row, 1);
  relay_number_ = line_edit(this, "1007", kRelayChars, true);
  grid->addWidget(relay_number_, row++, 2);

  grid->addWidget(new QLabel(tr("Informing event"), this), row, 0);
  event_flag_ = named(new QCheckBox(tr("Notify"), this), "1008");
  grid->addWidget(event_flag_, row, 1);
  auto* event_row = new QHBoxLayout;
  event_row->addWidget(new QLabel("V", this));
  event_number_ = line_edit(this, "1009", kEventChars, true);
  event_row->addWidget(event_number_);
  grid->addLayout(event_row, row++, 2);

  grid->addWidget(new QLabel(tr("Application File Name"), this), row, 0);
  file_name_ = line_edit(this, "1010", kFileNameChars);
  grid->addWidget(file_name_, row, 1);
  auto* file_picker = named(new QPushButton(tr("Reference(&R)"), this), "1011");
  grid->addWidget(file_picker, row++, 2);
  grid->addWidget(new QLabel(tr("Argument"), this), row, 0);
  argument_ = line_edit(this, "1019", kArgumentChars);
  grid->addWidget(argument_, row, 1);
  auto* argument_picker = named(new QPushButton(tr("Reference(&P)"), this), "1022");
  grid->addWidget(argument_picker, row++, 2);
  grid->addWidget(new QLabel(tr("Comment"), this), row, 0);
  comment_ = line_edit(this, "1012", kCommentChars);
  grid->addWidget(comment_, row++, 1, 1, 2);
  // Room for about 48 average characters of the dialog font.
  file_name_->setMinimumWidth(QFontMetrics(font()).averageCharWidth() * 48);

  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  auto* page_up = named(new QPushButton(tr("PageUp(&U)"), this), "1013");
  auto* page_down = named(new QPushButton(tr("PageDown(D)"), this), "1014");
  auto* exit = named(new QPushButton(tr("Exit(&E)"), this), "1015");
  auto* help = named(new QPushButton(tr("Help(&H)"), this), "1016");
  // With auto-default off, a focused button does not become the default, so only Exit is.
  for (auto* button : {page_up, page_down, exit, help}) {
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  exit->setDefault(true);

  // Only the three device-number fields filter their keys.
  for (QLineEdit* field : {trigger_number_, relay_number_, event_number_}) field->installEventFilter(this);

  // The station controls are hidden when the page is not VOLKA; show_fields enables or disables
  // them only when they are shown.
  const bool volka = page_.volka();
  station_label_->setVisible(volka);
  station_->setVisible(volka);
  station_picker_->setVisible(volka);

  // The two flag boxes run an empty step so the page's enables are recomputed from the freshly
  // read fields. Help bypasses act: it neither reads the fields nor ends the dialog.
  connect(trigger_kind_, &QComboBox::activated, this, [this] { act([this] { page_.trigger_changed(); }); });
  connect(relay_flag_, &QCheckBox::clicked, this, [this] { act([] {}); });
  connect(event_flag_, &QCheckBox::clicked, this, [this] { act([] {}); });
  connect(station_picker_, &QPushButton::clicked, this, [this] { act([this] { page_.pick_station(); }); });
  connect(file_picker, &QPushButton::clicked, this, [this] { act([this] { page_.choose_file_name(); }); });
  connect(argument_picker, &QPushButton::clicked, this, [this] { act([this] { page_.choose_argument(); }); });
  connect(page_up, &QPushButton::clicked, this, [this] { act([this] { page_.page_up(); }); });
  connect(page_down, &QPushButton::clicked, this, [this] { act([this] { page_.page_down(); }); });
  connect(exit, &QPushButton::clicked, this, [this] { act([this] { page_.exit(); }); });
  connect(help, &QPushButton::clicked, this, [this] { page_.help(); });
}

// The relay names are added only after a successful open, and the first entry is shown before the
// dialog appears.
bool EntryDialog::prepare() {
  if (!page_.open()) return false;
  for (const auto& name : page_.relay_names()) relay_kind_->addItem(to_qt(name));
  show_fields();
  return true;
}

// The dialog's own exec() result is ignored; the page's result is used, or closed when the dialog
// ended without one.
int EntryDialog::run() {
  if (!prepare()) return EntryPage::no_devices;
  exec();
  return page_.result.value_or(EntryPage::closed);
}

template <typename Step>
void EntryDialog::act(Step step) {
  read_fields();
  step();
  show_fields();
  if (page_.result) done(*page_.result);
}

// Combo indexes are stored as they are, and the texts are converted from Qt strings unchanged.
void EntryDialog::read_fields() {
  auto& f = page_.fields;
  f.execute = execute_->isChecked();
  f.trigger_m = trigger_kind_->currentIndex() == 0;
  f.trigger_number = from_qt(trigger_number_->text());
  f.station_index = station_->currentIndex();
  f.relay_flag = relay_flag_->isChecked();
  f.node_index = node_->currentIndex();
  f.relay_index = relay_kind_->currentIndex();
  f.relay_number = from_qt(relay_number_->text());
  f.event_flag = event_flag_->isChecked();
  f.event_number = from_qt(event_number_->text());
  f.file_name = from_qt(file_name_->text());
  f.argument = from_qt(argument_->text());
  f.comment = from_qt(comment_->text());
}

void EntryDialog::show_fields() {
  const auto& f = page_.fields;
  // The page index counts from 0, and the label shows it from 1.
  number_->setText(QString::number(page_.index() + 1));
  execute_->setChecked(f.execute);
  trigger_kind_->setCurrentIndex(f.trigger_m ? 0 : 1);
  trigger_number_->setText(to_qt(f.trigger_number));
  station_->setCurrentIndex(f.station_index);
  relay_flag_->setChecked(f.relay_flag);
  node_->setCurrentIndex(f.node_index);
  relay_kind_->setCurrentIndex(f.relay_index);
  relay_number_->setText(to_qt(f.relay_number));
  event_flag_->setChecked(f.event_flag);
  event_number_->setText(to_qt(f.event_number));
  file_name_->setText(to_qt(f.file_name));
  argument_->setText(to_qt(f.argument));
  comment_->setText(to_qt(f.comment));
  const EntryEnables on = page_.enables();
  station_->setEnabled(on.volka_controls);
  station_picker_->setEnabled(on.volka_controls);
  relay_flag_->setEnabled(on.relay_check);
  node_->setEnabled(on.relay_fields);
  relay_kind_->setEnabled(on.relay_fields);
  relay_number_->setEnabled(on.relay_fields);
  event_number_->setEnabled(on.event_field);
  status_->setText(to_qt(page_.status));
  // Focus moves only for these three fields; any other value leaves it where it is.
  const auto focus = page_.focus;
  if (focus == EntryField::trigger) trigger_number_->setFocus();
  if (focus == EntryField::relay) relay_number_->setFocus();
  if (focus == EntryField::event) event_number_->setFocus();
}

// Returning true swallows the key. Editing keys, Return, Enter and Escape pass through to the line
// edit and then the dialog. Any other key counts only when its text is a single ASCII character
// that number_field_char accepts. If number_field_char returns a different character, that
// character is inserted in place of the typed one. Non-ASCII text, multi-character text and
// rejected characters are dropped.
bool EntryDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (editing_key(key->key())) return false;
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
    return false;  // the dialog's own rule
  }
  const QString text = key->text();
  const auto entered = text.size() == 1 && text[0].unicode() < 0x80
                           ? number_field_char(static_cast<char>(text[0].unicode()))
                           : std::nullopt;
  if (entered && *entered != text[0]) {
    static_cast<QLineEdit*>(watched)->insert(QString(QChar(*entered)));
    return true;
  }
  return !entered.has_value();
}

// Escape is swallowed, so it never closes the dialog. Return or Enter clicks the focused button
// only if it is PageUp, PageDown, file Reference, Exit or Help. Other buttons and non-button
// widgets ignore it, and QDialog's default-button handling never runs.
void EntryDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return;
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    static const QStringList passing{"1013", "1014", "1011", "1015", "1016"};
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (button && passing.contains(button->objectName())) button->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

// When act() has already set a result, the close goes ahead. Otherwise the page decides after
// reading the current fields. Without a result the close is ignored and the dialog stays open;
// with one, it becomes the dialog's result code.
void EntryDialog::closeEvent(QCloseEvent* event) {
  if (page_.result) {
    event->accept();
    return;
  }
  read_fields();
  page_.close();
  show_fields();
  if (!page_.result) {
    event->ignore();
    return;
  }
  event->accept();
  setResult(*page_.result);
}

}  // namespace appstart
