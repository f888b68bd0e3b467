/*
 * Builds the settings dialog as a view over ConfiguratorModel's form. Each line edit and check box
 * is bound by pointer to one field of the form and writes every change straight into it, so the
 * model holds what the boxes show. Widgets are named by their control ids, which lets
 * refresh_enabling and accept find boxes again with findChild instead of keeping pointers.
 * Toggling any check box re-runs refresh_enabling, which asks the model whether the dial-up list
 * and the account boxes may be used. OK goes through accept: the model checks and saves, folder
 * texts the model changed are copied back, and the dialog closes only on success.
 */
#include "qt/settings_window.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>
#include <tuple>

#include "mailui/qt/qt_text.h"

namespace mailsetter {
namespace {

using mailui::from_qt;
using mailui::to_qt;

// refresh_enabling and accept look boxes up by this name, so every widget they need again must be
// named through it.
QString name_of(int id) { return mailui::control_name(id); }

// Texts the resource file may lack (a file of an older installation).
struct Fallback {
  int id;
  const char* text;
};
// Searched linearly by id without stopping at the first match, so a repeated id would take its
// last entry; an id absent here gets an empty string as its default.
constexpr Fallback kFallbacks[] = {
    {kIdSmtp, "SMTP server:"},
    {kIdSenderAddress, "Sender address:"},
    {kIdSenderName, "Sender name:"},
    {kIdConnect, "Connect by dial-up"},
    {kIdPassMinutes, "Pass interval (minutes):"},
    {kIdSendFolder, "Queue folder:"},
    {kIdLogFolder, "Log folder:"},
    {kIdBrowseSend, "Browse..."},
    {kIdBrowseLog, "Browse..."},
    {kIdCompress, "Compress the attachments"},
    {kIdPop3, "POP3 server:"},
    {kIdAccount, "Account:"},
    {kIdPassword, "Password:"},
    {kIdReceive, "Receive command mails"},
    {kIdRetry, "Keep failed mails for a retry"},
    {kIdDeleteRetry, "Delete the retry mails"},
    {kIdRecordDays, "Keep the records (days):"},
    {kIdPopBeforeSmtp, "POP before SMTP"},
    {kIdGroupSending, "Sending"},
    {kIdGroupFolders, "Folders"},
    {kIdGroupReceiving, "POP3 server"},
    {kIdPasswordNote,
     "The password is stored obfuscated, not encrypted, in a settings file that only its owner can read."},
    {kIdOk, "OK"},
    {kIdCancel, "Cancel"},
};

// Label ids: the control's id plus this.
constexpr int kLabelOffset = 1000;

}  // namespace

// The model and prompts are held by reference, and the edit and check bindings point into
// model.form(), so both must outlive the dialog.
SettingsWindow::SettingsWindow(ConfiguratorModel& model, mailui::Prompts& prompts, QWidget* parent)
    : QDialog(parent), model_(model), prompts_(prompts) {
  const SetterTexts& texts = model.texts();
  // The matching kFallbacks text is only passed to SetterTexts::control as the default for this id
  // in the settings dialog.
  auto text = [&texts](int id) {
    const char* fallback = "";
    for (const Fallback& f : kFallbacks) {
      if (f.id == id) fallback = f.text;
    }
    return to_qt(texts.control(kDialogSettings, id, fallback));
  };
  setObjectName(name_of(kDialogSettings));
  setWindowTitle(to_qt(texts.caption(kDialogSettings)));
  SettingsForm& form = model_.form();

  // setBuddy ties the label to its field, and the label is named id + kLabelOffset, e.g. kIdSmtp +
  // 1000, so it never shares its field's name.
  auto row = [&](QFormLayout* layout, int id, QWidget* field) {
    auto* label = new QLabel(text(id), this);
    label->setObjectName(name_of(id + kLabelOffset));
    label->setBuddy(field);
    layout->addRow(label, field);
  };
  auto group = [&](int id) {
    auto* box = new QGroupBox(text(id), this);
    box->setObjectName(name_of(id));
    return box;
  };

  // Sending: server, sender, connection, interval, packing.
  QGroupBox* sending = group(kIdGroupSending);
  auto* sending_form = new QFormLayout(sending);
  row(sending_form, kIdSmtp, edit(kIdSmtp, &form.smtp));
  row(sending_form, kIdSenderAddress, edit(kIdSenderAddress, &form.sender_address));
  row(sending_form, kIdSenderName, edit(kIdSenderName, &form.sender_name));
  QCheckBox* connect_box = check(kIdConnect, &form.connect);
  dial_up_ = new QComboBox(this);
  dial_up_->setObjectName(name_of(kIdDialUp));
  for (const std::string& entry : model_.dial_up_entries()) dial_up_->addItem(to_qt(entry));
  // The box starts with no selection; the loop selects the entry that equals form.dial_up exactly,
  // so a value not in the list leaves it empty.
  dial_up_->setCurrentIndex(-1);
  for (int i = 0; i < static_cast<int>(model_.dial_up_entries().size()); ++i) {
    if (model_.dial_up_entries()[static_cast<std::size_t>(i)] == form.dial_up) dial_up_->setCurrentIndex(i);
  }
  // Index -1, a cleared box, stores an empty entry; otherwise the text comes from the model's
  // list, which matches the combo because the combo was filled from it in the same order.
  QObject::connect(dial_up_, &QComboBox::currentIndexChanged, this, [this](int index) {
    model_.form().dial_up = index < 0 ? std::string() : model_.dial_up_entries()[static_cast<std::size_t>(index)];
  });
  sending_form->addRow(connect_box, dial_up_);
  QLineEdit* minutes = edit(kIdPassMinutes, &form.pass_minutes);
  // Three characters allow at most 999; the range itself is the model's check, which refuses "0"
  // or "" on OK.
  minutes->setMaxLength(3);
  row(sending_form, kIdPassMinutes, minutes);
  sending_form->addRow(check(kIdCompress, &form.compress));

  // Folders, the retry mails and the records.
  QGroupBox* folders = group(kIdGroupFolders);
  auto* folders_grid = new QGridLayout(folders);
  int line = 0;
  // Each tuple pairs a folder box with its Browse button and form field; line counts grid rows, so
  // the send folder takes row 0 and the log folder row 1.
  for (auto [id, browse, field] : {std::tuple{kIdSendFolder, kIdBrowseSend, &form.send_folder},
                                   std::tuple{kIdLogFolder, kIdBrowseLog, &form.log_folder}}) {
    auto* label = new QLabel(text(id), folders);
    label->setObjectName(name_of(id + kLabelOffset));
    QLineEdit* box = edit(id, field);
    box->setMinimumWidth(260);
    label->setBuddy(box);
    auto* button = new QPushButton(text(browse), folders);
    button->setObjectName(name_of(browse));
    // browse is copied into the lambda by an init-capture. After model_.browse the box is reset
    // from the form; when the choice was cancelled the form is unchanged and the box just shows
    // the same text again.
    QObject::connect(button, &QPushButton::clicked, this, [this, browse = browse, box] {
      model_.browse(browse, prompts_);
      box->setText(to_qt(browse == kIdBrowseLog ? model_.form().log_folder : model_.form().send_folder));
    });
    folders_grid->addWidget(label, line, 0);
    folders_grid->addWidget(box, line, 1);
    folders_grid->addWidget(button, line, 2);
    ++line;
  }
  // The retry check spans columns 0 and 1 of the row after the folders; the delete button takes
  // column 2 of that row, and the post-increment moves the record days to the next row.
  folders_grid->addWidget(check(kIdRetry, &form.retry), line, 0, 1, 2);
  auto* delete_retry = new QPushButton(text(kIdDeleteRetry), folders);
  delete_retry->setObjectName(name_of(kIdDeleteRetry));
  // delete_retry_mails asks through the prompts itself; its returned count is not used here.
  QObject::connect(delete_retry, &QPushButton::clicked, this, [this] { model_.delete_retry_mails(prompts_); });
  folders_grid->addWidget(delete_retry, line++, 2);
  auto* days_label = new QLabel(text(kIdRecordDays), folders);
  days_label->setObjectName(name_of(kIdRecordDays + kLabelOffset));
  QLineEdit* days = edit(kIdRecordDays, &form.record_days);
  // Four characters allow at most 9999, the highest count the model accepts.
  days->setMaxLength(4);
  days_label->setBuddy(days);
  folders_grid->addWidget(days_label, line, 0);
  folders_grid->addWidget(days, line, 1);

  // The POP3 server: receiving and POP before SMTP log in with the account.
  QGroupBox* receiving = group(kIdGroupReceiving);
  auto* receiving_form = new QFormLayout(receiving);
  row(receiving_form, kIdPop3, edit(kIdPop3, &form.pop3));
  receiving_form->addRow(check(kIdReceive, &form.receive));
  receiving_form->addRow(check(kIdPopBeforeSmtp, &form.pop_before_smtp));
  row(receiving_form, kIdAccount, edit(kIdAccount, &form.account));
  QLineEdit* password = edit(kIdPassword, &form.password);
  password->setEchoMode(QLineEdit::Password);
  // The model's cap on the password length is also the box's, so the box cannot hold more than
  // will be stored.
  password->setMaxLength(kPasswordMaxChars);
  row(receiving_form, kIdPassword, password);
  auto* note = new QLabel(text(kIdPasswordNote), receiving);
  note->setObjectName(name_of(kIdPasswordNote));
  note->setWordWrap(true);
  receiving_form->addRow(note);

  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(text(kIdOk), QDialogButtonBox::AcceptRole);
  ok->setObjectName(name_of(kIdOk));
  ok->setDefault(true);
  auto* cancel = buttons->addButton(text(kIdCancel), QDialogButtonBox::RejectRole);
  cancel->setObjectName(name_of(kIdCancel));
  // The About button appears only when the resource file has a non-empty kTextAbout text.
  if (const std::string about = texts.text(kTextAbout); !about.empty()) {
    auto* about_button = buttons->addButton(to_qt(about), QDialogButtonBox::HelpRole);
    about_button->setObjectName(name_of(kIdAboutButton));
    QObject::connect(about_button, &QPushButton::clicked, this, [this] { show_about(); });
  }
  // accepted goes to this class's accept, so the model's checks run before the dialog can close;
  // Cancel goes straight to QDialog::reject and changes nothing in the settings.
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, &SettingsWindow::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // Sending sits above receiving in the left column, and the folders group is top-aligned on the
  // right.
  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(sending);
  left->addWidget(receiving);
  columns->addLayout(left);
  columns->addWidget(folders, 0, Qt::AlignTop);
  auto* top = new QVBoxLayout(this);
  top->addLayout(columns);
  top->addWidget(buttons);
  // Needed once at the end: check sets each box before connecting its toggled handler, so the
  // initial state never triggers refresh_enabling on its own.
  refresh_enabling();
}

QLineEdit* SettingsWindow::edit(int id, std::string* field) {
  auto* box = new QLineEdit(to_qt(*field), this);
  box->setObjectName(name_of(id));
  // Every edit, keystrokes and setText alike, copies the whole text into the bound field.
  QObject::connect(box, &QLineEdit::textChanged, this, [field](const QString& text) { *field = from_qt(text); });
  return box;
}

QCheckBox* SettingsWindow::check(int id, bool* field) {
  // This repeats the constructor's fallback search because that lambda is local to the
  // constructor.
  const char* fallback = "";
  for (const Fallback& f : kFallbacks) {
    if (f.id == id) fallback = f.text;
  }
  auto* box = new QCheckBox(to_qt(model_.texts().control(kDialogSettings, id, fallback)), this);
  box->setObjectName(name_of(id));
  box->setChecked(*field);
  QObject::connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
    *field = on;
    refresh_enabling();
  });
  return box;
}

// Runs only from toggled handlers connected after setChecked and from the end of the constructor,
// so dial_up_ already exists by then; a box that findChild cannot find is skipped.
void SettingsWindow::refresh_enabling() {
  dial_up_->setEnabled(model_.dial_up_enabled());
  for (int id : {kIdAccount, kIdPassword}) {
    if (auto* box = findChild<QLineEdit*>(name_of(id))) box->setEnabled(model_.account_enabled());
  }
}

void SettingsWindow::accept() {
  // The model runs its checks in order and saves only when they all pass.
  const ConfiguratorModel::Outcome outcome = model_.accept(prompts_);
  // The folder check ends the folders with a separator, also on a failure.
  for (auto [id, field] : {std::pair{kIdSendFolder, &model_.form().send_folder},
                           std::pair{kIdLogFolder, &model_.form().log_folder}}) {
    // For example a typed "/srv/q" comes back as "/srv/q/" and is shown that way whether or not OK
    // went through.
    if (auto* box = findChild<QLineEdit*>(name_of(id)); box != nullptr && from_qt(box->text()) != *field) {
      box->setText(to_qt(*field));
    }
  }
  // The refused box is focused and selected, e.g. the interval box after "0"; an id with no line
  // edit focuses nothing, and the dialog stays open.
  if (!outcome.accepted) {
    if (auto* box = findChild<QLineEdit*>(name_of(outcome.failed_control))) {
      box->setFocus();
      box->selectAll();
    }
    return;
  }
  QDialog::accept();
}

void SettingsWindow::keyPressEvent(QKeyEvent* event) {
  // The settings close only by OK or Cancel, never by a stray Escape.
  if (event->key() == Qt::Key_Escape) {
    // Every other key, Enter included, reaches QDialog, which triggers the default OK button.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void SettingsWindow::show_about() {
  const SetterTexts& texts = model_.texts();
  // The About text is control 1000 of the About dialog, read without a fallback argument.
  QMessageBox::about(this, to_qt(texts.caption(kDialogAbout)), to_qt(texts.control(kDialogAbout, 1000)));
}

}  // namespace mailsetter
