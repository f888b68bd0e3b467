// Commands on a station's memories (plcsim/station_memory.h): byte blocks
// ("#10" to "#13"), the program area ("#RP", "#EX00RP", the uploads "#01"
// and downloads "#02"), system registers
// ("#RR0", "#WR0"), "#3D", device registrations ("#28", "#EX0028"), unit
// shared memory ("#37", "#38") and the unit's configuration ("#CG").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plcsim/command_engine.h"
#include "plcsim/plc_model.h"
#include "command_results.h"

namespace plcsim {

// The answer of one of these commands; nullopt for any other command.
std::optional<CommandResult> execute_memory_command(PlcModel& model, int station,
                                                    std::string_view command);

// The three families, each nullopt for a command not its own.
std::optional<CommandResult> execute_transfer_command(PlcModel& model, int station,
                                                      std::string_view command);
std::optional<CommandResult> execute_program_command(PlcModel& model, int station,
                                                     std::string_view command);
std::optional<CommandResult> execute_link_parameter_command(PlcModel& model, int station,
                                                            std::string_view command);
std::optional<CommandResult> execute_shared_memory_command(PlcModel& model, int station,
                                                           std::string_view command);
std::optional<CommandResult> execute_configuration_command(PlcModel& model, int station,
                                                           std::string_view command);
// Ladder writes while running and the sample trace (running_commands.cpp).
std::optional<CommandResult> execute_running_command(PlcModel& model, int station,
                                                     std::string_view command);

namespace memory_fields {

// `echo` is the part of the command the answer repeats; `lead` data
// characters (a header) stay in the first part of a long answer.
inline CommandResult success(std::string_view echo, std::string data = {}, std::size_t unit = 1,
                             std::size_t lead = 0) {
  return answer(std::string(echo), std::move(data), unit, lead);
}

// A word as the PC sends it: four hexadecimal characters, low byte first.
std::optional<std::uint16_t> low_first_word(std::string_view text);
// `count` elements of `chars` characters each (4: words low byte first,
// 2: bytes); nullopt unless the text is exactly that.
std::optional<std::vector<std::uint16_t>> elements(std::string_view text, int count, int chars);
// Elements as the answer carries them.
std::string element_text(std::uint16_t value, int chars);
// "%0*X" of a value.
std::string hex_text(unsigned value, int digits);

}  // namespace memory_fields
}  // namespace plcsim
