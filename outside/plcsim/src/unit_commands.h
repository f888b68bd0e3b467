// Commands of the link and network units that sit on a station and of the
// line itself: the route of the line ("#LC", "#0C"), area fills ("#SC",
// "#SD"), the table of network units ("#34", "#EX0034"), and the link
// unit's reads and settings ("#LA", "#L8", "#MH00" to "#MH08", "#4300",
// "#39").
#pragma once

#include <optional>
#include <string_view>

#include "plcsim/command_engine.h"
#include "plcsim/plc_model.h"

namespace plcsim {

// The answer of one of these commands; nullopt for any other command.
std::optional<CommandResult> execute_unit_command(PlcModel& model, int station,
                                                  std::string_view command);

}  // namespace plcsim
