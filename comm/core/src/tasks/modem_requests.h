// Dialling and hanging up a modem line through the task's manager, and
// the dial string of a destination.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "plclink/records.h"

namespace plclink {

// "ATDP<number>" (dial mode 0), "ATDT<number>" (1) or prefix + number
// (2); nullopt for any other mode.
std::optional<std::string> dial_string(int dial_mode, std::string_view prefix,
                                       std::string_view number);

// The dial string of the number configured for the record's modem port
// (DIALNO of [MODEMn]): 0, or -10070 when there is no number.
int configured_dial_string(const OpenRecord& record, std::string& out);

// Dials: -10007 when the task is not open; takes the manager's
// transaction lock, then the task mutex, and sends the dial request.
int dial_line(OpenRecord& record, std::string_view dial);

// Hangs up under the task mutex, sending `text` when it is not empty:
// -10007 when the task is not open.
int hang_up_line(OpenRecord& record, std::string_view text);

}  // namespace plclink
