// Qt's save dialog and message box for the CSV export, used when the
// program runs a QApplication.
#pragma once

#include "csvexport/save_as_ui.h"

namespace csvexport {

// The Qt implementation, or nullptr when no QApplication exists.
SaveAsUi* qt_save_as_ui();

}  // namespace csvexport
