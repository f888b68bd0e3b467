/*
 * Builds the Qt window for a MessageEditor: a number list and comment on top, ten rows beside a
 * scroll bar, and the colour controls below. User actions call the model, mostly through the base
 * window's run, and show_model then repaints every control from the model while push_fields hands
 * typed text back. Each row stacks a drawing label over a line edit; a click in character mode
 * shows the edit, and focus-out or Tab hands its text to the model and shows the drawing again.
 * filling_ keeps show_model's own scroll bar changes from being sent back as scrolls.
 */
#include "qt/message_window.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>

#include "editorkit/qt/text.h"

namespace msgop {
namespace {

using editorkit::control_name;
using editorkit::from_qt;
using editorkit::to_qt;

// Numbers given to control_name to name the controls, so they can be looked up by object name.
constexpr int kStatusLine = 300;
constexpr int kNumberList = 200;
constexpr int kComment = 600;
constexpr int kScrollBar = 190;
constexpr int kCharacterInput = 160;
constexpr int kColourEditing = 161;
constexpr int kBackgroundYes = 162;
constexpr int kBackgroundNo = 163;
constexpr int kSampleText = 310;

// Button texts for colours 0 to 7, in the order of colour_of's table.
const char* const kColourNames[8] = {"Black", "Blue", "Red",    "Magenta",
                                     "Green", "Cyan", "Yellow", "White"};

QColor colour_of(int number) {
  static const QColor colours[8] = {QColor(0, 0, 0),     QColor(0, 0, 255),    QColor(255, 0, 0),
                                    QColor(255, 0, 255), QColor(0, 255, 0),    QColor(0, 255, 255),
                                    QColor(255, 255, 0), QColor(255, 255, 255)};
  // A number outside 0 to 7 is shown as black.
  return number >= 0 && number < 8 ? colours[number] : QColor(0, 0, 0);
}

// Grey shown where no background colour applies.
const QColor kNoBackground(192, 192, 192);

// The stylesheet names both colours as #rrggbb.
QString colours_style(const QColor& text, const QColor& background) {
  return QString("color: %1; background: %2;").arg(text.name(), background.name());
}

class MessageWindow final : public editorkit::EditorWindow {
 public:
  MessageWindow(MessageEditor& model, QWidget* owner)
      : EditorWindow(model, owner, kStatusLine), model_(model) {
    build_menus([this](QMenuBar* bar) {
      QMenu* edit = bar->addMenu(tr("&Edit"));
      // Both actions are enabled or disabled in show_model from can_add and can_delete.
      add_ = add_action(edit, "Add Message No.(&A)", control_name(60),
                        [this] { model_.command_add(); });
      delete_ = add_action(edit, "Delete Message No.(&D)", control_name(61),
                           [this] { model_.command_delete(); });
    });
    auto* top = new QHBoxLayout;
    list_ = new QComboBox(this);
    list_->setObjectName(control_name(kNumberList));
    connect(list_, &QComboBox::activated, this,
            [this](int index) { run([this, index] { model_.choose_number(index + 1); }); });
    auto* list_label = new QLabel(tr("Message No."), this);
    list_label->setBuddy(list_);
    top->addWidget(list_label);
    top->addWidget(list_, 1);
    comment_ = new QLineEdit(this);
    comment_->setObjectName(control_name(kComment));
    comment_->setMaxLength(kTextChars);
    auto* comment_label = new QLabel(tr("Comment"), this);
    comment_label->setBuddy(comment_);
    top->addWidget(comment_label);
    top->addWidget(comment_, 2);
    content()->addLayout(top);

    auto* middle = new QHBoxLayout;
    auto* rows = new QGridLayout;
    rows->addWidget(new QLabel(tr("Data"), this), 0, 0);
    rows->addWidget(new QLabel(tr("Message"), this), 0, 1);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (int r = 0; r < kShownRows; ++r) {
      value_[r] = new QLabel(this);
      value_[r]->setObjectName(control_name(320 + r));
      value_[r]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      rows->addWidget(value_[r], r + 1, 0);
      // The drawing is added first, so each row shows its drawing until it is clicked.
      stack_[r] = new QStackedWidget(this);
      drawing_[r] = new QLabel(stack_[r]);
      drawing_[r]->setObjectName(control_name(500 + r));
      drawing_[r]->setFont(fixed);
      drawing_[r]->setFrameShape(QFrame::StyledPanel);
      drawing_[r]->setAlignment(Qt::AlignCenter);
      // Wide enough for 34 characters of the fixed font, the width of the colour sample text.
      drawing_[r]->setMinimumWidth(QFontMetrics(fixed).horizontalAdvance(QString(34, 'M')));
      // The filter catches clicks on the drawing, and Tab and focus-out on the editor.
      drawing_[r]->installEventFilter(this);
      edit_[r] = new QLineEdit(stack_[r]);
      edit_[r]->setObjectName(control_name(400 + r));
      edit_[r]->setMaxLength(kTextChars);
      edit_[r]->setFont(fixed);
      edit_[r]->installEventFilter(this);
      stack_[r]->addWidget(drawing_[r]);
      stack_[r]->addWidget(edit_[r]);
      rows->addWidget(stack_[r], r + 1, 1);
    }
    middle->addLayout(rows, 1);
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setObjectName(control_name(kScrollBar));
    // The scroll bar's value is the first row shown: 1 to 4088, paging by 10.
    scroll_->setRange(MessageEditor::kScroll.first, MessageEditor::kScroll.last);
    scroll_->setPageStep(MessageEditor::kScroll.page);
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
      // While show_model fills the controls, setValue would fire this; filling_ stops it reaching
      // the model.
      if (!filling_) run([this, value] { model_.scroll(editorkit::ScrollAction::thumb, value); });
    });
    middle->addWidget(scroll_);
    content()->addLayout(middle);
    content()->addWidget(colour_controls());
    show_model();
    status_line()->setText(to_qt(model_.status()));
  }

 protected:
  void push_fields() override {
    model_.set_comment(from_qt(comment_->text()));
    for (int r = 0; r < kShownRows; ++r) {
      // Only rows whose editor is showing hand their text; other rows' text already reached the
      // model when their editor closed.
      if (stack_[r]->currentWidget() == edit_[r]) model_.set_row_text(r, from_qt(edit_[r]->text()));
    }
  }

  void show_model() override {
    filling_ = true;
    list_->clear();
    for (const std::string& line : model_.list_lines()) list_->addItem(to_qt(line));
    // Number n is list index n - 1.
    list_->setCurrentIndex(model_.current() - 1);
    comment_->setText(to_qt(model_.comment()));
    for (int r = 0; r < kShownRows; ++r) {
      const ShownRow row = model_.row(r);
      value_[r]->setText(QString::number(row.value));
      edit_[r]->setText(to_qt(row.text));
      drawing_[r]->setText(to_qt(row.text));
      // A row without a background is drawn on grey.
      drawing_[r]->setStyleSheet(
          colours_style(colour_of(row.colour),
                        row.background ? colour_of(row.background_colour) : kNoBackground));
    }
    scroll_->setValue(model_.first_row());
    (model_.editing() == Editing::characters ? characters_ : colours_)->setChecked(true);
    (model_.background_chosen() ? background_yes_ : background_no_)->setChecked(true);
    sample_->setStyleSheet(colours_style(
        colour_of(model_.character_colour()),
        model_.background_chosen() ? colour_of(model_.background_colour()) : kNoBackground));
    add_->setEnabled(model_.can_add());
    delete_->setEnabled(model_.can_delete());
    filling_ = false;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    for (int r = 0; r < kShownRows; ++r) {
      if (watched == drawing_[r] && event->type() == QEvent::MouseButtonPress) {
        click_row(r);
        // A click on a drawing is consumed here.
        return true;
      }
      if (watched != edit_[r]) continue;
      if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Tab and Backtab move between rows here instead of through Qt's focus chain.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
          tab(r, key == Qt::Key_Tab);
          return true;
        }
      }
      // tab() shows the drawing before focus leaves, so this check keeps the text from being
      // handed over twice.
      if (event->type() == QEvent::FocusOut && stack_[r]->currentWidget() == edit_[r]) {
        model_.set_row_text(r, from_qt(edit_[r]->text()));
        stack_[r]->setCurrentWidget(drawing_[r]);
        show_model();
      }
    }
    return EditorWindow::eventFilter(watched, event);
  }

 private:
  QGroupBox* colour_controls() {
    auto* box = new QGroupBox(tr("Display"), this);
    auto* layout = new QGridLayout(box);
    characters_ = new QRadioButton(tr("Character input"), box);
    characters_->setObjectName(control_name(kCharacterInput));
    colours_ = new QRadioButton(tr("Edit display color"), box);
    colours_->setObjectName(control_name(kColourEditing));
    auto* modes = new QButtonGroup(box);
    modes->addButton(characters_);
    modes->addButton(colours_);
    connect(characters_, &QRadioButton::clicked, this,
            [this] { run([this] { model_.set_editing(Editing::characters); }); });
    connect(colours_, &QRadioButton::clicked, this,
            [this] { run([this] { model_.set_editing(Editing::colours); }); });
    layout->addWidget(characters_, 0, 0);
    layout->addWidget(colours_, 1, 0);

    auto* characters = new QGroupBox(tr("Select character color"), box);
    auto* character_grid = new QGridLayout(characters);
    auto* backgrounds = new QGroupBox(tr("Select background color"), box);
    auto* background_grid = new QGridLayout(backgrounds);
    // The eight colours fill a 2 by 4 grid at row c / 4 and column c % 4: colour 5 sits at row 1,
    // column 1.
    for (int c = 0; c < 8; ++c) {
      character_grid->addWidget(
          colour_button(characters, 140 + c, c, [this, c] { model_.choose_character_colour(c); }),
          c / 4, c % 4);
      background_grid->addWidget(
          colour_button(backgrounds, 150 + c, c, [this, c] { model_.choose_background_colour(c); }),
          c / 4, c % 4);
    }
    layout->addWidget(characters, 0, 1, 2, 1);
    layout->addWidget(backgrounds, 0, 2, 2, 1);

    auto* background = new QGroupBox(tr("Background"), box);
    auto* background_layout = new QVBoxLayout(background);
    background_yes_ = new QRadioButton(tr("Yes"), background);
    background_yes_->setObjectName(control_name(kBackgroundYes));
    background_no_ = new QRadioButton(tr("No"), background);
    background_no_->setObjectName(control_name(kBackgroundNo));
    auto* yes_no = new QButtonGroup(background);
    yes_no->addButton(background_yes_);
    yes_no->addButton(background_no_);
    connect(background_yes_, &QRadioButton::clicked, this,
            [this] { run([this] { model_.choose_background(true); }); });
    connect(background_no_, &QRadioButton::clicked, this,
            [this] { run([this] { model_.choose_background(false); }); });
    background_layout->addWidget(background_yes_);
    background_layout->addWidget(background_no_);
    layout->addWidget(background, 0, 3, 2, 1);

    sample_ = new QLabel(to_qt(kSample), box);
    sample_->setObjectName(control_name(kSampleText));
    sample_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    sample_->setAlignment(Qt::AlignCenter);
    layout->addWidget(sample_, 2, 0, 1, 4);
    return box;
  }

  QPushButton* colour_button(QWidget* parent, int id, int colour, std::function<void()> choose) {
    auto* button = new QPushButton(tr(kColourNames[colour]), parent);
    button->setObjectName(control_name(id));
    button->setAutoDefault(false);
    // Colours 0 to 3 get white text and the rest black text, over the colour itself.
    button->setStyleSheet(colours_style(colour == 0 || colour == 1 || colour == 2 || colour == 3
                                            ? QColor(Qt::white)
                                            : QColor(Qt::black),
                                        colour_of(colour)));
    connect(button, &QPushButton::clicked, this, [this, choose] { run(choose); });
    return button;
  }

  void click_row(int r) {
    // In colour mode a click paints the row; otherwise it opens the row's editor.
    if (model_.editing() == Editing::colours) {
      run([this, r] { model_.paint_row(r); });
      return;
    }
    stack_[r]->setCurrentWidget(edit_[r]);
    edit_[r]->setFocus();
  }

  void tab(int r, bool forward) {
    // The text reaches the model before a scroll, so tab_forward or tab_backward writes it back
    // with the number.
    model_.set_row_text(r, from_qt(edit_[r]->text()));
    stack_[r]->setCurrentWidget(drawing_[r]);
    int next = forward ? r + 1 : r - 1;
    // Leaving past row 9 or before row 0 scrolls the model by one row; next = r keeps the editor
    // on the same window row, which now shows the next value.
    if (next < 0 || next >= kShownRows) {
      bool moved = false;
      run([this, forward, &moved] {
        moved = forward ? model_.tab_forward() : model_.tab_backward();
      });
      if (!moved) {
        (forward ? static_cast<QWidget*>(characters_) : comment_)->setFocus();
        return;
      }
      next = r;
    }
    // Repainting first fills the next editor with the model's text.
    show_model();
    stack_[next]->setCurrentWidget(edit_[next]);
    edit_[next]->setFocus();
  }

  MessageEditor& model_;
  QAction* add_ = nullptr;
  QAction* delete_ = nullptr;
  QComboBox* list_ = nullptr;
  QLineEdit* comment_ = nullptr;
  QLabel* value_[kShownRows]{};
  QStackedWidget* stack_[kShownRows]{};
  QLabel* drawing_[kShownRows]{};
  QLineEdit* edit_[kShownRows]{};
  QScrollBar* scroll_ = nullptr;
  QRadioButton* characters_ = nullptr;
  QRadioButton* colours_ = nullptr;
  QRadioButton* background_yes_ = nullptr;
  QRadioButton* background_no_ = nullptr;
  QLabel* sample_ = nullptr;
  bool filling_ = false;
};

}  // namespace

std::unique_ptr<editorkit::EditorWindow> make_message_window(editorkit::EditorSession& session,
                                                             QWidget* owner) {
  // The plugin pairs this maker with open_messages, whose sessions are MessageEditor objects.
  return std::make_unique<MessageWindow>(static_cast<MessageEditor&>(session), owner);
}

}  // namespace msgop
