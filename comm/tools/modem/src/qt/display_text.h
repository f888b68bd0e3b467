// Texts between the modem programs' models (the Japanese code page) and
// the widgets (Unicode).
#pragma once

#include <QString>
#include <string>

namespace modem_qt {

QString to_qt(const std::string& cp932);
std::string from_qt(const QString& text);
// A control's object name: its id.
QString control_name(int id);
// A label of the resources with its "&" mnemonic kept and "\t" shortcut
// text dropped.
QString label_text(const std::string& cp932);

}  // namespace modem_qt
