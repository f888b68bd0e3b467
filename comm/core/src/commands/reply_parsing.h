// Reading the replies of PLC text protocol commands as the manager stores
// them in a task's reply area: the start character and station are gone,
// the text begins with "$" (success) or "!" (the PLC refused), or, in the
// later parts of a multi-part answer, with data; a part that has more
// parts after it carries "&" just before its CR.
#pragma once

#include <cstddef>
#include <string_view>

#include "plclink/export.h"

namespace plclink {

// The result of an error reply ("!" and a two-character code): the code
// negated. A code that begins with a decimal digit is read as decimal up to
// its first non-digit ("41" is 41, "4A" is 4), any other as hexadecimal
// ("A3" is 163). A code that reads as nothing (no digits, or 0) is a bad
// reply (-10099): an error reply must never pass for success.
PLCLINK_CXX_API int plc_error_result(std::string_view reply);

// True when the reply says that further parts follow ("&" then CR).
PLCLINK_CXX_API bool announces_more_parts(std::string_view reply);

// True for a frame that carries no command of its own: the request for the
// next part of an answer, or a data frame that continues a command. Their
// replies are parts of the command's answer, which may begin with data.
PLCLINK_CXX_API bool is_continuation_frame(std::string_view frame);

// The classification of a reply that the commands without decoders use:
// "!" the PLC's code; "&" CR anywhere -10100; "$" 0; empty -10099. A reply
// part that begins with data is a good part only as the answer to a
// continuation frame (then `send_result`, the send's 0, stays); after a
// command frame it is a bad reply (-10099).
PLCLINK_CXX_API int classify_response(std::string_view reply, bool after_continuation,
                                      int send_result);

// The classification of commands that decode their data: "$" 0 (decode),
// "!" the PLC's code, anything else -10099.
PLCLINK_CXX_API int classify_data_reply(std::string_view reply);

// The data characters of a reply part from `offset` on, without the check
// code, the "&" and the CR at its end. A text without CR is taken whole.
PLCLINK_CXX_API std::string_view part_data(std::string_view reply, std::size_t offset);

}  // namespace plclink
