// The display edge of the editors: their texts are in the code page
// (CP932), Qt's in UTF-16.
#pragma once

#include <QFont>
#include <QString>
#include <string>
#include <string_view>

#include "editorshared/ui_texts.h"

namespace editorshared {

QString to_qt(std::string_view cp932);
std::string from_qt(const QString& text);

// The font of the byte columns: two-byte characters exactly twice as wide
// as the others, so that the columns line up.
QFont byte_column_font(const QFont& base);

// `base` with what [Font] of the UI-text INI gives.
QFont apply_font_choice(QFont base, const FontChoice& choice);

}  // namespace editorshared
