/*
 * Builds the Qt views of the preferences window and its three modal sub-forms, each a FormWindow
 * over a model it only references. Constructors create the widgets and connect user signals so
 * that they write straight into model fields, calling refresh() where a change affects other
 * widgets. show_fields copies model values back into the widgets under QSignalBlocker, so filling
 * a widget never fires its handler into the model again; show_states sets visibility and enabled
 * state from the model. run creates the model and the main window, calls load() before exec(), and
 * the main window builds each sub-form's model on the stack when it opens that form.
 */
#include "qt/prefedit_windows.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "editorshared/qt/qt_text.h"
#include "editorshared/startup.h"
#include "editorshared/qt/window_parts.h"
#include "records/prefedit_texts.h"

namespace prefedit {

namespace {

using editorshared::BoxKind;
using editorshared::from_qt;
using editorshared::to_qt;

// Fallback caption lists handed to session.captions or label_array; the results are read by index,
// so kChecks[i] captions checks_[i] and kLabels, with 19 entries, covers labels_[0] to
// labels_[18].
constexpr const char* kChecks[] = {"受信する", "受信する", "65ヶ所以上接続"};
constexpr const char* kLabels[] = {
    "ﾊﾟｿｺﾝﾀｲﾌﾟ",   "ﾈｯﾄﾜｰｸﾀｲﾌﾟ", "実行ﾌｫﾙﾀﾞ", "作業ﾌｫﾙﾀﾞ", "表示ﾃﾞｰﾀ間隔",
    "00msec",       "ﾘﾝｸﾘﾚｰ間隔",  "00msec",    "ﾌｧｲﾙ処理間隔", "00msec",
    "ﾏｸﾛ起動間隔",  "00msec",      "接点ON時間", "00msec",    "保持型ｴﾘｱ開始番号(0-100)",
    "WV",           "ﾘﾄﾗｲ",        "ﾘﾄﾗｲ間隔",  "min"};
constexpr const char* kMenus[] = {"ﾌｧｲﾙ(&F)",        "上書き保存(&S)", "保存して終了(&E)",
                                  "終了(&X)",        "ﾍﾙﾌﾟ(&H)",       "ﾄﾋﾟｯｸの検索(&H)",
                                  "ﾊﾞｰｼﾞｮﾝ情報(&A)...", "設定(&C)",       "ｵﾌﾟｼｮﾝ(&O)..."};
constexpr const char* kOptions[] = {
    "ﾀﾞﾌﾞﾙｸﾘｯｸでｾﾙ情報設定を表示",
    "接点・ｲﾍﾞﾝﾄ操作確認を表示",
    "TAVROのﾒﾆｭｰﾊﾞｰを使用する",
    "TAVROのﾂｰﾙﾊﾞｰを使用する",
    "ｼｰﾄ情報未更新ﾓｰﾄﾞ(ｺﾝﾊﾟｲﾙ必須)",
    "RS-232C接続時ﾘﾝｸﾕﾆｯﾄの局番を使用する",
    "全角ｺｰﾄﾞの下位ﾊﾞｲﾄと上位ﾊﾞｲﾄを反転する",
    "Ethernet接続時、登録局番で通信する",
    "登録ﾓﾆﾀを使用しない（無線ｾﾝｻZQ70を接続する場合）"};
constexpr const char* kModemLabels[] = {"接続許可ｲﾍﾞﾝﾄ", "V", "接続許可待ち時間", "min"};
constexpr const char* kModemChecks[] = {"接続許可ｲﾍﾞﾝﾄを自動的にONする"};
constexpr const char* kModemFrames[] = {"受信設定"};
constexpr const char* kModem65Labels[] = {"通知接点", "局番1", "通知ｲﾍﾞﾝﾄ", "V",
                                          "読込ﾚｼﾞｽﾀ", "局番1", "DT"};
constexpr const char* kModem65Checks[] = {"通知する", "通知する"};
constexpr const char* kModem65Frames[] = {"65ヶ所以上設定"};

// An index past the end yields an empty QString, so a short caption list leaves a widget blank
// instead of reading out of range.
QString qt_caption(const std::vector<std::string>& captions, std::size_t index) {
  return index < captions.size() ? to_qt(captions[index]) : QString();
}

// OK, Cancel and Help of a form.
QHBoxLayout* form_buttons(QPushButton* ok, QPushButton* cancel, QPushButton* help) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  ok->setDefault(true);
  row->addWidget(ok);
  row->addWidget(cancel);
  row->addWidget(help);
  return row;
}

}  // namespace

EnvironWindow::EnvironWindow(EnvironModel& model, const QFont& font)
    : FormWindow(model, "Environ", font, nullptr), model_(model) {
  const editorshared::EditorSession& session = model.session();
  // frame_captions_ must be filled before the loop below calls frame(), which reads it.
  frame_captions_ = model_.frame_captions;
  labels_ = label_array("LabelEnviron", kLabels);
  const std::vector<std::string> check_captions = session.captions("CheckBox", kChecks);

  auto* bar = new QMenuBar(this);
  build_menus(bar);

  // Creates frames_[0] to frames_[7] first, because each layout below takes one of them as its
  // parent.
  for (int i = 0; i < 8; ++i) frame(i);

  // PC settings: the type and the two folders.
  pc_type_ = new QComboBox(this);
  pc_type_->setObjectName("cmbSystem0");
  pc_type_->addItems({"NEC PC-98", "IBM PC/AT"});
  // activated is emitted only on a user choice, so setting the index from show_fields never
  // reaches pc_type_chosen.
  connect(pc_type_, &QComboBox::activated, this,
          [this](int item) { act([this, item] { model_.pc_type_chosen(item); }); });
  const QString browse_caption = caption_of("Button", "Drive", "参照(&W)");
  auto* pc = new QGridLayout(frames_[0]);
  pc->addWidget(labels_[0], 0, 0);
  pc->addWidget(pc_type_, 0, 1);
  for (int i = 0; i < 2; ++i) {
    auto* box = new QComboBox(this);
    box->setObjectName("cmbSystem" + QString::number(i + 2));
    box->setEditable(true);
    box->setMinimumContentsLength(28);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Box 0 (cmbSystem2) edits exe_start and box 1 (cmbSystem3) edits work_file; editTextChanged
    // also fires on programmatic text changes, which is why fill_folder_box blocks it.
    connect(box, &QComboBox::editTextChanged, this, [this, i](const QString& text) {
      (i == 0 ? model_.fields.exe_start : model_.fields.work_file) = from_qt(text);
    });
    // Stores the list index of a picked entry as selected in programs or works; browse uses it as
    // the dialog's start folder.
    connect(box, &QComboBox::activated, this, [this, i](int item) {
      (i == 0 ? model_.programs : model_.works).selected = item;
    });
    folders_[static_cast<std::size_t>(i)] = box;
    drives_[static_cast<std::size_t>(i)] =
        button("cmdDrive" + QString::number(i), browse_caption, [this, i] { browse(i); });
    pc->addWidget(labels_[static_cast<std::size_t>(2 + i)], 1 + i, 0);
    pc->addWidget(box, 1 + i, 1);
    pc->addWidget(drives_[static_cast<std::size_t>(i)], 1 + i, 2);
  }
  // Box 1 is the work-folder row, so this is its label; a double-click on it is caught in
  // eventFilter and reveals the hidden program-folder row.
  labels_[3]->installEventFilter(this);

  for (int i = 0; i < 3; ++i) {
    checks_[static_cast<std::size_t>(i)] = new QCheckBox(qt_caption(check_captions, static_cast<std::size_t>(i)), this);
    checks_[static_cast<std::size_t>(i)]->setObjectName("chkDB" + QString::number(i));
    // checks_[0] goes into the alarm frame, checks_[1] into the network frame and checks_[2] into
    // frames_[7]; refresh follows because the model's layout may depend on them.
    connect(checks_[static_cast<std::size_t>(i)], &QCheckBox::toggled, this, [this, i](bool on) {
      model_.fields.checks[static_cast<std::size_t>(i)] = on;
      refresh();
    });
  }

  // Network: the type, its settings and its programs.
  network_name_ = label("lblDB0", QString());
  network_name_->setFrameShape(QFrame::Panel);
  connection_ = button("cmdConnection", caption_of("Button", "Connection", "通信設定(&S)"),
                       [this] { model_.connection(); });
  local_ = button("cmdLocal", caption_of("Button", "Local", "接続局番登録(&P)"),
                  [this] { model_.local(); });
  // Starts without a caption; show_states sets it from tables.mode_captions, as it does for
  // modem65_.
  modem_ = button("cmdModem", QString(), [this] { open_modem(); });
  auto* network = new QGridLayout(frames_[2]);
  network->addWidget(labels_[1], 0, 0);
  network->addWidget(network_name_, 0, 1);
  network->addWidget(connection_, 0, 2);
  network->addWidget(local_, 1, 2);
  network->addWidget(checks_[1], 1, 0);
  network->addWidget(modem_, 1, 1);

  alarm_ = button("cmdAlarm", caption_of("Button", "Alarm", "通信設定(&A)"),
                  [this] { model_.alarm(); });
  auto* alarm = new QHBoxLayout(frames_[1]);
  alarm->addWidget(checks_[0]);
  alarm->addWidget(alarm_);

  modem65_ = button("cmdModem65", QString(), [this] { open_modem65(); });
  auto* sites = new QHBoxLayout(frames_[7]);
  sites->addWidget(checks_[2]);
  sites->addWidget(modem65_);

  // Six boxes of BoxKind::station_number with a limit of 3, each bound to fields.numbers[i];
  // focus-out events go to eventFilter, which calls number_left(i).
  for (std::size_t i = 0; i < numbers_.size(); ++i) {
    numbers_[i] = text_box("txtDB" + QString::number(i), BoxKind::station_number, 3,
                           model_.fields.numbers[i]);
    numbers_[i]->setAlignment(Qt::AlignRight);
    numbers_[i]->setMaximumWidth(60);
    numbers_[i]->installEventFilter(this);
  }
  auto* refresh_grid = new QGridLayout(frames_[3]);
  for (int i = 0; i < 4; ++i) {
    // Row i takes labels_[4 + 2i], numbers_[i] and labels_[5 + 2i]; for i = 2 that is labels_[8],
    // numbers_[2] and labels_[9].
    refresh_grid->addWidget(labels_[static_cast<std::size_t>(4 + 2 * i)], i, 0);
    refresh_grid->addWidget(numbers_[static_cast<std::size_t>(i)], i, 1);
    refresh_grid->addWidget(labels_[static_cast<std::size_t>(5 + 2 * i)], i, 2);
  }
  auto* pulse = new QHBoxLayout(frames_[4]);
  pulse->addWidget(labels_[12]);
  pulse->addWidget(numbers_[4]);
  pulse->addWidget(labels_[13]);

  for (int i = 0; i < 2; ++i) {
    holds_[static_cast<std::size_t>(i)] = label("lblDetail" + QString::number(i), QString());
    holds_[static_cast<std::size_t>(i)]->setFrameShape(QFrame::Panel);
  }
  auto* hold = new QGridLayout(frames_[5]);
  hold->addWidget(labels_[14], 0, 0, 1, 3);
  hold->addWidget(labels_[15], 1, 0);
  hold->addWidget(numbers_[5], 1, 1);
  hold->addWidget(holds_[0], 2, 0, 1, 3);
  hold->addWidget(holds_[1], 3, 0, 1, 3);

  for (int i = 0; i < 2; ++i) {
    auto* box = new QComboBox(this);
    box->setObjectName("cmbDetail" + QString::number(i));
    details_[static_cast<std::size_t>(i)] = box;
  }
  // Index 0 of details_[0] is OFF and 1 is ON, stored as retry; details_[1] lists 1 to 10, but its
  // index is stored, so choosing 3 stores retry_minutes = 2.
  details_[0]->addItems({"OFF", "ON"});
  for (int m = 1; m <= 10; ++m) details_[1]->addItem(QString::number(m));
  connect(details_[0], &QComboBox::activated, this, [this](int item) {
    model_.fields.retry = item;
    // refresh is needed because show_states shows the minutes row only while retry is 1.
    refresh();
  });
  connect(details_[1], &QComboBox::activated, this,
          [this](int item) { model_.fields.retry_minutes = item; });
  auto* timeout = new QGridLayout(frames_[6]);
  timeout->addWidget(labels_[16], 0, 0);
  timeout->addWidget(details_[0], 0, 1);
  timeout->addWidget(labels_[17], 1, 0);
  timeout->addWidget(details_[1], 1, 1);
  timeout->addWidget(labels_[18], 1, 2);

  auto* grid = new QGridLayout;
  grid->addWidget(frames_[0], 0, 0, 1, 2);
  grid->addWidget(frames_[2], 1, 0);
  grid->addWidget(frames_[1], 1, 1);
  grid->addWidget(frames_[7], 2, 1);
  // frames_[3] spans rows 2 and 3 of column 0, beside frames_[7] and frames_[6] in column 1.
  grid->addWidget(frames_[3], 2, 0, 2, 1);
  grid->addWidget(frames_[6], 3, 1);
  grid->addWidget(frames_[4], 4, 0);
  grid->addWidget(frames_[5], 4, 1);
  auto* layout = new QVBoxLayout(this);
  // The menu bar is placed through the layout so it sits above message_ and the frames.
  layout->setMenuBar(bar);
  layout->addWidget(message_);
  layout->addLayout(grid);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::WindowMinimizeButtonHint, false);
  setWindowFlag(Qt::WindowMaximizeButtonHint, false);
}

// Captions the group box from frame_captions_ by index and records it in frames_, so index must be
// below 8.
QGroupBox* EnvironWindow::frame(int index) {
  auto* box = new QGroupBox(qt_caption(frame_captions_, static_cast<std::size_t>(index)), this);
  box->setObjectName("frmDB" + QString::number(index));
  frames_[static_cast<std::size_t>(index)] = box;
  return box;
}

// Actions are created with empty texts; set_menu_captions later assigns the captions by position,
// so items must stay in the order of the caption list.
void EnvironWindow::build_menus(QMenuBar* bar) {
  const std::vector<std::string> captions = model_.session().captions("Menu", kMenus);
  auto* file = bar->addMenu(QString());
  file->setObjectName("mnuFile");
  auto* save = file->addAction(QString(), this, [this] { act([this] { model_.save(); }); });
  save->setObjectName("mnuFileUpdate");
  file->addSeparator();
  auto* save_exit = file->addAction(QString(), this, [this] {
    bool saved = false;
    // Closes only when model_.save() reports success inside act; a failed save leaves the window
    // open.
    act([this, &saved] { saved = model_.save(); });
    if (saved) close();
  });
  save_exit->setObjectName("mnuFileUpdateExit");
  auto* exit = file->addAction(QString(), this, [this] { close(); });
  exit->setObjectName("mnuFileExit");
  auto* help = bar->addMenu(QString());
  help->setObjectName("mnuHelp");
  auto* index = help->addAction(QString(), this,
                                [this] { model_.session().neighbours.help(kHelpContext); });
  index->setObjectName("mnuHelpIndex");
  help->addSeparator();
  auto* version = help->addAction(QString(), this, [this] {
    editorshared::show_about(*this, model_.session(), font_);
  });
  version->setObjectName("mnuHelpVersion");
  auto* settings = bar->addMenu(QString());
  settings->setObjectName("mnuSet");
  auto* option = settings->addAction(QString(), this, [this] { open_options(); });
  option->setObjectName("mnuSetOption");
  // The settings menu stands before help.
  bar->clear();
  bar->addMenu(file);
  bar->addMenu(settings);
  bar->addMenu(help);
  QObject* items[] = {file, save, save_exit, exit, help, index, version, settings, option};
  editorshared::set_menu_captions(items, captions);
}

// model_.load() must run first, as program_row_, the language check and refresh all read what it
// loads; it also resets a row revealed by a double-click.
void EnvironWindow::load() {
  model_.load();
  program_row_ = model_.program_row_shown();
  // The PC-type box can be changed only when language_code() is 0.
  pc_type_->setEnabled(model_.language_code() == 0);
  refresh();
}

// The blocker keeps clear() and setEditText from firing editTextChanged, which would write an
// empty or intermediate text into exe_start or work_file; the edit text is set after the index so
// the model's text, not the list entry, is shown.
void EnvironWindow::fill_folder_box(QComboBox* box, const FolderBox& folders,
                                    const std::string& text) {
  const QSignalBlocker blocker(box);
  box->clear();
  for (const std::string& entry : folders.entries) box->addItem(to_qt(entry));
  box->setCurrentIndex(folders.selected);
  box->setEditText(to_qt(text));
}

void EnvironWindow::show_fields() {
  const EnvironFields& f = model_.fields;
  {
    const QSignalBlocker blocker(pc_type_);
    pc_type_->setCurrentIndex(f.pc_type);
  }
  // Each box is rebuilt only when its entry count or text differs from the model, so a refresh
  // while the user types leaves the box untouched.
  if (folders_[0]->count() != static_cast<int>(model_.programs.entries.size()) ||
      from_qt(folders_[0]->currentText()) != f.exe_start) {
    fill_folder_box(folders_[0], model_.programs, f.exe_start);
  }
  if (folders_[1]->count() != static_cast<int>(model_.works.entries.size()) ||
      from_qt(folders_[1]->currentText()) != f.work_file) {
    fill_folder_box(folders_[1], model_.works, f.work_file);
  }
  for (std::size_t i = 0; i < numbers_.size(); ++i) set_box_text(numbers_[i], f.numbers[i]);
  for (std::size_t i = 0; i < checks_.size(); ++i) {
    const QSignalBlocker blocker(checks_[i]);
    checks_[i]->setChecked(f.checks[i]);
  }
  // Both blockers last to the end of the function, covering both setCurrentIndex calls.
  const QSignalBlocker retry(details_[0]);
  details_[0]->setCurrentIndex(f.retry);
  const QSignalBlocker minutes(details_[1]);
  details_[1]->setCurrentIndex(f.retry_minutes);
}

void EnvironWindow::show_states() {
  // mode_captions is indexed by modem_caption and modem65_caption without a range check; a
  // negative network_name means no network name is shown.
  const NetworkLayout layout = model_.layout();
  const DisplayTables& tables = model_.tables();
  frames_[1]->setVisible(layout.alarm_frame);
  alarm_->setEnabled(layout.alarm_button);
  local_->setVisible(layout.local);
  checks_[1]->setVisible(layout.reception);
  modem_->setVisible(layout.modem);
  modem_->setEnabled(layout.modem_enabled);
  modem_->setText(to_qt(tables.mode_captions[layout.modem_caption]));
  frames_[7]->setVisible(layout.sites);
  modem65_->setText(to_qt(tables.mode_captions[layout.modem65_caption]));
  modem65_->setEnabled(layout.modem65_enabled);
  network_name_->setText(
      layout.network_name < 0 ? QString()
                              : to_qt(tables.network_names[static_cast<std::size_t>(layout.network_name)]));
  const HoldLabels holds = model_.holds();
  holds_[0]->setText(to_qt(holds.first));
  holds_[1]->setText(to_qt(holds.second));
  holds_[1]->setVisible(holds.second_shown);
  // Retry ON (1) shows the minutes box and labels_[17] and labels_[18].
  const bool retry_on = model_.fields.retry == 1;
  details_[1]->setVisible(retry_on);
  labels_[17]->setVisible(retry_on);
  labels_[18]->setVisible(retry_on);
  labels_[2]->setVisible(program_row_);
  folders_[0]->setVisible(program_row_);
  drives_[0]->setVisible(program_row_);
}

// A double-click on the work-folder label is consumed after revealing the program row; focus
// leaving any number box calls number_left with that box's index, and the event still goes on to
// FormWindow.
bool EnvironWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == labels_[3] && event->type() == QEvent::MouseButtonDblClick) {
    program_row_ = true;
    refresh();
    return true;
  }
  if (event->type() == QEvent::FocusOut) {
    for (std::size_t i = 0; i < numbers_.size(); ++i) {
      if (watched == numbers_[i]) model_.number_left(i);
    }
  }
  return FormWindow::eventFilter(watched, event);
}

// The dialog opens at the selected entry of the chosen list when that index is in range, otherwise
// with an empty start folder.
void EnvironWindow::browse(int box) {
  const FolderBox& folders = box == 0 ? model_.programs : model_.works;
  const QString start = folders.selected >= 0 &&
                                folders.selected < static_cast<int>(folders.entries.size())
                            ? to_qt(folders.entries[static_cast<std::size_t>(folders.selected)])
                            : QString();
  QFileDialog chooser(this, to_qt(model_.caption()), start);
  chooser.setObjectName("System");
  chooser.setFileMode(QFileDialog::Directory);
  chooser.setOption(QFileDialog::ShowDirsOnly, true);
  // The non-native dialog is used so the button texts can be replaced; each is replaced only when
  // the session has a ui_text for it.
  chooser.setOption(QFileDialog::DontUseNativeDialog, true);
  if (auto ok = model_.session().ui_text("Button", "OK")) chooser.setLabelText(QFileDialog::Accept, to_qt(*ok));
  if (auto cancel = model_.session().ui_text("Button", "Cancel")) {
    chooser.setLabelText(QFileDialog::Reject, to_qt(*cancel));
  }
  editorshared::fit_file_dialog(chooser);
  // Cancel and the close box hand back nothing.
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
  // The first selected path goes to the model, then the box is refilled from the model's field
  // rather than from the raw path.
  model_.folder_chosen(box, from_qt(chooser.selectedFiles().front()));
  fill_folder_box(folders_[static_cast<std::size_t>(box)], folders,
                  box == 0 ? model_.fields.exe_start : model_.fields.work_file);
  refresh();
}

// Does nothing while the model is busy; after the modal form closes, whether accepted or not,
// refresh shows what it may have changed.
void EnvironWindow::open_options() {
  if (model_.busy()) return;
  OptionModel options(model_.session(), model_.caption(), model_.record());
  OptionWindow window(options, font_, this);
  window.exec();
  refresh();
}

void EnvironWindow::open_modem() {
  // Also refuses while modem_program() is true; open_modem65 does the same with modem65_program().
  if (model_.busy() || model_.modem_program()) return;
  ModemModel modem(model_.session(), model_.caption(), model_.record());
  ModemWindow window(modem, font_, this);
  window.exec();
  refresh();
}

void EnvironWindow::open_modem65() {
  if (model_.busy() || model_.modem65_program()) return;
  Modem65Model sites(model_.session(), model_.caption(), model_.record());
  Modem65Window window(sites, font_, this);
  window.exec();
  refresh();
}

// The nine boxes take their captions by index from the CheckBoxOption list; boxes_[6] is shown
// only when byte_swap_shown() is true.
OptionWindow::OptionWindow(OptionModel& model, const QFont& font, QWidget* parent)
    : FormWindow(model, "OptionChk", font, parent), model_(model) {
  const std::vector<std::string> captions = model.session().captions("CheckBoxOption", kOptions);
  auto* boxes = new QVBoxLayout;
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    auto* box = new QCheckBox(qt_caption(captions, i), this);
    box->setObjectName("chkDB" + QString::number(i));
    // clicked fires only on user action; it stores 1 for checked and 0 otherwise and drops
    // tristate, so a grey box becomes two-state after its first click.
    connect(box, &QCheckBox::clicked, this, [this, i, box] {
      model_.values[i] = box->isChecked() ? 1 : 0;
      box->setTristate(false);
    });
    boxes_[i] = box;
    boxes->addWidget(box);
  }
  boxes_[6]->setVisible(model.byte_swap_shown());
  // Unlike the modem forms, OK accepts after model_.ok() whatever it returns.
  auto* ok = button("cmdOK", caption_of("Button", "OK", "OK(&O)"), [this] {
    model_.ok();
    done(QDialog::Accepted);
  });
  auto* cancel = button("cmdCancel", caption_of("Button", "Cancel", "ｷｬﾝｾﾙ(&C)"),
                        [this] { done(QDialog::Rejected); });
  auto* help = button("cmdHelp", caption_of("Button", "Help", "ﾍﾙﾌﾟ(&H)"),
                      [this] { model_.session().neighbours.help(kHelpContext); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(message_);
  layout->addLayout(boxes);
  layout->addLayout(form_buttons(ok, cancel, help));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  refresh();
}

void OptionWindow::show_fields() {
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    const QSignalBlocker blocker(boxes_[i]);
    // For example a stored 2 shows PartiallyChecked until the user clicks it.
    const std::int16_t value = model_.values[i];
    // A stored value other than 0 and 1 shows grey until it is changed.
    boxes_[i]->setTristate(value != 0 && value != 1);
    boxes_[i]->setCheckState(value == 1   ? Qt::Checked
                             : value == 0 ? Qt::Unchecked
                                          : Qt::PartiallyChecked);
  }
}

// The minutes list is built from model_.items(), and activated maps the picked index back to the
// item value.
ModemWindow::ModemWindow(ModemModel& model, const QFont& font, QWidget* parent)
    : FormWindow(model, "Modem", font, parent), model_(model) {
  const editorshared::EditorSession& session = model.session();
  const std::vector<QLabel*> labels = label_array("LabelModem", kModemLabels);
  auto* frame = new QGroupBox(qt_caption(session.captions("FrameModem", kModemFrames), 0), this);
  frame->setObjectName("frmModem0");
  event_ = text_box("txtDB0", BoxKind::device_number, 3, model_.event);
  event_->setAlignment(Qt::AlignRight);
  minutes_ = new QComboBox(this);
  minutes_->setObjectName("cmbDB0");
  for (int value : model_.items()) minutes_->addItem(QString::number(value));
  connect(minutes_, &QComboBox::activated, this, [this](int item) {
    model_.minutes = model_.items()[static_cast<std::size_t>(item)];
  });
  automatic_ = new QCheckBox(qt_caption(session.captions("CheckBoxModem", kModemChecks), 0), this);
  automatic_->setObjectName("chkDB0");
  connect(automatic_, &QCheckBox::toggled, this, [this](bool on) {
    model_.automatic = on;
    // refresh lets show_states disable the minutes box while automatic is on.
    refresh();
  });
  auto* grid = new QGridLayout(frame);
  grid->addWidget(labels[0], 0, 0);
  grid->addWidget(labels[1], 0, 1);
  grid->addWidget(event_, 0, 2);
  grid->addWidget(labels[2], 1, 0);
  grid->addWidget(minutes_, 1, 2);
  grid->addWidget(labels[3], 1, 3);
  grid->addWidget(automatic_, 2, 0, 1, 4);
  auto* ok = button("cmdOK", caption_of("Button", "OK", "OK(&O)"), [this] {
    // The form closes only when model_.ok() returns true; otherwise it stays open.
    if (model_.ok()) done(QDialog::Accepted);
  });
  auto* cancel = button("cmdCancel", caption_of("Button", "Cancel", "ｷｬﾝｾﾙ(&C)"),
                        [this] { done(QDialog::Rejected); });
  auto* help = button("cmdHelp", caption_of("Button", "Help", "ﾍﾙﾌﾟ(&H)"),
                      [this] { model_.session().neighbours.help(kHelpContext); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(message_);
  layout->addWidget(frame);
  layout->addLayout(form_buttons(ok, cancel, help));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  refresh();
}

void ModemWindow::show_fields() {
  set_box_text(event_, model_.event);
  const QSignalBlocker blocker(automatic_);
  automatic_->setChecked(model_.automatic);
  const auto& items = model_.items();
  const auto found = std::find(items.begin(), items.end(), model_.minutes);
  const QSignalBlocker list(minutes_);
  // A minutes value not found in items() leaves the box with no selection (index -1).
  minutes_->setCurrentIndex(found == items.end() ? -1 : static_cast<int>(found - items.begin()));
}

void ModemWindow::show_states() { minutes_->setEnabled(!model_.automatic); }

Modem65Window::Modem65Window(Modem65Model& model, const QFont& font, QWidget* parent)
    : FormWindow(model, "Modem65", font, parent), model_(model) {
  const editorshared::EditorSession& session = model.session();
  const std::vector<QLabel*> labels = label_array("LabelModem65", kModem65Labels);
  // register_device takes the label's shown text, which may be the session's caption rather than
  // the fallback.
  model_.register_device = from_qt(labels[6]->text());
  const std::vector<std::string> checks = session.captions("CheckBoxModem65", kModem65Checks);
  auto* frame =
      new QGroupBox(qt_caption(session.captions("FrameModem65", kModem65Frames), 0), this);
  frame->setObjectName("frmModem0");
  for (int i = 0; i < 2; ++i) {
    auto* box = new QCheckBox(qt_caption(checks, static_cast<std::size_t>(i)), this);
    box->setObjectName("chkDB" + QString::number(i));
    // Switch 0 sets relay_on and switch 1 sets event_on; show_states enables their boxes from
    // these.
    connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
      (i == 0 ? model_.relay_on : model_.event_on) = on;
      refresh();
    });
    switches_[static_cast<std::size_t>(i)] = box;
  }
  letter_ = new QComboBox(this);
  letter_->setObjectName("cmbDB0");
  // Items show letter_item(i), but activated stores letters()[item], so both must keep the same
  // order.
  for (std::size_t i = 0; i < model_.letters().size(); ++i) letter_->addItem(to_qt(model_.letter_item(i)));
  connect(letter_, &QComboBox::activated, this, [this](int item) {
    model_.letter = model_.letters()[static_cast<std::size_t>(item)];
  });
  boxes_[0] = text_box("txtDB0", BoxKind::device_number, 4, model_.relay);
  boxes_[1] = text_box("txtDB1", BoxKind::device_number, 3, model_.event);
  boxes_[2] = text_box("txtDB2", BoxKind::device_number, 4, model_.register_);
  for (QLineEdit* box : boxes_) box->setAlignment(Qt::AlignRight);
  auto* grid = new QGridLayout(frame);
  grid->addWidget(labels[0], 0, 0);
  grid->addWidget(switches_[0], 0, 1);
  grid->addWidget(labels[1], 1, 0);
  grid->addWidget(letter_, 1, 1);
  grid->addWidget(boxes_[0], 1, 2);
  grid->addWidget(labels[2], 2, 0);
  grid->addWidget(switches_[1], 2, 1);
  grid->addWidget(labels[3], 3, 1);
  grid->addWidget(boxes_[1], 3, 2);
  grid->addWidget(labels[4], 4, 0);
  grid->addWidget(labels[5], 5, 0);
  grid->addWidget(labels[6], 5, 1);
  grid->addWidget(boxes_[2], 5, 2);
  auto* local = button("cmdLocal", caption_of("Button", "Local", "接続局番登録(&P)"),
                       [this] { model_.local(); });
  auto* ok = button("cmdOK", caption_of("Button", "OK", "OK(&O)"), [this] {
    if (model_.ok()) done(QDialog::Accepted);
  });
  auto* cancel = button("cmdCancel", caption_of("Button", "Cancel", "ｷｬﾝｾﾙ(&C)"),
                        [this] { done(QDialog::Rejected); });
  auto* help = button("cmdHelp", caption_of("Button", "Help", "ﾍﾙﾌﾟ(&H)"),
                      [this] { model_.session().neighbours.help(kHelpContext); });
  auto* row = form_buttons(ok, cancel, help);
  // Index 0 places the Local button before the stretch, at the far left of the row.
  row->insertWidget(0, local);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(message_);
  layout->addWidget(frame);
  layout->addLayout(row);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  refresh();
}

void Modem65Window::show_fields() {
  for (std::size_t i = 0; i < 2; ++i) {
    const QSignalBlocker blocker(switches_[i]);
    switches_[i]->setChecked(i == 0 ? model_.relay_on : model_.event_on);
  }
  const QSignalBlocker blocker(letter_);
  const auto& letters = model_.letters();
  const auto found = std::find(letters.begin(), letters.end(), model_.letter);
  letter_->setCurrentIndex(found == letters.end() ? -1 : static_cast<int>(found - letters.begin()));
  set_box_text(boxes_[0], model_.relay);
  set_box_text(boxes_[1], model_.event);
  set_box_text(boxes_[2], model_.register_);
}

void Modem65Window::show_states() {
  // The register box, boxes_[2], is never disabled here.
  letter_->setEnabled(model_.relay_on);
  boxes_[0]->setEnabled(model_.relay_on);
  boxes_[1]->setEnabled(model_.event_on);
}

// load() runs before the window is placed and shown; the exit code is kExitDone however the window
// was closed.
int run(editorshared::EditorSession& session) {
  EnvironModel model(session, bound_task_link(), find_places(), session.caption(kCaption));
  EnvironWindow window(model, editorshared::editor_font(session));
  window.load();
  editorshared::open_at_screen_origin(window);
  window.exec();
  return editorshared::kExitDone;
}

}  // namespace prefedit
