// Runs one complete command (the text after "#") against one station of the
// model and gives the answer's content. Framing, stations, continuation and
// faults are the channel's business (channel.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "plcsim/plc_model.h"

namespace plcsim {

struct CommandResult {
  bool ok = false;
  std::string echo;       // success: the command characters repeated after "$"
  std::string data;       // success: the data that follow the echo
  std::size_t unit = 1;   // success: data characters that must stay in one frame part
  std::size_t lead = 0;   // success: data characters before the first unit (a header)
  std::string code;       // failure: the two-character error code after "!"
  bool silent = false;    // the command ran and is never answered
  std::string part_lead;  // success: characters each later part begins with
  // success: data characters of the first parts, where the command puts
  // the breaks of its answer itself (the rest by the frame limit).
  std::vector<std::size_t> part_sizes;
  // success: most data characters a part carries in "%" and in "<"
  // answers (0: as many as fit the frame)
  std::size_t part_most = 0;
  std::size_t part_most_long = 0;
};

CommandResult execute_command(PlcModel& model, int station, std::string_view command);

// A command that comes in continued frames: what the station does when its
// first frame arrives (a memory-card file write makes its scratch files),
// and the characters the collected command may grow to (kContinuedRequestLimit,
// more for a memory-card write).
void begin_continued_command(PlcModel& model, int station, std::string_view command);
std::size_t continued_command_limit(std::string_view command);

// The characters a success answer repeats: the first two of the command,
// eight for an "EX" command ("EX00RT00"), four for the memory-card and
// Ethernet-unit commands ("IC06", "ETRD"), five for the touch-panel
// commands ("PN105"), since the PC compares or skips that many.
std::string echo_of(std::string_view command);

// Status texts of the two status reads, after the echoed command.
std::string status_reply_data(const StationStatus& status);           // "#RT"
std::string extended_status_reply_data(const StationStatus& status);  // "#EX00RT00"

// Four hexadecimal characters, low byte first ("3412" for 0x1234).
std::string word_to_text(std::uint16_t value);

}  // namespace plcsim
