// Message boxes in the language of the run: the toolkit names its standard
// buttons in English; a Japanese run's boxes answer in Japanese, as the
// dialogs around them do.
#pragma once

#include <QMessageBox>

namespace plcresources {

// Names the standard buttons of `box` (set them first) for `language`, a
// LanguageCode: 0 (Japanese) gives "はい(&Y)", "いいえ(&N)", "ｷｬﾝｾﾙ" and
// "OK"; any other keeps the toolkit's English names.
void set_box_language(QMessageBox& box, int language);

}  // namespace plcresources
