/*
 * Builds an address entry out of separate digit fields with dot labels between them, and keeps the
 * widget's focus and text in step with those fields. Key presses in every field pass through the
 * widget's event filter. The filter takes a snapshot of the field's text, caret and selection,
 * asks the address key helpers what to do, writes the field back and moves focus to a neighbouring
 * field when told. The last focused field is kept in current_ and in the focus proxy, so focus
 * that reaches the widget as a whole returns there. The address goes in and out as one joined
 * string through the split and join helpers.
 */
#include "qt/ip_address_edit.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include "ethernet/ip_address_field.h"

namespace commsetup {

namespace {

// A field as wide as its three digits and a little: the toolkit sizes an
// entry for some seventeen characters, which stretches the address and
// with it the whole dialog.
class AddressField final : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  // The toolkit's own hint, less the room for seventeen 'x' glyphs, leaves the frame and margins;
  // the width of one zero more than a field holds is added back. With a 130-pixel hint, 7-pixel
  // glyphs and three-character fields: 130 - 119 = 11, plus 28 gives 39.
  QSize sizeHint() const override {
    QSize hint = QLineEdit::sizeHint();
    const QFontMetrics metrics = fontMetrics();
    const int frame = hint.width() - kToolkitHintChars * metrics.horizontalAdvance(QLatin1Char('x'));
    hint.setWidth(frame + metrics.horizontalAdvance(QString(kAddressFieldChars + 1, QLatin1Char('0'))));
    return hint;
  }
  // Equal to the size hint, so a layout never squeezes a field below its digits.
  QSize minimumSizeHint() const override { return sizeHint(); }

 private:
  // The characters the toolkit's own hint makes room for.
  static constexpr int kToolkitHintChars = 17;
};

}  // namespace

CIpAddrEdit::CIpAddrEdit(int id, QWidget* parent) : QWidget(parent) {
  setObjectName(QString::number(id));
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // No margins or spacing, so the dots sit right against the fields.
  layout->setSpacing(0);
  for (int i = 0; i < kAddressFieldCount; ++i) {
    // A dot label goes before every field but the first.
    if (i > 0) layout->addWidget(new QLabel(QStringLiteral("."), this));
    auto* field = new AddressField(this);
    field->setObjectName(QString::number(id + kAddressFieldIdOffset + i));
    field->setMaxLength(kAddressFieldChars);
    field->setAlignment(Qt::AlignRight);
    // A fixed policy keeps each field at its own hint width.
    field->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    field->installEventFilter(this);
    // textEdited fires only on the user's edits, not on setText, so filling the fields from a
    // model reports nothing.
    connect(field, &QLineEdit::textEdited, this, [this] {
      if (edited_) edited_(text());
    });
    layout->addWidget(field);
    fields_[static_cast<std::size_t>(i)] = field;
  }
  // Focus starts in the first field until go_to moves the proxy.
  setFocusProxy(fields_[0]);
}

void CIpAddrEdit::setText(const std::string& text) {
  const AddressFields parts = split_address_text(text);
  for (int i = 0; i < kAddressFieldCount; ++i) {
    fields_[static_cast<std::size_t>(i)]->setText(QString::fromStdString(parts[static_cast<std::size_t>(i)]));
  }
}

std::string CIpAddrEdit::text() const {
  AddressFields parts;
  for (int i = 0; i < kAddressFieldCount; ++i) {
    parts[static_cast<std::size_t>(i)] = fields_[static_cast<std::size_t>(i)]->text().toStdString();
  }
  return join_address_fields(parts);
}

void CIpAddrEdit::go_to(int index, int landing) {
  current_ = index;
  QLineEdit* field = fields_[static_cast<std::size_t>(index)];
  // Moving the focus proxy as well makes later focus on the whole widget land in this field.
  setFocusProxy(field);
  field->setFocus();
  if (landing == static_cast<int>(KeyOutcome::Landing::select_all)) {
    field->selectAll();
  } else if (landing == static_cast<int>(KeyOutcome::Landing::end)) {
    // The max length is the field's character count, so this puts the caret after the last
    // character.
    field->setCursorPosition(kAddressFieldChars);
  } else {
    field->setCursorPosition(0);
  }
}

void CIpAddrEdit::enter(int index, int caret) {
  // Lands at the start first, so focus, current_ and the proxy are set before the caret moves to
  // `caret`.
  go_to(index, static_cast<int>(KeyOutcome::Landing::start));
  fields_[static_cast<std::size_t>(index)]->setCursorPosition(caret);
}

bool CIpAddrEdit::eventFilter(QObject* watched, QEvent* event) {
  int index = -1;
  for (int i = 0; i < kAddressFieldCount; ++i) {
    if (watched == fields_[static_cast<std::size_t>(i)]) index = i;
  }
  if (index < 0) return QWidget::eventFilter(watched, event);
  // Records the field for focusInEvent; the event still goes on to the default handling below.
  if (event->type() == QEvent::FocusIn) current_ = index;
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  QLineEdit* field = fields_[static_cast<std::size_t>(index)];
  FieldState state;
  state.text = field->text().toStdString();
  state.caret = field->cursorPosition();
  // With no selection, the selection starts at the caret and has length 0.
  state.selection_start = field->hasSelectedText() ? field->selectionStart() : state.caret;
  state.selection_length = field->hasSelectedText() ? static_cast<int>(field->selectedText().size()) : 0;
  KeyOutcome outcome;
  switch (key->key()) {
    case Qt::Key_Left: outcome = address_arrow_key(Arrow::left, state, index); break;
    case Qt::Key_Right: outcome = address_arrow_key(Arrow::right, state, index); break;
    case Qt::Key_Up: outcome = address_arrow_key(Arrow::up, state, index); break;
    case Qt::Key_Down: outcome = address_arrow_key(Arrow::down, state, index); break;
    default: {
      const QString typed = key->text();
      // Anything that is not one printable character, such as Backspace, Delete or Tab, goes on to
      // the field's own handling.
      if (typed.size() != 1 || !typed[0].isPrint()) return false;  // editing keys, Tab
      if (!typed[0].isDigit()) return true;                         // digits only
      outcome = address_digit_key(typed[0].toLatin1(), state, index);
      // A digit the helper leaves alone is inserted by the field itself.
      if (!outcome.handled) return false;
      field->setText(QString::fromStdString(outcome.field.text));
      field->setCursorPosition(outcome.field.caret);
      // setText emits no textEdited, so this change is reported here.
      if (edited_) edited_(text());
      break;
    }
  }
  // An arrow the helper does not handle falls back to the field's own caret movement.
  if (!outcome.handled) return false;
  if (outcome.move == FieldMove::next) go_to(index + 1, static_cast<int>(outcome.landing));
  if (outcome.move == FieldMove::previous) go_to(index - 1, static_cast<int>(outcome.landing));
  return true;
}

void CIpAddrEdit::focusInEvent(QFocusEvent* event) {
  // Passing the reason on lets the field react as if it had been focused directly.
  fields_[static_cast<std::size_t>(current_)]->setFocus(event->reason());
}

// A click beside the fields changes nothing.
void CIpAddrEdit::mousePressEvent(QMouseEvent* event) { event->accept(); }

}  // namespace commsetup
