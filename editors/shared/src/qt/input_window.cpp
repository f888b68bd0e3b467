#include "editorshared/qt/input_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

#include "editorshared/byte_text.h"
#include "editorshared/key_rules.h"
#include "editorshared/qt/qt_text.h"

namespace editorshared {
namespace {

QString colour_style(StatusColour colour) {
  return colour == StatusColour::red ? "color: #ff0000;" : "color: #0000ff;";
}

// What a key press types, as the key rules see it: a control character for
// Ctrl with a letter, else the typed text (empty for keys that type
// nothing: arrows, Home, Delete, ...).
int typed_key(const QKeyEvent& event) {
  if ((event.modifiers() & Qt::ControlModifier) != 0 && event.key() >= Qt::Key_A &&
      event.key() <= Qt::Key_Z) {
    return event.key() - Qt::Key_A + 1;
  }
  if (event.key() == Qt::Key_Backspace) return key::kBackspace;
  const QString text = event.text();
  if (text.size() != 1 || text.front().unicode() < 0x20) return 0;
  return text.front().unicode();
}

// Pasted or typed text beyond the box's bytes is cut at a character
// boundary, so the byte limit holds whatever reaches the box.
class ByteLimit final : public QValidator {
 public:
  ByteLimit(std::size_t max_bytes, QObject* parent) : QValidator(parent), max_bytes_(max_bytes) {}
  State validate(QString& input, int& pos) const override {
    const std::string bytes = from_qt(input);
    if (bytes.size() > max_bytes_) {
      input = to_qt(cut_bytes(bytes, max_bytes_));
      pos = std::min(pos, static_cast<int>(input.size()));
    }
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
  BoxRules(InputWindow& window, QLineEdit* box, BoxKind kind, std::size_t max_length,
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
      window_.model_.keep_text(from_qt(box_->text()));
      // After the click that gave the focus has placed the cursor.
      QTimer::singleShot(0, box_, [box = box_] { box->selectAll(); });
      return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* press = static_cast<QKeyEvent*>(event);
    if (press->key() == Qt::Key_Escape) {
      box_->setText(to_qt(window_.model_.kept_text()));
      field_ = window_.model_.kept_text();
      box_->selectAll();
      return true;
    }
    const int key = typed_key(*press);
    if (key == 0) return false;
    return kind_ == BoxKind::free_text ? filter_free_text(*press, key) : filter_number(key);
  }

 private:
  bool filter_free_text(const QKeyEvent& press, int key) {
    const std::string typed =
        key == key::kBackspace ? std::string(1, key::kBackspace) : from_qt(press.text());
    const std::size_t selected = from_qt(box_->selectedText()).size();
    return !free_text_key_passes(from_qt(box_->text()), selected, typed, max_);
  }

  bool filter_number(int key) {
    const auto length = static_cast<std::size_t>(box_->text().size());
    const auto selected = static_cast<std::size_t>(box_->selectedText().size());
    const std::optional<int> entered =
        kind_ == BoxKind::device_number
            ? device_number_key(length, selected, key, max_, clipboard_)
            : station_number_key(length, selected, key, max_, clipboard_);
    if (!entered) return true;
    if (*entered == key) return false;
    box_->insert(QString(QChar(*entered)));  // upper-cased
    edited(box_->text());
    return true;
  }

  void edited(const QString& text) {
    field_ = from_qt(text);
    const std::size_t length =
        kind_ == BoxKind::free_text ? field_.size() : static_cast<std::size_t>(text.size());
    if (focus_moves_on(length, max_, field_ != window_.model_.kept_text(), window_.model_.busy())) {
      window_.focusNextChild();
    }
  }

  InputWindow& window_;
  QLineEdit* box_;
  BoxKind kind_;
  std::size_t max_;
  std::string& field_;
  bool clipboard_;
};

InputWindow::InputWindow(InputPageModel& model, const QString& name, const QFont& font,
                         QWidget* parent, const InputWindowTexts& texts)
    : QDialog(parent), model_(model), font_(font) {
  setObjectName(name);
  setFont(font_);
  setWindowTitle(to_qt(model_.caption()));
  number_ = label("lblNumber", QString());
  event_ = new QCheckBox(caption_of("EventFlag", "Caption0", texts.event), this);
  event_->setObjectName("chkEvent");
  fields_ = new QGridLayout;
  message_ = label("lblMsg", QString());
  message_->setMinimumWidth(300);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(button("cmdPageUp", caption_of("Button", "PageUp", texts.page_up),
                            [this] { model_.page_up(); }));
  buttons->addWidget(button("cmdPageDown", caption_of("Button", "PageDown", texts.page_down),
                            [this] { model_.page_down(); }));
  buttons->addStretch();
  buttons->addWidget(
      button("cmdExit", caption_of("Button", "Exit", texts.exit), [this] { close(); }));
  buttons->addWidget(
      button("cmdHelp", caption_of("Button", "Help", texts.help), [this] { model_.help(); }));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields_);
  layout->addLayout(buttons);
  layout->addWidget(message_);
  model_.set_observer([this] { refresh(); });
}

QString InputWindow::caption_of(const char* section, const std::string& key,
                                const std::string& design) const {
  const std::optional<std::string> text = model_.list().session().ui_text(section, key);
  return text ? to_qt(*text) : QString::fromStdString(design);
}

void InputWindow::load() {
  model_.load();
  refresh();
}

QLineEdit* InputWindow::text_box(const QString& name, BoxKind kind, std::size_t max_length,
                                 std::string& field, bool clipboard_keys_pass) {
  auto* box = new QLineEdit(this);
  box->setObjectName(name);
  box->setMaxLength(static_cast<int>(max_length));
  if (kind == BoxKind::free_text) box->setValidator(new ByteLimit(max_length, box));
  new BoxRules(*this, box, kind, max_length, field, clipboard_keys_pass);
  return box;
}

QPushButton* InputWindow::button(const QString& name, const QString& caption,
                                 std::function<void()> command) {
  auto* b = new QPushButton(caption, this);
  b->setObjectName(name);
  b->setAutoDefault(false);
  connect(b, &QPushButton::clicked, this, [this, command = std::move(command)] { act(command); });
  return b;
}

QLabel* InputWindow::label(const QString& name, const QString& caption) {
  auto* l = new QLabel(caption, this);
  l->setObjectName(name);
  return l;
}

void InputWindow::act(const std::function<void()>& command) {
  command();
  refresh();
}

void InputWindow::set_box_text(QLineEdit* box, const std::string& text) {
  const QString shown = to_qt(text);
  if (box->text() != shown) box->setText(shown);
}

void InputWindow::refresh() {
  number_->setText(QString::number(model_.item() + 1));
  message_->setStyleSheet(colour_style(model_.status().colour));
  message_->setText(to_qt(model_.status().text));
  message_->repaint();
  show_fields();
  show_states();
  apply_focus();
}

void InputWindow::apply_focus() {
  const std::optional<FocusRequest> focus = model_.take_focus_request();
  if (!focus) return;
  auto* control = findChild<QWidget*>(QString::fromStdString(focus->control));
  if (control == nullptr) return;
  control->setFocus(Qt::OtherFocusReason);
  if (auto* box = qobject_cast<QLineEdit*>(control); box != nullptr && focus->select_all)
    box->selectAll();
}

void InputWindow::closeEvent(QCloseEvent* event) {
  if (closing_ || model_.close()) {
    closing_ = true;
    event->accept();
    QDialog::done(QDialog::Accepted);
  } else {
    refresh();
    event->ignore();
  }
}

void InputWindow::reject() {
  close();
}

}  // namespace editorshared
