/*
 * Qt front ends for three editing models. EntryDialog edits one name and address pair and accepts
 * it only after check_entry passes. AddressBookDialog shows an AddressBook's rows and, in select
 * mode, three pick lists; each button forwards to the book and the view is then redrawn from it.
 * PermitDialog does the same for a PermitList. Every widget gets an object name from its control
 * id through control_name, so buttons can later be found by id with findChild. Both list dialogs
 * open entries through their run_entry member, and they close only when the model's close returns
 * true.
 */
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "mailui/qt/qt_text.h"
#include "model/edit_texts.h"
#include "qt/editor_windows.h"

namespace mailedit {
namespace {

using mailui::control_name;
using mailui::from_qt;
using mailui::to_qt;

// autoDefault is turned off so that Enter does not press whichever button has focus; only buttons
// given setDefault react to it. The object name lets set_buttons and refresh find the button by
// its id.
QPushButton* make_button(QWidget* parent, int id, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(control_name(id));
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// The entry of one name and address.

EntryDialog::EntryDialog(mailfiles::AddressBookEntry entry, bool address_only, mailui::Prompts& prompts,
                         QWidget* parent)
    : QDialog(parent),
      entry_(std::move(entry)),
      existing_(!entry_.name.empty() || !entry_.address.empty()),
      prompts_(prompts) {
  // existing_, set above, treats the entry as existing when its name or address is non-empty, and
  // accept passes it to check_entry.
  setObjectName(control_name(kDialogEntry));
  setWindowTitle(QStringLiteral("E-Mail"));
  name_ = new QLineEdit(to_qt(entry_.name), this);
  name_->setObjectName(control_name(kIdEntryName));
  address_ = new QLineEdit(to_qt(entry_.address), this);
  address_->setObjectName(control_name(kIdEntryAddress));
  for (QLineEdit* e : {name_, address_}) {
    // Both fields are capped at kAddressTextMax characters at the widget, before check_entry ever
    // sees them.
    e->setMaxLength(static_cast<int>(mailfiles::kAddressTextMax));
    e->setMinimumWidth(320);
  }
  auto* name_label = new QLabel(QStringLiteral("&Name"), this);
  name_label->setObjectName(control_name(kIdEntryNameLabel));
  name_label->setBuddy(name_);
  auto* address_label = new QLabel(QStringLiteral("&Address"), this);
  // The label and message ids are derived as kIdEntryAddress plus 1000 and plus 1001.
  address_label->setObjectName(control_name(kIdEntryAddress + 1000));
  address_label->setBuddy(address_);
  message_ = new QLabel(this);
  message_->setObjectName(control_name(kIdEntryAddress + 1001));
  message_->setStyleSheet(QStringLiteral("color: #b00000"));
  message_->setWordWrap(true);
  auto* form = new QFormLayout;
  form->addRow(name_label, name_);
  form->addRow(address_label, address_);
  // In address-only mode the name field is hidden and disabled, but it still holds the entry's
  // name, and accept reads and checks it like the address.
  if (address_only) {
    name_->setEnabled(false);
    name_label->setEnabled(false);
    name_->hide();
    name_label->hide();
  }
  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(control_name(1));
  ok->setDefault(true);
  auto* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(control_name(2));
  // accepted is wired to the overridden accept, so the checks run before the dialog can close.
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, &EntryDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(message_);
  layout->addWidget(buttons);
  (address_only ? address_ : name_)->setFocus();
}

// A kTextDeleteWithButton result is shown as a notice and the dialog stays open. Any other
// non-zero result appears in the red label, and focus moves to the name when its text fails
// CheckAddressText, or else to the address. Only a result of 0 stores the entry and closes.
void EntryDialog::accept() {
  const std::string name = from_qt(name_->text());
  const std::string address = from_qt(address_->text());
  const int message = check_entry(existing_, name, address);
  if (message == kTextDeleteWithButton) {
    prompts_.notice(edit_text(message));
    return;
  }
  if (message != 0) {
    // Said beside the field, as the user types it again.
    message_->setText(to_qt(edit_text(message)));
    (mailfiles::CheckAddressText(name) != mailfiles::AddressTextCheck::ok ? name_ : address_)->setFocus();
    return;
  }
  entry_ = {name, address};
  QDialog::accept();
}

// The address book.

AddressBookDialog::AddressBookDialog(AddressBook& book, mailui::Prompts& prompts, EditorActions actions,
                                     QWidget* parent)
    : QDialog(parent), book_(book), prompts_(prompts), actions_(std::move(actions)) {
  setObjectName(control_name(kDialogBook));
  QString title = QStringLiteral("Address Book");
  // In select mode the title gains the kTextSelectedTitle suffix.
  if (book_.mode() == BookMode::select) title += to_qt(edit_text(kTextSelectedTitle));
  setWindowTitle(title);
  // Add and Edit open entries only through run_entry, which runs a modal EntryDialog and returns
  // nullopt on Cancel.
  run_entry = [this](const mailfiles::AddressBookEntry& entry) -> std::optional<mailfiles::AddressBookEntry> {
    EntryDialog dialog(entry, false, prompts_, this);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.entry();
  };

  auto* list_frame = new QGroupBox(QStringLiteral("Address List"), this);
  list_frame->setObjectName(control_name(kIdListFrame));
  rows_ = new QTableWidget(0, 2, list_frame);
  rows_->setObjectName(control_name(kIdBookList));
  rows_->setSelectionBehavior(QAbstractItemView::SelectRows);
  rows_->setSelectionMode(QAbstractItemView::SingleSelection);
  rows_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  rows_->verticalHeader()->hide();
  rows_->setHorizontalHeaderLabels({to_qt(edit_text(kTextName)), to_qt(edit_text(kTextAddress))});
  rows_->horizontalHeader()->setStretchLastSection(true);
  rows_->setColumnWidth(0, 160);
  rows_->setMinimumSize(480, 180);
  // A selection change is mirrored into the book, with -1 for no selection, and then the button
  // states are updated from the book.
  QObject::connect(rows_, &QTableWidget::itemSelectionChanged, this, [this] {
    const auto selected = rows_->selectionModel()->selectedRows();
    book_.select(selected.isEmpty() ? -1 : selected.front().row());
    set_buttons();
  });
  auto* list_layout = new QVBoxLayout(list_frame);
  list_layout->addWidget(rows_);

  auto* side = new QVBoxLayout;
  QPushButton* add_button = make_button(this, kIdBookAdd, "&Add...");
  QPushButton* edit_button = make_button(this, kIdBookEdit, "&Edit...");
  QPushButton* delete_button = make_button(this, kIdBookDelete, "&Delete");
  QPushButton* close_button = make_button(this, kIdBookClose, "&Close");
  close_button->setDefault(true);
  QPushButton* help_button = make_button(this, kIdBookHelp, "&Help");
  QObject::connect(add_button, &QPushButton::clicked, this, [this] { add(); });
  QObject::connect(edit_button, &QPushButton::clicked, this, [this] { edit(); });
  QObject::connect(delete_button, &QPushButton::clicked, this, [this] { remove(); });
  QObject::connect(close_button, &QPushButton::clicked, this, [this] { accept(); });
  QObject::connect(help_button, &QPushButton::clicked, this, [this] {
    // Help does nothing unless actions_ supplies a help callback.
    if (actions_.help) actions_.help();
  });
  for (QPushButton* b : {add_button, edit_button, delete_button, close_button, help_button}) side->addWidget(b);
  side->addStretch();

  auto* top = new QHBoxLayout;
  top->addWidget(list_frame, 1);
  top->addLayout(side);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);

  // The pick lists and Select buttons exist only in select mode, so the Select buttons are absent
  // in other modes.
  if (book_.mode() == BookMode::select) {
    auto* select_frame = new QGroupBox(QStringLiteral("Address Select"), this);
    select_frame->setObjectName(control_name(kIdSelectFrame));
    auto* grid = new QGridLayout(select_frame);
    const char* labels[3] = {"<< Select To: >>", "<< Select Cc: >>", "<< Select Bcc: >>"};
    for (int kind = 0; kind < 3; ++kind) {
      QPushButton* b = make_button(select_frame, kIdSelectTo + kind, labels[kind]);
      // kind is captured by value, so each button picks into its own list.
      QObject::connect(b, &QPushButton::clicked, this, [this, kind] { pick(kind); });
      picks_[kind] = new QListWidget(select_frame);
      picks_[kind]->setObjectName(control_name(kIdPickTo + kind));
      picks_[kind]->setMaximumHeight(70);
      // The dialog filters the list's keys so that Delete removes a pick, as the hint label says.
      picks_[kind]->installEventFilter(this);
      grid->addWidget(b, kind, 0, Qt::AlignTop);
      grid->addWidget(picks_[kind], kind, 1);
      fill_picks(kind);
    }
    auto* hint = new QLabel(QStringLiteral("*Deletes by Delete Key."), select_frame);
    hint->setObjectName(control_name(kIdDeleteHint));
    grid->addWidget(hint, 3, 1);
    layout->addWidget(select_frame);
  }
  fill_rows();
  rows_->setFocus();
  // Selecting row 0 fires itemSelectionChanged, so the book's selection starts on the first row as
  // well.
  if (!book_.rows().empty()) rows_->selectRow(0);
  set_buttons();
}

void AddressBookDialog::fill_rows() {
  // The blocker keeps the rebuild from calling book_.select with transient rows. The selection is
  // then restored from book_.selected().
  const QSignalBlocker quiet(rows_);
  rows_->setRowCount(static_cast<int>(book_.rows().size()));
  for (int r = 0; r < rows_->rowCount(); ++r) {
    const auto& row = book_.rows()[static_cast<std::size_t>(r)];
    rows_->setItem(r, 0, new QTableWidgetItem(to_qt(row.name)));
    rows_->setItem(r, 1, new QTableWidgetItem(to_qt(row.address)));
  }
  if (book_.selected() >= 0) {
    rows_->selectRow(book_.selected());
  } else {
    rows_->clearSelection();
  }
}

void AddressBookDialog::fill_picks(int kind) {
  QListWidget* list = picks_[kind];
  list->clear();
  for (const std::string& text : book_.pick_texts(kind)) list->addItem(to_qt(text));
}

// Edit, Delete and the three Select buttons follow row_buttons_enabled. findChild returns null for
// the Select buttons outside select mode, and the if skips them.
void AddressBookDialog::set_buttons() {
  const bool on = book_.row_buttons_enabled();
  for (int id : {kIdBookEdit, kIdBookDelete, kIdSelectTo, kIdSelectTo + 1, kIdSelectTo + 2}) {
    if (auto* b = findChild<QPushButton*>(control_name(id))) b->setEnabled(on);
  }
}

// The book changes only when the entry is accepted. The rows are rebuilt either way, and the view
// scrolls to the bottom.
void AddressBookDialog::add() {
  if (auto entry = run_entry({})) book_.add(*entry);
  fill_rows();
  rows_->setFocus();
  rows_->scrollToBottom();
  set_buttons();
}

void AddressBookDialog::edit() {
  if (book_.selected() < 0) return;
  // Edit opens a copy of the selected row, and book_.edit receives the accepted result.
  if (auto entry = run_entry(book_.rows()[static_cast<std::size_t>(book_.selected())])) book_.edit(*entry);
  fill_rows();
  rows_->setFocus();
}

void AddressBookDialog::remove() {
  // prompts_ is handed to the book, which runs any question itself.
  book_.remove(prompts_);
  fill_rows();
  rows_->setFocus();
  set_buttons();
}

// After the book adds the pick, the list is refilled and its last row becomes current.
void AddressBookDialog::pick(int kind) {
  book_.pick(kind);
  fill_picks(kind);
  picks_[kind]->setFocus();
  picks_[kind]->setCurrentRow(picks_[kind]->count() - 1);
}

// Only a Delete key press on one of the pick lists is consumed. remove_pick returns the row to
// make current next, and every other event goes to QDialog.
bool AddressBookDialog::eventFilter(QObject* watched, QEvent* event) {
  for (int kind = 0; kind < 3; ++kind) {
    if (watched != picks_[kind] || event->type() != QEvent::KeyPress) continue;
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Delete) continue;
    const int next = book_.remove_pick(kind, picks_[kind]->currentRow());
    fill_picks(kind);
    picks_[kind]->setCurrentRow(next);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// The dialog stays open when book_.close returns false.
void AddressBookDialog::accept() {
  if (book_.close(prompts_)) QDialog::accept();
}

// QDialog rejects on Escape, so swallowing it here leaves Close and the title bar as the only ways
// out, and both go through book_.close.
void AddressBookDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// done(Accepted) makes exec report the same result that the Close button gives.
void AddressBookDialog::closeEvent(QCloseEvent* event) {
  // The title bar closes as Close does: the book is written first.
  if (book_.close(prompts_)) {
    event->accept();
    QDialog::done(QDialog::Accepted);
  } else {
    event->ignore();
  }
}

// The permitted senders.

PermitDialog::PermitDialog(PermitList& list, mailui::Prompts& prompts, QWidget* parent)
    : QDialog(parent), list_(list), prompts_(prompts) {
  setObjectName(control_name(kDialogPermit));
  setWindowTitle(QStringLiteral("E-mail Setting - Permitted Reception Mail Address Setting"));
  // Permitted entries are addresses only, so the entry dialog opens with an empty name and only
  // the address is returned.
  run_entry = [this](const std::string& address) -> std::optional<std::string> {
    EntryDialog dialog({"", address}, true, prompts_, this);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.entry().address;
  };
  use_ = new QCheckBox(QStringLiteral("Uses the permitted reception"), this);
  use_->setObjectName(control_name(kIdPermitUse));
  use_->setChecked(list_.use());
  // Toggling use updates the list, and refresh then enables or disables the list and buttons from
  // list_enabled.
  QObject::connect(use_, &QCheckBox::toggled, this, [this](bool on) {
    list_.set_use(on);
    refresh();
  });
  entries_ = new QListWidget(this);
  entries_->setObjectName(control_name(kIdPermitList));
  entries_->setMinimumWidth(320);
  // refresh blocks this signal while it rebuilds, so filling the widget does not reset the list's
  // selection.
  QObject::connect(entries_, &QListWidget::currentRowChanged, this, [this](int row) { list_.select(row); });
  QPushButton* close_button = make_button(this, kIdPermitClose, "&Close");
  close_button->setDefault(true);
  QPushButton* add_button = make_button(this, kIdPermitAdd, "&Add...");
  QPushButton* edit_button = make_button(this, kIdPermitEdit, "&Edit...");
  QPushButton* delete_button = make_button(this, kIdPermitDelete, "&Delete");
  QObject::connect(close_button, &QPushButton::clicked, this, [this] { accept(); });
  QObject::connect(add_button, &QPushButton::clicked, this, [this] {
    if (auto address = run_entry({})) list_.add(*address);
    refresh();
  });
  QObject::connect(edit_button, &QPushButton::clicked, this, [this] {
    if (list_.selected() < 0) return;
    // Edit opens the selected address. Cancel leaves the list unchanged, but the view is refreshed
    // either way.
    if (auto address = run_entry(list_.entries()[static_cast<std::size_t>(list_.selected())])) {
      list_.edit(*address, prompts_);
    }
    refresh();
  });
  QObject::connect(delete_button, &QPushButton::clicked, this, [this] {
    list_.remove(prompts_);
    refresh();
    entries_->setFocus();
  });
  auto* side = new QVBoxLayout;
  for (QPushButton* b : {close_button, add_button, edit_button, delete_button}) side->addWidget(b);
  side->addStretch();
  auto* body = new QHBoxLayout;
  body->addWidget(entries_, 1);
  body->addLayout(side);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(use_);
  layout->addLayout(body);
  refresh();
}

// Rebuilds the whole widget from list_ and restores its current row. The Add, Edit and Delete
// lookups rely on the buttons made in the constructor before the first refresh.
void PermitDialog::refresh() {
  const QSignalBlocker quiet(entries_);
  entries_->clear();
  for (const std::string& entry : list_.entries()) entries_->addItem(to_qt(entry));
  entries_->setCurrentRow(list_.selected());
  entries_->setEnabled(list_.list_enabled());
  findChild<QPushButton*>(control_name(kIdPermitAdd))->setEnabled(list_.list_enabled());
  for (int id : {kIdPermitEdit, kIdPermitDelete}) {
    findChild<QPushButton*>(control_name(id))->setEnabled(list_.row_buttons_enabled());
  }
}

// As in the address book, the dialog closes only when list_.close returns true.
void PermitDialog::accept() {
  if (list_.close(prompts_)) QDialog::accept();
}

}  // namespace mailedit
