// This process's view of the simulator link's tables, the reading of the
// models file, and the bodies of the exports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plclink/simulator_slots.h"

namespace plclink {

// How long the link waits for a simulator. Every wait has an end, so that
// a simulator that hangs or dies never holds its caller; tests shorten them.
struct SimulatorLimits {
  std::uint32_t ready_wait_ms = 15000;   // from its start until it set its event
  std::uint32_t start_retry_pause_ms = 1000;
  std::uint32_t answer_wait_ms = 10000;  // for the answer to one text
};
SimulatorLimits& simulator_limits();

inline constexpr int kSimulatorStartTries = 5;
inline constexpr std::string_view kSimulatorProgramName = "plcsim";

// The models file's lines as table records (at most kPlcNameCapacity):
// "name<TAB>model code<TAB>version"; blank and "#" lines are skipped, and
// so is a line whose numbers do not read.
std::vector<PlcNameEntry> parse_models_file(std::string_view content);

// The tables, mapped on first use (nullptr when they cannot be mapped).
// The name table is filled from the models file while it is empty.
PlcNameBlock* name_block();
SimulatorSlot* slot_table();

// The record of a slot number (0 stands for 1); nullptr outside 0 to 99.
SimulatorSlot* slot_record(int slot);

// The slot's simulator when it is still alive; a dead one's window is
// cleared (it counts as a free slot). 0 when none runs.
std::uint32_t live_simulator(SimulatorSlot& slot);

// The simulator's arguments: "-L<start>", "-C<first>", "-S<second>", "-N<slot>".
std::vector<std::string> simulator_arguments(int slot, std::uint16_t start_value, int first_key,
                                             int second_key);

int start_simulator(int slot, std::uint16_t start_value, int first_key, int second_key);
int send_to_simulator(int slot, const char* request, char* answer, std::uint16_t* answer_length);

}  // namespace plclink
