/*
 * Builds and runs the station list window: a message label, a checkable list of rows, two buttons
 * and two menus, all of whose actions call into the shared list model. The model reports back
 * through the observer callbacks for status, busy state, one line or all lines, and these rewrite
 * rows. Every change the code makes to the list runs with filling_ raised, so that the item
 * signals Qt emits then are not taken as user edits. Column captions and alignments come from the
 * shipped ini. Widths come from the user's copy first, and are written back to it on every close
 * that gets past the busy check.
 */
#include "qt/ether_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "editorshared/qt/qt_text.h"
#include "editorshared/qt/window_parts.h"
#include "editorshared/ui_texts.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "records/ether_texts.h"

namespace lanevents {
namespace {

using editorshared::code_page;
using editorshared::to_qt;

// Section name used in both the shipped and the user's ini for captions, widths and alignments.
constexpr const char* kListView = "ListView";
// Design captions, looked up under "Menu" in apply_texts. A caption's position here is the
// MenuIndex slot where build_menus stores its menu or action in menu_items_.
constexpr std::array<const char*, 8> kMenus = {"ﾌｧｲﾙ(&F)",           "上書き保存(&S)", "保存して終了(&E)",
                                  "終了(&X)",           "ﾍﾙﾌﾟ(&H)",       "ﾄﾋﾟｯｸの検索(&H)",
                                  "ﾊﾞｰｼﾞｮﾝ情報(&A)...", "ｴｸｽﾎﾟｰﾄ(&T)..."};
// These are slots, not menu order: kUpdateCsv is slot 7, though its action is the second item of
// the first menu.
enum MenuIndex { kFile, kUpdate, kUpdateExit, kExit, kHelpFile, kHelp, kVersion, kUpdateCsv };
// Minimum list height in text lines: with a 16-pixel line the list asks for at least 320 pixels.
constexpr int kVisibleRows = 20;
// What the window takes around its list: its frame and the layout's margins.
constexpr int kWindowMargins = 40;

// Maps an Alignment code from the ini to a Qt alignment. 1 is right and 2 is centred; any other
// code is left, including a missing entry, which read_columns reads as 0. All are vertically
// centred.
Qt::Alignment alignment_of(int code) {
  switch (code) {
    case 1:
      return Qt::AlignRight | Qt::AlignVCenter;
    case 2:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

}  // namespace

// kProgram plus ".ini" in the user's application-data folder. write_columns writes it, and
// read_columns reads it before the shipped file.
std::filesystem::path user_columns_file() {
  return platform::user_appdata_dir() / (std::string(kProgram) + ".ini");
}

// The widgets are built first, then the menus, then the texts, then the columns, which need the
// header's font and labels. The model observer is attached only after all widgets exist, because
// its callbacks touch list_ and message_. No rows are made here; lines_reset creates them.
EtherWindow::EtherWindow(editorshared::ListModel& model, std::function<void(std::size_t)> open_page,
                         std::function<void()> open_overall)
    : model_(model), open_page_(std::move(open_page)), open_overall_(std::move(open_overall)) {
  setObjectName("Ethernet");
  editorshared::EditorSession& session = model_.session();
  // Read once; every later fill_row uses these captions.
  captions_ = state_captions(session);
  font_ = editorshared::editor_font(session);
  setFont(font_);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  message_ = new QLabel(central);
  message_->setObjectName("lblMsg");
  message_->setFrameShape(QFrame::Box);
  list_ = new QTreeWidget(central);
  list_->setObjectName("lvData");
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->setColumnCount(static_cast<int>(kColumns));
  list_->setMinimumHeight(list_->fontMetrics().height() * kVisibleRows);
  // itemChanged also fires for text set by fill_row. Only a column-0 change made outside filling
  // is a tick by the user.
  connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (!filling_ && column == 0) row_ticked(item);
  });
  // While lines_reset clears and refills the list, current-item changes are not passed on, so the
  // model keeps its own current line.
  connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!filling_ && item != nullptr)
      model_.set_current_line(static_cast<std::size_t>(list_->indexOfTopLevelItem(item)));
  });
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { open_current_page(); });
  option_ = new QPushButton(central);
  option_->setObjectName("cmdOption");
  option_->setAutoDefault(false);
  // Ignored while the model is busy.
  connect(option_, &QPushButton::clicked, this, [this] {
    if (!model_.busy()) open_overall_();
  });
  detail_ = new QPushButton(central);
  detail_->setObjectName("cmdDetail");
  // Detail is the default button, so Enter opens the current station's page. Option has
  // autoDefault off, so it never takes that role.
  detail_->setDefault(true);
  connect(detail_, &QPushButton::clicked, this, [this] { open_current_page(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(option_);
  buttons->addWidget(detail_);
  layout->addWidget(message_);
  // Stretch factor 1 gives all extra height to the list.
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
  setCentralWidget(central);

  build_menus();
  apply_texts();
  read_columns();
  // From here on the model can call status_changed, busy_changed, line_changed and lines_reset.
  model_.set_observer(this);
  editorshared::open_at_screen_origin(*this);
}

// Detaches first, so the model cannot call into a window that is being destroyed.
EtherWindow::~EtherWindow() {
  model_.set_observer(nullptr);
}

// Creates a menu action, stores it in menu_items_ at index for later captioning, and returns it so
// the caller can place it in a menu.
QAction* EtherWindow::action(const char* name, int index, std::function<void()> act) {
  auto* item = new QAction(this);
  item->setObjectName(name);
  connect(item, &QAction::triggered, this, [act = std::move(act)] { act(); });
  menu_items_[index] = item;
  return item;
}

void EtherWindow::build_menus() {
  QMenu* file = menuBar()->addMenu(QString());
  file->setObjectName("mnuFile");
  menu_items_[kFile] = file;
  file->addAction(action("mnuUpdate", kUpdate, [this] { model_.save(); }));
  file->addAction(action("mnuUpdateCSV", kUpdateCsv, [this] { model_.export_csv(); }));
  file->addSeparator();
  // Closes only when the model reports the save succeeded. The close still goes through
  // closeEvent, which asks model_.close() and writes the widths.
  file->addAction(action("mnuUpdateExit", kUpdateExit, [this] {
    if (model_.save_and_exit()) close();
  }));
  file->addAction(action("mnuExit", kExit, [this] {
    // Ignored while busy, as closeEvent would refuse anyway.
    if (!model_.busy()) close();
  }));
  QMenu* help = menuBar()->addMenu(QString());
  help->setObjectName("mnuHelpFile");
  menu_items_[kHelpFile] = help;
  help->addAction(action("mnuHelp", kHelp, [this] { model_.help(); }));
  help->addSeparator();
  help->addAction(action("mnuVersion", kVersion, [this] { show_about(); }));
}

// Runs at construction and again after load. Button texts fall back to the built-in code-page
// captions when the session has none.
void EtherWindow::apply_texts() {
  editorshared::EditorSession& session = model_.session();
  setWindowTitle(to_qt(model_.caption()));
  option_->setText(to_qt(session.ui_text("Button", "Option").value_or(code_page("全体設定(&A)"))));
  detail_->setText(to_qt(session.ui_text("Button", "Detail").value_or(code_page("詳細(&D)"))));
  editorshared::set_menu_captions(menu_items_, session.captions("Menu", kMenus));
}

// For each column, the caption comes from the shipped file. The width comes from the user's file,
// else from the shipped file, and is left at Qt's default when missing or not positive. Once the
// labels are set, the alignment is applied again and each column is widened to its heading before
// the list width is fitted.
void EtherWindow::read_columns() {
  const editorshared::UiTextIni& shipped = model_.session().ui_ini;
  const editorshared::UiTextIni user(user_columns_file());
  QStringList headers;
  for (int n = 0; n < static_cast<int>(kColumns); ++n) {
    const std::string suffix = std::to_string(n);
    headers << to_qt(shipped.text(kListView, "Caption" + suffix).value_or(std::string()));
    std::optional<int> width = user.whole_number(kListView, "Width" + suffix);
    if (!width) width = shipped.whole_number(kListView, "Width" + suffix);
    if (width && *width > 0) list_->setColumnWidth(n, *width);
    const int align = shipped.whole_number(kListView, "Alignment" + suffix).value_or(0);
    list_->headerItem()->setTextAlignment(n, alignment_of(align));
  }
  list_->setHeaderLabels(headers);
  for (int n = 0; n < static_cast<int>(kColumns); ++n) {
    const int align = shipped.whole_number(kListView, "Alignment" + std::to_string(n)).value_or(0);
    list_->headerItem()->setTextAlignment(n, alignment_of(align));
    // A column shows its heading whole.
    QHeaderView* header = list_->header();
    // Text width plus the header margin on both sides. With a 60-pixel caption and a 4-pixel
    // margin this is 68, so a stored width of 50 becomes 68, while 90 stays 90.
    const int heading = header->fontMetrics().horizontalAdvance(headers[n]) +
                        2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    list_->setColumnWidth(n, std::max(list_->columnWidth(n), heading));
  }
  fit_list_width();
}

// Takes the header length (the sum of column widths), adds both frame edges and the vertical
// scroll bar, and caps the result at the screen's free width minus kWindowMargins. For example,
// columns of 1200 with a 1-pixel frame and a 17-pixel bar give 1219; on 1280 available pixels the
// room is 1240, so 1219 is kept, while columns of 1500 would be capped at 1240. Without a screen
// the cap is the bare header length.
void EtherWindow::fit_list_width() {
  // The list as wide as its columns, as far as the screen allows.
  const int frame = 2 * list_->frameWidth() + list_->verticalScrollBar()->sizeHint().width();
  const QScreen* screen = QApplication::primaryScreen();
  const int room = screen != nullptr ? screen->availableGeometry().width() - kWindowMargins
                                     : list_->header()->length();
  list_->setMinimumWidth(std::min(list_->header()->length() + frame, room));
}

// Writes all 17 widths as WidthN under [ListView], creating the folder first. If either step
// fails, the error is shown in red in the status line and the method returns normally.
void EtherWindow::write_columns() {
  std::vector<platform::profile::Value> widths;
  for (int n = 0; n < static_cast<int>(kColumns); ++n) {
    widths.push_back(
        {kListView, "Width" + std::to_string(n), std::to_string(list_->columnWidth(n))});
  }
  const std::filesystem::path file = user_columns_file();
  platform::Status written = platform::ensure_dir(file.parent_path());
  if (written) written = platform::profile::write_values(file, widths);
  if (!written)
    model_.show_status(
        model_.session().messages.compose_error("subSetListProperty", written.error()),
        editorshared::StatusColour::red);
}

// Returns false only when the model's load says the program is to end. Otherwise the texts are
// applied again and the window resizes to its contents.
bool EtherWindow::load() {
  if (model_.load() == editorshared::ListModel::Loaded::end_program) return false;
  apply_texts();
  adjustSize();
  return true;
}

// Needs the row item to exist already, as lines_reset creates items before filling them. Each cell
// takes its column's header alignment, and the tick mirrors the model's selected state. Setting
// the tick emits itemChanged, so every caller raises filling_.
void EtherWindow::fill_row(std::size_t line) {
  QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(line));
  const std::array<std::string, kColumns> cells =
      row_cells(station_of(model_.record(line)), captions_);
  for (std::size_t n = 0; n < kColumns; ++n) {
    item->setText(static_cast<int>(n), to_qt(cells[n]));
    item->setTextAlignment(static_cast<int>(n),
                           Qt::Alignment(list_->headerItem()->textAlignment(static_cast<int>(n))));
  }
  item->setCheckState(0, model_.selected(line) ? Qt::Checked : Qt::Unchecked);
}

void EtherWindow::line_changed(std::size_t line) {
  filling_ = true;
  fill_row(line);
  filling_ = false;
}

// Rebuilds every row with painting off, so the list is not repainted once per row. It then
// restores the model's current line and widens every column except column 1 to its contents.
void EtherWindow::lines_reset() {
  filling_ = true;
  list_->setUpdatesEnabled(false);
  list_->clear();
  for (std::size_t i = 0; i < model_.line_count(); ++i) {
    auto* item = new QTreeWidgetItem(list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    fill_row(i);
  }
  // Runs with filling_ still raised, so setting the current item does not write back to the model.
  if (const auto current = model_.current_line())
    list_->setCurrentItem(list_->topLevelItem(static_cast<int>(*current)));
  // Every column but the partner's free name has a fixed form: numbers,
  // times, addresses, devices. A width stored by an earlier version, or a
  // font wider than the one the shipped widths were made for, must not
  // cut them.
  editorshared::widen_to_contents(*list_, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  fit_list_width();
  list_->setUpdatesEnabled(true);
  filling_ = false;
}

// Unticking is always accepted. Ticking is accepted only when the station's computer port collides
// with no receive port (while a reception switch is on) and with no other used station. Station
// k's own record is skipped by passing line as the own index.
void EtherWindow::row_ticked(QTreeWidgetItem* item) {
  const auto line = static_cast<std::size_t>(list_->indexOfTopLevelItem(item));
  const bool on = item->checkState(0) == Qt::Checked;
  if (!on) {
    model_.set_selected(line, false);
    return;
  }
  const EtherStationRecord station = station_record(model_.record(line));
  const PortCollision collision = port_collision(general_of(model_.general()).record,
                                                 stations_of(model_), station.pc_port, line);
  if (collision == PortCollision::none) {
    model_.set_selected(line, true);
    model_.clear_status();
    return;
  }
  // The refused tick is undone with filling_ raised, so this change does not re-enter row_ticked.
  filling_ = true;
  item->setCheckState(0, Qt::Unchecked);
  filling_ = false;
  // A receive-port clash and a station-port clash each have their own message.
  const std::size_t message =
      collision == PortCollision::receive_port ? msg::kReceivePort : msg::kStationPort;
  model_.show_status(model_.text(editorshared::Table::exclamation, message),
                     editorshared::StatusColour::red);
}

void EtherWindow::status_changed() {
  editorshared::show_status(*message_, model_.status());
}

void EtherWindow::busy_changed(bool busy) {
  editorshared::show_busy(busy);
}

// Does nothing while busy or with no current line. After open_page_ returns, the same row is made
// current again without writing to the model.
void EtherWindow::open_current_page() {
  if (model_.busy()) return;
  const auto current = model_.current_line();
  if (!current) return;
  open_page_(*current);
  filling_ = true;
  list_->setCurrentItem(list_->topLevelItem(static_cast<int>(*current)));
  filling_ = false;
}

// Ignored while busy.
void EtherWindow::show_about() {
  if (!model_.busy()) editorshared::show_about(*this, model_.session(), font_);
}

// A busy model refuses the close without writing widths. Otherwise the widths are written whether
// model_.close() allows the close or not.
void EtherWindow::closeEvent(QCloseEvent* event) {
  if (model_.busy()) {
    event->ignore();
    return;
  }
  const bool closes = model_.close();
  // The widths are kept whatever the answer.
  write_columns();
  if (closes) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace lanevents
