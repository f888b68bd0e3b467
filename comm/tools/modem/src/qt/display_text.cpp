/*
 * Converts between the code-page strings of the models and Qt text, lossy both ways, and names
 * controls by their decimal id.
 */
#include "qt/display_text.h"

#include "platform/text.h"

namespace modem_qt {

QString to_qt(const std::string& cp932) {
  return QString::fromStdString(platform::cp932_to_utf8_lossy(cp932));
}

std::string from_qt(const QString& text) {
  return platform::utf8_to_cp932_lossy(text.toStdString());
}

QString control_name(int id) { return QString::number(id); }

QString label_text(const std::string& cp932) {
  QString text = to_qt(cp932);
  const qsizetype tab = text.indexOf('\t');
  // Text from the first tab on is dropped.
  return tab >= 0 ? text.left(tab) : text;
}

}  // namespace modem_qt
