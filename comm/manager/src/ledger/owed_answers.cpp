#include "owed_answers.h"

#include <algorithm>
#include <cstdio>
#include <set>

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
constexpr std::string_view kRepeatRequest = "RQ";

// A link unit is settled with reads it is sent anyway: its address read,
// then its network table and its status, whose answers no address read's
// can pass for.
struct LinkUnitRead {
  std::string_view command;
  std::string_view echo;
  bool may_be_refused;
};
constexpr std::string_view kUnitAddressRead = "LA";
constexpr LinkUnitRead kLinkUnitReads[] = {
    {kUnitAddressRead, kUnitAddressRead, false},
    {"34", "34", true},
    {"EX00RT10", "EX", true},
};

// After its status read, a station is settled with reads of 1 to
// kSettleReadsMost words of data registers from DT0, whose answers differ
// in length, then with one read each of other areas, whose answers differ
// in their echo: a word of internal relays, a timer's set value and
// elapsed value. The length of those answers is not relied on.
constexpr std::string_view kWordReadOfDt0 = "RDD00000";
struct OtherRead {
  std::string_view command;
  std::string_view echo;
};
constexpr OtherRead kOtherReads[] = {
    {"RCCR00000000", "RC"},
    {"RS00000000", "RS"},
    {"RK00000000", "RK"},
};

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

// The shape of a success answer kept by answer_text: start character to
// CR without the check code.
std::optional<AnswerShape> text_shape(std::string_view text) {
  constexpr std::size_t head = kMarkAt + 1 + kEchoSize;
  if (text.size() < head + 1 || text[kMarkAt] != '$' || text.back() != kFrameEnd ||
      text[text.size() - 2] == kContinueMark) {
    return std::nullopt;
  }
  return AnswerShape{std::string(text.substr(kMarkAt + 1, kEchoSize)),
                     static_cast<int>(text.size() - head - 1)};
}

// Whether a settle frame's answer could look like a success answer of
// `shape` (of any length when the shape leaves it open).
bool meets_settle_shape(std::string_view station, const AnswerShape& shape) {
  return is_settle_shape(station,
                         {shape.echo, shape.data_chars < 0 ? kWordChars : shape.data_chars});
}

// What a repeat request may have while the answer it asks for again is
// not known: what its origin may have.
OwedFrame like_of(const OwedFrame& repeat) {
  if (repeat.like != AnswerKind::other) return {repeat.like, repeat.shape};
  OwedFrame like(AnswerKind::other);
  like.text = repeat.shape.echo;
  return like;
}

// Whether an intact success answer of shape `shape` may be `owed`'s.
bool may_meet(const OwedFrame& owed, const AnswerShape& shape) {
  switch (owed.kind) {
    case AnswerKind::command:
      return shapes_meet(owed.shape, shape);
    case AnswerKind::same_as: {
      if (may_meet(like_of(owed), shape)) return true;
      const std::optional<AnswerShape> before = text_shape(owed.text);
      return before && shapes_meet(*before, shape);
    }
    case AnswerKind::text: {
      const std::optional<AnswerShape> repeated = text_shape(owed.text);
      return repeated && shapes_meet(*repeated, shape);
    }
    // Only settle frames are met here, and "other" stands for what none
    // of them gets.
    case AnswerKind::no_success:
    case AnswerKind::other:
      return false;
    case AnswerKind::any:
      break;
  }
  return true;
}

// Whether `text` (as answer_text keeps it), placed on a repeat request
// owed as `repeat`, is the answer its station gave before the frame asked
// about, or cannot be told from it: the station's answer to the frame
// asked about is known not to have come, and the earlier one is this
// text, or unknown.
bool gives_answer_before(const OwedFrame& repeat, std::string_view text) {
  if (repeat.kind == AnswerKind::text) return repeat.earlier && repeat.text == text;
  return repeat.kind == AnswerKind::same_as && !repeat.origin_heard &&
         (repeat.text.empty() || repeat.text == text);
}

// Whether `reply` of the owed frame's station, which is not whole (cut
// short, or spoilt on the line), may be the beginning of an answer `owed`
// may have: a reply's mark, and as much of the echo of the command as
// came. Noise seldom carries a station's start, number and mark.
bool may_begin_answer(const OwedFrame& owed, std::string_view reply) {
  if (reply.size() <= kMarkAt) return false;
  const char mark = reply[kMarkAt];
  if (mark == '!') return true;
  const std::string_view echo = reply.substr(kMarkAt + 1, kEchoSize);
  switch (owed.kind) {
    case AnswerKind::any:
      return true;
    case AnswerKind::no_success:
      return mark != '$';
    case AnswerKind::command:
      return mark == '$' && owed.shape.echo.size() == kEchoSize &&
             std::string_view(owed.shape.echo).substr(0, echo.size()) == echo;
    case AnswerKind::other: {
      if (mark != '$' || owed.text == OwedFrame::kAnyEcho) return mark == '$';
      for (std::size_t at = 0; at + kEchoSize <= owed.text.size(); at += kEchoSize) {
        if (std::string_view(owed.text).substr(at, echo.size()) == echo) return true;
      }
      return false;
    }
    case AnswerKind::same_as:
    case AnswerKind::text:
      break;
  }
  return false;
}

// "other" for the success answers to a command of `echo`: none when the
// command cannot succeed (fewer than two characters).
OwedFrame other_answer(std::string_view echo) {
  OwedFrame frame(AnswerKind::other);
  if (echo.size() == kEchoSize) frame.text = std::string(echo);
  return frame;
}

// Whether `echoes` (two characters each, or kAnyEcho) holds `echo`.
bool holds_echo(std::string_view echoes, std::string_view echo) {
  if (echoes == OwedFrame::kAnyEcho) return true;
  for (std::size_t at = 0; at + kEchoSize <= echoes.size(); at += kEchoSize) {
    if (echoes.substr(at, kEchoSize) == echo) return true;
  }
  return false;
}

// What tells a frame of a long list from a settle frame's answer: the
// shape of a settle frame it may have, or "other" for any other success.
OwedFrame coarse(std::string_view station, const OwedFrame& frame) {
  switch (frame.kind) {
    case AnswerKind::command:
      return meets_settle_shape(station, frame.shape) ? frame : other_answer(frame.shape.echo);
    case AnswerKind::same_as:
      return coarse(station, like_of(frame));
    case AnswerKind::text: {
      if (frame.text.size() > kMarkAt && frame.text[kMarkAt] != '$' &&
          frame.text[kMarkAt] != '!') {
        return {AnswerKind::no_success};
      }
      const std::optional<AnswerShape> repeated = text_shape(frame.text);
      return repeated ? coarse(station, {AnswerKind::command, *repeated}) : other_answer({});
    }
    case AnswerKind::no_success:
    case AnswerKind::other:
    case AnswerKind::any:
      break;
  }
  return frame;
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

std::string answer_text(std::string_view reply) {
  std::string text(reply);
  std::size_t code_end = text.size();
  if (code_end > 0 && text[code_end - 1] == kFrameEnd) {
    --code_end;
    if (code_end > 0 && text[code_end - 1] == kContinueMark) --code_end;
    if (code_end >= kCheckCodeSize) text.erase(code_end - kCheckCodeSize, kCheckCodeSize);
  }
  return text;
}

std::optional<AnswerShape> reply_shape(std::string_view reply) {
  return text_shape(answer_text(reply));
}

bool shapes_meet(const AnswerShape& owed, const AnswerShape& other) {
  if (owed.echo.size() != kEchoSize || owed.echo != other.echo) return false;
  return owed.data_chars < 0 || other.data_chars < 0 || owed.data_chars == other.data_chars;
}

bool may_answer(const OwedFrame& owed, std::string_view reply, bool intact) {
  // A refusal, or a spoilt or cut reply: any frame may have had it.
  if (!intact || reply.size() <= kMarkAt || reply[kMarkAt] == '!') return true;
  // A part of a long answer or an acknowledgement comes only for the
  // frame that asks for the next part or continues a command; a command's
  // own answer begins with "$" or "!".
  const bool success = reply[kMarkAt] == '$';
  switch (owed.kind) {
    case AnswerKind::any:
      return true;
    case AnswerKind::no_success:
      return !success;
    case AnswerKind::same_as:
      return may_answer(like_of(owed), reply, intact) ||
             (!owed.text.empty() && answer_text(reply) == owed.text);
    case AnswerKind::text:
      return answer_text(reply) == owed.text;
    case AnswerKind::other: {
      if (!success || reply.size() < kMarkAt + 1 + kEchoSize) return false;
      // The first part of a long answer is no settle frame's answer.
      const std::optional<AnswerShape> shape = reply_shape(reply);
      if (shape && is_settle_shape(answering_station(reply), *shape)) return false;
      return holds_echo(owed.text, reply.substr(kMarkAt + 1, kEchoSize));
    }
    case AnswerKind::command:
      break;
  }
  if (!success) return false;
  const AnswerShape& shape = owed.shape;
  // A command of fewer than two characters can only be refused.
  if (shape.echo.size() != kEchoSize) return false;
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
  const std::string head = "%" + std::string(station) + "#";
  if (station == kLinkUnit) {
    std::vector<SettleFrame> frames;
    for (const LinkUnitRead& read : kLinkUnitReads) {
      frames.push_back(
          {head + std::string(read.command), {std::string(read.echo), -1}, read.may_be_refused});
    }
    return frames;
  }
  std::vector<SettleFrame> frames{{head + std::string(kStatusRead), {std::string(kStatusRead), -1}}};
  for (int words = 1; words <= kSettleReadsMost; ++words) {
    char last[8];
    std::snprintf(last, sizeof last, "%05d", words - 1);
    frames.push_back({head + std::string(kWordReadOfDt0) + last,
                      {std::string(kWordRead), words * kWordChars}});
  }
  for (const OtherRead& read : kOtherReads) {
    frames.push_back({head + std::string(read.command), {std::string(read.echo), -1}});
  }
  return frames;
}

bool is_settle_shape(std::string_view station, const AnswerShape& shape) {
  if (answering_station("%" + std::string(station)).empty()) return false;
  if (station == kLinkUnit) {
    return std::any_of(std::begin(kLinkUnitReads), std::end(kLinkUnitReads),
                       [&shape](const LinkUnitRead& read) { return shape.echo == read.echo; });
  }
  if (shape.echo == kStatusRead) return true;
  if (shape.echo == kWordRead) {
    return shape.data_chars > 0 && shape.data_chars % kWordChars == 0 &&
           shape.data_chars / kWordChars <= kSettleReadsMost;
  }
  return std::any_of(std::begin(kOtherReads), std::end(kOtherReads),
                     [&shape](const OtherRead& read) { return shape.echo == read.echo; });
}

OwedAnswers::Run OwedAnswers::joined(std::string_view station, const Run& a, const Run& b) {
  Run run{a.answers, a.first, a.count + b.count};
  run.answers.insert(run.answers.end(), b.answers.begin(), b.answers.end());
  // Once kept coarsely, a run stays so.
  const auto coarsely = [](const KeptAnswer& kept) { return kept.answer.kind == AnswerKind::other; };
  if (run.answers.size() > kRunAnswersMost ||
      std::any_of(run.answers.begin(), run.answers.end(), coarsely)) {
    for (KeptAnswer& kept : run.answers) kept.answer = coarse(station, kept.answer);
    // One "other" for the run, with the commands of all it stands for.
    std::optional<KeptAnswer> other;
    std::set<std::string> echoes;
    for (const KeptAnswer& kept : run.answers) {
      if (kept.answer.kind != AnswerKind::other) continue;
      const std::string& held = kept.answer.text;
      bool any = held == OwedFrame::kAnyEcho;
      for (std::size_t at = 0; !any && at + kEchoSize <= held.size(); at += kEchoSize) {
        echoes.insert(held.substr(at, kEchoSize));
      }
      if (any) echoes.insert(std::string(OwedFrame::kAnyEcho));
      if (!other) {
        other = kept;
      } else {
        other->first_at = std::min(other->first_at, kept.first_at);
        other->last_at = std::max(other->last_at, kept.last_at);
      }
    }
    if (other) {
      std::erase_if(run.answers, coarsely);
      other->answer.text.clear();
      if (echoes.size() > kOtherEchoesMost || echoes.count(std::string(OwedFrame::kAnyEcho)) != 0) {
        other->answer.text = OwedFrame::kAnyEcho;
      } else {
        for (const std::string& echo : echoes) other->answer.text += echo;
      }
      run.answers.push_back(*other);
    }
  }
  // One entry an answer, from the first frame that may have it to the last.
  std::sort(run.answers.begin(), run.answers.end(),
            [](const KeptAnswer& x, const KeptAnswer& y) { return x.answer < y.answer; });
  std::vector<KeptAnswer> answers;
  for (const KeptAnswer& kept : run.answers) {
    if (!answers.empty() && answers.back().answer == kept.answer) {
      answers.back().first_at = std::min(answers.back().first_at, kept.first_at);
      answers.back().last_at = std::max(answers.back().last_at, kept.last_at);
    } else {
      answers.push_back(kept);
    }
  }
  run.answers = std::move(answers);
  return run;
}

template <typename May>
std::uint64_t OwedAnswers::earliest_in(const Run& run, May may) {
  std::uint64_t earliest = 0;
  for (const KeptAnswer& kept : run.answers) {
    if (may(kept.answer) && (earliest == 0 || kept.first_at < earliest)) earliest = kept.first_at;
  }
  return earliest;
}

OwedFrame OwedAnswers::expected_answer(Station& station, std::string_view frame,
                                       std::uint64_t number) const {
  bool continued = false;
  const std::string_view body = frame_body(frame, continued);
  std::optional<std::string>& continued_echo = station.continued_echo;
  if (body.size() > kMarkAt && body[kMarkAt] == '#') {
    const std::string_view command = body.substr(kMarkAt + 1);
    if (command.substr(0, kEchoSize) == kRepeatRequest) {
      // The answer the frame before had, again: while that frame is owed,
      // whatever it may have; once heard, exactly that text.
      const std::uint64_t before = number - 1;
      if (!station.runs.empty() &&
          station.runs.back().first + station.runs.back().count - 1 == before) {
        // What the frame before may have: in a run kept from many frames,
        // the answer whose last frame it is.
        const KeptAnswer* last = nullptr;
        for (const KeptAnswer& kept : station.runs.back().answers) {
          if (kept.last_at != before) continue;
          if (last != nullptr) return {AnswerKind::any};
          last = &kept;
        }
        if (last == nullptr) return {AnswerKind::any};
        const OwedFrame& previous = last->answer;
        if (previous.kind == AnswerKind::same_as || previous.kind == AnswerKind::text) {
          return previous;
        }
        const RepeatBasis& basis = station.repeat;
        OwedFrame repeat =
            OwedFrame::repeat(before, previous.kind, previous.shape, basis.copies_from);
        if (previous.kind == AnswerKind::other) repeat.shape.echo = previous.text;
        // A station that never heard the frame before, nor an earlier copy
        // of it, repeats the answer it gave before those.
        if (basis.answer_before.number != 0) repeat.text = basis.answer_before.text;
        repeat.origin_heard =
            station.last_answer.number >= basis.copies_from || basis.copy_reply_heard;
        return repeat;
      }
      if (before != 0 && station.last_answer.number == before) {
        return OwedFrame::repeat_text(station.last_answer.text, station.last_answer.earlier);
      }
      // Nothing is known of the answer asked for again; the repeat requests
      // that follow this one ask for that same answer.
      return OwedFrame::repeat(number, AnswerKind::any, {});
    }
    // A new command ends whatever exchange was under way.
    continued_echo.reset();
    if (command.size() < kEchoSize) return {AnswerKind::command, {std::string(command), -1}};
    if (continued) {
      continued_echo = std::string(command.substr(0, kEchoSize));
      return {AnswerKind::no_success};
    }
    return {AnswerKind::command, command_shape(command)};
  }
  // The next part of an answer, or the next frame of a continued command.
  if (continued) return {AnswerKind::no_success};
  if (!continued_echo) return {AnswerKind::any};
  OwedFrame last{AnswerKind::command, {*continued_echo, -1}};
  continued_echo.reset();
  return last;
}

std::uint64_t OwedAnswers::written(std::string_view frame, bool copy, FrameSender sender) {
  const std::string_view name = answering_station(frame);
  if (name.empty()) {
    // A frame to every station reaches each of them, and none answers:
    // what they repeat on request is no longer the answer to anybody's
    // frame before it.
    if (is_plc_frame(frame) && addressed_to_all(frame)) {
      for (auto& [key, station] : stations_) station.repeat.others_since = true;
    }
    return 0;
  }
  Station& station = stations_[std::string(name)];
  const std::uint64_t number = station.next++;
  OwedFrame expected = expected_answer(station, frame, number);
  if (sender.settle && station.last_unanswered_settle != answer_shape(frame)) {
    station.last_unanswered_settle.reset();
  }
  RepeatBasis& basis = station.repeat;
  const bool repeat = asks_answer_again(frame);
  if (!copy || basis.copies_from == 0) {
    basis.copies_from = number;
    basis.answer_before = station.last_answer;
    basis.copy_reply_heard = false;
    if (repeat) {
      // A repeat request asks what the frame before it asked: that frame's
      // sender stays, and a repeat request of somebody else's (or one with
      // nothing before it) leaves nothing for anybody to ask about.
      basis.others_since = basis.others_since || number == 1 || sender != basis.sender;
    } else {
      basis.sender = sender;
      basis.others_since = false;
    }
  }
  basis.repeat_last = repeat;
  std::deque<Run>& runs = station.runs;
  if (!runs.empty() && runs.back().answers.size() == 1 &&
      runs.back().answers.front().answer == expected) {
    ++runs.back().count;
    runs.back().answers.front().last_at = number;
  } else {
    runs.push_back({{{std::move(expected), number, number}}, number, 1});
  }
  if (runs.size() > kRunsMost) {
    // The two runs in a row that hold the fewest frames together are kept
    // as one (the older of equals): the list stays as fine at its oldest
    // frames as at its newest, so a settle frame's answer can end what
    // stands before the first frame of its shape.
    std::size_t pair = 0;
    for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
      if (runs[i].count + runs[i + 1].count < runs[pair].count + runs[pair + 1].count) pair = i;
    }
    runs[pair] = joined(name, runs[pair], runs[pair + 1]);
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(pair) + 1);
  }
  return number;
}

std::uint64_t OwedAnswers::earliest_answered(const Station& station, std::string_view reply,
                                             bool intact) {
  for (const Run& run : station.runs) {
    const std::uint64_t earliest = earliest_in(
        run, [&](const OwedFrame& answer) { return may_answer(answer, reply, intact); });
    if (earliest != 0) return earliest;
  }
  return 0;
}

void OwedAnswers::heard_part(Station& station, std::string_view reply) {
  RepeatBasis& basis = station.repeat;
  // Only before a repeat request goes: its own answer is no sign of what
  // the station heard before it.
  if (basis.repeat_last || basis.copy_reply_heard || station.runs.empty() ||
      station.runs.front().first < basis.copies_from) {
    return;
  }
  const std::uint64_t last = station.next - 1;
  for (const KeptAnswer& kept : station.runs.back().answers) {
    if (kept.last_at == last && may_begin_answer(kept.answer, reply)) {
      basis.copy_reply_heard = true;
      return;
    }
  }
}

void OwedAnswers::heard(std::string_view reply, bool intact) {
  const auto it = stations_.find(answering_station(reply));
  if (it == stations_.end()) return;
  Station& station = it->second;
  // Noise with a station's number, an answer spoilt on the line or one
  // cut short: which frame it stands for cannot be told, and that frame's
  // real answer may still come.
  if (!intact) {
    heard_part(station, reply);
    return;
  }
  // A settle frame of its shape is worth sending again.
  if (const std::optional<AnswerShape> shape = reply_shape(reply)) {
    const auto met = [&shape](const AnswerShape& left) { return shapes_meet(left, *shape); };
    std::erase_if(station.unanswered_settles, met);
    if (station.last_unanswered_settle && met(*station.last_unanswered_settle)) {
      station.last_unanswered_settle.reset();
    }
  }
  const std::uint64_t number = earliest_answered(station, reply, true);
  if (number == 0) return;
  const bool earlier = repeats_answer_before(reply, number);
  // A repeat request asks for the answer of the frame it follows; repeat
  // requests in a row all ask for the same.
  std::uint64_t origin = number;
  for (const Run& run : station.runs) {
    if (number < run.first + run.count) {
      if (run.answers.size() == 1 && run.answers.front().answer.kind == AnswerKind::same_as) {
        origin = run.answers.front().answer.origin;
      }
      break;
    }
  }
  // Every frame before the one answered has had its answer or never will.
  answered_before(station, number + 1);
  // The repeat requests of that answer follow it in a row: they are the
  // first frames still owed. Should that answer be the one the station gave
  // before the frame they ask about, or look just like it, they repeat
  // that earlier answer.
  std::string text = answer_text(reply);
  for (Run& run : station.runs) {
    bool repeats = false;
    for (KeptAnswer& kept : run.answers) {
      if (kept.answer.kind == AnswerKind::same_as && kept.answer.origin == origin) {
        kept.answer = OwedFrame::repeat_text(text, gives_answer_before(kept.answer, text));
        repeats = true;
      }
    }
    if (!repeats) break;
  }
  // A station repeats the last answer it gave: for a repeat request still
  // owed, should the station have heard no copy of the frame before it,
  // that is this one now, unless it answered such a copy.
  for (Run& run : station.runs) {
    for (KeptAnswer& kept : run.answers) {
      if (kept.answer.kind != AnswerKind::same_as) continue;
      if (number < kept.answer.origin_from) {
        kept.answer.text = text;
      } else if (number <= kept.answer.origin) {
        kept.answer.origin_heard = true;
      }
    }
  }
  if (number < station.repeat.copies_from) station.repeat.answer_before = {number, text};
  station.last_answer = {number, std::move(text), earlier};
}

void OwedAnswers::answered_before(Station& station, std::uint64_t number) {
  std::deque<Run>& runs = station.runs;
  while (!runs.empty() && runs.front().first + runs.front().count <= number) runs.pop_front();
  if (runs.empty() || runs.front().first >= number) return;
  Run& run = runs.front();
  run.count -= number - run.first;
  run.first = number;
  // Answers whose frames are all answered are gone from the run; of the
  // others, the first frame still owed is not known, but none is earlier.
  std::erase_if(run.answers, [number](const KeptAnswer& kept) { return kept.last_at < number; });
  for (KeptAnswer& kept : run.answers) kept.first_at = std::max(kept.first_at, number);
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

std::uint64_t OwedAnswers::answered(std::string_view reply, bool intact) const {
  const auto it = stations_.find(answering_station(reply));
  return it == stations_.end() ? 0 : earliest_answered(it->second, reply, intact);
}

std::uint64_t OwedAnswers::last_written(std::string_view station) const {
  const auto it = stations_.find(station);
  return it == stations_.end() ? 0 : it->second.next - 1;
}

std::uint64_t OwedAnswers::first_copy(std::string_view station) const {
  const auto it = stations_.find(station);
  return it == stations_.end() ? 0 : it->second.repeat.copies_from;
}

bool OwedAnswers::repeats_answer_before(std::string_view reply, std::uint64_t repeat) const {
  const auto it = stations_.find(answering_station(reply));
  if (it == stations_.end()) return false;
  const std::string text = answer_text(reply);
  for (const Run& run : it->second.runs) {
    if (repeat < run.first || repeat >= run.first + run.count) continue;
    // Unknown (nothing of the station's was heard here before), it may be
    // any answer at all.
    return std::any_of(run.answers.begin(), run.answers.end(), [&](const KeptAnswer& kept) {
      return kept.first_at <= repeat && repeat <= kept.last_at &&
             gives_answer_before(kept.answer, text);
    });
  }
  return false;
}

bool OwedAnswers::repeat_asks_own(std::string_view station, int task) const {
  const auto it = stations_.find(station);
  if (it == stations_.end() || it->second.next == 1) return false;
  const RepeatBasis& basis = it->second.repeat;
  return !basis.others_since && !basis.sender.settle && basis.sender.task == task;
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
  return it != stations_.end() && !it->second.runs.empty();
}

std::optional<SettlePlan> OwedAnswers::settle_plan(std::string_view station) const {
  const auto it = stations_.find(station);
  const Station* known = it != stations_.end() ? &it->second : nullptr;
  // In this order: a free one (no owed frame's answer passes for its own,
  // which ends everything), those the station left unanswered after the
  // others; then one already owed, the one whose owed copy comes latest
  // (sent again, its answer ends every frame up to that copy); last, the
  // one left unanswered the last time.
  const auto rank = [known](const AnswerShape& shape, bool free) {
    if (known == nullptr) return free ? 0 : 2;
    if (known->last_unanswered_settle == shape) return 3;
    if (!free) return 2;
    const std::vector<AnswerShape>& left = known->unanswered_settles;
    return std::find(left.begin(), left.end(), shape) == left.end() ? 0 : 1;
  };
  std::optional<SettlePlan> plan;
  int plan_rank = 0;
  for (SettleFrame& frame : settle_frames(station)) {
    std::uint64_t meets = 0;
    if (known != nullptr) {
      for (const Run& run : known->runs) {
        meets = earliest_in(
            run, [&frame](const OwedFrame& answer) { return may_meet(answer, frame.shape); });
        if (meets != 0) break;
      }
    }
    const int frame_rank = rank(frame.shape, meets == 0);
    if (!plan || frame_rank < plan_rank ||
        (frame_rank == plan_rank && meets != 0 && meets > plan->ends_at)) {
      plan = SettlePlan{std::move(frame), meets};
      plan_rank = frame_rank;
      if (plan_rank == 0) break;
    }
  }
  return plan;
}

void OwedAnswers::settle_unanswered(std::string_view station, const AnswerShape& shape) {
  Station& known = stations_[std::string(station)];
  if (std::find(known.unanswered_settles.begin(), known.unanswered_settles.end(), shape) ==
      known.unanswered_settles.end()) {
    known.unanswered_settles.push_back(shape);
  }
  known.last_unanswered_settle = shape;
}

std::vector<std::vector<OwedFrame>> OwedAnswers::owed(std::string_view station) const {
  std::vector<std::vector<OwedFrame>> frames;
  const auto it = stations_.find(station);
  if (it == stations_.end()) return frames;
  for (const Run& run : it->second.runs) {
    for (std::uint64_t number = run.first; number < run.first + run.count; ++number) {
      std::vector<OwedFrame>& answers = frames.emplace_back();
      for (const KeptAnswer& kept : run.answers) {
        if (kept.first_at <= number && number <= kept.last_at) answers.push_back(kept.answer);
      }
    }
  }
  return frames;
}

std::size_t OwedAnswers::owed_count(std::string_view station) const {
  const auto it = stations_.find(station);
  if (it == stations_.end()) return 0;
  std::size_t count = 0;
  for (const Run& run : it->second.runs) count += run.count;
  return count;
}

std::size_t OwedAnswers::run_count(std::string_view station) const {
  const auto it = stations_.find(station);
  return it == stations_.end() ? 0 : it->second.runs.size();
}

std::uint64_t OwedAnswers::first_owed(std::string_view station) const {
  const auto it = stations_.find(station);
  if (it == stations_.end()) return 1;
  return it->second.runs.empty() ? it->second.next : it->second.runs.front().first;
}

std::size_t OwedAnswers::held_bytes() const {
  std::size_t bytes = 0;
  for (const auto& [name, station] : stations_) {
    bytes += sizeof station + name.size() + station.last_answer.text.size() +
             station.repeat.answer_before.text.size() +
             station.unanswered_settles.size() * sizeof(AnswerShape);
    for (const Run& run : station.runs) {
      bytes += sizeof run;
      for (const KeptAnswer& kept : run.answers) {
        bytes += sizeof kept + kept.answer.shape.echo.size() + kept.answer.text.size();
      }
    }
  }
  return bytes;
}

}  // namespace commmanager
