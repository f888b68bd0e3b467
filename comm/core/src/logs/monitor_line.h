// Lines of the communication log: one line per frame sent or received.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace plclink {

// Which content forms a writer offers: the older writer knows no dump.
enum class MonitorForms { with_dump, without_dump };

// "%03d [S]:" or "%03d [R]:" with the task, then the frame: hexadecimal for
// binary kinds, a hexadecimal dump with the characters for kLogDump (when
// offered), else the bytes as text. The line ends at the first NUL of a
// text frame, as a C string would.
std::string monitor_line(int task, int kind_flags, std::span<const std::uint8_t> data,
                         MonitorForms forms);

// The part of a line that goes into the task's own ring: without the task
// number in front.
std::string_view task_part_of_line(std::string_view line);

// One CR at the end of a line is not part of what is logged.
std::string_view without_trailing_cr(std::string_view line);

// A line of the log file: "MM/DD/YY HH:MM:SS ", the task name and a blank
// when there is a name, the line, CR LF.
std::string log_file_line(const platform::LocalTime& time, std::string_view task_name,
                          std::string_view line);

}  // namespace plclink
