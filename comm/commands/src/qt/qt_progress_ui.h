// Qt Widgets windows for the progress dialogs, used when the program runs
// a QApplication.
#pragma once

#include "plccmd/progress_ui.h"

namespace plccmd {

// The Qt implementation, or nullptr when no QApplication exists.
ProgressUi* qt_progress_ui();

}  // namespace plccmd
