/*
 * Builds the Qt window of the relay settings editor over a RelayEditor model: a VOLKA number list
 * outside local mode, the set comment, a grid of kShownRows entry rows and a vertical scroll bar.
 * Lists, radio buttons and the scroll bar pass each change to the model through the inherited run,
 * the first-word field sets its value on each edit, and push_fields copies the comment texts.
 * show_model writes the model back into every control, with filling_ keeping the scroll bar's own
 * signal from echoing back. An event filter turns Tab off the last row and Shift+Tab off the first
 * row into scrolling.
 */
#include "qt/relay_window.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include "editorkit/qt/text.h"

namespace netsetup {
namespace {

using editorkit::control_name;
using editorkit::from_qt;
using editorkit::to_qt;

// Numeric control ids, turned into object names by control_name; the per-row controls in add_row
// take ids from series based on the row index.
constexpr int kStatusLine = 300;
constexpr int kVolkaList = 220;
constexpr int kVolkaLabel = 360;
constexpr int kSetComment = 400;
constexpr int kNotationHeader = 610;
constexpr int kScrollBar = 500;

// Pointers to one shown row's widgets, all parented to the window; first_word and first_word_error
// share one grid cell, and show_row makes only one of them visible.
struct RowControls {
  QLabel* number;
  QRadioButton* no;
  QRadioButton* yes;
  QLineEdit* comment;
  QComboBox* node;
  QComboBox* area;
  QLineEdit* first_word;
  QLabel* first_word_error;
  QComboBox* word_count;
  QLabel* range_from;
  QLabel* range_to;
  QLabel* notation_from;
  QLabel* notation_to;
};

class RelayWindow final : public editorkit::EditorWindow {
 public:
  // build_menus runs first; the VOLKA list exists only outside local mode, and its 0-based index
  // maps to VOLKA number index + 1, so index 0 chooses number 1.
  RelayWindow(RelayEditor& model, QWidget* owner)
      : EditorWindow(model, owner, kStatusLine), model_(model) {
    build_menus();
    auto* top = new QHBoxLayout;
    if (!model_.local_mode()) {
      auto* label = new QLabel(tr("VOLKA No."), this);
      label->setObjectName(control_name(kVolkaLabel));
      volka_ = new QComboBox(this);
      volka_->setObjectName(control_name(kVolkaList));
      label->setBuddy(volka_);
      connect(volka_, &QComboBox::activated, this,
              [this](int index) { run([this, index] { model_.choose_volka_number(index + 1); }); });
      top->addWidget(label);
      top->addWidget(volka_, 1);
    }
    auto* comment_label = new QLabel(tr("Comment"), this);
    comment_ = new QLineEdit(this);
    comment_->setObjectName(control_name(kSetComment));
    comment_->setMaxLength(kSetCommentChars);
    comment_label->setBuddy(comment_);
    top->addWidget(comment_label);
    top->addWidget(comment_, 2);
    content()->addLayout(top);

    auto* rows = new QHBoxLayout;
    auto* grid = new QGridLayout;
    const char* headings[] = {"No.",  "Execute",    "",      "Comment",         "Node",
                              "Area", "First word", "Words", "Relay link range"};
    // Column 2, under the Yes buttons, gets no heading, and the range heading spans columns 8 and
    // 9 over the from and to labels.
    for (int c = 0; c < 9; ++c) {
      if (*headings[c] == '\0') continue;
      grid->addWidget(new QLabel(tr(headings[c]), this), 0, c, 1, c == 8 ? 2 : 1);
    }
    auto* header = new QLabel(tr("TAVRO notation"), this);
    header->setObjectName(control_name(kNotationHeader));
    header->setAlignment(Qt::AlignCenter);
    header->setStyleSheet("color: blue; background: silver;");
    grid->addWidget(header, 0, 10, 1, 2);
    for (int r = 0; r < kShownRows; ++r) add_row(grid, r);
    rows->addLayout(grid, 1);
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setObjectName(control_name(kScrollBar));
    scroll_->setRange(RelayEditor::kScroll.first, RelayEditor::kScroll.last);
    scroll_->setPageStep(RelayEditor::kScroll.page);
    // filling_ drops the signal the scroll bar sends when show_model sets its value, so only user
    // moves reach the model as thumb scrolls.
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
      if (!filling_) run([this, value] { model_.scroll(editorkit::ScrollAction::thumb, value); });
    });
    rows->addWidget(scroll_);
    content()->addLayout(rows);
    show_model();
    status_line()->setText(to_qt(model_.status()));
  }

 protected:
  // Only the free-text comments are copied here; the other controls reach the model as they
  // change, and the first-word field on each edit.
  void push_fields() override {
    model_.set_set_comment(from_qt(comment_->text()));
    for (int r = 0; r < kShownRows; ++r)
      model_.set_row_comment(r, from_qt(rows_[r].comment->text()));
  }

  void show_model() override {
    filling_ = true;
    if (volka_ != nullptr) {
      // The list is filled on the first call, and later its texts are replaced in place, reading
      // as many lines from list_lines as the list already holds.
      if (volka_->count() == 0) {
        for (const std::string& line : model_.list_lines()) volka_->addItem(to_qt(line));
      } else {
        for (int i = 0; i < volka_->count(); ++i) {
          volka_->setItemText(i, to_qt(model_.list_lines()[static_cast<std::size_t>(i)]));
        }
      }
      volka_->setCurrentIndex(model_.volka_number() - 1);
    }
    comment_->setText(to_qt(model_.set_comment()));
    for (int r = 0; r < kShownRows; ++r) show_row(r);
    scroll_->setValue(model_.first_entry());
    filling_ = false;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Tab off the last shown row's word count and Shift+Tab off the first row's comment are
      // taken here to scroll the rows instead of leaving the grid.
      if (watched == rows_[kShownRows - 1].word_count && key->key() == Qt::Key_Tab) {
        tab_forward();
        return true;
      }
      if (watched == rows_[0].comment && key->key() == Qt::Key_Backtab) {
        tab_backward();
        return true;
      }
    }
    if (event->type() == QEvent::MouseButtonPress) {
      for (int r = 0; r < kShownRows; ++r) {
        // A click on a row's red error label clears that row's error and puts the cursor back in
        // its first-word field.
        if (watched == rows_[r].first_word_error) {
          run([this, r] { model_.clear_row_error(r); });
          rows_[r].first_word->setFocus();
          return true;
        }
      }
    }
    if (event->type() == QEvent::FocusOut) {
      for (int r = 0; r < kShownRows; ++r) {
        // Leaving any row's first-word field tells the model; the event still goes on to the base
        // filter.
        if (watched == rows_[r].first_word) run([this] { model_.first_word_left(); });
      }
    }
    return EditorWindow::eventFilter(watched, event);
  }

 private:
  QComboBox* list(const QString& name, const QStringList& items) {
    auto* box = new QComboBox(this);
    box->setObjectName(name);
    box->addItems(items);
    return box;
  }

  // A framed label at least nine M's wide; notation labels are blue on silver like their heading.
  QLabel* range_label(int id, bool notation) {
    auto* label = new QLabel(this);
    label->setObjectName(control_name(id));
    label->setFrameShape(QFrame::StyledPanel);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QString(9, 'M')));
    if (notation) label->setStyleSheet("color: blue; background: silver;");
    return label;
  }

  void add_row(QGridLayout* grid, int r) {
    RowControls& row = rows_[r];
    const int line = r + 1;
    row.number = new QLabel(this);
    row.number->setObjectName(control_name(310 + r));
    grid->addWidget(row.number, line, 0);
    row.no = new QRadioButton(tr("No"), this);
    row.no->setObjectName(control_name(100 + 10 * r));
    row.yes = new QRadioButton(tr("Yes"), this);
    row.yes->setObjectName(control_name(101 + 10 * r));
    auto* group = new QButtonGroup(this);
    group->addButton(row.no);
    group->addButton(row.yes);
    connect(row.no, &QRadioButton::clicked, this,
            [this, r] { run([this, r] { model_.set_execute(r, false); }); });
    connect(row.yes, &QRadioButton::clicked, this,
            [this, r] { run([this, r] { model_.set_execute(r, true); }); });
    grid->addWidget(row.no, line, 1);
    grid->addWidget(row.yes, line, 2);
    row.comment = new QLineEdit(this);
    row.comment->setObjectName(control_name(420 + r));
    row.comment->setMaxLength(kEntryCommentChars);
    row.comment->setMinimumWidth(row.comment->fontMetrics().horizontalAdvance(QString(20, 'x')));
    grid->addWidget(row.comment, line, 3);
    QStringList nodes;
    // The node list index equals the node number, 0 to 254, so set_node gets it unchanged.
    for (int n = 0; n <= 254; ++n) nodes << QString("%1").arg(n, 2);
    row.node = list(control_name(230 + r), nodes);
    connect(row.node, &QComboBox::activated, this,
            [this, r](int i) { run([this, r, i] { model_.set_node(r, i); }); });
    grid->addWidget(row.node, line, 4);
    row.area = list(control_name(240 + r), {"WR", "WL"});
    connect(row.area, &QComboBox::activated, this,
            [this, r](int i) { run([this, r, i] { model_.set_area(r, i); }); });
    grid->addWidget(row.area, line, 5);
    auto* word = new QWidget(this);
    auto* word_layout = new QHBoxLayout(word);
    word_layout->setContentsMargins(0, 0, 0, 0);
    row.first_word = new QLineEdit(word);
    row.first_word->setObjectName(control_name(410 + r));
    row.first_word->setValidator(new QIntValidator(0, 32767, row.first_word));
    row.first_word->setMaxLength(5);
    row.first_word->setFixedWidth(row.first_word->fontMetrics().horizontalAdvance("000000") + 12);
    // textEdited fires for user edits but not for setText, so show_row's refresh does not feed
    // back; the validator limits typed values to 0 to 32767.
    connect(row.first_word, &QLineEdit::textEdited, this,
            [this, r](const QString& text) { model_.set_first_word(r, text.toInt()); });
    row.first_word->installEventFilter(this);
    row.first_word_error = new QLabel(word);
    row.first_word_error->setObjectName(control_name(430 + r));
    row.first_word_error->setAlignment(Qt::AlignCenter);
    row.first_word_error->setStyleSheet("color: black; background: red;");
    // The error label takes the first-word field's fixed width, so swapping the two keeps the
    // cell's size.
    row.first_word_error->setFixedWidth(row.first_word->width());
    row.first_word_error->installEventFilter(this);
    word_layout->addWidget(row.first_word);
    word_layout->addWidget(row.first_word_error);
    grid->addWidget(word, line, 6);
    QStringList counts;
    for (int n = 1; n <= 16; ++n) counts << QString("%1").arg(n, 2);
    row.word_count = list(control_name(250 + r), counts);
    // Word counts run 1 to 16, so list index i means i + 1 words.
    connect(row.word_count, &QComboBox::activated, this,
            [this, r](int i) { run([this, r, i] { model_.set_word_count(r, i + 1); }); });
    grid->addWidget(row.word_count, line, 7);
    row.range_from = range_label(320 + r, false);
    row.range_to = range_label(330 + r, false);
    row.notation_from = range_label(340 + r, true);
    row.notation_to = range_label(350 + r, true);
    grid->addWidget(row.range_from, line, 8);
    grid->addWidget(row.range_to, line, 9);
    grid->addWidget(row.notation_from, line, 10);
    grid->addWidget(row.notation_to, line, 11);
    // Filters go only on the ends of the Tab order, row 0's comment and the last row's word count,
    // which eventFilter checks for.
    if (r == 0) row.comment->installEventFilter(this);
    if (r == kShownRows - 1) row.word_count->installEventFilter(this);
  }

  void show_row(int r) {
    const ShownRow shown = model_.row(r);
    RowControls& row = rows_[r];
    row.number->setText(QString::number(shown.entry));
    row.no->setChecked(!shown.execute);
    row.yes->setChecked(shown.execute);
    row.comment->setText(to_qt(shown.comment));
    row.node->setCurrentIndex(shown.node);
    row.area->setCurrentIndex(shown.area);
    row.first_word->setText(QString::number(shown.first_word));
    // On error the field is hidden and the label shows the number's first four characters, so
    // 12345 shows as 1234.
    row.first_word_error->setText(QString::number(shown.first_word).left(4));
    row.first_word->setVisible(!shown.error);
    row.first_word_error->setVisible(shown.error);
    row.word_count->setCurrentIndex(shown.word_count - 1);
    row.range_from->setText(to_qt(shown.range.from));
    row.range_to->setText(to_qt(shown.range.to));
    row.notation_from->setText(to_qt(shown.notation.from));
    row.notation_to->setText(to_qt(shown.notation.to));
  }

  // moved is read after run returns; when the model scrolled on, focus goes to the last row's
  // comment, else it wraps to the VOLKA list or, in local mode, the set comment.
  void tab_forward() {
    bool moved = false;
    run([this, &moved] { moved = model_.tab_forward(); });
    if (moved) {
      rows_[kShownRows - 1].comment->setFocus();
    } else if (volka_ != nullptr) {
      volka_->setFocus();
    } else {
      comment_->setFocus();
    }
  }

  // When the rows scrolled back, focus goes to row 0's comment; otherwise it goes to row 0's Yes
  // if checked, else to No.
  void tab_backward() {
    bool moved = false;
    run([this, &moved] { moved = model_.tab_backward(); });
    if (moved) {
      rows_[0].comment->setFocus();
    } else {
      (rows_[0].yes->isChecked() ? rows_[0].yes : rows_[0].no)->setFocus();
    }
  }

  RelayEditor& model_;
  QComboBox* volka_ = nullptr;
  QLineEdit* comment_ = nullptr;
  QScrollBar* scroll_ = nullptr;
  RowControls rows_[kShownRows]{};
  bool filling_ = false;
};

}  // namespace

std::unique_ptr<editorkit::EditorWindow> make_relay_window(editorkit::EditorSession& session,
                                                           QWidget* owner) {
  // The session is cast without a check, so it has to be the RelayEditor that the plug-in's opener
  // made.
  return std::make_unique<RelayWindow>(static_cast<RelayEditor&>(session), owner);
}

}  // namespace netsetup
