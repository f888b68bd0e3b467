/*
 * Holds one dialog font and one language for the whole program in function statics.
 * apply_dialog_font uses the font that set_dialog_language created last, and the language starts
 * as Japanese.
 */
#include "qt/dialog_font.h"

#include <vector>

#include "box_language.h"
#include "plclink/codes.h"
#include "widget_font.h"

namespace modem_qt {
namespace {

plcresources::CDlgFont& font_of_program() {
  static plcresources::CDlgFont font;
  return font;
}

int& language_of_program() {
  static int language = plclink::kLanguageJapanese;
  return language;
}

}  // namespace

void set_dialog_language(int language) {
  language_of_program() = language;
  // The toolkit's page set-up, print and preview dialogs too.
  plcresources::use_toolkit_language(language == plclink::kLanguageEnglish ? 1 : 0);
  // The old font is released before the new one is created, so a later call with another language
  // replaces it.
  font_of_program().Release();
  font_of_program().Create(language == plclink::kLanguageEnglish ? 1 : 0);
}

const plcresources::CDlgFont& dialog_font() { return font_of_program(); }

int dialog_language() { return language_of_program(); }

void apply_dialog_font(QWidget* window, bool children_only, std::initializer_list<int> kept_ids) {
  const std::vector<int> kept(kept_ids);
  plcresources::apply_font(font_of_program(), window, children_only, kept);
}

}  // namespace modem_qt
