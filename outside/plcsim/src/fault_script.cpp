/*
 * Parses a small text language of reply faults and hands out each fault as matching replies are
 * made. parse splits the text into lines at ';' or newline and skips blank and '#' lines.
 * parse_one reads each remaining line: the first word is a kind name, with an optional value, and
 * every later word is a key=value setting. FaultScript keeps each fault with a count of the
 * matching replies it has seen, all under mutex_. take and take_board return the first live fault
 * whose station and command match, and a fault stops once skip + times replies have passed it,
 * unless its times is all.
 */
#include "plcsim/fault_script.h"

#include <algorithm>
#include <charconv>

#include "plcsim/byte_escapes.h"

namespace plcsim {

namespace {

struct KindName {
  FaultKind kind;
  const char* name;
};
constexpr KindName kKindNames[] = {
    {FaultKind::no_answer, "no-answer"},
    {FaultKind::delay, "delay"},
    {FaultKind::wrong_check_code, "wrong-check"},
    {FaultKind::lower_case_check_code, "lower-check"},
    {FaultKind::cut_short, "cut"},
    {FaultKind::noise, "noise"},
    {FaultKind::other_station, "other-station"},
    {FaultKind::error_reply, "error"},
    {FaultKind::close_connection, "close"},
    {FaultKind::split_reply, "split"},
    {FaultKind::pause_reply, "pause"},
    {FaultKind::bare_reply, "bare"},
    {FaultKind::board_code, "board-code"},
    {FaultKind::stale_sequence, "stale-sequence"},
};

// times -1, from "all", never finishes. With skip 2 and times 1, replies 0 and 1 pass untouched,
// reply 2 is spoiled, and the fault is finished at seen 3.
bool finished(const Fault& f, int seen) { return f.times >= 0 && seen >= f.skip + f.times; }

// The whole text must be a number, so "12ms" and the empty text fail; a leading '-' parses, and
// callers reject negatives.
std::optional<int> number(std::string_view text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Empty parts are dropped, so repeated, leading or trailing separators yield nothing.
std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find_first_of(separators, pos);
    if (end == std::string_view::npos) end = text.size();
    if (end > pos) parts.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

platform::Error bad(std::string_view line, std::string_view why) {
  return platform::make_error("fault \"" + std::string(line) + "\": " + std::string(why));
}

platform::Result<Fault> parse_one(std::string_view line) {
  auto words = split(line, " \t");
  Fault fault;
  bool have_kind = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string_view word = words[i];
    std::size_t eq = word.find('=');
    std::string_view key = word.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? std::string_view() : word.substr(eq + 1);
    bool has_value = eq != std::string_view::npos;
    // The first word picks the kind; what its value means, and whether it needs one, depends on
    // that kind.
    if (i == 0) {
      auto kind = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                               [&](const KindName& k) { return key == k.name; });
      if (kind == std::end(kKindNames)) return bad(line, "unknown kind \"" + std::string(key) + "\"");
      fault.kind = kind->kind;
      have_kind = true;
      switch (fault.kind) {
        case FaultKind::delay:
        case FaultKind::pause_reply: {
          auto ms = number(value);
          // delay and pause cannot go without a value.
          if (!has_value || !ms || *ms < 0) {
            return bad(line, std::string(key) + " needs milliseconds");
          }
          fault.delay_ms = static_cast<std::uint32_t>(*ms);
          break;
        }
        case FaultKind::error_reply:
          // A missing value is empty and so fails the two-character rule too.
          if (value.size() != 2) return bad(line, "error needs a two-character code");
          fault.error_code = std::string(value);
          break;
        case FaultKind::cut_short:
          // For cut, split, noise and other-station the value is optional; without it the Fault's
          // defaults stay.
          if (has_value) {
            auto keep = number(value);
            if (!keep || *keep < 0) return bad(line, "cut needs a character count");
            fault.keep = *keep;
          }
          break;
        case FaultKind::split_reply:
          if (has_value) {
            auto piece = number(value);
            if (!piece || *piece < 1) return bad(line, "split needs a byte count");
            fault.piece = *piece;
          }
          break;
        case FaultKind::noise:
          if (has_value) {
            auto bytes = unescape_bytes(value);
            if (!bytes || bytes->empty()) return bad(line, "bad noise text");
            fault.noise = *bytes;
          }
          break;
        case FaultKind::board_code: {
          std::string_view digits = value;
          // An optional 0x prefix is allowed, so "board-code=0x1F" gives 31; 0 and anything above
          // FFFF fail.
          if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
          int code = 0;
          auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, 16);
          if (!has_value || digits.empty() || ec != std::errc() ||
              end != digits.data() + digits.size() || code <= 0 || code > 0xFFFF) {
            return bad(line, "board-code needs a code in hexadecimal, 1..FFFF");
          }
          fault.board_code = code;
          break;
        }
        case FaultKind::other_station:
          if (has_value) {
            auto st = number(value);
            if (!st || *st < 1 || *st > 99) return bad(line, "other-station needs 1..99");
            fault.other_station = *st;
          }
          break;
        default:
          // Remaining kinds reject any value, such as "close=1".
          if (has_value) return bad(line, "this kind takes no value");
      }
      continue;
    }
    // After the first word, every word must be key=value.
    if (!has_value) return bad(line, "expected key=value, got \"" + std::string(word) + "\"");
    if (key == "station") {
      auto st = number(value);
      if (!st || *st < 1 || *st > 64) return bad(line, "station must be 1..64");
      fault.station = *st;
    } else if (key == "command") {
      if (value.empty()) return bad(line, "empty command");
      fault.command = std::string(value);
    } else if (key == "skip") {
      auto n = number(value);
      if (!n || *n < 0) return bad(line, "skip must be a count");
      fault.skip = *n;
    } else if (key == "after" && fault.kind == FaultKind::pause_reply) {
      auto n = number(value);
      if (!n || *n < 0) return bad(line, "after must be a character count");
      fault.pause_after = *n;
    } else if (key == "times") {
      if (value == "all") {
        fault.times = -1;
      } else {
        auto n = number(value);
        if (!n || *n < 1) return bad(line, "times must be 1 or more, or all");
        fault.times = *n;
      }
    } else {
      return bad(line, "unknown key \"" + std::string(key) + "\"");
    }
  }
  // Reached only when the line holds no words at all.
  if (!have_kind) return bad(line, "empty");
  return fault;
}

}  // namespace

// A kind missing from the table gives "?".
const char* fault_kind_name(FaultKind kind) {
  for (const auto& k : kKindNames) {
    if (k.kind == kind) return k.name;
  }
  return "?";
}

platform::Result<std::vector<Fault>> FaultScript::parse(std::string_view text) {
  std::vector<Fault> faults;
  // The first failing line aborts the whole parse, and no fault from the text is returned.
  for (auto line : split(text, ";\n")) {
    std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos || line[start] == '#') continue;  // blank or comment
    auto fault = parse_one(line.substr(start));
    if (!fault) return fault.error();
    faults.push_back(*fault);
  }
  return faults;
}

// A new entry starts with no replies seen.
void FaultScript::add(const Fault& fault) {
  std::lock_guard lock(mutex_);
  entries_.push_back({fault, 0});
}

void FaultScript::add(const std::vector<Fault>& faults) {
  std::lock_guard lock(mutex_);
  for (const auto& f : faults) entries_.push_back({f, 0});
}

// Nothing is added when any line fails to parse.
platform::Status FaultScript::add_text(std::string_view text) {
  auto faults = parse(text);
  if (!faults) return faults.error();
  add(*faults);
  return {};
}

void FaultScript::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

// Faults with times all stay pending for good.
std::size_t FaultScript::pending() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) {
    return !finished(e.fault, e.seen);
  }));
}

std::optional<Fault> FaultScript::take(int station, std::string_view command) {
  return take_where(station, command, false);
}

std::optional<Fault> FaultScript::take_board(int station, std::string_view command) {
  return take_where(station, command, true);
}

// `board` selects faults by is_board_fault, so each fault is handed out by only one of take and
// take_board.
std::optional<Fault> FaultScript::take_where(int station, std::string_view command, bool board) {
  std::lock_guard lock(mutex_);
  std::optional<Fault> chosen;
  for (auto& e : entries_) {
    const Fault& f = e.fault;
    if (finished(f, e.seen)) continue;
    if (is_board_fault(f.kind) != board) continue;
    if (f.station >= 0 && f.station != station) continue;
    // A fault's command matches every command that begins with it.
    if (!f.command.empty() && command.substr(0, f.command.size()) != f.command) continue;
    // Every live fault that matches counts the reply, so that "skip" means
    // "replies of this kind", whichever fault spoils them.
    int index = e.seen++;
    // The first matching fault past its skip wins, yet later matching faults still count this
    // reply. For example, with fault A at skip 1 and fault B at skip 0, the first call advances
    // both counts and returns B.
    if (!chosen && index >= f.skip) chosen = f;
  }
  return chosen;
}

}  // namespace plcsim
