/*
 * Converts between code-page strings and QString, lossily both ways, and builds fonts: a
 * fixed-pitch font for byte columns and a base font altered by a FontChoice.
 */
#include "editorshared/qt/qt_text.h"

#include <QFontDatabase>

#include "platform/text.h"

namespace editorshared {
namespace {

constexpr const char* kByteColumnFamily = "IPAGothic";

}  // namespace

QString to_qt(std::string_view cp932) {
  return QString::fromStdString(platform::cp932_to_utf8_lossy(cp932));
}

std::string from_qt(const QString& text) {
  return platform::utf8_to_cp932_lossy(text.toStdString());
}

// The base point size is kept only when positive; a pixel-sized base reports -1 and leaves the new
// font at its default size.
QFont byte_column_font(const QFont& base) {
  QFont font(kByteColumnFamily);
  font.setStyleHint(QFont::TypeWriter);
  if (base.pointSize() > 0) font.setPointSize(base.pointSize());
  return font;
}

// Each FontChoice field overrides the base only when present, and the four flags can set their
// styles but never clear them.
QFont apply_font_choice(QFont font, const FontChoice& choice) {
  if (choice.name) font.setFamily(to_qt(*choice.name));
  if (choice.size && *choice.size > 0) font.setPointSize(*choice.size);
  if (choice.bold) font.setBold(true);
  if (choice.italic) font.setItalic(true);
  if (choice.strike_through) font.setStrikeOut(true);
  if (choice.underline) font.setUnderline(true);
  // Weights outside 1 to 1000, Qt's weight range, leave the weight from the base or from bold.
  if (choice.weight && *choice.weight >= 1 && *choice.weight <= 1000)
    font.setWeight(QFont::Weight(*choice.weight));
  return font;
}

}  // namespace editorshared
