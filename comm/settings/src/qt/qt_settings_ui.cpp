// The thin Qt views of the dialogs: each builds its controls (object names
// are the control ids), hands the user's acts to its model and shows what
// the model says after each act, and closes once the model has an end code.
#include "qt/qt_settings_ui.h"

#include "qt/boxes.h"
#include "qt/view_base.h"
#include "qt/ethernet_views.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "dialogs/control_ids.h"
#include "dialogs/dialog_values.h"
#include "dialogs/param_dialog.h"
#include "dialogs/runel_dialog.h"
#include "dialogs/serial_dialog.h"
#include "dialogs/small_dialogs.h"
#include "dialogs/transfer_dialog.h"
#include "frame/library_state.h"
#include "frame/texts.h"
#include "platform/text.h"
#include "plcresources/dlg_font.h"
#include "widget_font.h"

namespace commsetup {
namespace {

// The model's baud index picks the entry at the same position; the combo shows the first
// baud_count() of them.
constexpr const char* kBauds[kBaudCount] = {"1200",  "2400",  "4800",   "9600",  "19200",
                                            "38400", "57600", "115200", "230400"};

class SerialView final : public ParamView {
 public:
  // Every control only forwards the user's act to the SerialDialog, and show_values writes the
  // model's state back into every control, so the model alone decides what is shown.
  SerialView(SerialDialog& model, QWidget* parent) : ParamView(model, parent), m_(model) {
    QStringList ports;
    // The label is the port entry plus one, e.g. entry 0 shows as COM1; choose_port gets the combo
    // row, not the entry.
    for (int index : m_.port_entries()) ports << QStringLiteral("COM%1").arg(index + 1);
    ports_ = list(kIdPortList, ports, [this](int i) { m_.choose_port(i); });
    QStringList bauds;
    for (int i = 0; i < m_.baud_count(); ++i) bauds << kBauds[i];
    baud_ = list(kIdBaudList, bauds, [this](int i) { m_.choose_baud(i); });
    // The timeout callbacks get the typed text rather than a row, so the model itself reads and
    // checks what was typed.
    timeout_ = entry_list(kIdTimeoutList, {timeout_values().begin(), timeout_values().end()},
                          [this](const std::string& t) { m_.type_timeout(t); });
    line_timeout_ = entry_list(kIdLineTimeoutList, {line_timeout_values().begin(), line_timeout_values().end()},
                               [this](const std::string& t) { m_.type_line_timeout(t); });
    body_->addWidget(label(kIdPortLabel), 0, 0);
    body_->addWidget(ports_, 0, 1);
    body_->addWidget(label(kIdBaudLabel), 1, 0);
    body_->addWidget(baud_, 1, 1);
    body_->addWidget(label(kIdTimeoutLabel), 2, 0);
    body_->addWidget(timeout_, 2, 1);
    body_->addWidget(label(kIdTimeoutUnit), 2, 2);

    // Each group box holds its own options, as their frame shows.
    auto* data_group = new QButtonGroup(this);
    // choose_data_bits(true) means eight data bits, matching eight_data_bits() in show_values.
    data7_ = radio(data_group, kIdData7, [this] { m_.choose_data_bits(false); });
    data8_ = radio(data_group, kIdData8, [this] { m_.choose_data_bits(true); });
    body_->addWidget(group_of(kIdDataGroup, {data7_, data8_}), 3, 0, 1, 3);
    auto* stop_group = new QButtonGroup(this);
    // choose_stop_bit(true) means one stop bit, matching one_stop_bit().
    stop1_ = radio(stop_group, kIdStop1, [this] { m_.choose_stop_bit(true); });
    stop2_ = radio(stop_group, kIdStop2, [this] { m_.choose_stop_bit(false); });
    body_->addWidget(group_of(kIdStopGroup, {stop1_, stop2_}), 4, 0, 1, 3);
    auto* parity_group = new QButtonGroup(this);
    const int parity_ids[] = {kIdParityNone, kIdParityOdd, kIdParityEven, kIdParityZero};
    for (int p = 0; p < 4; ++p) {
      // The button position p, in the order none, odd, even, zero, is the parity value the model
      // gets and reports; p is captured by value for each button.
      parity_[p] = radio(parity_group, parity_ids[p], [this, p] { m_.choose_parity(p); });
    }
    body_->addWidget(group_of(kIdParityGroup, {parity_[0], parity_[1], parity_[2], parity_[3]}), 5, 0, 1, 3);

    // Each check box passes its new checked state straight to the model.
    auto_data_ = check(kIdAutoData, [this](bool on) { m_.set_auto_data(on); });
    auto_parity_ = check(kIdAutoParity, [this](bool on) { m_.set_auto_parity(on); });
    auto_baud_ = check(kIdAutoBaud, [this](bool on) { m_.set_auto_baud(on); });
    body_->addWidget(group_of(kIdAutoGroup, {auto_data_, auto_parity_, auto_baud_}), 6, 0, 1, 3);

    body_->addWidget(label(kIdLineTimeoutLabel), 7, 0);
    body_->addWidget(line_timeout_, 7, 1);
    body_->addWidget(label(kIdLineTimeoutUnit), 7, 2);
    init_ = new QLineEdit(this);
    init_->setObjectName(name_of(kIdInitCommand));
    init_->setMaxLength(static_cast<int>(kInitCommandChars));
    // textEdited fires only on user edits, so the setText in show_values does not echo back into
    // the model.
    connect(init_, &QLineEdit::textEdited, this, [this](const QString& t) { m_.type_init_command(from_qt(t)); });
    body_->addWidget(label(kIdInitCommandLabel), 8, 0);
    body_->addWidget(init_, 8, 1, 1, 2);
    auto* dial_group = new QButtonGroup(this);
    const int dial_ids[] = {kIdDialPulse, kIdDialTone, kIdDialOther};
    for (int d = 0; d < 3; ++d) {
      dial_[d] = radio(dial_group, dial_ids[d], [this, d] { m_.choose_dial_mode(d); });
    }
    dial_command_ = new QLineEdit(this);
    dial_command_->setObjectName(name_of(kIdDialCommand));
    dial_command_->setMaxLength(static_cast<int>(kDialCommandChars));
    fit_to_chars(dial_command_, static_cast<int>(kDialCommandChars));
    connect(dial_command_, &QLineEdit::textEdited, this,
            [this](const QString& t) { m_.type_dial_command(from_qt(t)); });
    // The dial command entry shares the dial mode group with the three radio buttons.
    body_->addWidget(group_of(kIdDialGroup, {dial_[0], dial_[1], dial_[2], dial_command_}), 9, 0, 1, 3);

    // The new state is ignored and the model toggles its own flag; show_values then sets the box
    // from the model.
    transfer_ = check(kIdTransferCheck, [this](bool) { m_.toggle_transfer(); });
    body_->addWidget(
        group_of(kIdTransferGroup, {transfer_, button(kIdTransferButton, [this] { m_.press_transfer_settings(); })}),
        10, 0, 1, 3);
    body_->addWidget(label(kIdFixedNote1), 11, 0, 1, 3);
    body_->addWidget(label(kIdFixedNote2), 12, 0, 1, 3);
    body_->addWidget(label(kIdFixedNote3), 13, 0, 1, 3);
    // Inserted at position 1 of the button row.
    buttons_->insertWidget(1, button(kIdInitialise, [this] { m_.press_initialise(); }));
    finish();
  }

 private:
  void show_values() override {
    ports_->setCurrentIndex(m_.port_selection());
    baud_->setCurrentIndex(m_.baud_index());
    set_entry_text(timeout_, m_.timeout_text());
    set_entry_text(line_timeout_, m_.line_timeout_text());
    (m_.eight_data_bits() ? data8_ : data7_)->setChecked(true);
    (m_.one_stop_bit() ? stop1_ : stop2_)->setChecked(true);
    // The clamp keeps the index inside the four buttons: a parity of 7 checks the last button and
    // -1 checks the first.
    parity_[std::clamp(m_.parity(), 0, 3)]->setChecked(true);
    auto_data_->setChecked(m_.auto_data());
    auto_parity_->setChecked(m_.auto_parity());
    auto_baud_->setChecked(m_.auto_baud());
    // Setting only on a difference keeps the caret and selection of a field the user is typing in,
    // since setText moves the caret to the end.
    if (init_->text() != to_qt(m_.init_command())) init_->setText(to_qt(m_.init_command()));
    // Same clamp for the three dial buttons.
    dial_[std::clamp(m_.dial_mode(), 0, 2)]->setChecked(true);
    if (dial_command_->text() != to_qt(m_.dial_command())) dial_command_->setText(to_qt(m_.dial_command()));
    transfer_->setChecked(m_.transfer());
  }

  SerialDialog& m_;
  QComboBox* ports_;
  QComboBox* baud_;
  QComboBox* timeout_;
  QComboBox* line_timeout_;
  QRadioButton* data7_;
  QRadioButton* data8_;
  QRadioButton* stop1_;
  QRadioButton* stop2_;
  QRadioButton* parity_[4];
  QCheckBox* auto_data_;
  QCheckBox* auto_parity_;
  QCheckBox* auto_baud_;
  QLineEdit* init_;
  QRadioButton* dial_[3];
  QLineEdit* dial_command_;
  QCheckBox* transfer_;
};

class FixedSerialView final : public ParamView {
 public:
  // A fixed-port serial variant: ports COM1 to COM kPortEntries, a choice of two speeds and a
  // typed timeout; data, stop and parity appear only as labels.
  FixedSerialView(FixedSerialDialog& model, QWidget* parent) : ParamView(model, parent), m_(model) {
    QStringList ports;
    // Row i shows COM(i+1), and the row is what choose_port gets.
    for (int i = 1; i <= FixedSerialDialog::kPortEntries; ++i) ports << QStringLiteral("COM%1").arg(i);
    ports_ = list(kIdFixedPortList, ports, [this](int i) { m_.choose_port(i); });
    timeout_ = entry_list(kIdFixedTimeoutList, {timeout_values().begin(), timeout_values().end()},
                          [this](const std::string& t) { m_.type_timeout(t); });
    auto* speeds = new QButtonGroup(this);
    // choose_speed(true) is the 19200 button; fast() picks which button show_values checks.
    fast_ = radio(speeds, kIdFixed19200, [this] { m_.choose_speed(true); });
    slow_ = radio(speeds, kIdFixed9600, [this] { m_.choose_speed(false); });
    body_->addWidget(label(kIdPortLabel), 0, 0);
    body_->addWidget(ports_, 0, 1);
    body_->addWidget(fast_, 1, 0);
    body_->addWidget(slow_, 1, 1);
    body_->addWidget(label(kIdFixedData), 2, 0);
    body_->addWidget(label(kIdFixedStop), 2, 1);
    body_->addWidget(label(kIdFixedParity), 2, 2);
    body_->addWidget(label(kIdTimeoutLabel), 3, 0);
    body_->addWidget(timeout_, 3, 1);
    body_->addWidget(label(kIdTimeoutUnit), 3, 2);
    buttons_->insertWidget(1, button(kIdInitialise, [this] { m_.press_initialise(); }));
    finish();
  }

 private:
  void show_values() override {
    ports_->setCurrentIndex(m_.port_selection());
    (m_.fast() ? fast_ : slow_)->setChecked(true);
    set_entry_text(timeout_, m_.timeout_text());
  }
  FixedSerialDialog& m_;
  QComboBox* ports_;
  QComboBox* timeout_;
  QRadioButton* fast_;
  QRadioButton* slow_;
};

// Decimal labels in the vector's order, so a combo row equals a vector position.
QStringList numbers(const std::vector<int>& values) {
  QStringList out;
  for (int v : values) out << QString::number(v);
  return out;
}

// Position of the first match, or 0 when the value is absent: with {10, 20, 30}, 20 gives 1 and 25
// gives 0, so an unknown model value shows the first entry.
int position(const std::vector<int>& values, int value) {
  const auto it = std::find(values.begin(), values.end(), value);
  return it == values.end() ? 0 : static_cast<int>(it - values.begin());
}

class BoardView final : public ParamView {
 public:
  BoardView(BoardDialog& model, QWidget* parent) : ParamView(model, parent), m_(model) {
    // A copy is kept so a combo row can be mapped back to its timeout value, and a value to its
    // row in show_values.
    timeouts_.assign(timeout_values().begin(), timeout_values().end());
    board_ = list(kIdBoardList, numbers(BoardDialog::board_values()), [this](int i) { m_.choose_board(i); });
    segment_ = list(kIdSegmentList, numbers(BoardDialog::segment_values()), [this](int i) { m_.choose_segment(i); });
    interrupt_ = list(kIdInterruptList, numbers(BoardDialog::interrupt_values()),
                      [this](int i) { m_.choose_interrupt(i); });
    timeout_ = list(kIdBoardTimeoutList, numbers(timeouts_),
                    [this](int i) { m_.choose_timeout(timeouts_[static_cast<std::size_t>(i)]); });
    body_->addWidget(label(kIdBoardLabel), 0, 0);
    body_->addWidget(board_, 0, 1);
    body_->addWidget(label(kIdSegmentLabel), 1, 0);
    body_->addWidget(segment_, 1, 1);
    body_->addWidget(label(kIdInterruptLabel), 2, 0);
    body_->addWidget(interrupt_, 2, 1);
    body_->addWidget(label(kIdBoardTimeoutLabel), 3, 0);
    body_->addWidget(timeout_, 3, 1);
    buttons_->insertWidget(1, button(kIdBoardInitialise, [this] { m_.press_initialise(); }));
    finish();
  }

 private:
  void show_values() override {
    // The model holds values, so each row is looked up by value through position.
    board_->setCurrentIndex(position(BoardDialog::board_values(), m_.board()));
    segment_->setCurrentIndex(position(BoardDialog::segment_values(), m_.segment()));
    interrupt_->setCurrentIndex(position(BoardDialog::interrupt_values(), m_.interrupt()));
    timeout_->setCurrentIndex(position(timeouts_, m_.timeout()));
  }
  BoardDialog& m_;
  std::vector<int> timeouts_;
  QComboBox* board_;
  QComboBox* segment_;
  QComboBox* interrupt_;
  QComboBox* timeout_;
};

class UsbView final : public ParamView {
 public:
  UsbView(UsbDialog& model, QWidget* parent) : ParamView(model, parent), m_(model) {
    // The offered timeout texts come from the model rather than from timeout_values().
    timeout_ = entry_list(kIdTimeoutList, m_.timeout_entries(), [this](const std::string& t) { m_.type_timeout(t); });
    // A single fixed entry whose choice does nothing.
    model_box_ = list(kIdUsbModel, {to_qt(settings_string(kStrUsbModel))}, [](int) {});
    body_->addWidget(label(kIdUsbModelLabel), 0, 0);
    body_->addWidget(model_box_, 0, 1);
    body_->addWidget(label(kIdTimeoutLabel), 1, 0);
    body_->addWidget(timeout_, 1, 1);
    body_->addWidget(label(kIdTimeoutUnit), 1, 2);
    finish();
  }

 private:
  // Only the timeout is shown back; the model box never changes.
  void show_values() override { set_entry_text(timeout_, m_.timeout_text()); }
  UsbDialog& m_;
  QComboBox* timeout_;
  QComboBox* model_box_;
};

class TransferView final : public View {
 public:
  // Built on View rather than ParamView, so it lays out its own grid and its own OK and Cancel
  // buttons.
  TransferView(TransferDialog& model, QWidget* parent) : View(kDialogTransfer, parent), m_(model) {
    setWindowTitle(to_qt(dialog_caption(kDialogTransfer)));
    QStringList routes;
    // Routes and stations are labelled from 1, while the model gets the zero-based row, e.g. row 0
    // for route 1.
    for (int i = 1; i <= kRouteNumbers; ++i) routes << QString::number(i);
    QStringList stations;
    for (int i = 1; i <= kStationNumbers; ++i) stations << QString::number(i);
    // Two fixed entries; the model gets row 0 or 1.
    port_ = list(kIdConnectedPort, {"TOOL", "COM"}, [this](int i) { m_.choose_port(i); });
    // The model toggles its own flag and show_values reflects it.
    other_ = check(kIdOtherPlc, [this](bool) { m_.toggle_other_plc(); });
    via_route_ = list(kIdViaRoute, routes, [this](int i) { m_.choose_via_route(i); });
    via_station_ = list(kIdViaStation, stations, [this](int i) { m_.choose_via_station(i); });
    dest_route_ = list(kIdDestRoute, routes, [this](int i) { m_.choose_dest_route(i); });
    dest_station_ = list(kIdDestStation, stations, [this](int i) { m_.choose_dest_station(i); });
    auto* grid = new QGridLayout;
    grid->addWidget(label(kIdConnectedPortLabel), 0, 0);
    grid->addWidget(port_, 0, 1);
    grid->addWidget(other_, 1, 0, 1, 2);
    grid->addWidget(group_of_rows(kIdViaGroup, {{label(kIdViaRouteLabel), via_route_},
                                                {label(kIdViaStationLabel), via_station_}}),
                    2, 0, 1, 2);
    grid->addWidget(group_of_rows(kIdDestGroup, {{label(kIdDestRouteLabel), dest_route_},
                                                 {label(kIdDestStationLabel), dest_station_}}),
                    3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button(kIdOk, [this] { m_.press_ok(); }));
    buttons->addWidget(button(kIdCancel, [this] { m_.press_cancel(); }));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The dialog's own font, for the record's language.
    font_.Create(m_.language() == 1 ? 1 : 0);
    const int kept[] = {kIdConnectedPort, kIdViaRoute, kIdViaStation, kIdDestRoute, kIdDestStation};
    plcresources::apply_font(font_, this, false, kept);
    // Fills the controls from the model only after every control exists.
    show_model();
  }

 protected:
  // Escape and the close box go to the model as Cancel instead of closing the dialog directly.
  void reject() override { act_and_show([this] { m_.press_cancel(); }); }

 private:
  void show_values() override {
    port_->setCurrentIndex(m_.port_selection());
    other_->setChecked(m_.other_plc());
    via_route_->setCurrentIndex(m_.via_route_selection());
    via_station_->setCurrentIndex(m_.via_station_selection());
    dest_route_->setCurrentIndex(m_.dest_route_selection());
    dest_station_->setCurrentIndex(m_.dest_station_selection());
  }
  // The View base reads the end code and the enabled state of each control id from the model
  // through these two methods.
  std::optional<int> end_code() const override { return m_.end_code(); }
  bool model_enabled(int id) const override { return m_.enabled(id); }

  TransferDialog& m_;
  plcresources::CDlgFont font_;
  QComboBox* port_;
  QCheckBox* other_;
  QComboBox* via_route_;
  QComboBox* via_station_;
  QComboBox* dest_route_;
  QComboBox* dest_station_;
};

class RunelView final : public View {
 public:
  RunelView(RunelStationDialog& model, QWidget* parent) : View(kDialogRunel, parent), m_(model) {
    setWindowTitle(to_qt(dialog_caption(kDialogRunel)));
    QStringList slots_list;
    // Slots are labelled from 0 and axes from 1; both lists pass the row to the model.
    for (int i = 0; i < kRunelSlots; ++i) slots_list << QString::number(i);
    QStringList axes;
    for (int i = 1; i <= kRunelAxes; ++i) axes << QString::number(i);
    slot_ = list(kIdSlotList, slots_list, [this](int i) { m_.choose_slot(i); });
    axis_ = list(kIdAxisList, axes, [this](int i) { m_.choose_axis(i); });
    auto* grid = new QGridLayout;
    grid->addWidget(label(kIdSlotLabel), 0, 0);
    grid->addWidget(slot_, 0, 1);
    grid->addWidget(label(kIdAxisLabel), 1, 0);
    grid->addWidget(axis_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button(kIdOk, [this] { m_.press_ok(); }));
    buttons->addWidget(button(kIdCancel, [this] { m_.press_cancel(); }));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    show_model();
  }

 protected:
  void reject() override { act_and_show([this] { m_.press_cancel(); }); }

 private:
  void show_values() override {
    slot_->setCurrentIndex(m_.slot_selection());
    axis_->setCurrentIndex(m_.axis_selection());
  }
  std::optional<int> end_code() const override { return m_.end_code(); }
  bool model_enabled(int id) const override { return m_.enabled(id); }

  RunelStationDialog& m_;
  QComboBox* slot_;
  QComboBox* axis_;
};

// A zero id gives no parent here, unlike the route UI's front window; an unknown id gives nullptr
// too.
QWidget* window_of(WindowId id) { return id != 0 ? QWidget::find(static_cast<WId>(id)) : nullptr; }

// The first matching model type wins; any other model goes to the Ethernet views, which yield null
// for types they do not know.
std::unique_ptr<ParamView> make_view(ParamDialog& dialog, QWidget* parent) {
  if (auto* serial = dynamic_cast<SerialDialog*>(&dialog)) return std::make_unique<SerialView>(*serial, parent);
  if (auto* fixed = dynamic_cast<FixedSerialDialog*>(&dialog)) return std::make_unique<FixedSerialView>(*fixed, parent);
  if (auto* board = dynamic_cast<BoardDialog*>(&dialog)) return std::make_unique<BoardView>(*board, parent);
  if (auto* usb = dynamic_cast<UsbDialog*>(&dialog)) return std::make_unique<UsbView>(*usb, parent);
  return make_ethernet_view(dialog, parent);
}

class QtSettingsUi final : public SettingsUi {
 public:
  bool can_show_dialogs() override { return true; }

  std::optional<WindowPlace> run_param_dialog(ParamDialog& dialog, WindowId parent) override {
    std::unique_ptr<ParamView> view = make_view(dialog, window_of(parent));
    // No view for this model means no place to report.
    if (!view) return std::nullopt;
    // A model that has already ended is not shown.
    if (!dialog.end_code()) view->exec();
    // The place the view last recorded, or else the view's current frame corner, is returned so
    // the caller can reopen the dialog there.
    const QPoint place = view->last_place().value_or(plcresources::frame_top_left(view.get()));
    return WindowPlace{place.x(), place.y()};
  }

  int run_transfer_dialog(TransferDialog& dialog) override {
    // The view lives on the stack, parented to the front window, and exec returns once it closes.
    TransferView view(dialog, front_window());
    view.exec();
    // Closing without an end code counts as Cancel.
    return dialog.end_code().value_or(kIdCancel);
  }

  int run_runel_dialog(RunelStationDialog& dialog, WindowId parent) override {
    // Parented by window id; a zero id gives no parent.
    RunelView view(dialog, window_of(parent));
    view.exec();
    return dialog.end_code().value_or(kIdCancel);
  }

  void warn(const std::string& caption, const std::string& text) override {
    run_box(QMessageBox::Warning, "warning", caption, text, QMessageBox::Ok);
  }

  void notify(const std::string& caption, const std::string& text) override {
    run_box(QMessageBox::NoIcon, "notice", caption, text, QMessageBox::Ok);
  }

  // The second argument is ignored; the file is opened in the desktop's own viewer.
  void open_help_file(const std::filesystem::path& file, int) override {
    open_help_with_desktop_viewer(file);
  }

  int run_sub_dialog(SubDialog& dialog) override {
    // Ethernet sub-dialogs are tried first; for any other sub-dialog the base SettingsUi behaviour
    // applies.
    if (const std::optional<int> code = run_ethernet_sub_dialog(dialog, front_window())) return *code;
    return SettingsUi::run_sub_dialog(dialog);
  }

  bool ask_yes_no(const std::string& caption, const std::string& text) override {
    // True only for Yes.
    return run_box(QMessageBox::Warning, "question", caption, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  }

  void set_wait_cursor(bool on) override {
    // Override cursors stack, so each call with true needs a matching call with false.
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
  }
};

}  // namespace

SettingsUi* qt_settings_ui() {
  // With no QApplication, nullptr; the static instance is made on the first call that passes this
  // check and then serves every later call.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  static QtSettingsUi ui;
  return &ui;
}

}  // namespace commsetup
