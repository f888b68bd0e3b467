/*
 * Builds and runs the dialog that edits one mail definition page held by a DefinitionPage model.
 * The constructor lays out the widgets, and later code finds each one by an object name made from
 * its id. show_page copies the model's form into the widgets, read_form copies them back on every
 * edit, and set_enabling enables or greys out controls from the model's values. Page turning, Exit
 * and closing first read the form and then let the model check it; on failure the model's message
 * line is shown. Address selection and attachment picking run other dialogs, and the page is shown
 * again when the model changes.
 */
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "mailui/qt/qt_text.h"
#include "model/edit_texts.h"
#include "qt/editor_windows.h"

namespace mailedit {
namespace {

using mailui::control_name;
using mailui::from_qt;
using mailui::to_qt;

// Ids of the labels and frames the view adds.
constexpr int kLabelBase = 2000;

// Finds a widget by the object name that control_name builds from the id. It returns null when no
// child of type T has that name, so callers that dereference the result rely on the constructor
// having made the control.
template <typename T>
T* child_of(QWidget* dialog, int id) {
  return dialog->findChild<T*>(control_name(id));
}

}  // namespace

// Every widget is parented to the dialog or to a group box, so Qt owns it. show_page runs last so
// that the controls open with the model's values.
DefinitionDialog::DefinitionDialog(DefinitionPage& page, std::string folder, mailui::Prompts& prompts,
                                   EditorActions actions, QWidget* parent)
    : QDialog(parent), page_(page), folder_(std::move(folder)), prompts_(prompts), actions_(std::move(actions)) {
  setObjectName(control_name(kDialogDefinition));
  setWindowTitle(to_qt(edit_text(kTextTitle)));

  // A label is named from kLabelBase plus the id of the control it captions. For example, the
  // Comment label is named from kLabelBase + kIdComment, so it does not clash with the comment
  // edit that child_of looks up by kIdComment.
  auto label = [this](int id, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setObjectName(control_name(kLabelBase + id));
    return l;
  };
  // A limit of zero or less keeps Qt's default maximum length, `upper` forces capitals and `right`
  // right-aligns the text. Every change in any edit writes the whole form back to the model.
  auto edit = [this](int id, int limit, bool upper = false, bool right = false) {
    auto* e = new QLineEdit(this);
    e->setObjectName(control_name(id));
    if (limit > 0) e->setMaxLength(limit);
    if (upper) {
      // textEdited fires only when the user types, not on setText, so the upper-casing does not
      // trigger itself again. The cursor is put back because setText moves it to the end: typing a
      // lower-case letter in the middle of "M12" would otherwise jump the cursor past the 2.
      QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        if (t != t.toUpper()) {
          const int at = e->cursorPosition();
          e->setText(t.toUpper());
          e->setCursorPosition(at);
        }
      });
    }
    if (right) e->setAlignment(Qt::AlignRight);
    // textChanged also fires for the setText calls in show_page; read_form ignores those through
    // showing_.
    QObject::connect(e, &QLineEdit::textChanged, this, [this] { read_form(); });
    return e;
  };
  auto check = [this](int id, const char* text) {
    auto* c = new QCheckBox(QString::fromUtf8(text), this);
    c->setObjectName(control_name(id));
    // A check box both stores the form and re-runs set_enabling, because these boxes decide which
    // fields are enabled. set_enabling reads the model, so read_form has to run first.
    QObject::connect(c, &QCheckBox::toggled, this, [this] {
      read_form();
      set_enabling();
    });
    return c;
  };
  auto button = [this](int id, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(control_name(id));
    // No button becomes the default when it gets focus, so Enter in a field presses only the Exit
    // button, which is made the default below.
    b->setAutoDefault(false);
    return b;
  };

  auto* number = new QLabel(this);
  number->setObjectName(control_name(kIdNumber));
  auto* message = new QLabel(this);
  message->setObjectName(control_name(kIdMessageLine));
  message->setStyleSheet(QStringLiteral("color: #b00000"));

  // The definition: number, execution, comment and trigger.
  auto* head = new QGridLayout;
  head->addWidget(label(kIdNumber, "No."), 0, 0);
  head->addWidget(number, 0, 1);
  head->addWidget(check(kIdExecute, "Yes"), 0, 2);
  head->addWidget(label(kIdComment, "Comment"), 1, 0);
  head->addWidget(edit(kIdComment, kCommentMax), 1, 1, 1, 4);
  head->addWidget(label(kIdTriggerKind, "Trigger"), 2, 0);
  auto* trigger = new QComboBox(this);
  trigger->setObjectName(control_name(kIdTriggerKind));
  trigger->addItems({QStringLiteral("M"), QStringLiteral("V")});
  // activated fires only when the user picks an item, not on the setCurrentIndex in show_page. The
  // model applies the trigger kind, and the whole page is then shown again from the model.
  QObject::connect(trigger, &QComboBox::activated, this, [this](int index) {
    page_.choose_trigger(index);
    show_page();
  });
  head->addWidget(trigger, 2, 1);
  head->addWidget(edit(kIdTriggerNo, kTriggerNoMax, true, true), 2, 2);

  // The mail: subject, recipients and text.
  auto* mail = new QGridLayout;
  mail->addWidget(label(kIdSubject, "Subject"), 0, 0);
  mail->addWidget(edit(kIdSubject, kSubjectMax), 0, 1, 1, 2);
  const std::pair<int, const char*> recipients[] = {{kIdTo, "To:"}, {kIdCc, "Cc:"}, {kIdBcc, "Bcc:"}};
  // The three recipient rows take rows 1 to 3, so row ends at 4, which is the row the message text
  // uses below.
  int row = 1;
  for (const auto& [id, text] : recipients) {
    mail->addWidget(label(id, text), row, 0);
    mail->addWidget(edit(id, 0), row, 1);
    ++row;
  }
  QPushButton* select = button(kIdAddressSelect, "Address &Select");
  QObject::connect(select, &QPushButton::clicked, this, [this] { select_addresses(); });
  // Address Select sits beside the To row, in column 2.
  mail->addWidget(select, 1, 2);
  mail->addWidget(label(kIdMessageText, "Send Message"), row, 0);
  mail->addWidget(edit(kIdMessageText, kMessageTextMax), row, 1, 1, 2);

  // The book and the files that go with the mail.
  auto* attach_group = new QGroupBox(QStringLiteral("Attachments"), this);
  attach_group->setObjectName(control_name(kLabelBase + 1));
  auto* attach = new QGridLayout(attach_group);
  // Moves a widget made by the helpers, which parent it to the dialog, into the group box. It
  // returns the widget so the call can be nested inside addWidget.
  auto reparent = [attach_group](QWidget* w) {
    w->setParent(attach_group);
    return w;
  };
  attach->addWidget(reparent(check(kIdCellData, "Sends the data in the Cell of Excel.")), 0, 0, 1, 4);
  attach->addWidget(reparent(label(kIdSheetName, "Sheet Name")), 1, 0);
  attach->addWidget(reparent(edit(kIdSheetName, kSheetNameMax)), 1, 1);
  attach->addWidget(reparent(label(kIdStartCell, "Cell")), 1, 2);
  auto* cells = new QHBoxLayout;
  cells->addWidget(reparent(edit(kIdStartCell, kCellMax, true)));
  cells->addWidget(reparent(label(kIdEndCell, "-")));
  cells->addWidget(reparent(edit(kIdEndCell, kCellMax, true)));
  attach->addLayout(cells, 1, 3);
  attach->addWidget(reparent(check(kIdAttachBook, "Attaches the book of the Excel in TAVRO now.")), 2, 0, 1, 4);
  auto* update_all = new QRadioButton(QStringLiteral("Update All Sheet Data"), attach_group);
  update_all->setObjectName(control_name(kIdUpdateAll));
  auto* no_update = new QRadioButton(QStringLiteral("No Update All Sheet Data"), attach_group);
  no_update->setObjectName(control_name(kIdNoUpdateAll));
  // Both radio buttons have the group box as parent, so they are auto-exclusive: checking either
  // one toggles update_all, and this one connection catches both.
  QObject::connect(update_all, &QRadioButton::toggled, this, [this] { read_form(); });
  attach->addWidget(update_all, 3, 1);
  attach->addWidget(no_update, 3, 3);
  attach->addWidget(reparent(check(kIdAttachFile, "Attaches the designated file.")), 4, 0, 1, 4);
  attach->addWidget(reparent(edit(kIdAttachNames, kAttachNamesMax)), 5, 0, 1, 3);
  // reparent returns a QWidget*, so the cast gives back the button type that the clicked
  // connection needs.
  auto* reference_button = static_cast<QPushButton*>(reparent(button(kIdReference, "&Reference")));
  QObject::connect(reference_button, &QPushButton::clicked, this, [this] { reference(); });
  attach->addWidget(reference_button, 5, 3);
  auto* compress = reparent(check(
      kIdCompress, "This Checkbox attaches after compressing the attachment-file to the own restoring file."));
  // The text is set again with a line break so that the long caption takes two lines.
  static_cast<QCheckBox*>(compress)->setText(
      QStringLiteral("This Checkbox attaches after compressing the attachment-file\nto the own restoring file."));
  attach->addWidget(compress, 6, 0, 1, 4);

  // What the mail manager sets once the mail is sent.
  auto* inform_group = new QGroupBox(QStringLiteral("Informing"), this);
  inform_group->setObjectName(control_name(kLabelBase + 2));
  auto* inform = new QGridLayout(inform_group);
  inform->addWidget(reparent(label(kIdInformRelay, "Informing relay")), 0, 0);
  QWidget* relay_box = check(kIdInformRelay, "Execute");
  relay_box->setParent(inform_group);
  inform->addWidget(relay_box, 0, 1);
  auto* node = new QComboBox(inform_group);
  node->setObjectName(control_name(kIdRelayNode));
  // The node choices are 0 to kNodeCount - 1, so an item's index equals its node number.
  for (int n = 0; n < kNodeCount; ++n) node->addItem(QString::number(n));
  auto* device = new QComboBox(inform_group);
  device->setObjectName(control_name(kIdRelayDevice));
  // Each device keeps its kind as item data, but read_form stores only the index, which follows
  // the order of page_.devices().
  for (const RelayDeviceChoice& choice : page_.devices()) device->addItem(to_qt(choice.name), choice.kind);
  for (QComboBox* box : {node, device}) {
    // currentIndexChanged also fires on the programmatic changes in show_page; read_form skips
    // those through showing_.
    QObject::connect(box, &QComboBox::currentIndexChanged, this, [this] { read_form(); });
  }
  inform->addWidget(node, 0, 2);
  inform->addWidget(device, 0, 3);
  QWidget* relay_no = edit(kIdRelayNo, kRelayNoMax, true, true);
  relay_no->setParent(inform_group);
  inform->addWidget(relay_no, 0, 4);
  inform->addWidget(reparent(label(kIdInformEvent, "Informing event")), 1, 0);
  QWidget* event_box = check(kIdInformEvent, "Execute");
  event_box->setParent(inform_group);
  inform->addWidget(event_box, 1, 1);
  inform->addWidget(reparent(label(kIdEventNo, "V")), 1, 3, Qt::AlignRight);
  QWidget* event_no = edit(kIdEventNo, kEventNoMax, true, true);
  event_no->setParent(inform_group);
  inform->addWidget(event_no, 1, 4);

  auto* buttons = new QHBoxLayout;
  QPushButton* up = button(kIdPageUp, "Page&Up");
  QPushButton* down = button(kIdPageDown, "Page&Down");
  QPushButton* exit_button = button(kIdExit, "&Exit");
  // As the default button, Exit is pressed by Enter, which runs the page checks in accept.
  exit_button->setDefault(true);
  QPushButton* help = button(kIdHelp, "&Help");
  QObject::connect(up, &QPushButton::clicked, this, [this] { turn_page(true); });
  QObject::connect(down, &QPushButton::clicked, this, [this] { turn_page(false); });
  QObject::connect(exit_button, &QPushButton::clicked, this, [this] { accept(); });
  QObject::connect(help, &QPushButton::clicked, this, [this] {
    if (actions_.help) actions_.help();
  });
  buttons->addWidget(up);
  buttons->addWidget(down);
  buttons->addStretch();
  buttons->addWidget(exit_button);
  buttons->addWidget(help);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addLayout(mail);
  layout->addWidget(attach_group);
  layout->addWidget(inform_group);
  layout->addWidget(message);
  layout->addLayout(buttons);
  // The page can only be shown once every control exists, because child_of would return null
  // before that.
  show_page();
}

void DefinitionDialog::show_page() {
  // showing_ stops the edit, check box and combo box handlers from running read_form while the
  // widgets are half updated. Without it, the first setText would copy every field that still
  // holds the old value back into the model and overwrite the new page.
  showing_ = true;
  const PageForm& f = page_.form();
  child_of<QLabel>(this, kIdNumber)->setText(QString::number(page_.number()));
  child_of<QCheckBox>(this, kIdExecute)->setChecked(f.execute);
  child_of<QComboBox>(this, kIdTriggerKind)->setCurrentIndex(f.trigger);
  const std::pair<int, const std::string*> texts[] = {
      {kIdComment, &f.comment},     {kIdTriggerNo, &f.trigger_no},     {kIdSubject, &f.subject},
      {kIdTo, &f.to},               {kIdCc, &f.cc},                    {kIdBcc, &f.bcc},
      {kIdMessageText, &f.message_text}, {kIdSheetName, &f.sheet_name}, {kIdStartCell, &f.start_cell},
      {kIdEndCell, &f.end_cell},    {kIdAttachNames, &f.attach_names}, {kIdRelayNo, &f.relay_no},
      {kIdEventNo, &f.event_no}};
  for (const auto& [id, text] : texts) child_of<QLineEdit>(this, id)->setText(to_qt(*text));
  const std::pair<int, bool> boxes[] = {{kIdCellData, f.cell_data},       {kIdAttachBook, f.attach_book},
                                        {kIdAttachFile, f.attach_file},   {kIdCompress, f.compress},
                                        {kIdInformRelay, f.inform_relay}, {kIdInformEvent, f.inform_event}};
  for (const auto& [id, on] : boxes) child_of<QCheckBox>(this, id)->setChecked(on);
  // Checking one radio button unchecks the other through auto-exclusivity.
  child_of<QRadioButton>(this, f.update_all ? kIdUpdateAll : kIdNoUpdateAll)->setChecked(true);
  child_of<QComboBox>(this, kIdRelayNode)->setCurrentIndex(f.node);
  child_of<QComboBox>(this, kIdRelayDevice)->setCurrentIndex(f.device);
  child_of<QLabel>(this, kIdMessageLine)->setText(to_qt(page_.message_line()));
  showing_ = false;
  // set_enabling runs after showing_ is cleared and works from the model's values, which are now
  // on screen.
  set_enabling();
}

void DefinitionDialog::read_form() {
  if (showing_) return;
  PageForm& f = page_.form();
  const std::pair<int, std::string*> texts[] = {
      {kIdComment, &f.comment},     {kIdTriggerNo, &f.trigger_no},     {kIdSubject, &f.subject},
      {kIdTo, &f.to},               {kIdCc, &f.cc},                    {kIdBcc, &f.bcc},
      {kIdMessageText, &f.message_text}, {kIdSheetName, &f.sheet_name}, {kIdStartCell, &f.start_cell},
      {kIdEndCell, &f.end_cell},    {kIdAttachNames, &f.attach_names}, {kIdRelayNo, &f.relay_no},
      {kIdEventNo, &f.event_no}};
  // Every text field is read each time, so a single keystroke rewrites the whole form and the
  // model always matches the screen.
  for (const auto& [id, text] : texts) *text = from_qt(child_of<QLineEdit>(this, id)->text());
  const std::pair<int, bool*> boxes[] = {{kIdExecute, &f.execute},         {kIdCellData, &f.cell_data},
                                         {kIdAttachBook, &f.attach_book},   {kIdAttachFile, &f.attach_file},
                                         {kIdCompress, &f.compress},        {kIdInformRelay, &f.inform_relay},
                                         {kIdInformEvent, &f.inform_event}};
  for (const auto& [id, on] : boxes) *on = child_of<QCheckBox>(this, id)->isChecked();
  f.update_all = child_of<QRadioButton>(this, kIdUpdateAll)->isChecked();
  f.node = child_of<QComboBox>(this, kIdRelayNode)->currentIndex();
  f.device = child_of<QComboBox>(this, kIdRelayDevice)->currentIndex();
}

// Each control is enabled from the model value that governs it. For example, with cell_data off
// the sheet name and both cell edits are disabled, and PageUp is greyed out whenever
// page_up_enabled() is false.
void DefinitionDialog::set_enabling() {
  const PageForm& f = page_.form();
  const std::pair<int, bool> rules[] = {
      {kIdSheetName, f.cell_data},    {kIdStartCell, f.cell_data},   {kIdEndCell, f.cell_data},
      {kIdUpdateAll, f.attach_book},  {kIdNoUpdateAll, f.attach_book}, {kIdAttachNames, f.attach_file},
      {kIdReference, f.attach_file},  {kIdRelayNode, f.inform_relay}, {kIdRelayDevice, f.inform_relay},
      {kIdRelayNo, f.inform_relay},   {kIdEventNo, f.inform_event},  {kIdInformRelay, page_.relay_box_enabled()},
      {kIdPageUp, page_.page_up_enabled()}, {kIdPageDown, page_.page_down_enabled()}};
  for (const auto& [id, on] : rules) child_of<QWidget>(this, id)->setEnabled(on);
}

// Shows the model's message, beeps, then focuses and selects the line edit whose id the failed
// check names. When that id is not a QLineEdit, child_of returns null and the focus stays where it
// is.
void DefinitionDialog::focus_failed() {
  child_of<QLabel>(this, kIdMessageLine)->setText(to_qt(page_.message_line()));
  QApplication::beep();
  if (auto* box = child_of<QLineEdit>(this, page_.check_controls().control)) {
    box->setFocus();
    box->selectAll();
  }
}

void DefinitionDialog::turn_page(bool up) {
  // The form is read first so the model checks what is on screen; if the check fails, the page
  // does not change.
  read_form();
  if (!(up ? page_.page_up() : page_.page_down())) {
    focus_failed();
    return;
  }
  show_page();
  QPushButton* other = child_of<QPushButton>(this, up ? kIdPageDown : kIdPageUp);
  // A page turn can disable the button just pressed, as when page_up_enabled() becomes false after
  // PageUp. Focus then moves to the other page button instead of staying on a disabled control.
  if (!page_.page_up_enabled() || !page_.page_down_enabled()) other->setFocus();
}

void DefinitionDialog::accept() {
  read_form();
  // The dialog closes with Accepted only when the model's exit check passes; otherwise it stays
  // open, showing the message.
  if (!page_.exit()) {
    focus_failed();
    return;
  }
  QDialog::accept();
}

void DefinitionDialog::select_addresses() {
  read_form();
  // The book opens in select mode and is preloaded with the page's current picks. Only an accepted
  // dialog, or true from the run_book hook, writes the picks back, and then the page is shown
  // again from the model.
  AddressBook book(folder_, BookMode::select);
  if (!book.open(prompts_)) return;
  book.picks() = page_.address_picks();
  bool closed = false;
  if (run_book) {
    closed = run_book(book);
  } else {
    AddressBookDialog dialog(book, prompts_, actions_, this);
    closed = dialog.exec() == QDialog::Accepted;
  }
  if (!closed) return;
  page_.set_address_picks(book.picks());
  show_page();
}

void DefinitionDialog::reference() {
  read_form();
  const std::vector<std::string> files = prompts_.choose_files(edit_text(kTextSelectFile));
  // An empty list means nothing was chosen. add_attachments reports whether the page changed, and
  // only then is the page shown again.
  if (files.empty()) return;
  if (page_.add_attachments(files, prompts_)) show_page();
}

void DefinitionDialog::keyPressEvent(QKeyEvent* event) {
  // Escape is swallowed so that QDialog's default reject never skips the page checks; the user
  // leaves through Exit or the close button.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void DefinitionDialog::closeEvent(QCloseEvent* event) {
  read_form();
  if (page_.exit()) {
    event->accept();
    // done() is called instead of the accept() override so that the checks just run are not
    // repeated.
    QDialog::done(QDialog::Accepted);
    return;
  }
  // The page fails its checks: closing drops this dialog's changes, so
  // the user decides.
  focus_failed();
  if (prompts_.ask(page_.message_line() + "\n\n" + edit_text(kTextDropChanges)) == mailui::Answer::yes) {
    event->accept();
    // Rejected tells the caller that this dialog's changes were dropped.
    QDialog::done(QDialog::Rejected);
  } else {
    event->ignore();
  }
}

}  // namespace mailedit
