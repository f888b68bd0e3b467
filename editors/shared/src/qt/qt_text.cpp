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

QFont byte_column_font(const QFont& base) {
  QFont font(kByteColumnFamily);
  font.setStyleHint(QFont::TypeWriter);
  if (base.pointSize() > 0) font.setPointSize(base.pointSize());
  return font;
}

QFont apply_font_spec(QFont font, const FontSpec& spec) {
  if (spec.name) font.setFamily(to_qt(*spec.name));
  if (spec.size && *spec.size > 0) font.setPointSize(*spec.size);
  if (spec.bold) font.setBold(true);
  if (spec.italic) font.setItalic(true);
  if (spec.strike_through) font.setStrikeOut(true);
  if (spec.underline) font.setUnderline(true);
  if (spec.weight && *spec.weight >= 1 && *spec.weight <= 1000)
    font.setWeight(QFont::Weight(*spec.weight));
  return font;
}

}  // namespace editorshared
