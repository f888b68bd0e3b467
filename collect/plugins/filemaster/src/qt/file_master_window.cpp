/*
 * The Qt window of the file-master editor, kept in step with a FileMasterEditor model. Each widget
 * gets a numeric object name through control_name, so tests and the host can find it by that id.
 * Menus, combos, buttons and the scroll bar send user actions to model methods. show_model refills
 * every widget from the model, and push_fields copies typed text back. The filling_ flag is set
 * while widgets are refilled, so the signals that the refill itself causes are not sent back to
 * the model. The file name and the record quantity each sit in a two-page stack, with the edit on
 * page 0 and a red label showing the same text on page 1 while the model holds an input error.
 */
#include "qt/file_master_window.h"

#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>

#include "editorkit/qt/text.h"

namespace filemaster {
namespace {

using editorkit::control_name;
using editorkit::from_qt;
using editorkit::to_qt;

// Control ids, passed to control_name as the object names of the widgets. The window test finds
// the definition list as "200" and the full-event combo as "230".
constexpr int kStatusLine = 300;
constexpr int kDefinitionList = 200;
constexpr int kComment = 420;
constexpr int kFileName = 410;
constexpr int kFileNameError = 320;
constexpr int kQuantity = 430;
constexpr int kQuantityError = 330;
constexpr int kWriteMode = 210;
constexpr int kDisplayEvent = 270;
constexpr int kWhenFull = 220;
constexpr int kFullEvent = 230;
constexpr int kType = 240;
constexpr int kMethod = 250;
constexpr int kDecimals = 260;
constexpr int kScrollBar = 500;

// Index i is the text shown for field type code i. The Type combo hands its index straight to
// choose_type, and type_name maps a stored code back to its text, so this order has to match the
// type codes.
const char* const kTypeNames[] = {"None", "Date", "Time", "Char.", "Integer", "Real num."};

// A code outside 0 to 5 shows as an empty button text instead of indexing past the six names.
QString type_name(int type) {
  return type >= 0 && type < 6 ? kTypeNames[type] : QString();
}

class FileMasterWindow final : public editorkit::EditorWindow {
 public:
  FileMasterWindow(FileMasterEditor& model, QWidget* owner)
      : EditorWindow(model, owner, kStatusLine), model_(model) {
    build_menus([this](QMenuBar* bar) {
      QMenu* edit = bar->addMenu(tr("&Edit"));
      // The paste action is kept because show_model enables it only when the model can paste. The
      // window test finds it disabled until Copy ("54") is triggered.
      paste_ = add_action(edit, "Paste saved contents(&P)", control_name(53),
                          [this] { model_.command_paste(); });
      add_action(edit, "Copy saved contents(&C)", control_name(54),
                 [this] { model_.command_copy(); });
      add_action(edit, "Cut saved contents(&D)", control_name(55),
                 [this] { model_.command_cut(); });
      edit->addSeparator();
      add_action(edit, "Delete file(&K)", control_name(56),
                 [this] { model_.command_delete_file(); });
    });
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* form = new QFormLayout;
    list_ = combo(kDefinitionList, {});
    // The list is filled once here with one line per definition. show_model later only rewrites
    // the texts, so the item count stays as it was built (600 in the tests).
    for (const std::string& line : model_.list_lines()) list_->addItem(to_qt(line));
    connect(list_, &QComboBox::activated, this,
            [this](int index) { run([this, index] { model_.choose_definition(index + 1); }); });
    form->addRow(tr("File No."), list_);
    comment_ = edit(kComment, kCommentChars);
    form->addRow(tr("Comment"), comment_);
    // The 257-character limit equals kNameBytes, the longest name check_name_text accepts.
    name_ = edit(kFileName, 257);
    // Wide enough for 58 'x' characters of the edit's own font, whatever the length limit is.
    name_->setMinimumWidth(name_->fontMetrics().horizontalAdvance(QString(58, 'x')));
    name_error_ = error_display(kFileNameError, fixed, Qt::AlignLeft | Qt::AlignVCenter);
    form->addRow(tr("File name"), stacked(name_, name_error_, name_stack_));
    // Five characters hold 30000, the largest quantity the editor tests accept; 30001 is refused.
    quantity_ = edit(kQuantity, 5);
    quantity_error_ = error_display(kQuantityError, fixed, Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(tr("Record quantity"), stacked(quantity_, quantity_error_, quantity_stack_));
    write_mode_ =
        combo(kWriteMode, {tr("Insert at beginning of file"), tr("Insert at end of file")});
    connect(write_mode_, &QComboBox::activated, this,
            [this](int i) { run([this, i] { model_.set_write_mode(i); }); });
    form->addRow(tr("Write mode"), write_mode_);
    QStringList events{tr("No")};
    // Item 0 is "No" and item e+1 is event_text(e). With the 1600 events the window test counts,
    // that makes 1601 items. For example, index 176 is event 175, "10F". Both event combos share
    // this list.
    for (int e = 0; e < kEvents; ++e) events << QString::fromStdString(event_text(e));
    display_event_ = combo(kDisplayEvent, events);
    connect(display_event_, &QComboBox::activated, this,
            [this](int i) { run([this, i] { model_.set_display_event(i); }); });
    form->addRow(tr("Display renewal event V"), display_event_);
    when_full_ = combo(kWhenFull, {tr("Continue processing"), tr("Stop processing")});
    connect(when_full_, &QComboBox::activated, this,
            [this](int i) { run([this, i] { model_.set_when_full(i); }); });
    form->addRow(tr("When the file is full"), when_full_);
    full_event_ = combo(kFullEvent, events);
    connect(full_event_, &QComboBox::activated, this,
            [this](int i) { run([this, i] { model_.set_full_event(i); }); });
    form->addRow(tr("Set the event to turn on when full V"), full_event_);
    content()->addLayout(form);

    auto* types = new QGroupBox(tr("Specify field type"), this);
    auto* type_layout = new QFormLayout(types);
    QStringList type_names;
    for (const char* name : kTypeNames) type_names << tr(name);
    type_ = combo(kType, type_names, types);
    // The Type combo passes its index as the type code. The choice is only stored, and apply_type
    // on a row button uses it later.
    connect(type_, &QComboBox::activated, this, [this](int i) { model_.choose_type(i); });
    type_layout->addRow(tr("Type"), type_);
    method_ = combo(kMethod, {tr("Only specified"), tr("All after specified field")}, types);
    connect(method_, &QComboBox::activated, this, [this](int i) {
      // Index 1 is "All after specified field". Any other index gives only_specified.
      model_.choose_method(i == 1 ? Method::all_after : Method::only_specified);
    });
    type_layout->addRow(tr("Method"), method_);
    QStringList decimals{tr("No")};
    // Index d means d digits after the point, and index 0 is "No". Each number is padded to width
    // 2, so " 1" lines up under "16". show_model clamps the stored value to this range of 0 to 16.
    for (int d = 1; d <= 16; ++d) decimals << QString("%1").arg(d, 2);
    decimals_ = combo(kDecimals, decimals, types);
    connect(decimals_, &QComboBox::activated, this,
            [this](int i) { run([this, i] { model_.set_decimals(i); }); });
    type_layout->addRow(tr("Digits after the decimal point"), decimals_);
    content()->addWidget(types);

    auto* fields = new QGroupBox(tr("Fields"), this);
    auto* field_layout = new QHBoxLayout(fields);
    auto* grid = new QGridLayout;
    // Each shown row r has a number label (id 310+r), a type button (100+r) and a comment edit
    // (440+r). With first_row 1, label "314" shows field 5. A button applies the chosen type to
    // row r, and the model turns the row into a field number using first_row.
    for (int r = 0; r < kShownRows; ++r) {
      number_[r] = new QLabel(fields);
      number_[r]->setObjectName(control_name(310 + r));
      number_[r]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      type_button_[r] = new QPushButton(fields);
      type_button_[r]->setObjectName(control_name(100 + r));
      type_button_[r]->setAutoDefault(false);
      connect(type_button_[r], &QPushButton::clicked, this,
              [this, r] { run([this, r] { model_.apply_type(r); }); });
      field_comment_[r] = new QLineEdit(fields);
      field_comment_[r]->setObjectName(control_name(440 + r));
      field_comment_[r]->setMaxLength(kFieldCommentChars);
      grid->addWidget(number_[r], r, 0);
      grid->addWidget(type_button_[r], r, 1);
      grid->addWidget(field_comment_[r], r, 2);
    }
    // Only the first and last comment edits are watched: Tab past the last row and Backtab before
    // the first are handled in eventFilter.
    field_comment_[0]->installEventFilter(this);
    field_comment_[kShownRows - 1]->installEventFilter(this);
    grid->setColumnStretch(2, 1);
    field_layout->addLayout(grid, 1);
    scroll_ = new QScrollBar(Qt::Vertical, fields);
    scroll_->setObjectName(control_name(kScrollBar));
    scroll_->setRange(FileMasterEditor::kScroll.first, FileMasterEditor::kScroll.last);
    scroll_->setPageStep(FileMasterEditor::kScroll.page);
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
      // show_model sets the value while filling_ is true. Without this check, every refill would
      // send a thumb scroll back to the model.
      if (!filling_) run([this, value] { model_.scroll(editorkit::ScrollAction::thumb, value); });
    });
    field_layout->addWidget(scroll_);
    content()->addWidget(fields);
    show_model();
    status_line()->setText(to_qt(model_.status()));
  }

 protected:
  // Name and quantity are pushed only while the definition is not collected. show_model disables
  // those edits in that state, so their text is not written into the model then.
  void push_fields() override {
    model_.set_comment(from_qt(comment_->text()));
    if (!model_.collected()) {
      model_.set_name_text(from_qt(name_->text()));
      model_.set_quantity_text(from_qt(quantity_->text()));
    }
    for (int r = 0; r < kShownRows; ++r)
      model_.set_field_comment(r, from_qt(field_comment_[r]->text()));
  }

  void show_model() override {
    // Raised for the whole refill, so setValue and setCurrentIndex signals, and focus changes, are
    // ignored until it drops again.
    filling_ = true;
    const UserFileDefinition& d = model_.definition();
    // Rewrites the existing items in place. list_lines must have at least as many entries as the
    // list has items.
    for (int i = 0; i < list_->count(); ++i) {
      list_->setItemText(i, to_qt(model_.list_lines()[static_cast<std::size_t>(i)]));
    }
    list_->setCurrentIndex(model_.current() - 1);
    comment_->setText(to_qt(model_.comment()));
    name_->setText(to_qt(model_.name_text()));
    // The error label is given the same text as the edit, so switching to page 1 shows the
    // rejected text on red.
    name_error_->setText(to_qt(model_.name_text()));
    name_stack_->setCurrentIndex(model_.name_error() ? 1 : 0);
    quantity_->setText(to_qt(model_.quantity_text()));
    quantity_error_->setText(to_qt(model_.quantity_text()));
    quantity_stack_->setCurrentIndex(model_.quantity_error() ? 1 : 0);
    for (QWidget* w : {static_cast<QWidget*>(name_), static_cast<QWidget*>(quantity_),
                       static_cast<QWidget*>(write_mode_)}) {
      // A collected definition keeps its name, quantity and write mode, so those three controls
      // are disabled. The comment and the field comments stay editable.
      w->setEnabled(!model_.collected());
    }
    // Only the stored value 1 selects the second item; any other value shows the first.
    write_mode_->setCurrentIndex(d.write_mode == 1 ? 1 : 0);
    when_full_->setCurrentIndex(d.when_full == 1 ? 1 : 0);
    // These helpers map the stored events to combo indexes. A new definition, with full_event "-1"
    // and display_event 0xFFFF, gives index 0, "No".
    display_event_->setCurrentIndex(display_event_index(d));
    full_event_->setCurrentIndex(full_event_index(d));
    decimals_->setCurrentIndex(std::clamp<int>(d.decimals, 0, 16));
    for (int r = 0; r < kShownRows; ++r) {
      // Fields are numbered from 1 and stored from index 0. For example, first_row 3 and row 2
      // give field 5, stored at fields[4].
      const int field = model_.first_row() + r;
      number_[r]->setText(QString::number(field));
      type_button_[r]->setText(type_name(d.fields[field - 1].type));
      field_comment_[r]->setText(to_qt(editorkit::text_of(d.fields[field - 1].comment)));
    }
    // The bar shows the first shown field number, inside filling_ so no scroll goes back to the
    // model.
    scroll_->setValue(model_.first_row());
    paste_->setEnabled(model_.can_paste());
    filling_ = false;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Leaving the name or quantity edit starts that input's check. Focus changes during a refill
    // are ignored. The comment edit also has this filter but no check here.
    if (event->type() == QEvent::FocusOut && !filling_) {
      if (watched == name_) run([this] { model_.file_name_left(); });
      if (watched == quantity_) run([this] { model_.quantity_left(); });
    }
    if (event->type() == QEvent::MouseButtonPress) {
      // A click on the red label clears the error, puts the cursor back in the edit, and is
      // consumed so it goes no further.
      if (watched == name_error_) {
        run([this] { model_.clear_name_error(); });
        name_->setFocus();
        return true;
      }
      if (watched == quantity_error_) {
        run([this] { model_.clear_quantity_error(); });
        quantity_->setFocus();
        return true;
      }
    }
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // When tab_forward returns true, focus stays on the last row's comment. Otherwise it goes
      // round to the definition list. Either way, Qt's own Tab handling is skipped.
      if (watched == field_comment_[kShownRows - 1] && key == Qt::Key_Tab) {
        bool moved = false;
        run([this, &moved] { moved = model_.tab_forward(); });
        (moved ? static_cast<QWidget*>(field_comment_[kShownRows - 1]) : list_)->setFocus();
        return true;
      }
      // Mirrors the Tab case: when tab_backward returns false, focus moves to the first row's type
      // button.
      if (watched == field_comment_[0] && key == Qt::Key_Backtab) {
        bool moved = false;
        run([this, &moved] { moved = model_.tab_backward(); });
        (moved ? static_cast<QWidget*>(field_comment_[0]) : type_button_[0])->setFocus();
        return true;
      }
    }
    return EditorWindow::eventFilter(watched, event);
  }

 private:
  // Without a parent the combo belongs to the window. The type-group combos pass their group box
  // instead.
  QComboBox* combo(int id, const QStringList& items, QWidget* parent = nullptr) {
    auto* box = new QComboBox(parent != nullptr ? parent : this);
    box->setObjectName(control_name(id));
    box->addItems(items);
    return box;
  }

  // Every edit made here is watched, which gives name_ and quantity_ their focus-out checks.
  QLineEdit* edit(int id, int length) {
    auto* e = new QLineEdit(this);
    e->setObjectName(control_name(id));
    e->setMaxLength(length);
    e->installEventFilter(this);
    return e;
  }

  // Watched so that a click on it can clear the error. The fixed font is used for both error
  // labels.
  QLabel* error_display(int id, const QFont& font, Qt::Alignment alignment) {
    auto* label = new QLabel(this);
    label->setObjectName(control_name(id));
    label->setFont(font);
    label->setAlignment(alignment);
    label->setStyleSheet("color: black; background: red;");
    label->installEventFilter(this);
    return label;
  }

  // Stores the new stack through the reference member argument, then locks its height to the
  // field's size hint so that switching pages does not change the form's layout.
  QStackedWidget* stacked(QWidget* field, QWidget* error, QStackedWidget*& stack) {
    stack = new QStackedWidget(this);
    stack->addWidget(field);
    stack->addWidget(error);
    stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    stack->setFixedHeight(field->sizeHint().height());
    return stack;
  }

  // A reference to the session passed to make_file_master_window. The window must not outlive it.
  FileMasterEditor& model_;
  QAction* paste_ = nullptr;
  QComboBox* list_ = nullptr;
  QLineEdit* comment_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLabel* name_error_ = nullptr;
  QStackedWidget* name_stack_ = nullptr;
  QLineEdit* quantity_ = nullptr;
  QLabel* quantity_error_ = nullptr;
  QStackedWidget* quantity_stack_ = nullptr;
  QComboBox* write_mode_ = nullptr;
  QComboBox* display_event_ = nullptr;
  QComboBox* when_full_ = nullptr;
  QComboBox* full_event_ = nullptr;
  QComboBox* type_ = nullptr;
  QComboBox* method_ = nullptr;
  QComboBox* decimals_ = nullptr;
  QLabel* number_[kShownRows]{};
  QPushButton* type_button_[kShownRows]{};
  QLineEdit* field_comment_[kShownRows]{};
  QScrollBar* scroll_ = nullptr;
  // True only inside show_model. It guards scroll and focus-out handling against echoes of the
  // refill.
  bool filling_ = false;
};

}  // namespace

// The session must really be a FileMasterEditor: static_cast does no run-time check.
std::unique_ptr<editorkit::EditorWindow> make_file_master_window(editorkit::EditorSession& session,
                                                                 QWidget* owner) {
  return std::make_unique<FileMasterWindow>(static_cast<FileMasterEditor&>(session), owner);
}

}  // namespace filemaster
