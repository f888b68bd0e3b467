/*
 * Limits line edits to what a destination field stores: each edit gets a validator, owned by the
 * edit, that converts the text to the Japanese code page and refuses it when too long or, for
 * numbers, not dialable.
 */
#include "qt/text_limits.h"

#include "port/dial_text.h"
#include "qt/display_text.h"

namespace modem_qt {

FieldValidator::FieldValidator(std::size_t max_bytes, bool dial_number, QObject* parent)
    : QValidator(parent), max_bytes_(max_bytes), dial_number_(dial_number) {}

// Never returns Intermediate, so an edit that would overflow is refused outright.
QValidator::State FieldValidator::validate(QString& input, int&) const {
  const std::string bytes = from_qt(input);
  if (!modem::fits_field(bytes, max_bytes_)) return Invalid;
  if (dial_number_ && !modem::is_dial_number(bytes)) return Invalid;
  return Acceptable;
}

void limit_edit(QLineEdit* edit, std::size_t max_bytes, bool dial_number) {
  edit->setValidator(new FieldValidator(max_bytes, dial_number, edit));
}

}  // namespace modem_qt
