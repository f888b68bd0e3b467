// The check code of the PLC text protocol: the exclusive-or of every
// character of a frame from its start character on, written as two
// upper-case hexadecimal digits before the closing CR. The manager puts it
// on every frame it writes; the settings dialogs put it on the route texts
// they hand to programs, which send them as frames of their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plclink/export.h"

namespace plclink {

inline constexpr char kFrameCarriageReturn = '\r';

PLCLINK_CXX_API std::uint8_t text_check_code(std::string_view covered);

// `text`, its check code and CR ("%EE#0C03" -> "%EE#0C03" "2A" "\r").
PLCLINK_CXX_API std::string with_check_code(std::string_view text);

}  // namespace plclink
