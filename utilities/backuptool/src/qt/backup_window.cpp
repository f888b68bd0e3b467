/*
 * Builds the backup window over a BackupLists. The folder tree drives show_folder, the filter box
 * drives set_filter, and the four entry buttons call add, remove, add all and remove all through
 * indexes 0 to 3. After each change, show_lists() refills both widgets from the model, so widget
 * rows keep matching the model's indexes. OK passes the entries to make_backup and shows either
 * the restore message or the joined failures. run() settles the work folder and the extractor's
 * path, then runs the event loop.
 */
#include "qt/backup_window.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <system_error>

#include "backup_run.h"
#include "commonlib/library.h"
#include "commonlib/location_ini.h"
#include "editorshared/qt/qt_text.h"
#include "editorshared/qt/window_parts.h"
#include "entry_list.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace backuptool {
namespace {

namespace fs = std::filesystem;

// The rows are collected in widget order, and they index the model directly because show_lists()
// fills the widgets in the model's order.
std::vector<std::size_t> selected_rows(const QListWidget& list) {
  std::vector<std::size_t> rows;
  for (int i = 0; i < list.count(); ++i) {
    if (list.item(i)->isSelected()) rows.push_back(static_cast<std::size_t>(i));
  }
  return rows;
}

// Returns true at the first entry that is not a folder, including an entry whose type can't be
// read; a folder that can't be read counts as holding no file.
bool holds_a_file(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_directory(type_ec)) return true;
  }
  return false;
}

}  // namespace

BackupWindow::BackupWindow(editorshared::EditorSession& session, fs::path work_folder, fs::path extractor)
    : session_(session), work_folder_(std::move(work_folder)), extractor_(std::move(extractor)),
      texts_(window_texts(session)) {
  setObjectName("Backup");
  setWindowTitle(editorshared::to_qt(texts_.title));
  const QFont font = editorshared::editor_font(session);
  setFont(font);

  std::error_code ec;
  // A work folder without files is replaced by the current directory; if that can't be read,
  // current_path gives an empty path.
  const fs::path start = holds_a_file(work_folder_) ? work_folder_ : fs::current_path(ec);
  // The first filter item sets the starting pattern: the built-in suite filter unless the INI
  // replaced List0.
  lists_ = std::make_unique<BackupLists>(start, texts_.filters.empty() ? "" : texts_.filters[0]);

  folders_ = new QFileSystemModel(this);
  folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  // Reading starts at the root so the tree can expand down to the start folder.
  folders_->setRootPath("/");
  folder_tree_ = new QTreeView;
  folder_tree_->setObjectName("dirList");
  folder_tree_->setModel(folders_);
  for (int column = 1; column < folders_->columnCount(); ++column) folder_tree_->hideColumn(column);
  folder_tree_->setHeaderHidden(true);
  const QModelIndex shown = folders_->index(QString::fromStdString(start.string()));
  // Every ancestor is expanded so the start folder is both visible and current.
  for (QModelIndex above = shown.parent(); above.isValid(); above = above.parent()) folder_tree_->expand(above);
  folder_tree_->setCurrentIndex(shown);
  // The tree fills as its folders are read: the shown folder is kept in view.
  connect(folders_, &QFileSystemModel::directoryLoaded, this,
          [this] { folder_tree_->scrollTo(folder_tree_->currentIndex(), QAbstractItemView::PositionAtCenter); });

  file_list_ = new QListWidget;
  file_list_->setObjectName("lstFile");
  file_list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  file_list_->installEventFilter(this);

  filter_ = new QComboBox;
  filter_->setObjectName("cmbFilter");
  filter_->setEditable(true);
  filter_->setInsertPolicy(QComboBox::NoInsert);
  for (const std::string& item : texts_.filters) filter_->addItem(editorshared::to_qt(item));
  // Both the combo box and its line edit are watched, because focus may leave either one, and each
  // loss of focus applies the filter again.
  filter_->installEventFilter(this);
  filter_->lineEdit()->installEventFilter(this);

  entry_list_ = new QListWidget;
  entry_list_->setObjectName("lstEntry");
  entry_list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  entry_list_->setFont(editorshared::byte_column_font(font));
  entry_list_->installEventFilter(this);

  auto* buttons = new QVBoxLayout;
  buttons->addStretch();
  for (int i = 0; i < 4; ++i) {
    auto* button = new QPushButton(editorshared::to_qt(texts_.entry_buttons[static_cast<std::size_t>(i)]));
    button->setObjectName(QString("cmdEntry%1").arg(i));
    // The index is captured by value, so each button calls entry_command with its own number.
    connect(button, &QPushButton::clicked, this, [this, i] { entry_command(i); });
    buttons->addWidget(button);
  }
  buttons->addStretch();

  ok_ = new QPushButton(editorshared::to_qt(texts_.ok));
  ok_->setObjectName("cmdOK");
  // Stays disabled until an add leaves at least one entry.
  ok_->setEnabled(false);
  connect(ok_, &QPushButton::clicked, this, [this] { pack(); });
  auto* cancel = new QPushButton(editorshared::to_qt(texts_.cancel));
  cancel->setObjectName("cmdCansel");
  connect(cancel, &QPushButton::clicked, this, &QWidget::close);

  auto* heading = new QLabel(editorshared::to_qt(texts_.entries_heading));
  heading->setObjectName("lblDB0");

  auto* left = new QVBoxLayout;
  left->addWidget(folder_tree_, 1);
  left->addWidget(file_list_, 1);
  left->addWidget(filter_);
  auto* closing = new QHBoxLayout;
  closing->addStretch();
  closing->addWidget(ok_);
  closing->addWidget(cancel);
  auto* right = new QVBoxLayout;
  right->addWidget(heading);
  right->addWidget(entry_list_, 1);
  right->addLayout(closing);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 2);
  top->addLayout(buttons);
  top->addLayout(right, 3);
  resize(880, 560);

  connect(folder_tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // Invalid indexes, as when the selection is cleared, change nothing.
            if (!current.isValid()) return;
            lists_->show_folder(folders_->filePath(current).toStdString());
            show_lists();
          });
  connect(filter_, &QComboBox::activated, this, [this] { apply_filter(); });
  connect(filter_->lineEdit(), &QLineEdit::returnPressed, this, [this] { apply_filter(); });
  filter_->setCurrentIndex(0);
  show_lists();
}

BackupWindow::~BackupWindow() = default;

void BackupWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  folder_tree_->scrollTo(folder_tree_->currentIndex(), QAbstractItemView::PositionAtCenter);
}

bool BackupWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == file_list_ || watched == entry_list_)) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl+A is always consumed: it selects all only when something is already selected, and
    // otherwise does nothing instead of reaching the list's default handling.
    if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) {
      auto* list = static_cast<QListWidget*>(watched);
      if (select_all_by_key(list->selectedItems().size())) list->selectAll();
      return true;
    }
  }
  // Leaving the filter box applies whatever text it holds, and the event is still passed on.
  if (event->type() == QEvent::FocusOut && (watched == filter_ || watched == filter_->lineEdit())) {
    apply_filter();
  }
  return QWidget::eventFilter(watched, event);
}

void BackupWindow::show_lists() {
  file_list_->clear();
  for (const std::string& name : lists_->files()) file_list_->addItem(QString::fromStdString(display_text(name)));
  entry_list_->clear();
  for (const std::string& line : lists_->entries()) {
    entry_list_->addItem(QString::fromStdString(display_entry_line(line)));
  }
}

void BackupWindow::apply_filter() {
  const std::string text = editorshared::from_qt(filter_->currentText());
  lists_->set_filter(text);
  show_lists();
}

void BackupWindow::entry_command(int index) {
  bool ran = true;
  switch (index) {
    case 0: ran = lists_->add(selected_rows(*file_list_)); break;
    case 1: ran = lists_->remove(selected_rows(*entry_list_)); break;
    case 2: lists_->add_all(); break;
    default: lists_->remove_all(); break;
  }
  // An add or remove with nothing selected changes nothing, so the lists, OK and the refusal
  // message stay as they are; add all and remove all always refresh.
  if (!ran) return;
  show_lists();
  ok_->setEnabled(lists_->ok_enabled());
  if (!lists_->refused().empty()) {
    std::string text = session_.messages.text(editorshared::Table::exclamation, kSameNameRefused);
    for (const std::string& path : lists_->refused()) {
      // Each path is converted to UTF-8 component by component, then into the code page, to match
      // the message text it is appended to.
      text += "\r\n" + platform::utf8_to_cp932_lossy(display_path(path));
    }
    session_.prompts.show(text, texts_.title, editorshared::Icon::exclamation);
  }
}

void BackupWindow::pack() {
  editorshared::show_busy(true);
  // Packing runs on the window's thread between the two busy calls, so no events are handled until
  // make_backup returns.
  const BackupOutcome outcome =
      make_backup(work_folder_, lists_->entry_paths(), extractor_, is_japanese(session_), restore_pieces(session_));
  editorshared::show_busy(false);
  if (outcome.done) {
    session_.prompts.show(outcome.message, texts_.title, editorshared::Icon::information);
    return;
  }
  std::string failures;
  // The failures are joined with CR LF in the order they were recorded.
  for (const std::string& failure : outcome.failures) failures += (failures.empty() ? "" : "\r\n") + failure;
  session_.prompts.show(session_.messages.compose_error("cmdOK_Click", platform::make_error(failures)),
                        texts_.title, editorshared::Icon::exclamation);
}

int run(editorshared::EditorSession& session) {
  commonlib_T_Initialize();  // the location INI where commonlib reads it
  fs::path work = commonlib::work_folder_setting();
  const fs::path program = platform::install_dir();
  // Without a work-folder setting, the program's own folder serves as the work folder; the
  // extractor is always the pcbackup file beside the program.
  if (work.empty()) work = program;
  BackupWindow window(session, work, program / "pcbackup");
  window.show();
  return QApplication::exec();
}

}  // namespace backuptool
