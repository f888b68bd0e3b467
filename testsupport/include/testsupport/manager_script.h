// The files through which tests talk to test_manager, the stand-in manager
// process: a script of replies it reads, and a log of the requests it
// served. Both are text files with one tab-separated line per entry; in a
// field, CR, LF, tab and backslash are written \r, \n, \t and \\, and any
// other byte outside printable ASCII as \xHH (two hexadecimal digits), so
// that binary data go both ways.
//
// Script (file named by PLCSUITE_TEST_MANAGER_SCRIPT), one rule per line,
// '#' lines are comments:
//   <kind>\t<pattern>\t<reply>[\t<result>]
// kind: a request kind number or "*"; pattern: a text the request must
// contain (its frame text, or the task name for open data), empty for any;
// reply: what the manager stores in the task's reply area (text requests,
// and any request whose rule gives a reply: the received data of kind 27);
// for a PC-link request (kind 25) the relay data (512 bytes) and then the
// register data (8192 bytes), zeros where the reply is shorter;
// result: the manager's answer (default 0, which it sends as MGR_SUCCESS;
// a negative result fails the request and stores nothing).
// A request takes the first matching rule it has not used yet; once all
// matching rules are used, the last of them answers again.
//
// Log (file named by PLCSUITE_TEST_MANAGER_LOG), one line per request:
//   <kind>\t<task>\t<station>\t<flags>\t<text>
// text: the request's data up to their first NUL, or, when the request
// gives a data length, that many bytes (the two timer bytes of kind 11);
// for a monitor request (kind 15) its twelve 120-byte frame slots, each up
// to its first NUL, joined by LF (monitor_slots splits them again).
// kind "route" marks a routing frame the manager sent ahead of a task's
// frame because the task's route differed from the line's; it follows the
// line of the request it went ahead of.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

inline constexpr const char* kManagerScriptVariable = "PLCSUITE_TEST_MANAGER_SCRIPT";
inline constexpr const char* kManagerLogVariable = "PLCSUITE_TEST_MANAGER_LOG";
// Start log (file named by PLCSUITE_TEST_MANAGER_STARTS): one line per
// manager process that got past its single-instance check:
//   <pid>\t<its arguments, joined by blanks>
inline constexpr const char* kManagerStartLogVariable = "PLCSUITE_TEST_MANAGER_STARTS";
// Period of the client check, ms (default 1000).
inline constexpr const char* kManagerTickVariable = "PLCSUITE_TEST_MANAGER_TICK_MS";
// Idle time before the manager ends, ms (default 3000).
inline constexpr const char* kManagerIdleVariable = "PLCSUITE_TEST_MANAGER_IDLE_MS";
inline constexpr std::string_view kPendingRouteKind = "route";
inline constexpr std::size_t kMonitorSlots = 12;
inline constexpr std::size_t kMonitorSlotSize = 120;

inline std::string escape_field(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      default: {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
          out += c;
        } else {
          static constexpr char kDigits[] = "0123456789ABCDEF";
          out += "\\x";
          out += kDigits[byte >> 4];
          out += kDigits[byte & 0xF];
        }
      }
    }
  }
  return out;
}

inline int hex_digit_of(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

inline std::string unescape_field(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[++i]) {
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'x': {
        const int high = i + 2 < text.size() ? hex_digit_of(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hex_digit_of(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
          out += 'x';
          break;
        }
        out += static_cast<char>(high << 4 | low);
        i += 2;
        break;
      }
      default: out += text[i];
    }
  }
  return out;
}

inline std::vector<std::string> split_fields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.emplace_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

struct ScriptRule {
  std::string kind = "*";
  std::string pattern;
  std::string reply;
  int result = 0;
};

inline std::string script_line(const ScriptRule& rule) {
  return rule.kind + "\t" + escape_field(rule.pattern) + "\t" + escape_field(rule.reply) + "\t" +
         std::to_string(rule.result);
}

inline std::vector<ScriptRule> parse_script(std::string_view content) {
  std::vector<ScriptRule> rules;
  std::istringstream in{std::string(content)};
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    const auto fields = split_fields(line);
    if (fields.size() < 3) continue;
    ScriptRule rule;
    rule.kind = fields[0];
    rule.pattern = unescape_field(fields[1]);
    rule.reply = unescape_field(fields[2]);
    if (fields.size() > 3 && !fields[3].empty()) rule.result = std::stoi(fields[3]);
    rules.push_back(std::move(rule));
  }
  return rules;
}

inline void write_script(const std::string& path, const std::vector<ScriptRule>& rules) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const auto& rule : rules) out << script_line(rule) << '\n';
}

struct LoggedRequest {
  std::uint32_t kind = 0;      // REQ_ROUTE for a pending routing frame
  bool pending_route = false;
  int task = 0;
  int station = 0;
  unsigned flags = 0;
  std::string text;
};

inline std::string log_line(const LoggedRequest& request) {
  const std::string kind =
      request.pending_route ? std::string(kPendingRouteKind) : std::to_string(request.kind);
  return kind + "\t" + std::to_string(request.task) + "\t" + std::to_string(request.station) +
         "\t" + std::to_string(request.flags) + "\t" + escape_field(request.text);
}

// The requests logged so far (an absent file reads as none).
inline std::vector<LoggedRequest> read_manager_log(const std::string& path) {
  std::vector<LoggedRequest> requests;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const auto fields = split_fields(line);
    if (fields.size() < 5) continue;
    LoggedRequest request;
    request.pending_route = fields[0] == kPendingRouteKind;
    request.kind = request.pending_route ? 16u : static_cast<std::uint32_t>(std::stoul(fields[0]));
    request.task = std::stoi(fields[1]);
    request.station = std::stoi(fields[2]);
    request.flags = static_cast<unsigned>(std::stoul(fields[3]));
    request.text = unescape_field(fields[4]);
    requests.push_back(std::move(request));
  }
  return requests;
}

// The frame slots of a logged monitor request.
inline std::vector<std::string> monitor_slots(const std::string& text) {
  std::vector<std::string> found;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    found.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return found;
    start = end + 1;
  }
}

struct ManagerStart {
  int pid = 0;
  std::string command_line;
};

// The manager processes started so far (an absent file reads as none).
inline std::vector<ManagerStart> read_manager_starts(const std::string& path) {
  std::vector<ManagerStart> starts;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const auto fields = split_fields(line);
    if (fields.size() < 2 || fields[0].empty()) continue;
    starts.push_back({std::stoi(fields[0]), fields[1]});
  }
  return starts;
}

}  // namespace testsupport
