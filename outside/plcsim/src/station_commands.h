// Commands served by what a station keeps besides its device areas
// (unit_state.h): the monitor registrations ("#MD", "#EX00MD00", "#MC", the
// cancels "#MDFFFFFF" and "#MCFFFFF", the read "#MG"), the memory card
// ("#IC00" to "#IC0E") and the Ethernet unit ("#ETRD", "#ETWD", "#ETRT",
// "#ETAB", "#FW").
#pragma once

#include <optional>
#include <string_view>

#include "plcsim/command_engine.h"
#include "plcsim/plc_model.h"

namespace plcsim {

// The answer of one of these commands; nullopt for any other command.
std::optional<CommandResult> execute_monitor_command(PlcModel& model, int station,
                                                     std::string_view command);
std::optional<CommandResult> execute_card_command(PlcModel& model, int station,
                                                  std::string_view command);
std::optional<CommandResult> execute_ether_unit_command(PlcModel& model, int station,
                                                        std::string_view command);

}  // namespace plcsim
