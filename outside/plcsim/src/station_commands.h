// Commands served by what a station keeps besides its device areas
// (unit_state.h): the monitor registrations ("#MD", "#EX00MD00", "#MC", the
// cancels "#MDFFFFFF" and "#MCFFFFF", the read "#MG"), the memory card
// ("#IC00" to "#IC10") and the Ethernet unit ("#ETRD", "#ETWD", "#ETRT",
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
// Memory-card writes ("#IC02", "#IC0D", "#IC10", "#IC09") that come in
// continued frames: whether a command is one, what the card does when its
// first frame arrives, and the characters it may grow to.
bool is_card_write(std::string_view command);
void begin_card_write(PlcModel& model, int station, std::string_view command);
std::size_t card_write_limit();
std::optional<CommandResult> execute_ether_unit_command(PlcModel& model, int station,
                                                        std::string_view command);

}  // namespace plcsim
