// Qt Widgets windows of the station and route dialogs.
#pragma once

#include "route/route_ui.h"

namespace commsetup {

// The Qt implementation, or nullptr when no QApplication exists.
RouteUi* qt_route_ui();

}  // namespace commsetup
