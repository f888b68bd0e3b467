// The network type of the main program's connection, as the settings
// editors and plug-ins show it.
#pragma once

#include <optional>

namespace commonlib {

// From the port kind of the main program's communication settings; a modem
// counts as serial in modem mode 1. Settings that cannot be loaded count
// as "other".
int network_type(std::optional<int> port_kind, int modem_mode);

// [MODEM65] MODE of TAVRO.INI in the work folder (WORKFILE), default 0.
int modem_mode_setting();

}  // namespace commonlib
