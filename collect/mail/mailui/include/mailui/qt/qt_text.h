// Texts cross into Qt only here: the files and resources hold the Japanese
// code page, the widgets Unicode.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace mailui {

inline QString to_qt(std::string_view cp932) {
  return QString::fromStdString(platform::cp932_to_utf8_lossy(cp932));
}
inline std::string from_qt(const QString& text) {
  return platform::utf8_to_cp932_lossy(text.toStdString());
}

// The object name of a control: its id, as the suite's windows name them.
inline QString control_name(int id) { return QString::number(id); }

}  // namespace mailui
