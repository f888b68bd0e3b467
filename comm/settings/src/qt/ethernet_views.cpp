/*
 * Builds the Qt windows for the Ethernet dialog models: three parameter dialogs on ParamView and
 * four sub-dialogs on SubView. Each view creates its widgets named with name_of(control id) and
 * wires user edits either straight into the model's public fields or into its action methods. Its
 * show_values override copies the model back into the widgets. Refreshes write a widget only when
 * its value differs, and a filling_ flag mutes selection signals while lists are rebuilt, so
 * showing the model does not echo back into it. The two exported functions pick the view by the
 * model's dynamic type.
 */
#include "qt/ethernet_views.h"

#include <QHeaderView>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTableWidget>

#include "ethernet/ether_list_dialog.h"
#include "ethernet/ether_remote_dialog.h"
#include "ethernet/ether_set_dialog.h"
#include "ethernet/ethernet_ids.h"
#include "ethernet/multi_ether_dialog.h"
#include "qt/ip_address_edit.h"

namespace commsetup {
namespace {

// A list column is as wide as its heading and this much.
constexpr int kHeadingMargin = 20;
// The lists show this many rows at least.
constexpr int kListRows = 6;

// A column heading: "\n" in the text breaks it into lines, so that long
// headings keep a list within the screen.
QString heading(int string_id) {
  // Resource strings carry a line break as the two characters backslash and n. Each pair is
  // replaced by a real newline, so such a heading shows on two lines.
  return to_qt(settings_string(string_id)).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

// A list as wide as its columns' headings and some rows high.
void fit_list(QTableWidget* list) {
  // fit_columns sizes the columns to their headings with kHeadingMargin to spare. The height then
  // allows for the header, six default-height rows and the frame on both sides, so even an empty
  // list shows room for six rows.
  plcresources::fit_columns(list, kHeadingMargin);
  list->setMinimumHeight(list->horizontalHeader()->sizeHint().height() +
                         kListRows * list->verticalHeader()->defaultSectionSize() + 2 * list->frameWidth());
}

// The validator accepts only ASCII digits, empty included, and max_length caps the count: 5 for
// ports, 2 or 3 for stations. It does not bound the value, so 99999 can be typed into a port.
// textEdited fires only for the user's typing, never for setText, so set_text in show_values never
// calls typed back.
QLineEdit* digit_edit(QWidget* parent, int id, int max_length, std::function<void(const std::string&)> typed) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name_of(id));
  e->setMaxLength(max_length);
  fit_to_chars(e, max_length);
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
  QObject::connect(e, &QLineEdit::textEdited, parent, [typed](const QString& t) { typed(t.toStdString()); });
  return e;
}

// Free text is handed on through from_qt, where digit_edit uses toStdString. Like digit_edit, the
// field reports only the user's own edits.
QLineEdit* text_edit(QWidget* parent, int id, std::function<void(const std::string&)> typed) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name_of(id));
  QObject::connect(e, &QLineEdit::textEdited, parent, [typed](const QString& t) { typed(from_qt(t)); });
  return e;
}

// cp932 picks to_qt for text held in the resource code page (the titles) instead of plain UTF-8.
// The text is written only when it differs, because setText moves the cursor to the end and would
// disturb a field the user is typing in when a handler refreshes it.
void set_text(QLineEdit* e, const std::string& text, bool cp932 = false) {
  const QString t = cp932 ? to_qt(text) : QString::fromStdString(text);
  if (e->text() != t) e->setText(t);
}

// The same write-only-on-change rule, for the address edit, which compares std::string text
// directly.
void set_address(CIpAddrEdit* e, const std::string& text) {
  if (e->text() != text) e->setText(text);
}

// A drop-down list of time-outs that reports the value chosen.
QComboBox* timeout_list(QWidget* parent, int id, std::span<const int> values, std::function<void(int)> chosen) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name_of(id));
  for (int v : values) c->addItem(QString::number(v), v);
  QObject::connect(c, &QComboBox::activated, parent, [c, chosen](int i) { chosen(c->itemData(i).toInt()); });
  return c;
}

// findData gives -1 for a value that is not in the list, and index -1 leaves the box with no
// current item rather than a stale one.
void show_timeout(QComboBox* c, int value) { c->setCurrentIndex(c->findData(value)); }

// After a refused OK the field the model names gets the focus with its
// text selected.
void focus_field(QWidget* dialog, int id) {
  // 0 means the model names no field; a name with no matching child is ignored too.
  if (id == 0) return;
  QWidget* w = dialog->findChild<QWidget*>(name_of(id));
  if (w == nullptr) return;
  w->setFocus();
  // Only line edits get their text selected, so the user can type over the refused value; other
  // widgets just take the focus.
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
}

// ---- the sub-dialogs ----

class SubView : public View {
 public:
  // The view holds the model by reference, and its title comes from the caption of the model's
  // dialog id.
  SubView(SubDialog& model, QWidget* parent) : View(model.dialog_id(), parent), sub_(model) {
    setWindowTitle(to_qt(dialog_caption(model.dialog_id())));
  }

 protected:
  // A reject does not close the window directly: it presses Cancel on the model through
  // act_and_show.
  void reject() override { act_and_show([this] { sub_.press_cancel(); }); }
  // The base View gets the end code and each control's enabled and visible state from these
  // overrides, all answered by the sub-dialog model.
  std::optional<int> end_code() const override { return sub_.end_code(); }
  bool model_enabled(int id) const override { return sub_.enabled(id); }
  bool model_visible(int id) const override { return sub_.visible(id); }
  // The stretch pushes the buttons to the right. OK runs the caller's action, while Cancel always
  // runs the model's press_cancel. Callers may append more buttons to the returned layout, as
  // EtherDetailView does with Help.
  QHBoxLayout* ok_cancel(std::function<void()> ok) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button(kIdOk, std::move(ok)));
    buttons->addWidget(button(kIdCancel, [this] { sub_.press_cancel(); }));
    return buttons;
  }
  SubDialog& sub_;
};

class EtherEditView final : public SubView {
 public:
  // Only the title goes through a model method (type_title). The other fields are written straight
  // into the model's public strings as they are typed, with no refresh.
  EtherEditView(EtherEditDialog& model, QWidget* parent) : SubView(model, parent), m_(model) {
    title_ = text_edit(this, kIdEditTitle, [this](const std::string& t) {
      m_.type_title(t);
      // t and m_.title are compared in the form from_qt produced. When type_title changed the
      // title, the field is rewritten so the user sees the model's text.
      if (m_.title != t) set_text(title_, m_.title, true);  // cut to its bytes
    });
    use_unit_ = check(kIdEditUseUnit, [this](bool on) { m_.use_unit = on; });
    own_port_ = digit_edit(this, kIdEditOwnPort, 5, [this](const std::string& t) { m_.own_port = t; });
    own_station_ = digit_edit(this, kIdEditOwnStation, 2, [this](const std::string& t) { m_.own_station = t; });
    address_ = new CIpAddrEdit(kIdEditDestAddress, this);
    address_->on_edited([this](const std::string& t) { m_.dest_address = t; });
    dest_port_ = digit_edit(this, kIdEditDestPort, 5, [this](const std::string& t) { m_.dest_port = t; });
    dest_station_ = digit_edit(this, kIdEditDestStation, 2, [this](const std::string& t) { m_.dest_station = t; });
    // The two lists offer ether_timeout_values() and connect_timeout_values(), and the chosen
    // number is stored as is.
    timeout_ = timeout_list(this, kIdEditTimeout, ether_timeout_values(), [this](int v) { m_.timeout = v; });
    connect_ = timeout_list(this, kIdEditConnectTimeout, connect_timeout_values(),
                            [this](int v) { m_.connect_timeout = v; });
    auto* grid = new QGridLayout;
    int row = 0;
    // add captures row by reference, so each call puts a label and a widget on the next row and
    // advances it. Full-width rows use row++ directly.
    auto add = [&](int label_id, QWidget* w) {
      grid->addWidget(label(label_id), row, 0);
      grid->addWidget(w, row, 1, Qt::AlignLeft);
      ++row;
    };
    add(kIdEditTitleLabel, title_);
    grid->addWidget(use_unit_, row++, 0, 1, 2);
    // The computer's and the destination's port and station, each in its
    // own group.
    grid->addWidget(
        group_of_rows(kIdEditOwnGroup,
                      {{label(kIdEditOwnPortLabel), own_port_, label(kIdEditOwnPortRange)},
                       {label(kIdEditOwnStationLabel), own_station_, label(kIdEditOwnStationRange)}}),
        row++, 0, 1, 2);
    grid->addWidget(
        group_of_rows(kIdEditDestGroup,
                      {{label(kIdEditDestAddressLabel), address_},
                       {label(kIdEditDestPortLabel), dest_port_, label(kIdEditDestPortRange)},
                       {label(kIdEditDestStationLabel), dest_station_, label(kIdEditDestStationRange)}}),
        row++, 0, 1, 2);
    add(kIdEditTimeoutLabel, timeout_);
    add(kIdEditConnectTimeoutLabel, connect_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(ok_cancel([this] { m_.press_ok(); }));
    const int kept[] = {kIdEditTitle, kIdEditOwnPort, kIdEditOwnStation, kIdEditDestAddress,
                        kIdEditDestPort, kIdEditDestStation, kIdEditTimeout, kIdEditConnectTimeout};
    plcresources::apply_font(dialog_font(), this, false, kept);
    // This must come last, since show_values touches every widget pointer set above.
    show_model();
  }

 private:
  void show_values() override {
    set_text(title_, m_.title, true);
    use_unit_->setChecked(m_.use_unit);
    set_text(own_port_, m_.own_port);
    set_text(own_station_, m_.own_station);
    set_address(address_, m_.dest_address);
    set_text(dest_port_, m_.dest_port);
    set_text(dest_station_, m_.dest_station);
    show_timeout(timeout_, m_.timeout);
    show_timeout(connect_, m_.connect_timeout);
    // Focus comes after every set_text, so the selection made by focus_field is not undone by a
    // later setText.
    focus_field(this, m_.focus());
  }
  EtherEditDialog& m_;
  QLineEdit* title_;
  QCheckBox* use_unit_;
  QLineEdit* own_port_;
  QLineEdit* own_station_;
  CIpAddrEdit* address_;
  QLineEdit* dest_port_;
  QLineEdit* dest_station_;
  QComboBox* timeout_;
  QComboBox* connect_;
};

class EtherListView final : public SubView {
 public:
  EtherListView(EtherListDialog& model, QWidget* parent) : SubView(model, parent), m_(model) {
    // One column per model column; the rows are created in show_values.
    table_ = new QTableWidget(0, EtherListDialog::kColumnCount, this);
    table_->setObjectName(name_of(kIdListView));
    // The table selects whole rows, several at a time, with no in-place editing; changes go
    // through the Add, Change and Delete buttons.
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    for (int c = 0; c < EtherListDialog::kColumnCount; ++c) {
      table_->setHorizontalHeaderItem(c, new QTableWidgetItem(heading(m_.column_header(c))));
      // Columns the model hides stay in the table but are hidden, so column numbers keep matching
      // the model's.
      table_->setColumnHidden(c, m_.column_hidden(c));
    }
    fit_list(table_);
    // The filter takes Delete and Ctrl+A on the table; see eventFilter.
    table_->installEventFilter(this);
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { act_and_show([&] { m_.sort_by(c); }); });
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
      // show_values clears and sets selections while it refills, and each change fires this
      // signal. The flag stops those half-built selections from being copied into the model.
      if (filling_) return;
      std::vector<std::size_t> rows;
      // Selection is by whole rows, so the first column's item tells whether a row is selected.
      // The row number equals the model's row index because show_values fills row r from row r.
      for (int r = 0; r < table_->rowCount(); ++r) {
        if (table_->item(r, 0) != nullptr && table_->item(r, 0)->isSelected()) rows.push_back(static_cast<std::size_t>(r));
      }
      m_.set_selection(rows);
      // Re-shows the rows from the model once it has taken the new selection.
      show_model();
    });
    connect(table_, &QTableWidget::cellDoubleClicked, this,
            [this](int r, int) { act_and_show([&] { m_.double_click(static_cast<std::size_t>(r)); }); });
    auto* side = new QVBoxLayout;
    side->addWidget(button(kIdListAdd, [this] { m_.press_add(); }));
    side->addWidget(button(kIdListChange, [this] { m_.press_change(); }));
    side->addWidget(button(kIdListDelete, [this] { m_.press_delete(); }));
    side->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(table_, 1);
    body->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(ok_cancel([this] { m_.press_select(); }));
    const int kept[] = {kIdListView};
    plcresources::apply_font(dialog_font(), this, false, kept);
    show_model();
  }

 protected:
  // Delete and Ctrl+A are taken from the table and handed to the model. Returning true keeps the
  // table's own Ctrl+A select-all from running, so the selection stays the model's.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == table_ && event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Delete) {
        act_and_show([this] { m_.press_delete(); });
        return true;
      }
      if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier) != 0) {
        act_and_show([this] { m_.select_all(); });
        return true;
      }
    }
    return SubView::eventFilter(watched, event);
  }

 private:
  void show_values() override {
    filling_ = true;
    // The row count is set first, then every cell is rebuilt as a new item on each refresh, row r
    // from the model's row r.
    table_->setRowCount(static_cast<int>(m_.row_count()));
    table_->clearSelection();
    for (std::size_t r = 0; r < m_.row_count(); ++r) {
      for (int c = 0; c < EtherListDialog::kColumnCount; ++c) {
        auto* item = new QTableWidgetItem(to_qt(m_.cell_text(r, c)));
        // Title, unit and update-time columns are left-aligned; every other column is
        // right-aligned.
        const bool left = c == EtherListDialog::kColTitle || c == EtherListDialog::kColUnit ||
                          c == EtherListDialog::kColUpdateTime;
        item->setTextAlignment(left ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(static_cast<int>(r), c, item);
        // Each item of a selected row is selected, which matches SelectRows. The signals this
        // fires are ignored while filling_ is set.
        item->setSelected(m_.selected(r));
      }
    }
    filling_ = false;
  }
  EtherListDialog& m_;
  QTableWidget* table_;
  bool filling_ = false;
};

class EtherDetailView final : public SubView {
 public:
  EtherDetailView(EtherDetailDialog& model, QWidget* parent) : SubView(model, parent), m_(model) {
    // The box's new state is ignored: the model toggles its own flag, and show_values sets the box
    // from per_station().
    switch_ = check(kIdDetailSwitch, [this](bool) { m_.toggle_per_station(); });
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(name_of(kIdDetailSlider));
    // The slider's limits are the model's kSliderLowest and kSliderHighest.
    slider_->setRange(EtherDetailDialog::kSliderLowest, EtherDetailDialog::kSliderHighest);
    connect(slider_, &QSlider::valueChanged, this, [this](int v) {
      // valueChanged also fires when show_values moves the slider. Comparing with the model's
      // position keeps that from calling move_slider again.
      if (v != m_.position()) act_and_show([&] { m_.move_slider(v); });
    });
    count_ = new QLabel(this);
    count_->setObjectName(name_of(kIdDetailCount));
    auto* grid = new QGridLayout;
    grid->addWidget(switch_, 0, 0, 1, 3);
    grid->addWidget(label(kIdDetailRemark), 1, 0, 1, 3);
    grid->addWidget(label(kIdDetailLowMemory), 2, 0);
    grid->addWidget(slider_, 2, 1);
    grid->addWidget(label(kIdDetailHighMemory), 2, 2);
    grid->addWidget(label(kIdDetailLowSpeed), 3, 0);
    grid->addWidget(label(kIdDetailHighSpeed), 3, 2);
    grid->addWidget(count_, 4, 0);
    grid->addWidget(label(kIdDetailCountLabel), 4, 1, 1, 2);
    grid->addWidget(label(kIdDetailNote), 5, 0, 1, 3);
    auto* buttons = ok_cancel([this] { m_.press_ok(); });
    buttons->addWidget(button(kIdDetailHelp, [this] { m_.press_help(); }));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The dialog's own font, for the record's language.
    font_.Create(m_.language() == 1 ? 1 : 0);
    // No controls are listed as kept, unlike in the other views.
    plcresources::apply_font(font_, this, false, {});
    show_model();
  }

 private:
  void show_values() override {
    switch_->setChecked(m_.per_station());
    if (slider_->value() != m_.position()) slider_->setValue(m_.position());
    // The count text is taken as UTF-8 through fromStdString, not through to_qt.
    count_->setText(QString::fromStdString(m_.count_text()));
  }
  EtherDetailDialog& m_;
  plcresources::CDlgFont font_;
  QCheckBox* switch_;
  QSlider* slider_;
  QLabel* count_;
};

class EtherDestView final : public SubView {
 public:
  EtherDestView(EtherDestDialog& model, QWidget* parent) : SubView(model, parent), m_(model) {
    use_unit_ = check(kIdTargetUseUnit, [this](bool on) { m_.use_unit = on; });
    // Station allows 3 digits, unlike the 2 of the other station fields. Typing goes through
    // type_station and then a full refresh, since show_values also rewrites the read-only
    // computer-port field from computer_port().
    station_ = digit_edit(this, kIdTargetStation, 3, [this](const std::string& t) {
      m_.type_station(t);
      show_model();
    });
    address_ = new CIpAddrEdit(kIdTargetAddress, this);
    address_->on_edited([this](const std::string& t) { m_.address = t; });
    port_ = digit_edit(this, kIdTargetPort, 5, [this](const std::string& t) { m_.port = t; });
    // The field is read-only and written only from the model, so it has no edit handler.
    computer_port_ = new QLineEdit(this);
    computer_port_->setObjectName(name_of(kIdTargetComputerPort));
    computer_port_->setReadOnly(true);
    auto* grid = new QGridLayout;
    grid->addWidget(use_unit_, 0, 0, 1, 3);
    grid->addWidget(label(kIdTargetStationLabel), 1, 0);
    grid->addWidget(station_, 1, 1);
    grid->addWidget(label(kIdTargetStationRange), 1, 2);
    grid->addWidget(label(kIdTargetAddressLabel), 2, 0);
    grid->addWidget(address_, 2, 1);
    grid->addWidget(label(kIdTargetPortLabel), 3, 0);
    grid->addWidget(port_, 3, 1);
    grid->addWidget(label(kIdTargetPortRange), 3, 2);
    grid->addWidget(label(kIdTargetComputerPortLabel), 4, 0);
    grid->addWidget(computer_port_, 4, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(ok_cancel([this] { m_.press_ok(); }));
    const int kept[] = {kIdTargetStation, kIdTargetAddress, kIdTargetPort, kIdTargetComputerPort};
    plcresources::apply_font(dialog_font(), this, false, kept);
    show_model();
  }

 private:
  void show_values() override {
    use_unit_->setChecked(m_.use_unit);
    set_text(station_, m_.station);
    set_address(address_, m_.address);
    set_text(port_, m_.port);
    set_text(computer_port_, m_.computer_port());
    focus_field(this, m_.focus());
  }
  EtherDestDialog& m_;
  QCheckBox* use_unit_;
  QLineEdit* station_;
  CIpAddrEdit* address_;
  QLineEdit* port_;
  QLineEdit* computer_port_;
};

// ---- the parameter dialogs ----

class EtherSetView final : public ParamView {
 public:
  EtherSetView(EtherSetDialog& model, QWidget* parent) : ParamView(model, parent), m_(model) {
    title_ = text_edit(this, kIdSetTitle, [this](const std::string& t) {
      m_.type_title(t);
      if (m_.title != t) set_text(title_, m_.title, true);  // cut to its bytes
    });
    // The check boxes ignore their new state and call the model's toggle methods, leaving the
    // model to decide what show_values shows.
    use_unit_ = check(kIdSetUseUnit, [this](bool) { m_.toggle_use_unit(); });
    auto_ = check(kIdSetAutoAddress, [this](bool) { m_.toggle_auto_address(); });
    own_address_ = new CIpAddrEdit(kIdSetOwnAddress, this);
    own_address_->on_edited([this](const std::string& t) { m_.own_address = t; });
    own_port_ = digit_edit(this, kIdSetOwnPort, 5, [this](const std::string& t) { m_.own_port = t; });
    own_station_ = digit_edit(this, kIdSetOwnStation, 2, [this](const std::string& t) { m_.own_station = t; });
    dest_address_ = new CIpAddrEdit(kIdSetDestAddress, this);
    dest_address_->on_edited([this](const std::string& t) { m_.dest_address = t; });
    dest_port_ = digit_edit(this, kIdSetDestPort, 5, [this](const std::string& t) { m_.dest_port = t; });
    dest_station_ = digit_edit(this, kIdSetDestStation, 2, [this](const std::string& t) { m_.dest_station = t; });
    timeout_ = timeout_list(this, kIdSetTimeout, ether_timeout_values(), [this](int v) { m_.timeout = v; });
    connect_ = timeout_list(this, kIdSetConnectTimeout, connect_timeout_values(),
                            [this](int v) { m_.connect_timeout = v; });
    transfer_ = check(kIdSetTransfer, [this](bool) { m_.toggle_transfer(); });
    // Rows go into body_ with three columns; range labels sit in the third.
    int row = 0;
    auto add = [&](int label_id, QWidget* w, int range_id = 0) {
      body_->addWidget(label(label_id), row, 0);
      body_->addWidget(w, row, 1, Qt::AlignLeft);
      if (range_id != 0) body_->addWidget(label(range_id), row, 2);
      ++row;
    };
    add(kIdSetTitleLabel, title_);
    body_->addWidget(use_unit_, row++, 0, 1, 3);
    // The own group opens with the auto-address box on a row of its own.
    body_->addWidget(group_of_rows(kIdSetOwnGroup,
                                   {{auto_},
                                    {label(kIdSetOwnAddressLabel), own_address_},
                                    {label(kIdSetOwnPortLabel), own_port_, label(kIdSetOwnPortRange)},
                                    {label(kIdSetOwnStationLabel), own_station_, label(kIdSetOwnStationRange)}}),
                     row++, 0, 1, 3);
    body_->addWidget(group_of_rows(kIdSetDestGroup,
                                   {{label(kIdSetDestAddressLabel), dest_address_},
                                    {label(kIdSetDestPortLabel), dest_port_, label(kIdSetDestPortRange)},
                                    {label(kIdSetDestStationLabel), dest_station_, label(kIdSetDestStationRange)}}),
                     row++, 0, 1, 3);
    add(kIdSetTimeoutLabel, timeout_);
    add(kIdSetConnectTimeoutLabel, connect_);
    // The transfer box, its label and the transfer-settings button share one row; the list,
    // add-to-list and browse buttons share the next.
    body_->addWidget(transfer_, row, 0);
    body_->addWidget(label(kIdSetTransferLabel), row, 1);
    body_->addWidget(button(kIdSetTransferSettings, [this] { m_.press_transfer_settings(); }), row++, 2);
    body_->addWidget(button(kIdSetList, [this] { m_.press_list(); }), row, 0);
    body_->addWidget(button(kIdSetAddToList, [this] { m_.press_add_to_list(); }), row, 1);
    body_->addWidget(button(kIdSetBrowse, [this] { m_.press_browse(); }), row++, 2);
    // Inserted at index 1 of buttons_, so Initialise comes second in that row.
    buttons_->insertWidget(1, button(kIdSetInitialise, [this] { m_.press_initialise(); }));
    finish();
  }

 private:
  void show_values() override {
    set_text(title_, m_.title, true);
    use_unit_->setChecked(m_.use_unit);
    auto_->setChecked(m_.auto_address);
    set_address(own_address_, m_.own_address);
    set_text(own_port_, m_.own_port);
    set_text(own_station_, m_.own_station);
    set_address(dest_address_, m_.dest_address);
    set_text(dest_port_, m_.dest_port);
    set_text(dest_station_, m_.dest_station);
    show_timeout(timeout_, m_.timeout);
    show_timeout(connect_, m_.connect_timeout);
    transfer_->setChecked(m_.transfer);
    focus_field(this, m_.focus());
  }
  EtherSetDialog& m_;
  QLineEdit* title_;
  QCheckBox* use_unit_;
  QCheckBox* auto_;
  CIpAddrEdit* own_address_;
  QLineEdit* own_port_;
  QLineEdit* own_station_;
  CIpAddrEdit* dest_address_;
  QLineEdit* dest_port_;
  QLineEdit* dest_station_;
  QComboBox* timeout_;
  QComboBox* connect_;
  QCheckBox* transfer_;
};

class EtherRemoteView final : public ParamView {
 public:
  EtherRemoteView(EtherRemoteDialog& model, QWidget* parent) : ParamView(model, parent), m_(model) {
    auto_ = check(kIdRemoteAutoAddress, [this](bool) { m_.toggle_auto_address(); });
    address_ = new CIpAddrEdit(kIdRemoteAddress, this);
    address_->on_edited([this](const std::string& t) { m_.address = t; });
    body_->addWidget(auto_, 0, 0, 1, 2);
    body_->addWidget(label(kIdRemoteAddressLabel), 1, 0);
    body_->addWidget(address_, 1, 1);
    // Detail is appended at the end of the button row rather than inserted.
    buttons_->addWidget(button(kIdRemoteDetail, [this] { m_.press_detail(); }));
    finish();
  }

 private:
  void show_values() override {
    auto_->setChecked(m_.auto_address);
    set_address(address_, m_.address);
  }
  EtherRemoteDialog& m_;
  QCheckBox* auto_;
  CIpAddrEdit* address_;
};

class MultiEtherView final : public ParamView {
 public:
  MultiEtherView(MultiEtherDialog& model, QWidget* parent) : ParamView(model, parent), m_(model) {
    auto_ = check(kIdMultiAutoAddress, [this](bool) { m_.toggle_auto_address(); });
    own_address_ = new CIpAddrEdit(kIdMultiOwnAddress, this);
    own_address_->on_edited([this](const std::string& t) { m_.own_address = t; });
    first_port_ = digit_edit(this, kIdMultiFirstPort, 5, [this](const std::string& t) { m_.first_port = t; });
    // editingFinished fires on Return or when the field loses focus, and only then is
    // leave_first_port run; typing alone just stores the text.
    connect(first_port_, &QLineEdit::editingFinished, this, [this] { act_and_show([this] { m_.leave_first_port(); }); });
    own_station_ = digit_edit(this, kIdMultiOwnStation, 2, [this](const std::string& t) { m_.own_station = t; });
    link_unit_ = check(kIdMultiLinkUnit, [this](bool) { m_.toggle_link_unit(); });
    single_use_unit_ = check(kIdMultiSingleUseUnit, [this](bool) { m_.toggle_single_use_unit(); });
    single_address_ = new CIpAddrEdit(kIdMultiSingleAddress, this);
    single_address_->on_edited([this](const std::string& t) { m_.single_address = t; });
    single_port_ = digit_edit(this, kIdMultiSinglePort, 5, [this](const std::string& t) { m_.single_port = t; });
    single_station_ = digit_edit(this, kIdMultiSingleStation, 2, [this](const std::string& t) { m_.single_station = t; });
    timeout_ = timeout_list(this, kIdMultiTimeout, ether_timeout_values(), [this](int v) { m_.timeout = v; });
    connect_ = timeout_list(this, kIdMultiConnectTimeout, connect_timeout_values(),
                            [this](int v) { m_.connect_timeout = v; });
    port_label_ = label(kIdMultiPortLabel);
    // Five fixed columns: station, address, port, computer port and unit. They match the headers
    // below and the cells built in show_values.
    list_ = new QTableWidget(0, 5, this);
    list_->setObjectName(name_of(kIdMultiList));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    // Headings do not react to clicks; this list is never sorted.
    list_->horizontalHeader()->setSectionsClickable(false);
    const int headers[] = {kStrColumnDestStation, kStrColumnDestAddress, kStrColumnDestPort, kStrColumnComputerPort,
                           kStrColumnUnit};
    for (int c = 0; c < 5; ++c) list_->setHorizontalHeaderItem(c, new QTableWidgetItem(heading(headers[c])));
    fit_list(list_);
    list_->installEventFilter(this);
    // The selection is passed to the model as station numbers read from each row's UserRole data,
    // not as row indices.
    connect(list_, &QTableWidget::itemSelectionChanged, this, [this] {
      if (filling_) return;
      std::vector<int> stations;
      for (int r = 0; r < list_->rowCount(); ++r) {
        if (list_->item(r, 0) != nullptr && list_->item(r, 0)->isSelected()) stations.push_back(list_->item(r, 0)->data(Qt::UserRole).toInt());
      }
      m_.set_selection(stations);
      show_model();
    });
    int row = 0;
    body_->addWidget(group_of_rows(kIdMultiOwnGroup,
                                   {{auto_},
                                    {label(kIdMultiAddressLabel), own_address_},
                                    {port_label_, first_port_, label(kIdMultiPortRange)},
                                    {label(kIdMultiStationLabel), own_station_, label(kIdMultiStationRange)}}),
                     row++, 0, 1, 3);
    body_->addWidget(link_unit_, row++, 0, 1, 3);
    body_->addWidget(
        group_of_rows(kIdMultiSingleGroup,
                      {{single_use_unit_},
                       {label(kIdMultiSingleAddressLabel), single_address_},
                       {label(kIdMultiSinglePortLabel), single_port_, label(kIdMultiSinglePortRange)},
                       {label(kIdMultiSingleStationLabel), single_station_, label(kIdMultiSingleStationRange)}}),
        row++, 0, 1, 3);
    body_->addWidget(list_, row++, 0, 1, 3);
    auto* list_buttons = new QHBoxLayout;
    list_buttons->addWidget(button(kIdMultiAdd, [this] { m_.press_add(); }));
    list_buttons->addWidget(button(kIdMultiChange, [this] { m_.press_change(); }));
    list_buttons->addWidget(button(kIdMultiDelete, [this] { m_.press_delete(); }));
    body_->addLayout(list_buttons, row++, 0, 1, 3);
    body_->addWidget(label(kIdMultiTimeoutLabel), row, 0);
    body_->addWidget(timeout_, row++, 1, Qt::AlignLeft);
    body_->addWidget(label(kIdMultiConnectTimeoutLabel), row, 0);
    body_->addWidget(connect_, row++, 1, Qt::AlignLeft);
    // Initialise goes second in the button row, as in EtherSetView.
    buttons_->insertWidget(1, button(kIdMultiInitialise, [this] { m_.press_initialise(); }));
    finish();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Return and Enter are dropped at the list. Returning true ends the event there, so neither
      // the list nor any parent sees it.
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return true;
      if (key->key() == Qt::Key_Delete) {
        act_and_show([this] { m_.press_delete(); });
        return true;
      }
      if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier) != 0) {
        act_and_show([this] { m_.select_all(); });
        return true;
      }
    }
    return ParamView::eventFilter(watched, event);
  }

 private:
  void show_values() override {
    auto_->setChecked(m_.auto_address);
    set_address(own_address_, m_.own_address);
    set_text(first_port_, m_.first_port);
    set_text(own_station_, m_.own_station);
    link_unit_->setChecked(m_.link_unit);
    single_use_unit_->setChecked(m_.single_use_unit);
    set_address(single_address_, m_.single_address);
    set_text(single_port_, m_.single_port);
    set_text(single_station_, m_.single_station);
    show_timeout(timeout_, m_.timeout);
    show_timeout(connect_, m_.connect_timeout);
    // The port label follows link_unit: kStrPortLabel when it is set, kStrFirstPortLabel when it
    // is not.
    port_label_->setText(to_qt(settings_string(m_.link_unit ? kStrPortLabel : kStrFirstPortLabel)));
    filling_ = true;
    // The rows are taken as a copy. The index r only places a row; a row is identified by its
    // station number.
    const std::vector<MultiEtherEntry> rows = m_.rows();
    list_->setRowCount(static_cast<int>(rows.size()));
    list_->clearSelection();
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const MultiEtherEntry& e = rows[r];
      // The unit column reads kStrUnitUsed only when header is 1; any other value shows as not
      // used.
      const std::string cells[] = {m_.station_text(e.station), e.address, std::to_string(e.port),
                                   std::to_string(e.computer_port),
                                   settings_string(e.header == 1 ? kStrUnitUsed : kStrUnitNotUsed)};
      for (int c = 0; c < 5; ++c) {
        auto* item = new QTableWidgetItem(to_qt(cells[c]));
        // Every cell carries the station, although the selection handler reads only column 0.
        item->setData(Qt::UserRole, e.station);
        // Only column 4, the unit, is left-aligned.
        item->setTextAlignment(c == 4 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
        list_->setItem(static_cast<int>(r), c, item);
        // Selection is looked up by station, so it follows the entry whatever its row.
        item->setSelected(m_.selected(e.station));
      }
    }
    filling_ = false;
    // Focus is set after the refill, once filling_ is cleared.
    focus_field(this, m_.focus());
  }
  MultiEtherDialog& m_;
  QCheckBox* auto_;
  CIpAddrEdit* own_address_;
  QLineEdit* first_port_;
  QLineEdit* own_station_;
  QCheckBox* link_unit_;
  QCheckBox* single_use_unit_;
  CIpAddrEdit* single_address_;
  QLineEdit* single_port_;
  QLineEdit* single_station_;
  QComboBox* timeout_;
  QComboBox* connect_;
  QLabel* port_label_;
  QTableWidget* list_;
  bool filling_ = false;
};

}  // namespace

// Returns the view for whichever of the three Ethernet parameter models dialog is, found by
// dynamic_cast, or nullptr for any other model. The view keeps a reference to the model.
std::unique_ptr<ParamView> make_ethernet_view(ParamDialog& dialog, QWidget* parent) {
  if (auto* set = dynamic_cast<EtherSetDialog*>(&dialog)) return std::make_unique<EtherSetView>(*set, parent);
  if (auto* remote = dynamic_cast<EtherRemoteDialog*>(&dialog)) {
    return std::make_unique<EtherRemoteView>(*remote, parent);
  }
  if (auto* multi = dynamic_cast<MultiEtherDialog*>(&dialog)) return std::make_unique<MultiEtherView>(*multi, parent);
  return nullptr;
}

// Builds the view for one of the four Ethernet sub-dialog models and runs it modally. Returns
// nullopt only when dialog is none of them. The view is destroyed before returning, while the
// model lives on.
std::optional<int> run_ethernet_sub_dialog(SubDialog& dialog, QWidget* parent) {
  std::unique_ptr<View> view;
  if (auto* list = dynamic_cast<EtherListDialog*>(&dialog)) view = std::make_unique<EtherListView>(*list, parent);
  else if (auto* edit = dynamic_cast<EtherEditDialog*>(&dialog)) view = std::make_unique<EtherEditView>(*edit, parent);
  else if (auto* detail = dynamic_cast<EtherDetailDialog*>(&dialog)) {
    view = std::make_unique<EtherDetailView>(*detail, parent);
  } else if (auto* dest = dynamic_cast<EtherDestDialog*>(&dialog)) {
    view = std::make_unique<EtherDestView>(*dest, parent);
  }
  if (!view) return std::nullopt;
  // A model that already has an end code is not shown at all.
  if (!dialog.end_code()) view->exec();
  // A window that ends while the model still has no end code counts as Cancel.
  if (!dialog.end_code()) dialog.press_cancel();
  return dialog.end_code();
}

}  // namespace commsetup
