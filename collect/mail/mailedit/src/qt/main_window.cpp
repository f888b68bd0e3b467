/*
 * Shows the mail definitions as a table with one row per definition, where row r holds definition
 * number r + 1, and passes menu and button commands to the DefinitionList model. fill_row
 * refreshes rows from the model, and filling_ keeps those updates from being written back as user
 * edits. Details builds a DefinitionPage for the selected number and runs the definition dialog;
 * the address book and permitted senders get their own models, opened from the work folder. The
 * run_ hooks let tests answer each dialog in its place, and closing asks the model through
 * may_close.
 */
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QVBoxLayout>

#include "mailui/qt/qt_text.h"
#include "model/edit_texts.h"
#include "qt/editor_windows.h"

namespace mailedit {
namespace {

using mailui::control_name;
using mailui::to_qt;

QString text_of(int id) { return to_qt(edit_text(id)); }

}  // namespace

MainWindow::MainWindow(DefinitionList& list, std::string folder, mailui::Prompts& prompts, EditorActions actions,
                       QWidget* parent)
    : QDialog(parent), list_(list), folder_(std::move(folder)), prompts_(prompts), actions_(std::move(actions)) {
  setObjectName(control_name(kDialogMain));
  setWindowTitle(text_of(kTextTitle));

  auto* menu = new QMenuBar(this);
  menu->setObjectName(control_name(129));
  // Shortcuts use window context so they work wherever the focus is inside this window; an empty
  // key sequence leaves the action without one.
  auto add = [this](QMenu* m, int id, const char* text, QKeySequence keys, std::function<void()> run) {
    QAction* action = m->addAction(QString::fromUtf8(text));
    action->setObjectName(control_name(id));
    if (!keys.isEmpty()) {
      action->setShortcut(keys);
      action->setShortcutContext(Qt::WindowShortcut);
    }
    QObject::connect(action, &QAction::triggered, this, std::move(run));
    return action;
  };
  QMenu* file = menu->addMenu(QStringLiteral("&File"));
  add(file, 32771, "&Save", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { save(); });
  add(file, 32786, "Expor&t...", {}, [this] {
    if (actions_.export_csv) actions_.export_csv();
  });
  add(file, 32772, "Save and &Exit...", QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { save_and_exit(); });
  add(file, 32773, "E&xit", {}, [this] { close(); });
  QMenu* edit = menu->addMenu(QStringLiteral("&Edit"));
  add(edit, 57634, "&Copy saved contents", QKeySequence(Qt::CTRL | Qt::Key_C), [this] { copy(); });
  paste_ = add(edit, 57637, "&Paste saved contents", QKeySequence(Qt::CTRL | Qt::Key_V), [this] { paste(); });
  // Paste starts disabled and is enabled only when copy or refresh_rows finds saved contents in
  // the model.
  paste_->setEnabled(false);
  add(edit, 32785, "Cut save&d contents", QKeySequence(Qt::Key_Delete), [this] { clear(); });
  edit->addSeparator();
  add(edit, 32780, "&Address Book...", {}, [this] { address_book(); });
  QMenu* option = menu->addMenu(QStringLiteral("&Option"));
  add(option, 32787, "Permitted &Reception Mail Address Setting", {}, [this] { permitted_senders(); });
  QMenu* help = menu->addMenu(QStringLiteral("&Help"));
  add(help, 32774, "Find Topic(&H)", {}, [this] {
    if (actions_.help) actions_.help();
  });
  add(help, 32775, "Version Inform&ation...", {}, [this] { about(); });

  table_ = new QTableWidget(kMailDefinitionCount, kColumnCount, this);
  table_->setObjectName(control_name(kIdList));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Cells cannot be typed into; the only user change is the check box in column 0.
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  for (int c = 0; c < kColumnCount; ++c) {
    table_->setHorizontalHeaderItem(c, new QTableWidgetItem(text_of(kColumns[static_cast<std::size_t>(c)].title)));
    table_->setColumnWidth(c, kColumns[static_cast<std::size_t>(c)].width);
  }
  for (int number = 1; number <= kMailDefinitionCount; ++number) fill_row(number);
  QObject::connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // fill_row's own setText and setCheckState also emit itemChanged, and filling_ drops those.
    // Only column 0 carries the execute check, and the row is selected first so the toggled
    // definition becomes the current one.
    if (filling_ || item->column() != 0) return;
    const int number = item->row() + 1;
    select_number(number);
    list_.set_row_execute(number, item->checkState() == Qt::Checked);
  });
  // A click that leaves nothing selected selects the last row.
  auto keep_selection = [this] {
    if (selected_number() == 0) select_number(kMailDefinitionCount);
  };
  QObject::connect(table_, &QTableWidget::itemSelectionChanged, this, keep_selection);

  auto* execute = new QCheckBox(QStringLiteral("Executes E-&mail."), this);
  execute->setObjectName(control_name(kIdExecuteMail));
  execute->setChecked(list_.execute_mail());
  QObject::connect(execute, &QCheckBox::toggled, this, [this](bool on) { list_.set_execute_mail(on); });
  auto* preferences = new QPushButton(QStringLiteral("Operation Preferences"), this);
  preferences->setObjectName(control_name(kIdPreferences));
  QObject::connect(preferences, &QPushButton::clicked, this, [this] {
    if (actions_.start_configurator) actions_.start_configurator();
  });
  auto* details_button = new QPushButton(QStringLiteral("&Details"), this);
  details_button->setObjectName(control_name(kIdDetails));
  details_button->setDefault(true);
  QObject::connect(details_button, &QPushButton::clicked, this, [this] { details(); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(execute);
  buttons->addStretch();
  buttons->addWidget(preferences);
  buttons->addWidget(details_button);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menu);
  layout->addWidget(table_);
  layout->addLayout(buttons);
  resize(900, 560);
  table_->setFocus();
  // Row 1 is selected at the start, so Details and the Edit commands have a definition to act on.
  select_number(1);
}

void MainWindow::fill_row(int number) {
  filling_ = true;
  const RowCells cells = list_.cells(number);
  const int row = number - 1;
  for (int c = 0; c < kColumnCount; ++c) {
    const QString text = to_qt(cells[static_cast<std::size_t>(c)]);
    // Items are created on the first fill and reused after that; text is replaced only when it
    // differs.
    QTableWidgetItem* item = table_->item(row, c);
    if (item == nullptr) {
      item = new QTableWidgetItem(text);
      if (c == 0) {
        // Only column 0 gets a check box, and its text is right-aligned.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      }
      table_->setItem(row, c, item);
    } else if (item->text() != text) {
      item->setText(text);
    }
  }
  // The check state comes from the stored definition rather than from the cell text, and it is set
  // after the loop so the item already exists.
  table_->item(row, 0)->setCheckState(list_.definition(number).GetExecute() ? Qt::Checked : Qt::Unchecked);
  filling_ = false;
}

void MainWindow::refresh_rows() {
  for (int number = 1; number <= kMailDefinitionCount; ++number) fill_row(number);
  paste_->setEnabled(list_.has_saved_contents());
}

int MainWindow::selected_number() const {
  const auto rows = table_->selectionModel()->selectedRows();
  // Single selection allows at most one row. The 1-based number is returned, so row 0 gives 1 and
  // 0 is left to mean none.
  return rows.isEmpty() ? 0 : rows.front().row() + 1;
}

void MainWindow::select_number(int number) {
  // selectRow and setCurrentCell together keep the selection and the keyboard cursor on the same
  // row.
  table_->selectRow(number - 1);
  table_->setCurrentCell(number - 1, 0);
}

void MainWindow::details() {
  const int number = selected_number();
  if (number == 0) return;
  // The page works on the whole definition array, starting at this number, with the relay devices
  // loaded now. Without devices the dialog is not opened.
  DefinitionPage page(list_.array(), number, load_relay_devices());
  int result = QDialog::Rejected;
  if (run_definition) {
    result = run_definition(page);
  } else if (page.devices().empty()) {
    prompts_.notice(missing_devices_text(), true);
    result = kResultNoDevices;
  } else {
    DefinitionDialog dialog(page, folder_, prompts_, actions_, this);
    result = dialog.exec();
  }
  if (result == QDialog::Accepted) {
    // All rows are refreshed, not only this one, because the page can turn to other numbers of the
    // same array before Exit.
    refresh_rows();
    table_->setFocus();
    select_number(number);
    list_.mark_changed();
  } else if (result == kResultNoDevices) {
    // Without devices no definition can be edited: the editor ends, and
    // asks first when there is something to save.
    close();
  }
}

void MainWindow::save() { list_.save(folder_, prompts_); }

void MainWindow::save_and_exit() {
  // close() still goes through closeEvent and may_close, and it is reached only when the save
  // returns kWriteMailDataOk.
  if (list_.save(folder_, prompts_) == kWriteMailDataOk) close();
}

void MainWindow::copy() {
  // Copy needs a selection, and paste_ then follows whether the model holds saved contents.
  if (const int number = selected_number()) list_.copy(number);
  paste_->setEnabled(list_.has_saved_contents());
}

void MainWindow::paste() {
  const int number = selected_number();
  if (number == 0 || !list_.has_saved_contents()) return;
  list_.paste(number);
  // Only the pasted row changes, so only that row is filled again.
  fill_row(number);
}

void MainWindow::clear() {
  const int number = selected_number();
  if (number == 0) return;
  // The model gets the prompts for clearing, and the row is filled again afterwards.
  list_.clear(number, prompts_);
  fill_row(number);
}

void MainWindow::address_book() {
  AddressBook book(folder_, BookMode::list);
  // Nothing runs when the book cannot be opened.
  if (!book.open(prompts_)) return;
  if (run_book) {
    run_book(book);
    return;
  }
  AddressBookDialog dialog(book, prompts_, actions_, this);
  dialog.exec();
}

void MainWindow::permitted_senders() {
  PermitList list(folder_);
  list.open(prompts_);
  if (run_permit) {
    run_permit(list);
    return;
  }
  PermitDialog dialog(list, prompts_, this);
  dialog.exec();
}

void MainWindow::about() {
  QMessageBox box(QMessageBox::Information, text_of(kTextTitle),
                  text_of(kTextTitle) + QStringLiteral("\n") + QString::fromLatin1(kVersionText), QMessageBox::Ok,
                  this);
  box.setObjectName(control_name(kDialogAbout));
  box.exec();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Escape is swallowed so it does not close the main window; the window closes through the menu
  // and closeEvent.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // may_close gets the work folder and the prompts and decides whether the window may close.
  // done() then ends exec with Accepted; otherwise the event is ignored and the window stays open.
  if (list_.may_close(folder_, prompts_)) {
    event->accept();
    QDialog::done(QDialog::Accepted);
  } else {
    event->ignore();
  }
}

}  // namespace mailedit
