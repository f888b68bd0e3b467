// The library's warning boxes: the core's text of a result code in the
// record's language, with each backslash-n pair of the text turned into a
// line break, captioned with the program key (else the task name).
#pragma once

#include <string>
#include <string_view>

#include "plclink/records.h"

namespace commsetup {

// The longest text a warning shows (its buffer holds 200 bytes).
inline constexpr std::size_t kMessageTextLimit = 199;

// Turns each backslash directly followed by "n" into one line feed. The
// scan stops at the first backslash that is not followed by "n" (the rest
// stays as it is) and at `kMessageTextLimit` bytes, where the text ends.
// The second byte of a double-byte character is never taken for a
// backslash.
std::string expand_line_breaks(std::string_view text);

// The text of `code` for the record's language and tool.
std::string result_message_text(const plclink::OpenRecord& record, int code);

// The caption of the library's boxes: the program key, else (null or
// empty) the record's task name.
std::string message_caption(const plclink::OpenRecord& record, const char* program_key);

// Shows the warning box for `code`; `program_key` null or empty takes the
// record's task name as caption.
void show_result_message(const plclink::OpenRecord& record, const char* program_key, int code);

}  // namespace commsetup
