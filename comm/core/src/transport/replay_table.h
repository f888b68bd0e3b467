// Touch-panel debug replay: touch-panel requests are answered from a file
// of request and reply lines instead of a device. The table is loaded once
// per process into a shared mapping; the replay mode is per process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plclink/records.h"

namespace plclink {

inline constexpr std::string_view kReplayFileName = "KELM_SORVANEL.DAT";
inline constexpr std::size_t kReplayLineSize = 2050;  // one stored line with its NUL
inline constexpr std::int16_t kReplayOff = -1;
inline constexpr std::int16_t kReplayWithoutManager = 1;

// Pair count of the file's first line (at most 9 characters, up to CR or
// LF, read as a decimal number); negative counts read as 0.
std::size_t replay_pair_count(std::string_view first_line);

// The stored lines that follow the first line: comment lines (";") are
// skipped, each line is cut at CR or LF, loses every blank and is kept to
// 2049 characters; at most `max_lines` lines (request, reply, request, ...).
std::vector<std::string> replay_lines(std::string_view rest, std::size_t max_lines);

// A replay file: the pairs its first line counts, but no more than its
// lines hold (the last request may lack its reply), and the stored lines.
struct ReplayFile {
  std::size_t pair_count = 0;
  std::vector<std::string> lines;
};
ReplayFile parse_replay_file(std::string_view content);
// Loads the table for the touch-panel tools (tool kinds 11 and 12) unless
// replay is off or loaded already; the file lies beside the settings file.
// Returns the number of pairs stored by this call.
int load_panel_replay(const OpenRecord& record);

// This process's replay mode (kReplayOff when off).
std::int16_t panel_replay_mode();

// True for a touch-panel replay tool (kind 12) while replay mode 1 is on:
// no manager runs for it then.
bool runs_without_manager(const OpenRecord& record);

// The reply line of the first request line that contains `text`, for the
// touch-panel tools while replay is on; nullopt otherwise.
std::optional<std::string> find_panel_reply(const OpenRecord& record, std::string_view text);

}  // namespace plclink
