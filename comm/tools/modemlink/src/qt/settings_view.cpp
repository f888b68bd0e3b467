// Dialog 101 and dialog 1004 on Qt, and the run of QorModemEntry on the
// caller's QApplication.
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include "api/modem_entry.h"
#include "book/properties_text.h"
#include "modemlink/modemlink.h"
#include "plcresources/res_dll.h"
#include "port/dial_text.h"
#include "qt/destination_table.h"
#include "qt/dialog_font.h"
#include "qt/dialog_views.h"
#include "qt/display_text.h"
#include "qt/qt_prompts.h"
#include "qt/text_limits.h"
#include "registry/column_widths.h"
#include "texts/link_texts.h"
#include "window_fit.h"

namespace modemlink {
namespace {

using modem_qt::control_name;
using modem_qt::label_text;
using modem_qt::to_qt;

// The label of control id in the given dialog, taken from the loaded texts.
QString label(int dialog, int id) { return label_text(texts().label(dialog, id)); }

// The object name is the id, which show_model and the tests look up. With autoDefault off,
// focusing a button does not make it the default for Enter.
QPushButton* button(QWidget* parent, int dialog, int id) {
  auto* b = new QPushButton(label(dialog, id), parent);
  b->setObjectName(control_name(id));
  b->setAutoDefault(false);
  return b;
}

// Dialog 1004.
class ListView final : public QDialog {
 public:
  // Widgets over a DestListDialog. Each user act goes to the model, and show_model then redraws
  // the whole table and the button states from it.
  ListView(DestListDialog& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(control_name(kListDialogId));
    setWindowTitle(label_text(texts().caption(kListDialogId)));
    plcresources::fit_caption(this);
    table_ = new modem_qt::DestinationTable(
        {to_qt(text(kStrColumnTitle)), to_qt(text(kStrColumnNumber)), to_qt(text(kStrColumnProperties))},
        modem::read_column_widths(modem::kLibraryColumnWidths), this);
    table_->setObjectName(control_name(kListView));
    table_->on_sort([this](modem::ListColumn c) {
      model_.sort_by(c);
      show_model();
    });
    table_->on_row_chosen([this](int row) { model_.select_row(row); });
    // A selection change that leaves no chosen row makes the model select its last row. filling_
    // keeps the changes made by show_list itself from doing so.
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
      if (!table_->chosen_row() && !filling_) {
        model_.select_nothing();
        show_model();
      }
    });
    auto* buttons = new QVBoxLayout;
    for (int id : {kListSelect, kListAdd, kListDelete, kListChange, kListClose}) {
      QPushButton* b = button(this, kListDialogId, id);
      connect(b, &QPushButton::clicked, this, [this, id] { press(id); });
      buttons->addWidget(b);
    }
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    modem_qt::apply_dialog_font(this, false, {kListView});
    show_model();
  }
  ~ListView() override { modem::write_column_widths(table_->widths()); }

 protected:
  // Escape and the close box go through the model, and close_box always leaves an end code set, so
  // dereferencing it here is valid.
  void reject() override {
    model_.close_box();
    done(*model_.end_code());
  }

 private:
  // Once the model has an end code (12, 14 or 2), done makes that code exec's result; otherwise
  // the view is redrawn.
  void press(int id) {
    model_.press(id);
    if (model_.end_code()) {
      done(*model_.end_code());
      return;
    }
    show_model();
  }

  void show_model() {
    filling_ = true;
    // Each redraw takes the pending scroll target, so the view scrolls once per action.
    table_->show_list(model_.list(), model_.take_scroll_top());
    filling_ = false;
    // A button's object name is its id, and its enabled state comes from the model.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setEnabled(model_.enabled(b->objectName().toInt()));
  }

  DestListDialog& model_;
  modem_qt::DestinationTable* table_;
  bool filling_ = false;
};

// Dialog 101.
class SettingsView final : public QDialog, public LinkHost {
 public:
  // Only named here. build runs once the model, which is given this view as its host, has opened
  // and read its settings.
  explicit SettingsView(QWidget* parent) : QDialog(parent) {
    setObjectName(control_name(kSettingsDialogId));
  }

  // Builds the controls over the model once it has read its settings.
  void build(ModemSetDialog& model) {
    model_ = &model;
    setWindowTitle(to_qt(model_->caption()));
    plcresources::fit_caption(this);
    auto* grid = new QGridLayout;
    network_ = new QComboBox(this);
    network_->setObjectName(control_name(kNetworkType));
    // Each item carries its network kind as data, and the starting item is the model's selection.
    for (const auto& entry : model_->networks()) network_->addItem(to_qt(entry.name), entry.kind);
    network_->setCurrentIndex(model_->network_selection());
    // Only activated, which user choices alone emit, is connected, so setCurrentIndex in
    // show_model does not feed back into the model.
    connect(network_, &QComboBox::activated, this, [this](int i) {
      model_->choose_network(i);
      after();
    });
    ports_ = new QComboBox(this);
    ports_->setObjectName(control_name(kPortList));
    // Only the model's usable ports are listed, each with its number as data, so ports are found
    // by number and not by position.
    for (int n : model_->usable_ports()) ports_->addItem(QStringLiteral("COM%1").arg(n), n);
    connect(ports_, &QComboBox::activated, this, [this](int i) {
      // Text still being typed in the prefix and initial command edits is handed to the model
      // before the port changes.
      commit_edits();
      model_->choose_port(ports_->itemData(i).toInt());
      after();
    });
    // Labels get no object name, so the enable loop in show_model skips them.
    grid->addWidget(new QLabel(label(kSettingsDialogId, -1), this), 0, 0);
    grid->addWidget(network_, 0, 1);
    grid->addWidget(new QLabel(label(kSettingsDialogId, -2), this), 1, 0);
    grid->addWidget(ports_, 1, 1);

    auto* modes = new QGroupBox(label(kSettingsDialogId, -3), this);
    auto* mode_layout = new QHBoxLayout(modes);
    // The group's button ids are positions 0, 1, 2, not control ids, and both check and the
    // model's choose calls use those positions.
    dial_modes_ = radios(modes, mode_layout, {kDialPulseRadio, kDialToneRadio, kDialOtherRadio});
    prefix_ = edit(kPrefixEdit, modem::kDialPrefixChars, false);
    mode_layout->addWidget(prefix_);
    connect(dial_modes_, &QButtonGroup::idClicked, this, [this](int m) {
      commit_edits();
      model_->choose_dial_mode(m);
      after();
    });
    connect(prefix_, &QLineEdit::editingFinished, this,
            [this] { model_->leave_prefix(modem_qt::from_qt(prefix_->text())); });
    grid->addWidget(modes, 2, 0, 1, 4);

    auto* init_box = new QGroupBox(label(kSettingsDialogId, -4), this);
    auto* init_layout = new QHBoxLayout(init_box);
    // The initial command edit limits its text to kInitialCommandChars; its text is given to the
    // model when editing finishes.
    initial_command_ = edit(kInitialCommandEdit, modem::kInitialCommandChars, false);
    connect(initial_command_, &QLineEdit::editingFinished, this,
            [this] { model_->leave_initial_command(modem_qt::from_qt(initial_command_->text())); });
    init_layout->addWidget(initial_command_);
    init_layout->addWidget(command_button(kDefaultCommandButton));
    grid->addWidget(init_box, 3, 0, 1, 4);

    // The list shows the timeout values, and the model receives the chosen index.
    plc_timeout_ = timeout_list(kPlcTimeoutList, modem::plc_timeout_values());
    connect(plc_timeout_, &QComboBox::activated, this, [this](int i) { model_->choose_plc_timeout(i); });
    line_timeout_ = timeout_list(kLineTimeoutList, modem::line_timeout_values());
    connect(line_timeout_, &QComboBox::activated, this, [this](int i) { model_->choose_line_timeout(i); });
    grid->addWidget(new QLabel(label(kSettingsDialogId, -5), this), 4, 0);
    grid->addWidget(plc_timeout_, 4, 1);
    grid->addWidget(new QLabel(label(kSettingsDialogId, -7), this), 4, 2);
    grid->addWidget(new QLabel(label(kSettingsDialogId, -6), this), 5, 0);
    grid->addWidget(line_timeout_, 5, 1);
    grid->addWidget(new QLabel(label(kSettingsDialogId, -7), this), 5, 2);

    auto* destination = new QGroupBox(label(kSettingsDialogId, -8), this);
    auto* dest = new QGridLayout(destination);
    title_ = edit(kTitleEdit, modem::kTitleChars, false);
    number_ = edit(kNumberEdit, modem::kNumberChars, true);
    // textEdited comes only from the user. When the model refuses the text, the edit is reset to
    // the model's text, which undoes the rejected change.
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& t) {
      if (!model_->type_title(modem_qt::from_qt(t))) title_->setText(to_qt(model_->title_text()));
    });
    connect(number_, &QLineEdit::textEdited, this, [this](const QString& t) {
      if (!model_->type_number(modem_qt::from_qt(t))) number_->setText(to_qt(model_->number_text()));
    });
    baud_ = new QComboBox(destination);
    baud_->setObjectName(control_name(kBaudList));
    // Items are added in table order, so a combo position equals a baud index.
    for (int i = 0; i < modem::kBaudCount; ++i) {
      baud_->addItem(QString::fromLatin1(modem::baud_text(i).data(),
                                         static_cast<qsizetype>(modem::baud_text(i).size())));
    }
    connect(baud_, &QComboBox::activated, this, [this](int i) { model_->choose_baud(i); });
    dest->addWidget(new QLabel(label(kSettingsDialogId, -9), destination), 0, 0);
    dest->addWidget(title_, 0, 1, 1, 3);
    dest->addWidget(new QLabel(label(kSettingsDialogId, -10), destination), 1, 0);
    dest->addWidget(number_, 1, 1, 1, 3);
    dest->addWidget(new QLabel(label(kSettingsDialogId, -11), destination), 2, 0);
    dest->addWidget(baud_, 2, 1);
    auto* data_row = new QHBoxLayout;
    // The data, stop and parity groups also use positions: data 7 is 0 and 8 is 1; stop 1 is 0 and
    // 2 is 1; none, odd and even are 0, 1 and 2.
    data_ = radios(destination, data_row, {kData7Radio, kData8Radio});
    auto* stop_row = new QHBoxLayout;
    stop_ = radios(destination, stop_row, {kStop1Radio, kStop2Radio});
    auto* parity_row = new QHBoxLayout;
    parity_ = radios(destination, parity_row, {kParityNoneRadio, kParityOddRadio, kParityEvenRadio});
    connect(data_, &QButtonGroup::idClicked, this, [this](int r) { model_->choose_data_radio(r); });
    connect(stop_, &QButtonGroup::idClicked, this, [this](int r) { model_->choose_stop_radio(r); });
    connect(parity_, &QButtonGroup::idClicked, this, [this](int r) { model_->choose_parity_radio(r); });
    dest->addWidget(new QLabel(label(kSettingsDialogId, -12), destination), 3, 0);
    dest->addLayout(data_row, 3, 1, 1, 3);
    dest->addWidget(new QLabel(label(kSettingsDialogId, -13), destination), 4, 0);
    dest->addLayout(stop_row, 4, 1, 1, 3);
    dest->addWidget(new QLabel(label(kSettingsDialogId, -14), destination), 5, 0);
    dest->addLayout(parity_row, 5, 1, 1, 3);
    auto* book_row = new QHBoxLayout;
    book_row->addWidget(command_button(kBookButton));
    book_row->addWidget(command_button(kAddToBookButton));
    dest->addLayout(book_row, 6, 0, 1, 4);
    grid->addWidget(destination, 6, 0, 1, 4);

    auto* buttons = new QHBoxLayout;
    // Every bottom button goes through command_button.
    for (int id : {kConnectButton, kDisconnectButton, kOkButton, kCancelButton, kInitialiseButton,
                   kHelpButton}) {
      buttons->addWidget(command_button(id));
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    modem_qt::apply_dialog_font(this, false,
                                {kNetworkType, kPortList, kPrefixEdit, kInitialCommandEdit,
                                 kTitleEdit, kNumberEdit, kBaudList, kPlcTimeoutList,
                                 kLineTimeoutList});
    // The first draw, from the settings the model has read.
    show_model();
  }

  // LinkHost.
  void run_list_dialog(DestListDialog& dialog) override {
    // The list dialog runs modally over this view. ListView's destructor saves the column widths
    // when the run ends.
    ListView view(dialog, this);
    view.exec();
  }
  void run_entry_dialog(modem::DestinationEntryDialog& dialog) override {
    modem_qt::run_entry_dialog(dialog, texts(), this);
  }
  void run_confirm_dialog(modem::ConnectConfirmDialog& dialog) override {
    modem_qt::run_confirm_dialog(dialog, texts(), this);
  }
  void set_caption(const std::string& caption) override {
    setWindowTitle(to_qt(caption));
    plcresources::fit_caption(this);
  }
  // Help opens the file as a local URL; the context id is not used.
  void open_help(const std::filesystem::path& file, int) override {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
  }

 protected:
  // The close box asks the model; the dialog closes only if the model then sets an end code.
  void reject() override {
    model_->close_box();
    after();
  }
  // F1 presses Help directly, without committing edits or redrawing; every other key gets
  // QDialog's handling.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_F1) {
      model_->press(kHelpButton);
      return;
    }
    QDialog::keyPressEvent(event);
  }

 private:
  // The dial flag is true only for the number edit.
  QLineEdit* edit(int id, std::size_t limit, bool dial) {
    auto* e = new QLineEdit(this);
    e->setObjectName(control_name(id));
    modem_qt::limit_edit(e, limit, dial);
    return e;
  }

  QComboBox* timeout_list(int id, std::span<const int> values) {
    auto* list = new QComboBox(this);
    list->setObjectName(control_name(id));
    for (int v : values) list->addItem(QString::number(v));
    return list;
  }

  // The group belongs to the dialog, and each radio's group id is its position in ids.
  QButtonGroup* radios(QWidget* parent, QBoxLayout* layout, std::initializer_list<int> ids) {
    auto* group = new QButtonGroup(this);
    int index = 0;
    for (int id : ids) {
      auto* radio = new QRadioButton(label(kSettingsDialogId, id), parent);
      radio->setObjectName(control_name(id));
      group->addButton(radio, index++);
      layout->addWidget(radio);
    }
    return group;
  }

  QPushButton* command_button(int id) {
    QPushButton* b = button(this, kSettingsDialogId, id);
    // Edits are committed first, so the pressed button sees the text typed so far; after then
    // closes or redraws.
    connect(b, &QPushButton::clicked, this, [this, id] {
      commit_edits();
      model_->press(id);
      after();
    });
    return b;
  }

  void commit_edits() {
    // Both leave handlers run even when the text did not change.
    model_->leave_prefix(modem_qt::from_qt(prefix_->text()));
    model_->leave_initial_command(modem_qt::from_qt(initial_command_->text()));
  }

  void after() {
    // done makes the model's end code the value that exec returns in run_modem_entry.
    if (model_->end_code()) {
      done(*model_->end_code());
      return;
    }
    show_model();
  }

  static void check(QButtonGroup* group, int index) {
    // An index with no button checks nothing, and the previous check stays.
    if (QAbstractButton* b = group->button(index)) b->setChecked(true);
  }

  void show_model() {
    // findData gives -1 when the current port is not listed, and the combo then shows no item.
    ports_->setCurrentIndex(ports_->findData(model_->current_port()));
    check(dial_modes_, model_->port(model_->current_port()).dial_mode);
    prefix_->setText(to_qt(model_->prefix_text()));
    initial_command_->setText(to_qt(model_->port(model_->current_port()).initial_command));
    plc_timeout_->setCurrentIndex(model_->plc_timeout_position());
    line_timeout_->setCurrentIndex(model_->line_timeout_position());
    title_->setText(to_qt(model_->title_text()));
    number_->setText(to_qt(model_->number_text()));
    baud_->setCurrentIndex(model_->baud_position());
    check(data_, model_->data_radio());
    check(stop_, model_->stop_radio());
    check(parity_, model_->parity_radio());
    // Every child whose object name is a number, except the dialog itself, is enabled as the model
    // says.
    for (QWidget* w : findChildren<QWidget*>()) {
      bool ok = false;
      const int id = w->objectName().toInt(&ok);
      if (ok && id != kSettingsDialogId) w->setEnabled(model_->enabled(id));
    }
    if (QWidget* help = findChild<QWidget*>(control_name(kHelpButton))) help->setVisible(model_->help_shown());
  }

  ModemSetDialog* model_ = nullptr;
  QComboBox* network_ = nullptr;
  QComboBox* ports_ = nullptr;
  QButtonGroup* dial_modes_ = nullptr;
  QLineEdit* prefix_ = nullptr;
  QLineEdit* initial_command_ = nullptr;
  QComboBox* plc_timeout_ = nullptr;
  QComboBox* line_timeout_ = nullptr;
  QLineEdit* title_ = nullptr;
  QLineEdit* number_ = nullptr;
  QComboBox* baud_ = nullptr;
  QButtonGroup* data_ = nullptr;
  QButtonGroup* stop_ = nullptr;
  QButtonGroup* parity_ = nullptr;
};

}  // namespace

// Without a QApplication, nothing is shown and the result is Cancel. The resources are loaded for
// the record, and their language sets the dialogs' language. The help callback is read once per
// call, and window falls back to the library's own window.
int run_modem_entry(EntryArguments arguments, std::uint32_t parent, modem::Prompts* prompts,
                    modem::Timers* timers) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return kModemEntryCancel;
  plcresources::CResDll resources;
  resources.Load(arguments.record, kResourceBaseName);
  modem_qt::set_dialog_language(resources.loaded_language());
  arguments.help_callback = help_callback();
  if (arguments.window == 0) arguments.window = library_window();
  // kind_index is kept because arguments is moved into the model below.
  std::int32_t* kind_index = arguments.kind_index;

  // A window id that QWidget::find does not know gives no parent.
  QWidget* parent_widget = parent != 0 ? QWidget::find(static_cast<WId>(parent)) : nullptr;
  SettingsView view(parent_widget);
  modem_qt::QtPrompts qt_prompts(&view);
  modem_qt::QtTimers qt_timers;
  // The model holds references to these local prompts, timers and view, all of which live until
  // this function returns. A caller's prompts and timers, as tests pass them, replace the Qt ones.
  ModemSetDialog model(std::move(arguments), prompts != nullptr ? *prompts : qt_prompts,
                       timers != nullptr ? *timers : qt_timers, view);
  // open comes before build, so the controls show the settings it read. If open already set an end
  // code, the dialog is never shown, but kind_index is still written.
  model.open();
  view.build(model);
  if (!model.end_code()) view.exec();
  if (kind_index != nullptr) *kind_index = model.chosen_kind();
  // With no end code, the result is Cancel.
  return model.end_code().value_or(kModemEntryCancel);
}

}  // namespace modemlink
