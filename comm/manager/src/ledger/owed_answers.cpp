#include "ledger/owed_answers.h"

#include <algorithm>
#include <set>

#include "frame_check.h"
#include "ledger/frame_fields.h"

namespace commmanager {
namespace {

using namespace frame_fields;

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

// The link unit's reads, whose frames leave its addresses as they are: its
// address read, its network table, its link information, its status, and
// the repeat request.
constexpr std::string_view kUnitAddressRead = "LA";
constexpr std::string_view kUnitReads[] = {"LA", "34", "39", "EX00RT", "EX0034", "RQ"};

// Whether `frame` to the link unit leaves its addresses as they are: one of
// its reads, or no command at all (the next part of an answer).
bool leaves_addresses(std::string_view frame) {
  bool continued = false;
  const std::string_view body = frame_body(frame, continued);
  if (body.size() <= kMarkAt || body[kMarkAt] != '#') return true;
  const std::string_view command = body.substr(kMarkAt + 1);
  return std::any_of(std::begin(kUnitReads), std::end(kUnitReads),
                     [command](std::string_view read) { return command.starts_with(read); });
}

// Whether `frame` is the link unit's address read.
bool unit_address_read(std::string_view frame) {
  bool continued = false;
  const std::string_view body = frame_body(frame, continued);
  return answering_station(frame) == kLinkUnit && !continued && body.size() > kMarkAt &&
         body[kMarkAt] == '#' && body.substr(kMarkAt + 1) == kUnitAddressRead;
}

// Rule 4 of the repeat request, for an owed repeat request: whether
// `text` is (or cannot be told from) the answer given before the frame it
// asks about.
bool repeat_gives_answer_before(const OwedFrame& repeat, std::string_view text) {
  if (repeat.kind != AnswerKind::same_as && repeat.kind != AnswerKind::text) return false;
  return gives_answer_before(repeat.repeat_of, repeat.kind == AnswerKind::text, repeat.text, text);
}

}  // namespace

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

OwedFrame OwedAnswers::repeat_expected(const Station& station, std::uint64_t number) {
  const std::uint64_t before = number - 1;
  // Nothing is known of the answer asked for again: any answer may be the
  // one given before, and the repeat requests that follow this one ask for
  // that same answer.
  const OwedFrame unknown = OwedFrame::repeat(number, AnswerKind::any, {});
  const std::deque<Run>& runs = station.runs;
  if (runs.empty() || runs.back().first + runs.back().count - 1 != before) {
    // Once the frame before is answered: exactly that answer again.
    if (before != 0 && station.last_answer.number == before) {
      return OwedFrame::repeat_text(station.last_answer.text, station.last_answer.earlier);
    }
    return unknown;
  }
  // While it is owed, whatever it may have: in a run kept from many
  // frames, the answer whose last frame it is.
  const KeptAnswer* last = nullptr;
  for (const KeptAnswer& kept : runs.back().answers) {
    if (kept.last_at != before) continue;
    if (last != nullptr) return unknown;
    last = &kept;
  }
  if (last == nullptr) return unknown;
  const OwedFrame& previous = last->answer;
  // Rule 1: a repeat request after a repeat request asks what that one
  // asked (one kept in a run of many kinds is known no more).
  if (previous.kind == AnswerKind::same_as || previous.kind == AnswerKind::text) return previous;
  const RepeatBasis& basis = station.repeat;
  if (!basis.last_is_asked(before)) return unknown;
  OwedFrame repeat = OwedFrame::repeat(before, previous.kind, previous.shape, basis.asked_from());
  if (previous.kind == AnswerKind::other) repeat.shape.echo = previous.text;
  // Rule 3: a station that never heard the frame before, nor an earlier
  // copy of it, repeats the answer it gave before those.
  if (basis.answer_before().number != 0) repeat.text = basis.answer_before().text;
  repeat.repeat_of.heard =
      station.last_answer.number >= basis.asked_from() || basis.is_asked_heard();
  return repeat;
}

OwedFrame OwedAnswers::expected_answer(Station& station, std::string_view frame,
                                       std::uint64_t number) {
  bool continued = false;
  const std::string_view body = frame_body(frame, continued);
  std::optional<std::string>& continued_echo = station.continued_echo;
  if (body.size() > kMarkAt && body[kMarkAt] == '#') {
    const std::string_view command = body.substr(kMarkAt + 1);
    if (command.substr(0, kEchoSize) == kRepeatRequest) return repeat_expected(station, number);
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
    if (is_plc_frame(frame) && addressed_to_all(frame)) reached_by_others();
    return 0;
  }
  Station& station = stations_[std::string(name)];
  const std::uint64_t number = station.next++;
  OwedFrame expected = expected_answer(station, frame, number);
  if (sender.role == FrameSender::Role::settle) station.settle.sent(answer_shape(frame));
  if (name == kLinkUnit && !leaves_addresses(frame)) station.alike_from = number + 1;
  if (!asks_answer_again(frame)) station.asked_address_read = unit_address_read(frame);
  station.repeat.written(number, sender, asks_answer_again(frame), copy, station.last_answer);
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
  // Rule 3, only while nothing written before the frame's first copy is
  // owed. (A repeat request's answer may begin just like the frame's, but
  // what a repeat request asks is fixed when it is written: a reply heard
  // after it tells only the repeat requests of a later frame, written
  // after it, which starts afresh.)
  if (basis.is_asked_heard() || station.runs.empty() ||
      station.runs.front().first < basis.asked_from()) {
    return;
  }
  // What the last copy of the frame asked about may have.
  const std::uint64_t copy = basis.asked_to();
  for (const Run& run : station.runs) {
    if (copy < run.first || copy >= run.first + run.count) continue;
    for (const KeptAnswer& kept : run.answers) {
      if (kept.last_at == copy && may_begin_answer(kept.answer, reply)) {
        basis.asked_heard();
        return;
      }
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
  if (const std::optional<AnswerShape> shape = reply_shape(reply)) {
    station.settle.answer_heard(*shape);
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
        origin = run.answers.front().answer.repeat_of.origin;
      }
      break;
    }
  }
  // Every frame before the one answered has had its answer or never will.
  answered_before(station, number + 1);
  std::string text = answer_text(reply);
  for (Run& run : station.runs) {
    for (KeptAnswer& kept : run.answers) {
      OwedFrame& repeat = kept.answer;
      if (repeat.kind != AnswerKind::same_as) continue;
      if (repeat.repeat_of.origin == origin) {
        // The repeat requests of that answer, the first frames still owed:
        // they repeat it, unless it is (or looks just like) the answer the
        // station gave before the frame they ask about.
        repeat = OwedFrame::repeat_text(text, repeat_gives_answer_before(repeat, text));
      } else if (number < repeat.repeat_of.origin_from) {
        // A station that heard no copy of the frame asked about repeats
        // the last answer it gave before: this one now.
        repeat.text = text;
      } else {
        copy_answered(repeat.repeat_of, repeat.text, number, text);
      }
    }
  }
  station.repeat.answered({number, text, earlier});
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

void OwedAnswers::lost_before(std::string_view station, std::uint64_t number) {
  const auto it = stations_.find(station);
  if (it != stations_.end()) answered_before(it->second, number);
}

void OwedAnswers::took(std::string_view reply, std::uint64_t number, bool earlier) {
  const auto it = stations_.find(answering_station(reply));
  if (it == stations_.end()) return;
  Station& station = it->second;
  answered_before(station, number + 1);
  std::string text = answer_text(reply);
  station.repeat.answered({number, text, earlier});
  station.last_answer = {number, std::move(text), earlier};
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

std::uint64_t OwedAnswers::asked_from(std::string_view station) const {
  const auto it = stations_.find(station);
  return it == stations_.end() ? 0 : it->second.repeat.asked_from();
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
             repeat_gives_answer_before(kept.answer, text);
    });
  }
  return false;
}

bool OwedAnswers::repeat_asks_own(std::string_view station, int task) const {
  const auto it = stations_.find(station);
  return it != stations_.end() && it->second.repeat.asks_own(task);
}

void OwedAnswers::reached_by_others() {
  for (auto& [name, station] : stations_) station.repeat.reached_by_others();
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

bool OwedAnswers::must_settle(std::string_view station, std::string_view frame) const {
  const auto it = stations_.find(station);
  if (it == stations_.end() || it->second.runs.empty()) return false;
  return !unit_address_read(frame) || it->second.runs.front().first < it->second.alike_from;
}

void OwedAnswers::taken_alike(std::string_view station) {
  const auto it = stations_.find(station);
  if (it != stations_.end()) it->second.repeat.asked_heard();
}

bool OwedAnswers::answers_alike(std::string_view reply, std::uint64_t placed,
                                std::string_view frame) const {
  const auto it = stations_.find(answering_station(reply));
  if (it == stations_.end() || placed < it->second.alike_from) return false;
  const bool asks_address = unit_address_read(frame) ||
                            (asks_answer_again(frame) && answering_station(frame) == kLinkUnit &&
                             it->second.asked_address_read);
  if (!asks_address) return false;
  const std::optional<AnswerShape> shape = reply_shape(reply);
  return shape && shape->echo == kUnitAddressRead;
}

std::optional<SettlePlan> OwedAnswers::settle_plan(std::string_view station) const {
  const auto it = stations_.find(station);
  if (it == stations_.end()) {
    return SettleChoice{}.plan(station, [](const AnswerShape&) { return std::uint64_t{0}; });
  }
  const Station& known = it->second;
  return known.settle.plan(station, [&known](const AnswerShape& shape) {
    for (const Run& run : known.runs) {
      const std::uint64_t meets =
          earliest_in(run, [&shape](const OwedFrame& answer) { return may_meet(answer, shape); });
      if (meets != 0) return meets;
    }
    return std::uint64_t{0};
  });
}

void OwedAnswers::settle_unanswered(std::string_view station, const AnswerShape& shape) {
  stations_[std::string(station)].settle.unanswered(shape);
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
             station.repeat.answer_before().text.size() + station.settle.held_bytes();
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
