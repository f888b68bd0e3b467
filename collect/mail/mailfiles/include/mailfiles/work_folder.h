// The work folder of the mail programs, named by the location INI.
#pragma once

#include <optional>
#include <string>

#include "mailfiles/export.h"

namespace mailfiles {

// WORKFILE of the location INI W_TAVRO.INI: the Japanese section first,
// then the English one; nullopt when neither names a folder.
MAILFILES_CXX_API std::optional<std::string> GetWorkFolder();

}  // namespace mailfiles
