// Qt Widgets windows for commonlib, used when the program runs a
// QApplication.
#pragma once

#include "commonlib/user_interface.h"

namespace commonlib {

// The Qt implementation, or nullptr when no QApplication exists.
UserInterface* qt_user_interface();

}  // namespace commonlib
