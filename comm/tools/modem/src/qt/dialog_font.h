// The dialog font of the English resources on Qt windows: a program sets
// its font once (by its language) and every dialog applies it to its
// controls but those that keep the system font.
#pragma once

#include <QWidget>
#include <initializer_list>

#include "plcresources/dlg_font.h"

namespace modem_qt {

// The font of this program's dialogs: created for `language` (a font only
// for English).
void set_dialog_language(int language);
const plcresources::CDlgFont& dialog_font();
// The language set last (the message boxes answer in it).
int dialog_language();
// Gives the font to the window (unless `children_only`) and to each child
// whose object name is not one of `kept_ids`.
void apply_dialog_font(QWidget* window, bool children_only, std::initializer_list<int> kept_ids = {});

}  // namespace modem_qt
