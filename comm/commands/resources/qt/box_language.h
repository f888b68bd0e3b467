// Message boxes in the language of the run: the toolkit names its standard
// buttons in English; a Japanese run's boxes answer in Japanese, as the
// dialogs around them do.
#pragma once

#include <QMessageBox>

namespace plcresources {

// Names the standard buttons of `box` (set them first) for `language`, a
// LanguageCode: 0 (Japanese) gives "はい(&Y)", "いいえ(&N)", "ｷｬﾝｾﾙ" and
// "OK"; any other "&Yes", "&No", "Cancel" and "OK", whatever names the
// desktop or a translation would give them.
void set_box_language(QMessageBox& box, int language);

// The toolkit's own dialogs (file and folder choosers, print, page set-up
// and preview) and its standard buttons in `language` from now on: 0
// loads the toolkit's Japanese translations where they are installed, any
// other language goes back to its English. Called before the program's
// first window: the toolkit retranslates the windows that exist (a box
// would lose the names set_box_language gave its buttons).
void use_toolkit_language(int language);

// The language the program gave use_toolkit_language last (any of its
// modules): the run's language for the boxes of a module that has none of
// its own (a plug-in editor opened by a program). 1 (English) when the
// program never gave one: the suite's texts without a language are English.
int toolkit_language();

}  // namespace plcresources
