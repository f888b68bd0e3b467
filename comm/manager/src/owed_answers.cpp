#include "owed_answers.h"

#include <algorithm>
#include <cstdio>

#include "frame_check.h"

namespace commmanager {
namespace {

constexpr std::size_t kStationAt = 1;
constexpr std::size_t kStationSize = 2;
constexpr std::size_t kMarkAt = 3;  // "#" in a command frame, "$" or "!" in a reply
constexpr std::size_t kEchoSize = 2;
constexpr std::size_t kCheckCodeSize = 2;
constexpr std::string_view kStationOnLine = "EE";
constexpr std::string_view kLinkUnit = "AA";

// A word read: "RD", the area's letters, the first and the last word in
// five digits each.
constexpr std::string_view kWordRead = "RD";
constexpr std::size_t kWordReadDigits = 5;
constexpr int kWordChars = 4;
constexpr std::string_view kStatusRead = "RT";
constexpr std::string_view kUnitAddressRead = "LA";
constexpr std::string_view kRepeatRequest = "RQ";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The frame without its CR and check code (or its "&" mark, which follows
// the check code), as far as it has them.
std::string_view frame_body(std::string_view frame, bool& continued) {
  continued = false;
  if (!frame.empty() && frame.back() == kFrameEnd) {
    frame.remove_suffix(1);
    if (!frame.empty() && frame.back() == kContinueMark) {
      continued = true;
      frame.remove_suffix(1);
    }
    frame.remove_suffix(std::min(frame.size(), kCheckCodeSize));
  } else if (!frame.empty() && frame.back() == kContinueMark) {
    continued = true;
  }
  return frame;
}

// Words asked for by the command text after "RD" (an area whose first and
// last words are five decimal digits each: data, link data or file
// registers); -1 when it is not of that form. The index registers' banked
// form carries hexadecimal numbers, which must not be read as decimal.
int word_read_count(std::string_view fields) {
  constexpr std::string_view kDecimalAreas = "DLF";
  constexpr std::size_t at = 1;
  if (fields.empty() || kDecimalAreas.find(fields[0]) == std::string_view::npos ||
      fields.size() - at != 2 * kWordReadDigits) {
    return -1;
  }
  int first = 0;
  int last = 0;
  for (std::size_t i = 0; i < kWordReadDigits; ++i) {
    const char a = fields[at + i];
    const char b = fields[at + kWordReadDigits + i];
    if (!is_digit(a) || !is_digit(b)) return -1;
    first = first * 10 + (a - '0');
    last = last * 10 + (b - '0');
  }
  return last >= first ? last - first + 1 : -1;
}

SettleFrame status_read(std::string_view station) {
  return {"%" + std::string(station) + "#" + std::string(kStatusRead),
          {std::string(kStatusRead), -1}};
}

SettleFrame word_read(std::string_view station, int words) {
  char fields[24];
  std::snprintf(fields, sizeof fields, "#RDD%05d%05d", 0, words - 1);
  return {"%" + std::string(station) + fields, {std::string(kWordRead), words * kWordChars}};
}

// The shape of the success answer to `command` (the text after "#", at
// least its two characters).
AnswerShape command_shape(std::string_view command) {
  AnswerShape shape{std::string(command.substr(0, kEchoSize)), -1};
  if (shape.echo == kWordRead) {
    const int words = word_read_count(command.substr(kEchoSize));
    if (words > 0) shape.data_chars = words * kWordChars;
  }
  return shape;
}

const AnswerShape& unit_address_shape() {
  static const AnswerShape shape{std::string(kUnitAddressRead), -1};
  return shape;
}

// What `frame` can be answered with. The frames of a continued command are
// acknowledged until the last, which is answered as the command:
// `continued_echo` carries the command's echo from its first frame on.
OwedFrame expected_answer(std::string_view frame, std::optional<std::string>& continued_echo) {
  bool continued = false;
  const std::string_view body = frame_body(frame, continued);
  if (body.size() > kMarkAt && body[kMarkAt] == '#') {
    const std::string_view command = body.substr(kMarkAt + 1);
    if (command.substr(0, kEchoSize) == kRepeatRequest) return {AnswerKind::any, {}};
    // A new command ends whatever exchange was under way.
    continued_echo.reset();
    if (command.size() < kEchoSize) return {AnswerKind::any, {}};
    if (continued) {
      continued_echo = std::string(command.substr(0, kEchoSize));
      return {AnswerKind::no_success, {}};
    }
    return {AnswerKind::command, command_shape(command)};
  }
  // The next part of an answer, or the next frame of a continued command.
  if (continued) return {AnswerKind::no_success, {}};
  if (!continued_echo) return {AnswerKind::any, {}};
  OwedFrame last{AnswerKind::command, {*continued_echo, -1}};
  continued_echo.reset();
  return last;
}

// Whether an intact success answer of shape `shape` may be `owed`'s.
bool may_meet(const OwedFrame& owed, const AnswerShape& shape) {
  switch (owed.kind) {
    case AnswerKind::command:
      return shapes_meet(owed.shape, shape);
    case AnswerKind::no_success:
      return false;
    case AnswerKind::any:
      break;
  }
  return true;
}

}  // namespace

std::string_view answering_station(std::string_view frame) {
  if (frame.size() < kStationAt + kStationSize) return {};
  if (frame[0] != '%' && frame[0] != '<') return {};
  const std::string_view station = frame.substr(kStationAt, kStationSize);
  if (station == kStationOnLine || station == kLinkUnit) return station;
  return is_digit(station[0]) && is_digit(station[1]) ? station : std::string_view{};
}

AnswerShape answer_shape(std::string_view frame) {
  bool continued = false;
  const std::string_view body = frame_body(frame, continued);
  // A continued command is acknowledged without an echo; its answer comes
  // with its last frame.
  if (continued || body.size() < kMarkAt + 1 + kEchoSize || body[kMarkAt] != '#') return {};
  return command_shape(body.substr(kMarkAt + 1));
}

bool shapes_meet(const AnswerShape& owed, const AnswerShape& other) {
  if (owed.echo.empty() || owed.echo != other.echo) return false;
  return owed.data_chars < 0 || other.data_chars < 0 || owed.data_chars == other.data_chars;
}

bool may_answer(const OwedFrame& owed, std::string_view reply, bool intact) {
  // A refusal, or a spoilt or cut reply: any frame may have had it.
  if (!intact || reply.size() <= kMarkAt || reply[kMarkAt] == '!') return true;
  // A part of a long answer or an acknowledgement comes only for the
  // frame that asks for the next part or continues a command; a command's
  // own answer begins with "$" or "!".
  if (reply[kMarkAt] != '$') return owed.kind != AnswerKind::command;
  switch (owed.kind) {
    case AnswerKind::any:
      return true;
    case AnswerKind::no_success:
      return false;
    case AnswerKind::command:
      break;
  }
  const AnswerShape& shape = owed.shape;
  // Start character, station, "$", echo, data, check code, CR.
  const std::size_t head = kMarkAt + 1 + shape.echo.size();
  const std::size_t tail = kCheckCodeSize + 1;
  if (reply.size() < head + tail || reply.substr(kMarkAt + 1, shape.echo.size()) != shape.echo) {
    return false;
  }
  // The first part of a long answer carries only some of the data.
  if (shape.data_chars < 0 || reply[reply.size() - 2] == kContinueMark) return true;
  return reply.size() - head - tail == static_cast<std::size_t>(shape.data_chars);
}

std::vector<SettleFrame> settle_frames(std::string_view station) {
  if (answering_station("%" + std::string(station)).empty()) return {};
  if (station == kLinkUnit) {
    return {{"%" + std::string(station) + "#" + std::string(kUnitAddressRead), unit_address_shape()}};
  }
  std::vector<SettleFrame> frames{status_read(station)};
  for (int words = 1; words <= kSettleReadsMost; ++words) {
    frames.push_back(word_read(station, words));
  }
  return frames;
}

namespace {

// One run for two: its frames may have any answer either's may.
std::vector<OwedFrame> joined_answers(const std::vector<OwedFrame>& a,
                                      const std::vector<OwedFrame>& b) {
  std::vector<OwedFrame> answers = a;
  answers.insert(answers.end(), b.begin(), b.end());
  std::sort(answers.begin(), answers.end());
  answers.erase(std::unique(answers.begin(), answers.end()), answers.end());
  const OwedFrame anything{AnswerKind::any, {}};
  if (answers.size() > OwedAnswers::kRunAnswersMost ||
      std::find(answers.begin(), answers.end(), anything) != answers.end()) {
    return {anything};
  }
  return answers;
}

}  // namespace

std::uint64_t OwedAnswers::written(std::string_view frame) {
  const std::string_view name = answering_station(frame);
  if (name.empty()) return 0;
  Station& station = stations_[std::string(name)];
  const OwedFrame expected = expected_answer(frame, station.continued_echo);
  const std::uint64_t number = station.next++;
  std::deque<Run>& runs = station.runs;
  if (!runs.empty() && runs.back().answers.size() == 1 && runs.back().answers.front() == expected) {
    ++runs.back().count;
  } else {
    runs.push_back({{expected}, number, 1});
  }
  if (runs.size() > kRunsMost) {
    runs[1] = {joined_answers(runs[0].answers, runs[1].answers), runs[0].first,
               runs[0].count + runs[1].count};
    runs.pop_front();
  }
  return number;
}

std::uint64_t OwedAnswers::earliest_answered(const Station& station, std::string_view reply,
                                             bool intact) const {
  for (const Run& run : station.runs) {
    for (const OwedFrame& answer : run.answers) {
      if (may_answer(answer, reply, intact)) return run.first;
    }
  }
  return 0;
}

void OwedAnswers::heard(std::string_view reply, bool intact) {
  const auto it = stations_.find(answering_station(reply));
  if (it == stations_.end()) return;
  Station& station = it->second;
  const std::uint64_t number = earliest_answered(station, reply, intact);
  // Noise with a station's number, or an answer spoilt on the line: which
  // frame it stands for cannot be told, and that frame's real answer may
  // still be on its way. Only which frame it came for is remembered.
  if (!intact) {
    station.spoilt_for = number;
    return;
  }
  if (number == 0) return;
  // Every frame before the one answered has had its answer or never will.
  answered_before(station, number + 1);
}

void OwedAnswers::answered_before(Station& station, std::uint64_t number) {
  std::deque<Run>& runs = station.runs;
  while (!runs.empty() && runs.front().first + runs.front().count <= number) runs.pop_front();
  if (!runs.empty() && runs.front().first < number) {
    runs.front().count -= number - runs.front().first;
    runs.front().first = number;
  }
}

void OwedAnswers::waited(std::string_view station) {
  const auto it = stations_.find(station);
  if (it != stations_.end()) it->second.waited_to = it->second.next - 1;
}

bool OwedAnswers::owes_unwaited(std::string_view station) const {
  const auto it = stations_.find(station);
  if (it == stations_.end() || it->second.runs.empty()) return false;
  return it->second.runs.back().first + it->second.runs.back().count - 1 > it->second.waited_to;
}

void OwedAnswers::taken(std::string_view station, std::uint64_t first, std::uint64_t last) {
  const auto it = stations_.find(station);
  if (it == stations_.end()) return;
  // The first frame had a spoilt reply: that was its answer, and the one
  // taken is that of the copy written again, or of the repeat request.
  const bool first_spoilt = first != 0 && last > first && it->second.spoilt_for == first;
  answered_before(it->second, (first_spoilt ? last : first) + 1);
}

std::uint64_t OwedAnswers::answered(std::string_view reply, bool intact) const {
  const auto it = stations_.find(answering_station(reply));
  return it == stations_.end() ? 0 : earliest_answered(it->second, reply, intact);
}

std::uint64_t OwedAnswers::last_written(std::string_view station) const {
  const auto it = stations_.find(station);
  return it == stations_.end() ? 0 : it->second.next - 1;
}

bool OwedAnswers::owes(std::string_view station) const {
  const auto it = stations_.find(station);
  return it != stations_.end() && !it->second.runs.empty();
}

bool OwedAnswers::owes_any() const {
  return std::any_of(stations_.begin(), stations_.end(),
                     [](const auto& station) { return !station.second.runs.empty(); });
}

bool OwedAnswers::must_settle(std::string_view station) const {
  const auto it = stations_.find(station);
  if (it == stations_.end()) return false;
  const std::deque<Run>& runs = it->second.runs;
  if (station != kLinkUnit) return !runs.empty();
  return std::any_of(runs.begin(), runs.end(), [](const Run& run) {
    return run.answers != std::vector<OwedFrame>{{AnswerKind::command, unit_address_shape()}};
  });
}

std::optional<SettlePlan> OwedAnswers::settle_plan(std::string_view station) const {
  const auto it = stations_.find(station);
  std::optional<SettlePlan> plan;
  for (SettleFrame& frame : settle_frames(station)) {
    std::uint64_t meets = 0;
    if (it != stations_.end()) {
      for (const Run& run : it->second.runs) {
        const auto meet = [&frame](const OwedFrame& answer) {
          return may_meet(answer, frame.shape);
        };
        if (std::any_of(run.answers.begin(), run.answers.end(), meet)) {
          meets = run.first;
          break;
        }
      }
    }
    if (meets == 0) return SettlePlan{std::move(frame), 0};
    // Sent again, the frame whose owed copy comes latest ends the most.
    if (!plan || meets > plan->ends_at) plan = SettlePlan{std::move(frame), meets};
  }
  return plan;
}

std::vector<std::vector<OwedFrame>> OwedAnswers::owed(std::string_view station) const {
  std::vector<std::vector<OwedFrame>> frames;
  const auto it = stations_.find(station);
  if (it == stations_.end()) return frames;
  for (const Run& run : it->second.runs) frames.insert(frames.end(), run.count, run.answers);
  return frames;
}

std::size_t OwedAnswers::owed_count(std::string_view station) const {
  const auto it = stations_.find(station);
  if (it == stations_.end()) return 0;
  std::size_t count = 0;
  for (const Run& run : it->second.runs) count += run.count;
  return count;
}

}  // namespace commmanager
