// Dialling and hanging up a modem line through the task's manager, the
// dial string of a destination, and what the manager says of the line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "plclink/records.h"

namespace plclink {

// A telephone number holds only dial characters: digits, * # , W P T ! @ -
// and blanks. Anything else could end the dial command in the modem and
// start another.
bool is_dial_number(std::string_view number);

// "ATDP<number>" (dial mode 0), "ATDT<number>" (1) or prefix + number
// (2); nullopt for any other mode.
std::optional<std::string> dial_string(int dial_mode, std::string_view prefix,
                                       std::string_view number);

// The dial string of the number configured for the record's modem port
// (DIALNO of [MODEMn]): 0, -10070 when there is no number, -10028 when it
// holds more than dial characters. Another dial mode leaves `out` as it
// was.
int configured_dial_string(const OpenRecord& record, std::string& out);

// Dials: -10007 when the task is not open; takes the manager's
// transaction lock, then the task mutex, and sends the dial request.
int dial_line(OpenRecord& record, std::string_view dial);

// Hangs up under the task mutex, sending `text` when it is not empty:
// -10007 when the task is not open.
int hang_up_line(OpenRecord& record, std::string_view text);

// Asks the manager what the modem has said (the status request); `mode` 1
// marks it as the check of an incoming call. The manager's answer: the
// length of the stored text (0: nothing), or an error; for a positive
// answer the first `length` bytes of the task's reply go to `out`.
int modem_status(OpenRecord& record, int length, char* out, int mode);

// True when the modem's latest text says a call is up ("CONNECT", or
// "10" in digits).
bool modem_reports_connection(OpenRecord& record);

// Waits for the caller's number of an incoming call: status requests
// carrying the task's tool code and `caller_flag` until a ring has been
// followed by 5 s without another, or something other than a ring comes
// (2). Each ring's number (20 characters: the first 15 the manager
// stored, every non-digit a blank) goes to `out`; without a ring `out`
// is empty. 0, 2, -10007 or the error of a request.
using ModemClock = std::function<std::uint32_t()>;
int wait_for_caller(OpenRecord& record, std::uint8_t caller_flag, char* out,
                    const ModemClock& now);

}  // namespace plclink
