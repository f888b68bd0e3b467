// Edits that take only what their field stores: at most so many bytes of
// the Japanese code page, and for telephone numbers only dial characters.
#pragma once

#include <QLineEdit>
#include <QValidator>
#include <cstddef>

namespace modem_qt {

class FieldValidator final : public QValidator {
 public:
  FieldValidator(std::size_t max_bytes, bool dial_number, QObject* parent);
  State validate(QString& input, int& pos) const override;

 private:
  std::size_t max_bytes_;
  bool dial_number_;
};

void limit_edit(QLineEdit* edit, std::size_t max_bytes, bool dial_number = false);

}  // namespace modem_qt
