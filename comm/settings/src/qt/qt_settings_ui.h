// Qt Widgets dialogs for the library's models, used when the program runs
// a QApplication.
#pragma once

#include "frame/settings_ui.h"

namespace commsetup {

// The Qt implementation, or nullptr when no QApplication exists.
SettingsUi* qt_settings_ui();

}  // namespace commsetup
