/*
 * Loads the touch-panel replay file into a named shared mapping, once per process, and answers
 * panel requests from it. load_panel_replay reads the mode from the settings file and parses the
 * file beside it: the count comes from the first line and the stored lines from replay_lines. It
 * then writes requests into the first count slots and replies into the next count. Every entry
 * point reads the same process-wide ReplayState under its mutex, so loading and lookup never
 * interleave. Once the mode becomes kReplayOff, later loads return at once.
 */
#include "transport/replay_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "tasks/install_paths.h"
#include "plclink/codes.h"
#include "plclink/object_names.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/shared_memory.h"

namespace plclink {
namespace {

constexpr std::size_t kCountChars = 9;
// A pair uses one request slot and one reply slot, so the table takes count * 2 * 2050 bytes.
constexpr std::size_t kPairSize = 2 * kReplayLineSize;
constexpr std::string_view kReplaySection = "SORVANEL";
constexpr std::string_view kReplayKey = "DEBUG";

bool is_panel_tool(const OpenRecord& record) {
  const int kind = tool_kind(record.tool_code);
  return kind == kToolKindPanelLink || kind == kToolKindPanelReplay;
}

std::string_view cut_at_line_end(std::string_view line) {
  const std::size_t end = line.find_first_of("\r\n");
  return end == std::string_view::npos ? line : line.substr(0, end);
}

struct ReplayState {
  std::mutex mutex;
  // A settings value of 0 is stored as kReplayOff, so 0 only lasts until the first load for a
  // panel tool.
  std::int16_t mode = 0;  // not off until the settings say so
  bool loaded = false;
  std::size_t count = 0;
  platform::SharedMemory table;

  // Requests fill slots 0 to count-1 and replies fill slots count to 2count-1. For count 3, reply
  // 1 is slot 4.
  char* request(std::size_t i) { return table.as<char>() + i * kReplayLineSize; }
  char* reply(std::size_t i) { return table.as<char>() + (count + i) * kReplayLineSize; }
};

ReplayState& state() {
  static ReplayState instance;
  return instance;
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace

std::size_t replay_pair_count(std::string_view first_line) {
  // Example: "12\r\n" is cut to "12" and gives 12. "-4" and "abc" give a value that is not
  // positive, so they give 0.
  const std::string text(cut_at_line_end(first_line.substr(0, kCountChars)));
  const long count = std::strtol(text.c_str(), nullptr, 10);
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

std::vector<std::string> replay_lines(std::string_view rest, std::size_t max_lines) {
  std::vector<std::string> lines;
  while (!rest.empty() && lines.size() < max_lines) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Comment lines are skipped before they are counted, so they do not use up max_lines. Only a
    // ';' in the very first column marks a comment.
    if (!line.empty() && line.front() == ';') continue;
    line = cut_at_line_end(line);
    std::string kept;
    for (char c : line) {
      if (c != ' ' && c != '\t') kept += c;
    }
    // Cut to 2049 characters so that the slot keeps room for its terminating NUL.
    if (kept.size() >= kReplayLineSize) kept.resize(kReplayLineSize - 1);
    lines.push_back(std::move(kept));
  }
  return lines;
}

ReplayFile parse_replay_file(std::string_view content) {
  const std::size_t first_end = content.find('\n');
  const std::size_t count = replay_pair_count(content.substr(0, first_end));
  const std::string_view rest =
      first_end == std::string_view::npos ? std::string_view() : content.substr(first_end + 1);
  // A line holds at least its line break, so the rest of the file bounds
  // how many lines can come: a count beyond what the file holds must not
  // size the table.
  const std::size_t max_lines = std::min(2 * count, rest.size() + 1);
  ReplayFile file;
  file.lines = replay_lines(rest, max_lines);
  // With lines capped at 2*count, this equals (lines+1)/2. For example, count 5 with 7 lines gives
  // 4 pairs, and the fourth pair's reply slot is not written.
  file.pair_count = std::min(count, (file.lines.size() + 1) / 2);
  return file;
}

int load_panel_replay(const OpenRecord& record) {
  if (!is_panel_tool(record)) return 0;
  ReplayState& replay = state();
  std::lock_guard lock(replay.mutex);
  // Once replay is off, this process never reads the settings again.
  if (replay.mode == kReplayOff) return 0;

  const std::filesystem::path settings = settings_file_path(kSettingsFileName);
  replay.mode = static_cast<std::int16_t>(
      settings.empty() ? 0 : platform::profile::get_int(settings, kReplaySection, kReplayKey, 0));
  // A missing key, a zero value or a missing settings file turns replay off for good in this
  // process.
  if (replay.mode == 0) replay.mode = kReplayOff;
  // The mode is read again on each call, but the file is loaded at most once.
  if (replay.mode == kReplayOff || replay.loaded) return 0;

  // The file lies beside the settings file, never in whatever folder the
  // program happens to run in.
  const auto content =
      settings.empty() ? std::nullopt
                       : read_whole_file(platform::resolve_file_ci(settings.parent_path(),
                                                                   kReplayFileName));
  // A missing or unreadable file turns replay off, so the file is not looked for again.
  if (!content) {
    replay.mode = kReplayOff;
    return 0;
  }
  const ReplayFile file = parse_replay_file(*content);
  const std::size_t count = file.pair_count;
  // No pairs leaves the mode on and `loaded` false, so the next call reads the file again.
  if (count == 0) return 0;

  // Sized for the parsed pairs only, never for the raw count from the first line.
  auto table = platform::SharedMemory::open_or_create(kReplayTableName, count * kPairSize);
  if (!table) {
    replay.mode = kReplayOff;
    return 0;
  }
  replay.table = std::move(table.value());
  replay.count = count;
  replay.loaded = true;

  const std::vector<std::string>& lines = file.lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    char* slot = i % 2 == 0 ? replay.request(i / 2) : replay.reply(i / 2);
    // Clearing the slot first leaves each stored line NUL-terminated, which the strnlen lookups
    // rely on within 2050 bytes.
    std::memset(slot, 0, kReplayLineSize);
    std::memcpy(slot, lines[i].data(), lines[i].size());
  }
  // Counts complete pairs only: seven lines give 3, though four request slots were written.
  return static_cast<int>(lines.size() / 2);
}

std::int16_t panel_replay_mode() {
  ReplayState& replay = state();
  std::lock_guard lock(replay.mutex);
  return replay.mode;
}

bool runs_without_manager(const OpenRecord& record) {
  // Needs both mode 1 and the replay tool kind; a panel link tool does not match here, even in
  // mode 1.
  return panel_replay_mode() == kReplayWithoutManager &&
         tool_kind(record.tool_code) == kToolKindPanelReplay;
}

std::optional<std::string> find_panel_reply(const OpenRecord& record, std::string_view text) {
  if (!is_panel_tool(record)) return std::nullopt;
  ReplayState& replay = state();
  std::lock_guard lock(replay.mutex);
  // A load that found no pairs or no mapping leaves count 0 or an invalid table, so the lookup
  // answers nothing.
  if (replay.mode == kReplayOff || replay.count == 0 || !replay.table.valid()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < replay.count; ++i) {
    const std::string_view request(replay.request(i), ::strnlen(replay.request(i), kReplayLineSize));
    // A substring match, so the first stored request that contains the whole text wins. The file's
    // order decides between overlapping requests.
    if (request.find(text) != std::string_view::npos) {
      // The reply is copied out while the mutex is held, so the caller keeps it after the lock is
      // released.
      return std::string(replay.reply(i), ::strnlen(replay.reply(i), kReplayLineSize));
    }
  }
  return std::nullopt;
}

}  // namespace plclink
