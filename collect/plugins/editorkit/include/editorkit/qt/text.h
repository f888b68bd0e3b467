// Text at the display edge: the files hold the Japanese code page, Qt
// holds Unicode.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace editorkit {

QString to_qt(std::string_view cp932);
std::string from_qt(const QString& text);
// A control id as the object name of its widget.
QString control_name(int id);

}  // namespace editorkit
