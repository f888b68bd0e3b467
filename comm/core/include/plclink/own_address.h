// This computer's own address as the Ethernet tasks take it when IPAUTO
// asks for it, for the settings dialogs that show it.
#pragma once

#include <string>

#include "plclink/export.h"

namespace plclink {

// The first address of the computer's host name, "0.0.0.0" when the name
// has none, empty when there is no name.
PLCLINK_CXX_API std::string own_address_text();

}  // namespace plclink
