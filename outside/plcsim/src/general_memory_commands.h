// The station's general-purpose memory ("#3A" reads first..last, "#3B"
// writes first..last, both as eight hexadecimal digits, the data as
// hexadecimal pairs) and its comment area ("#23C"/"#27C" the comment
// records, "#23D"/"#27D" the directory bytes; a read answers the total
// length as four hexadecimal characters, low byte first, before the data).
#pragma once

#include <optional>
#include <string_view>

#include "plcsim/command_engine.h"
#include "plcsim/plc_model.h"

namespace plcsim {

// Most data characters of one answer part of a comment read, as the PLC
// cuts them: 8 records or 52 bytes in "%" frames, 169 records or 1017
// bytes in "<" frames.
inline constexpr std::size_t kCommentRecordsPart = 96;
inline constexpr std::size_t kCommentRecordsLongPart = 2028;
inline constexpr std::size_t kCommentDirectoryPart = 104;
inline constexpr std::size_t kCommentDirectoryLongPart = 2034;

// The answer of one of these commands; nullopt for any other command.
std::optional<CommandResult> execute_general_memory_command(PlcModel& model, int station,
                                                            std::string_view command);

// Records the end of the used general memory that "#4300" carries (eight
// hexadecimal digits).
void record_general_area_end(PlcModel& model, int station, std::string_view digits);

}  // namespace plcsim
