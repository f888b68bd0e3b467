// Save As: the records of a ring joined back into the lines that were
// logged, and the file they are written to.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace commmonitor {

// Gives the record with a display number (0 = oldest).
using RecordSource = std::function<std::string(int display)>;
// Takes one joined line (without its line end); false when writing failed.
using LineSink = std::function<bool(std::string_view line)>;

// True when `record` begins a logged line: "[S]:" or "[R]:" in a task log,
// the same after "%03d " in a device log.
bool begins_line(std::string_view record, bool device_log);

// Joins records 0 .. min(count, limit) - 1: a record of the full 118
// characters continues in the next one unless that one begins a line.
// However many records a line spans, it is handed over whole. Returns the
// number of lines whose sink failed.
int join_records(int count, int limit, bool device_log, const RecordSource& record,
                 const LineSink& sink);

enum class SaveResult { saved, not_made, not_written };

// Writes the joined lines of the ring to `file` (replacing it), each
// followed by CR LF. not_made when the file cannot be created; not_written
// when some line could not be written (the rest are still tried).
SaveResult save_records(const std::filesystem::path& file, int count, int limit, bool device_log,
                        const RecordSource& record);

}  // namespace commmonitor
