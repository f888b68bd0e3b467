/*
 * Builds the Qt window of a FormulaEditor and its modal error list. The window shows one combo
 * item per list line, line edits for comment, read and write, and a scroll bar over the formula
 * numbers. User actions reach the model through run(), push_fields hands the edits over, and
 * show_model copies the model back into the widgets. show_model raises filling_ while it works, so
 * the scroll bar's valueChanged is not taken as a user scroll. The error list fills its twenty
 * label rows from error_rows at the scroll position.
 */
#include "qt/formula_window.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>

#include "editorkit/qt/text.h"

namespace formulaop {
namespace {

using editorkit::control_name;
using editorkit::from_qt;
using editorkit::to_qt;

// These are control ids, and control_name turns each one into a widget's object name.
constexpr int kStatusLine = 240;
constexpr int kFormulaList = 250;
constexpr int kComment = 210;
constexpr int kRead = 220;
constexpr int kWrite = 230;
constexpr int kScrollBar = 1100;
constexpr int kErrorScrollBar = 1101;

// Dialog W_COMPERR: twenty rows of the erroneous expressions.
class ErrorList final : public QDialog {
 public:
  // The scroll range is read from the model once, when the dialog is built, from the counts of the
  // last compile; show_rows(1) then fills the first page.
  ErrorList(FormulaEditor& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName("W_COMPERR");
    setWindowTitle(tr("Error List"));
    auto* layout = new QHBoxLayout;
    auto* grid = new QGridLayout;
    for (int r = 0; r < kErrorListRows; ++r) {
      number_[r] = label(340 + r, grid, r, 0);
      direction_[r] = label(370 + r, grid, r, 1);
      text_[r] = label(490 + r, grid, r, 2);
      // Room for sixty characters keeps long error texts from being squeezed into a narrow column.
      text_[r]->setMinimumWidth(text_[r]->fontMetrics().horizontalAdvance(QString(60, 'x')));
    }
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid, 1);
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setObjectName(control_name(kErrorScrollBar));
    const editorkit::ScrollRange range = model_.error_list_range();
    scroll_->setRange(range.first, range.last);
    scroll_->setPageStep(range.page);
    // Every scroll position asks the model again, and error_rows rereads the texts file each time.
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int p) { show_rows(p); });
    layout->addWidget(scroll_);
    // Named as the window's other texts are (English), not as the desktop
    // names the toolkit's Close button.
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    buttons->setObjectName("Close");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(layout);
    outer->addWidget(buttons);
    show_rows(1);
  }

 private:
  QLabel* label(int id, QGridLayout* grid, int row, int column) {
    auto* l = new QLabel(this);
    l->setObjectName(control_name(id));
    grid->addWidget(l, row, column);
    return l;
  }

  // Rows past the end of the list are cleared and hidden, and the number label shows only on a
  // formula's first row.
  void show_rows(int position) {
    const std::vector<ErrorRow> rows = model_.error_rows(position);
    for (int r = 0; r < kErrorListRows; ++r) {
      const bool used = r < static_cast<int>(rows.size());
      const ErrorRow row = used ? rows[static_cast<std::size_t>(r)] : ErrorRow{};
      number_[r]->setText(used && row.formula != 0 ? QString::number(row.formula) : QString());
      direction_[r]->setText(used ? (row.read ? "Read  :" : "Write :") : QString());
      text_[r]->setText(used ? to_qt(row.text) : QString());
      number_[r]->setVisible(used && row.formula != 0);
      direction_[r]->setVisible(used);
      text_[r]->setVisible(used);
    }
  }

  FormulaEditor& model_;
  QLabel* number_[kErrorListRows];
  QLabel* direction_[kErrorListRows];
  QLabel* text_[kErrorListRows];
  QScrollBar* scroll_;
};

class FormulaWindow final : public editorkit::EditorWindow {
 public:
  FormulaWindow(FormulaEditor& model, QWidget* owner)
      : EditorWindow(model, owner, kStatusLine), model_(model) {
    // The combo box's 0-based index becomes index + 1, so item 0 is formula 1.
    build_menus([this](QMenuBar* bar) {
      QMenu* compile = bar->addMenu(tr("&Compile"));
      add_action(compile, "Run(&X)", "MenuRun", [this] { model_.command_run(); });
      add_action(compile, "Error List(&D)", "MenuErrorList", [this] { open_error_list(); });
    });
    auto* body = new QHBoxLayout;
    auto* form = new QFormLayout;
    list_ = new QComboBox(this);
    list_->setObjectName(control_name(kFormulaList));
    for (const std::string& line : model_.list_lines()) list_->addItem(to_qt(line));
    connect(list_, &QComboBox::activated, this,
            [this](int index) { run([this, index] { model_.choose_formula(index + 1); }); });
    form->addRow(tr("Formula No."), list_);
    comment_ = edit(kComment);
    form->addRow(tr("Comment"), comment_);
    read_ = edit(kRead);
    form->addRow(tr("Read"), read_);
    write_ = edit(kWrite);
    form->addRow(tr("Write"), write_);
    body->addLayout(form, 1);
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setObjectName(control_name(kScrollBar));
    scroll_->setRange(FormulaEditor::kScroll.first, FormulaEditor::kScroll.last);
    scroll_->setPageStep(FormulaEditor::kScroll.page);
    // Without the filling_ check, show_model's setValue would send the shown number back to the
    // model as a thumb scroll.
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
      if (!filling_) run([this, value] { model_.scroll(editorkit::ScrollAction::thumb, value); });
    });
    body->addWidget(scroll_);
    content()->addLayout(body);
    show_model();
    // Whatever status window_opening left, such as the compile's message or a save failure, shows
    // from the start.
    status_line()->setText(to_qt(model_.status()));
  }

 protected:
  void push_fields() override {
    model_.set_comment(from_qt(comment_->text()));
    model_.set_read(from_qt(read_->text()));
    model_.set_write(from_qt(write_->text()));
  }

  // Item texts are rewritten in place because take_window can change a line's comment; the item
  // count stays as built.
  void show_model() override {
    filling_ = true;
    for (int i = 0; i < list_->count(); ++i) {
      list_->setItemText(i, to_qt(model_.list_lines()[static_cast<std::size_t>(i)]));
    }
    // current() counts from 1, while combo indexes count from 0.
    list_->setCurrentIndex(model_.current() - 1);
    comment_->setText(to_qt(model_.comment()));
    read_->setText(to_qt(model_.read_text()));
    write_->setText(to_qt(model_.write_text()));
    scroll_->setValue(model_.current());
    filling_ = false;
  }

 private:
  QLineEdit* edit(int id) {
    auto* e = new QLineEdit(this);
    e->setObjectName(control_name(id));
    // The edits hold no more characters than a record field.
    e->setMaxLength(kTextChars);
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(50, 'x')));
    return e;
  }

  // exec() blocks until the dialog closes, and the dialog opens only when command_error_list
  // reports errors.
  void open_error_list() {
    if (!model_.command_error_list()) return;
    ErrorList list(model_, this);
    list.exec();
  }

  FormulaEditor& model_;
  QComboBox* list_;
  QLineEdit* comment_;
  QLineEdit* read_;
  QLineEdit* write_;
  QScrollBar* scroll_;
  bool filling_ = false;
};

}  // namespace

// The cast relies on the session being a FormulaEditor, which holds because plugin() pairs this
// window with open_formulas.
std::unique_ptr<editorkit::EditorWindow> make_formula_window(editorkit::EditorSession& session,
                                                             QWidget* owner) {
  return std::make_unique<FormulaWindow>(static_cast<FormulaEditor&>(session), owner);
}

}  // namespace formulaop
