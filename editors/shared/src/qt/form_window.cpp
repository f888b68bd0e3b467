/*
 * Qt dialog base for editor forms backed by a FormModel. text_box attaches a BoxRules object to
 * each QLineEdit. BoxRules filters keys through the key rules of the box's kind, keeps the text at
 * focus-in for Esc and writes every edit into the model field it was given. It also asks
 * focus_moves_on whether to move the focus on. The model calls refresh through its observer, and
 * buttons run through act, so each change repaints status, fields, control states and any
 * requested focus, in that order. Closing goes through the model's close, which may refuse.
 */
#include "editorshared/qt/form_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QValidator>

#include "editorshared/byte_text.h"
#include "editorshared/key_rules.h"
#include "editorshared/qt/qt_text.h"
#include "editorshared/qt/window_parts.h"

namespace editorshared {
namespace {

// What a key press types, as the key rules see it: a control character for
// Ctrl with a letter, else the typed text (empty for keys that type
// nothing: arrows, Home, Delete, ...).
int typed_key(const QKeyEvent& event) {
  if ((event.modifiers() & Qt::ControlModifier) != 0 && event.key() >= Qt::Key_A &&
      event.key() <= Qt::Key_Z) {
    // Ctrl+C gives 3; Ctrl with a letter wins over any text the key would type.
    return event.key() - Qt::Key_A + 1;
  }
  if (event.key() == Qt::Key_Backspace) return key::kBackspace;
  const QString text = event.text();
  // Several characters, none, or a control character (below 0x20) count as typing nothing.
  if (text.size() != 1 || text.front().unicode() < 0x20) return 0;
  return text.front().unicode();
}

// Pasted or typed text beyond the box's bytes is cut at a character
// boundary, so the byte limit holds whatever reaches the box.
class ByteLimit final : public QValidator {
 public:
  // max_bytes_ counts the bytes from_qt gives, not characters.
  ByteLimit(std::size_t max_bytes, QObject* parent) : QValidator(parent), max_bytes_(max_bytes) {}
  State validate(QString& input, int& pos) const override {
    const std::string bytes = from_qt(input);
    if (bytes.size() > max_bytes_) {
      input = to_qt(cut_bytes(bytes, max_bytes_));
      // The cursor is clamped to the shortened text.
      pos = std::min(pos, static_cast<int>(input.size()));
    }
    // Never rejects: an over-long text is shortened instead.
    return Acceptable;
  }

 private:
  std::size_t max_bytes_;
};

}  // namespace

// The rules of one text box: the kept text on focus, Esc, the key filter
// of its kind, the field it writes and the focus moving on.
class BoxRules final : public QObject {
 public:
  // Parented to the box, so it lives as long as the box; field must outlive both.
  BoxRules(FormWindow& window, QLineEdit* box, BoxKind kind, std::size_t max_length,
           std::string& field, bool clipboard_keys_pass)
      : QObject(box),
        window_(window),
        box_(box),
        kind_(kind),
        max_(max_length),
        field_(field),
        clipboard_(clipboard_keys_pass) {
    box->installEventFilter(this);
    connect(box, &QLineEdit::textEdited, this, [this](const QString& text) { edited(text); });
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) {
      // A time shows its digits while it is typed, HH:MM otherwise.
      if (kind_ == BoxKind::time_of_day) set_text(digits_of(from_qt(box_->text())));
      // The kept text is what Esc restores and what edited compares against to see a change.
      window_.form_.keep_text(from_qt(box_->text()));
      // After the click that gave the focus has placed the cursor.
      QTimer::singleShot(0, box_, [box = box_] { box->selectAll(); });
      // False lets the box handle the focus event as usual.
      return false;
    }
    if (event->type() == QEvent::FocusOut && kind_ == BoxKind::time_of_day) {
      set_text(time_of_digits(from_qt(box_->text())).text);
      return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* press = static_cast<QKeyEvent*>(event);
    // Time boxes have no Esc restore, since their text is rewritten on each focus change;
    // returning true swallows the key.
    if (press->key() == Qt::Key_Escape && kind_ != BoxKind::time_of_day) {
      box_->setText(to_qt(window_.form_.kept_text()));
      field_ = window_.form_.kept_text();
      box_->selectAll();
      return true;
    }
    // A locked box takes no key (its field changes only with its switch).
    if (box_->isReadOnly()) return false;
    const int key = typed_key(*press);
    // A zero from typed_key passes the key to the box untouched.
    if (key == 0) return false;
    return kind_ == BoxKind::free_text ? filter_free_text(*press, key) : filter_number(key);
  }

 private:
  bool filter_free_text(const QKeyEvent& press, int key) {
    const std::string typed =
        key == key::kBackspace ? std::string(1, key::kBackspace) : from_qt(press.text());
    // The selection counts in bytes, so the byte limit allows for the text it replaces.
    const std::size_t selected = from_qt(box_->selectedText()).size();
    // True swallows the key; the box types it only when the rule passes it.
    return !free_text_key_passes(from_qt(box_->text()), selected, typed, max_);
  }

  bool filter_number(int key) {
    // Number boxes count characters, not bytes.
    const auto length = static_cast<std::size_t>(box_->text().size());
    const auto selected = static_cast<std::size_t>(box_->selectedText().size());
    std::optional<int> entered;
    switch (kind_) {
      case BoxKind::device_number:
        entered = device_number_key(length, selected, key, max_, clipboard_);
        break;
      case BoxKind::telephone:
        entered = telephone_key(length, selected, key, max_);
        break;
      case BoxKind::timer_device_number:
        entered = timer_device_key(length, selected, key, max_);
        break;
      case BoxKind::time_of_day:
        entered = time_key(length, selected, key);
        break;
      default:
        entered = station_number_key(length, selected, key, max_, clipboard_);
        break;
    }
    // No result swallows the key, and the same key is typed by the box. Another character, such as
    // an upper-cased letter, is inserted here instead and reported through edited, since the key
    // itself is swallowed.
    if (!entered) return true;
    if (*entered == key) return false;
    box_->insert(QString(QChar(*entered)));  // upper-cased
    edited(box_->text());
    return true;
  }

  void edited(const QString& text) {
    field_ = from_qt(text);
    // Free text measures bytes, other kinds characters; a time box is full at kTimeDigits, others
    // at their maximum.
    const std::size_t length =
        kind_ == BoxKind::free_text ? field_.size() : static_cast<std::size_t>(text.size());
    const std::size_t full = kind_ == BoxKind::time_of_day ? kTimeDigits : max_;
    // focus_moves_on also gets whether the text differs from the kept one and whether the form is
    // busy.
    if (focus_moves_on(length, full, field_ != window_.form_.kept_text(), window_.form_.busy())) {
      window_.focusNextChild();
    }
  }

  void set_text(const std::string& text) {
    box_->setText(to_qt(text));
    field_ = text;
  }

  FormWindow& window_;
  QLineEdit* box_;
  BoxKind kind_;
  std::size_t max_;
  std::string& field_;
  bool clipboard_;
};

FormWindow::FormWindow(FormModel& model, const QString& name, const QFont& font, QWidget* parent)
    : QDialog(parent), form_(model), font_(font) {
  setObjectName(name);
  setFont(font_);
  setWindowTitle(to_qt(form_.caption()));
  message_ = label("lblMsg", QString());
  message_->setFrameShape(QFrame::Box);
  message_->setMinimumWidth(300);
  // The model's changes repaint the window through refresh.
  form_.set_observer([this] { refresh(); });
}

QString FormWindow::caption_of(const char* section, const std::string& key,
                               const std::string& design) const {
  const std::optional<std::string> text = form_.session().ui_text(section, key);
  return text ? to_qt(*text) : QString::fromStdString(design);
}

QLineEdit* FormWindow::text_box(const QString& name, BoxKind kind, std::size_t max_length,
                                std::string& field, bool clipboard_keys_pass) {
  auto* box = new QLineEdit(this);
  box->setObjectName(name);
  // Caps characters; free text also gets the byte cap below.
  box->setMaxLength(static_cast<int>(max_length));
  if (kind == BoxKind::free_text) box->setValidator(new ByteLimit(max_length, box));
  new BoxRules(*this, box, kind, max_length, field, clipboard_keys_pass);
  return box;
}

QPushButton* FormWindow::button(const QString& name, const QString& caption,
                                std::function<void()> command) {
  auto* b = new QPushButton(caption, this);
  b->setObjectName(name);
  // No auto default, so Enter in a box does not press the button.
  b->setAutoDefault(false);
  connect(b, &QPushButton::clicked, this, [this, command = std::move(command)] { act(command); });
  return b;
}

QLabel* FormWindow::label(const QString& name, const QString& caption) {
  auto* l = new QLabel(caption, this);
  l->setObjectName(name);
  return l;
}

std::vector<QLabel*> FormWindow::label_array(const char* section,
                                             std::span<const char* const> design) {
  const EditorSession& session = form_.session();
  // [section] Max says how many captions the ini holds; without an ini every caption is the design
  // text. Max=2 with four design captions reads Caption0 and Caption1 and keeps the last two from
  // the design.
  const int given =
      session.uses_ini() ? session.ui_ini.whole_number(section, "Max").value_or(0) : 0;
  std::vector<QLabel*> labels;
  for (std::size_t i = 0; i < design.size(); ++i) {
    const QString caption = static_cast<int>(i) < given
                                ? caption_of(section, "Caption" + std::to_string(i), design[i])
                                : QString::fromUtf8(design[i]);
    labels.push_back(label("lblList" + QString::number(i), caption));
  }
  return labels;
}

void FormWindow::act(const std::function<void()>& command) {
  command();
  refresh();
}

void FormWindow::set_box_text(QLineEdit* box, const std::string& text) {
  const QString shown = to_qt(text);
  // Setting only on a difference keeps the cursor and selection of an unchanged box.
  if (box->text() != shown) box->setText(shown);
}

void FormWindow::move_on() {
  if (!form_.busy()) focusNextChild();
}

void FormWindow::lock_box(QLineEdit* box, bool locked) {
  box->setReadOnly(locked);
  // A locked box takes no focus and is shaded like a button.
  box->setFocusPolicy(locked ? Qt::NoFocus : Qt::StrongFocus);
  box->setBackgroundRole(locked ? QPalette::Button : QPalette::Base);
  box->setAutoFillBackground(locked);
}

void FormWindow::refresh() {
  show_status(*message_, form_.status());
  show_fields();
  show_states();
  // Focus comes last, so it lands on a control already in its refreshed state.
  apply_focus();
}

void FormWindow::apply_focus() {
  // The request is taken, so it applies once; an unknown control name is ignored.
  const std::optional<FocusRequest> focus = form_.take_focus_request();
  if (!focus) return;
  auto* control = findChild<QWidget*>(QString::fromStdString(focus->control));
  if (control == nullptr) return;
  control->setFocus(Qt::OtherFocusReason);
  if (auto* box = qobject_cast<QLineEdit*>(control); box != nullptr && focus->select_all)
    box->selectAll();
}

void FormWindow::closeEvent(QCloseEvent* event) {
  // Once the model has agreed, closing_ lets any later close pass without asking again.
  if (closing_ || form_.close()) {
    closing_ = true;
    event->accept();
    QDialog::done(QDialog::Accepted);
  } else {
    // A refused close repaints, so the model's message shows.
    refresh();
    event->ignore();
  }
}

void FormWindow::reject() {
  // Esc on the dialog goes through close, so the model decides as it does for the window's close
  // button.
  close();
}

}  // namespace editorshared
