/*
 * Main window listing an editor's records, one fixed-width line each, driven by a ListModel that
 * calls back through the observer set here. The model announces line changes, resets, status and
 * busy state, and the window mirrors them into a multi-selection list. The filling_ flag and
 * signal blockers keep those updates from going back to the model as user actions. User selection,
 * current row, double-click and Detail go to the model or to open_page_, and the menus run add,
 * save, CSV export, exit, help and About. Captions come from the session's ui texts, falling back
 * to design texts passed through code_page.
 */
#include "editorshared/qt/list_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include "editorshared/qt/qt_text.h"
#include "editorshared/qt/window_parts.h"
#include "platform/text.h"
#include "editorshared/version.h"

namespace editorshared {
namespace {

// The menu indexes of [Menu] "Caption<n>".
enum MenuIndex {
  // Position in menu_items_ and in the caption list set by apply_texts.
  kMenuFile = 0,
  kMenuUpdate = 1,
  kMenuUpdateExit = 2,
  kMenuExit = 3,
  kMenuHelpFile = 4,
  kMenuHelp = 5,
  kMenuVersion = 6,
  kMenuAddRecord = 7,
  kMenuUpdateCsv = 8,
};

// The list is tall enough for this many lines.
constexpr int kVisibleLines = 20;

// The lines begin with blanks (the entry numbers are right-aligned): a
// search by typed text would move the selection on with every key, Space
// included, so the list takes keys only to move and to select.
class LineList final : public QListWidget {
 public:
  using QListWidget::QListWidget;
  void keyboardSearch(const QString&) override {}
};

}  // namespace

// What a line shows: its visible columns, as wide as the editor's line
// layout makes them. The fields after them (a device kind, the rest of a
// path) are the record's, not the user's to read, and a list wider than
// its least width would show their first bytes.
QString ListWindow::shown_line(std::size_t line) const {
  return to_qt(platform::cut_cp932(model_.line_text(line), model_.codec().visible_columns()));
}

ListWindow::ListWindow(ListModel& model, ListWindowTexts texts,
                       std::function<void(std::size_t)> open_page)
    : model_(model), texts_(std::move(texts)), open_page_(std::move(open_page)) {
  setObjectName(QString::fromStdString(texts_.window_name));
  // Closing hides the window without deleting it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  EditorSession& session = model_.session();
  font_ = editorshared::editor_font(session);
  setFont(font_);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  title_ = new QLabel(central);
  title_->setObjectName("lblTitle");
  title_->setFont(byte_column_font(font_));
  list_ = new LineList(central);
  list_->setObjectName("lstData");
  list_->setFont(byte_column_font(font_));
  // Each click toggles a line's selection.
  list_->setSelectionMode(QAbstractItemView::MultiSelection);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setUniformItemSizes(true);
  list_->setTextElideMode(Qt::ElideNone);
  // The titles start where the lines' text does.
  title_->setIndent(list_->frameWidth() +
                    list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1);
  const QFontMetrics metrics(list_->font());
  const auto columns = static_cast<qsizetype>(model_.codec().visible_columns());
  // Wide enough for the visible columns in the list's font, plus the scroll bar, both frames and 8
  // pixels, so no hidden field shows.
  list_->setMinimumWidth(metrics.horizontalAdvance(QString(columns, QLatin1Char(' '))) +
                         list_->verticalScrollBar()->sizeHint().width() + 2 * list_->frameWidth() +
                         8);
  list_->setMinimumHeight(metrics.height() * kVisibleLines);
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { take_selection(); });
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Rows set while filling are not taken as the user's choice.
    if (!filling_ && row >= 0) model_.set_current_line(static_cast<std::size_t>(row));
  });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { open_current_page(); });
  detail_ = new QPushButton(central);
  detail_->setObjectName("cmdDetail");
  detail_->setAutoDefault(false);
  connect(detail_, &QPushButton::clicked, this, [this] { open_current_page(); });
  message_ = new QLabel(central);
  message_->setObjectName("lblMsg");
  message_->setFrameShape(QFrame::Box);
  message_->setMinimumWidth(200);
  buttons_ = new QHBoxLayout;
  buttons_->addWidget(detail_);
  buttons_->addWidget(message_, 1);
  layout->addWidget(title_);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons_);
  setCentralWidget(central);

  build_menus();
  apply_texts();
  // Registered after every widget the callbacks use exists; the destructor removes it.
  model_.set_observer(this);
  open_at_screen_origin(*this);
}

ListWindow::~ListWindow() {
  model_.set_observer(nullptr);
}

QAction* ListWindow::action(const char* name, int index, std::function<void()> act) {
  auto* item = new QAction(this);
  item->setObjectName(name);
  connect(item, &QAction::triggered, this, [act = std::move(act)] { act(); });
  // Stored by index so apply_texts can set its caption.
  menu_items_[index] = item;
  return item;
}

void ListWindow::build_menus() {
  QMenu* file = menuBar()->addMenu(QString());
  file->setObjectName("mnuFile");
  menu_items_[kMenuFile] = file;
  if (texts_.add_records) {
    add_ = action("mnuAddRecord", kMenuAddRecord, [this] { add_records(); });
    file->addAction(add_);
  }
  file->addAction(action("mnuUpdate", kMenuUpdate, [this] { model_.save(); }));
  // Without Add record, the CSV item takes caption index 7, the Add record slot.
  file->addAction(action("mnuUpdateCSV", texts_.add_records ? kMenuUpdateCsv : kMenuAddRecord,
                         [this] { model_.export_csv(); }));
  file->addSeparator();
  file->addAction(action("mnuUpdateExit", kMenuUpdateExit, [this] { save_and_exit(); }));
  // Exit closes the window; closing asks about unsaved changes.
  file->addAction(action("mnuExit", kMenuExit, [this] {
    // Ignored while the model is busy.
    if (!model_.busy()) close();
  }));
  QMenu* help = menuBar()->addMenu(QString());
  help->setObjectName("mnuHelpFile");
  menu_items_[kMenuHelpFile] = help;
  help->addAction(action("mnuHelp", kMenuHelp, [this] { model_.help(); }));
  help->addSeparator();
  help->addAction(action("mnuVersion", kMenuVersion, [this] { show_about(); }));
}

void ListWindow::apply_texts() {
  EditorSession& session = model_.session();
  setWindowTitle(to_qt(model_.caption()));
  // Without title lines, a Volka network shows Title0 (with the station column) and others show
  // Title1.
  if (texts_.title_lines.empty()) {
    const bool volka = model_.network_type() == kVolkaNetworkType;
    const std::string& design_titles =
        volka ? texts_.titles_with_station : texts_.titles_without_station;
    title_->setText(to_qt(
        session.ui_text("Label", volka ? "Title0" : "Title1").value_or(code_page(design_titles))));
  } else {
    // TitleMax says how many title lines the ini overrides; lines past it, or all lines without an
    // ini, keep the design text. TitleMax 1 with two lines reads Title0 only.
    const int count =
        session.uses_ini() ? session.ui_ini.whole_number("Label", "TitleMax").value_or(0) : 0;
    std::string titles;
    for (std::size_t i = 0; i < texts_.title_lines.size(); ++i) {
      std::string line = code_page(texts_.title_lines[i]);
      if (static_cast<int>(i) < count)
        line = session.ui_ini.text("Label", "Title" + std::to_string(i)).value_or(line);
      // The lines are joined with line breaks into one label.
      titles += (i == 0 ? "" : "\n") + line;
    }
    title_->setText(to_qt(titles));
  }
  detail_->setText(
      to_qt(session.ui_text("Button", "Detail").value_or(code_page(texts_.detail_button))));
  std::array<const char*, 9> design{};
  for (std::size_t i = 0; i < design.size(); ++i) design[i] = texts_.menus[i].c_str();
  set_menu_captions(menu_items_, session.captions("Menu", design));
}

bool ListWindow::load() {
  // end_program returns false before any text is applied; otherwise the titles, which depend on
  // network_type(), are applied again now that the list is loaded.
  if (model_.load() == ListModel::Loaded::end_program) return false;
  apply_texts();
  if (add_ != nullptr) add_->setEnabled(model_.add_enabled());
  adjustSize();
  return true;
}

void ListWindow::status_changed() {
  show_status(*message_, model_.status());
}

void ListWindow::busy_changed(bool busy) {
  show_busy(busy);
}

void ListWindow::line_changed(std::size_t line) {
  filling_ = true;
  const QSignalBlocker blocker(list_);
  const int row = static_cast<int>(line);
  // A line one past the last row is a new line and gets a row appended.
  if (row == list_->count()) list_->addItem(QString());
  QListWidgetItem* item = list_->item(row);
  item->setText(shown_line(line));
  item->setData(kWholeLineRole, to_qt(model_.line_text(line)));
  item->setSelected(model_.selected(line));
  filling_ = false;
}

void ListWindow::lines_reset() {
  filling_ = true;
  {
    const QSignalBlocker blocker(list_);
    list_->setUpdatesEnabled(false);
    list_->clear();
    for (std::size_t i = 0; i < model_.line_count(); ++i) {
      auto* item = new QListWidgetItem(shown_line(i), list_);
      item->setData(kWholeLineRole, to_qt(model_.line_text(i)));
      item->setSelected(model_.selected(i));
      // Lines the model marks not editable are drawn in the disabled text colour.
      if (!model_.editable(i))
        item->setForeground(list_->palette().brush(QPalette::Disabled, QPalette::Text));
    }
    if (const auto current = model_.current_line()) {
      // NoUpdate moves the current row without changing the selection.
      list_->setCurrentRow(static_cast<int>(*current), QItemSelectionModel::NoUpdate);
    }
    list_->setUpdatesEnabled(true);
  }
  filling_ = false;
  if (add_ != nullptr) add_->setEnabled(model_.add_enabled());
}

void ListWindow::take_selection() {
  if (filling_) return;
  for (int row = 0; row < list_->count(); ++row) {
    const auto line = static_cast<std::size_t>(row);
    QListWidgetItem* item = list_->item(row);
    // The model may refuse the change; a row that then differs from the model is set back.
    model_.set_selected(line, item->isSelected());
    // A read-only line keeps what it shows.
    if (item->isSelected() != model_.selected(line)) {
      filling_ = true;
      const QSignalBlocker blocker(list_);
      item->setSelected(model_.selected(line));
      filling_ = false;
    }
  }
}

void ListWindow::open_current_page() {
  if (model_.busy()) return;
  const auto current = model_.current_line();
  // Nothing opens while busy, without a current line, or on a line that is not editable.
  if (!current || !model_.editable(*current)) return;
  open_page_(*current);
  const int row = static_cast<int>(*current);
  filling_ = true;
  // After the page, the current row is set to that line again without touching the selection;
  // filling_ keeps this from reaching the model.
  list_->setCurrentRow(row, QItemSelectionModel::NoUpdate);
  filling_ = false;
}

void ListWindow::add_records() {
  model_.add_records();
  add_->setEnabled(model_.add_enabled());
}

QPushButton* ListWindow::add_button(const char* name, const char* ini_key,
                                    const std::string& design, std::function<void()> act) {
  auto* button = new QPushButton(
      to_qt(model_.session().ui_text("Button", ini_key).value_or(code_page(design))));
  button->setObjectName(name);
  button->setAutoDefault(false);
  connect(button, &QPushButton::clicked, this, [this, act = std::move(act)] {
    if (!model_.busy()) act();
  });
  // Extra buttons go before Detail, in the order they are added.
  buttons_->insertWidget(buttons_->indexOf(detail_), button);
  return button;
}

void ListWindow::save_and_exit() {
  // Closes only when the model reports that save-and-exit went through.
  if (model_.save_and_exit()) close();
}

void ListWindow::show_about() {
  if (!model_.busy()) editorshared::show_about(*this, model_.session(), font_);
}

void ListWindow::closeEvent(QCloseEvent* event) {
  // The model decides; a refused close keeps the window open.
  if (model_.close()) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace editorshared
