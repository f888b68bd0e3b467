// Where the text of each result code lives in the per-language message files.
#pragma once

#include <optional>

namespace plclink {

// The line of a message file that holds the text of `code`, or nullopt for
// a code without a text of its own (those use kGeneralMessageLine).
std::optional<int> message_line_for_code(int code);

// Line whose text is a general message with one "%d" for the code.
inline constexpr int kGeneralMessageLine = 94;

// Number of codes with a line of their own (for the table's own checks).
int message_table_code_count();

}  // namespace plclink
