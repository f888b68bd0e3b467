/*
 * Reads dial answers from text and keeps them in a list guarded by a mutex. parse splits the text
 * on ';' and newlines and skips blank and '#' lines. parse_one reads the first word as a result
 * name, which may carry a connect code, and reads the later words as "held" or key=value settings.
 * answer_for then hands a dialled number the first stored answer whose number is empty or equal to
 * it, and a default answer when none matches.
 */
#include "plcsim/dial_script.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace plcsim {

namespace {

struct ResultName {
  DialResult result;
  const char* name;
};
// The names that the first word of a line may take, matched exactly and case-sensitively.
constexpr ResultName kResultNames[] = {
    {DialResult::connect, "connect"},       {DialResult::busy, "busy"},
    {DialResult::no_answer, "no-answer"},   {DialResult::no_carrier, "no-carrier"},
    {DialResult::error, "error"},           {DialResult::no_dialtone, "no-dialtone"},
};

struct ConnectSpeed {
  int code;
  const char* words;
};
// connect_words searches this table, and parse_one takes its empty result as the sign of an
// unknown connect code.
constexpr ConnectSpeed kConnectSpeeds[] = {
    {1, "CONNECT"},       {5, "CONNECT 1200"}, {10, "CONNECT 2400"},
    {11, "CONNECT 4800"}, {12, "CONNECT 9600"},
};

constexpr int kMaxRings = 100;

// The whole text must be a base-10 number that fits in a long; empty text, trailing characters or
// overflow give nullopt. A leading '-' is accepted, so callers check the sign themselves.
std::optional<long> number(std::string_view text) {
  long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Empty parts are dropped, so "a;;b" gives "a" and "b". The loop runs up to pos == size to catch
// the last part, and pos = size + 1 ends it.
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
  return platform::make_error("dial answer \"" + std::string(line) + "\": " + std::string(why));
}

platform::Result<DialAnswer> parse_one(std::string_view line) {
  const auto words = split(line, " \t");
  DialAnswer answer;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    const std::size_t eq = word.find('=');
    const std::string_view key = word.substr(0, eq);
    const bool has_value = eq != std::string_view::npos;
    const std::string_view value = has_value ? word.substr(eq + 1) : std::string_view();
    // For example "connect=12" sets result connect and code 12. A code on any other result is
    // refused before the code itself is read.
    if (i == 0) {
      const auto* found = std::find_if(std::begin(kResultNames), std::end(kResultNames),
                                       [&](const ResultName& r) { return key == r.name; });
      if (found == std::end(kResultNames)) {
        return bad(line, "unknown result \"" + std::string(key) + "\"");
      }
      answer.result = found->result;
      if (has_value) {
        const auto code = number(value);
        if (answer.result != DialResult::connect) return bad(line, "only connect takes a code");
        if (!code || connect_words(static_cast<int>(*code)).empty()) {
          return bad(line, "connect codes are 1, 5, 10, 11, 12");
        }
        answer.connect_code = static_cast<int>(*code);
      }
      continue;
    }
    // "held" is the only word after the first that is accepted without a value.
    if (key == "held" && !has_value) {
      answer.held = true;
      continue;
    }
    if (!has_value) return bad(line, "expected key=value, got \"" + std::string(word) + "\"");
    if (key == "number") {
      if (value.empty()) return bad(line, "empty number");
      answer.number = std::string(value);
    } else if (key == "rings") {
      const auto n = number(value);
      // Rings range from 0 to 100 inclusive.
      if (!n || *n < 0 || *n > kMaxRings) return bad(line, "rings must be 0..100");
      answer.rings = static_cast<int>(*n);
    } else if (key == "delay") {
      const auto ms = number(value);
      if (!ms || *ms < 0) return bad(line, "delay needs milliseconds");
      answer.delay_ms = static_cast<std::uint32_t>(*ms);
    } else if (key == "drop") {
      const auto ms = number(value);
      if (!ms || *ms < 0) return bad(line, "drop needs milliseconds");
      answer.drop_ms = static_cast<std::uint32_t>(*ms);
    } else {
      return bad(line, "unknown key \"" + std::string(key) + "\"");
    }
  }
  // A drop is refused on any result but connect.
  if (answer.drop_ms && answer.result != DialResult::connect) {
    return bad(line, "only a call that comes up can drop");
  }
  return answer;
}

}  // namespace

std::string connect_words(int connect_code) {
  for (const auto& speed : kConnectSpeeds) {
    if (speed.code == connect_code) return speed.words;
  }
  return {};
}

// Parsing is all or nothing: the first bad line returns its error and no answers at all. Leading
// spaces, tabs and '\r' are trimmed before the '#' test, so indented comments are skipped.
platform::Result<std::vector<DialAnswer>> DialScript::parse(std::string_view text) {
  std::vector<DialAnswer> answers;
  for (auto line : split(text, ";\n")) {
    const std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos || line[start] == '#') continue;
    auto answer = parse_one(line.substr(start));
    if (!answer) return answer.error();
    answers.push_back(*answer);
  }
  return answers;
}

void DialScript::add(const DialAnswer& answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

// The text is parsed before the lock is taken, and the answers are appended only when every line
// parsed.
platform::Status DialScript::add_text(std::string_view text) {
  auto answers = parse(text);
  if (!answers) return answers.error();
  std::lock_guard lock(mutex_);
  answers_.insert(answers_.end(), answers->begin(), answers->end());
  return {};
}

void DialScript::clear() {
  std::lock_guard lock(mutex_);
  answers_.clear();
}

// Answers are checked in the order they were added and are never removed. An earlier answer with
// no number matches every number and so hides any later answer for a specific number.
DialAnswer DialScript::answer_for(std::string_view number) const {
  std::lock_guard lock(mutex_);
  for (const auto& answer : answers_) {
    if (answer.number.empty() || answer.number == number) return answer;
  }
  return DialAnswer{};
}

}  // namespace plcsim
