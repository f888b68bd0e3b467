#include "ledger/answer_shapes.h"

#include <algorithm>

#include "frame_check.h"
#include "ledger/frame_fields.h"
#include "ledger/settle_frames.h"

namespace commmanager {

using namespace frame_fields;

namespace {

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

}  // namespace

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

AnswerShape command_shape(std::string_view command) {
  AnswerShape shape{std::string(command.substr(0, kEchoSize)), -1};
  if (shape.echo == kWordRead) {
    const int words = word_read_count(command.substr(kEchoSize));
    if (words > 0) shape.data_chars = words * kWordChars;
  }
  return shape;
}

std::optional<AnswerShape> text_shape(std::string_view text) {
  constexpr std::size_t head = kMarkAt + 1 + kEchoSize;
  if (text.size() < head + 1 || text[kMarkAt] != '$' || text.back() != kFrameEnd ||
      text[text.size() - 2] == kContinueMark) {
    return std::nullopt;
  }
  return AnswerShape{std::string(text.substr(kMarkAt + 1, kEchoSize)),
                     static_cast<int>(text.size() - head - 1)};
}

OwedFrame like_of(const OwedFrame& repeat) {
  if (repeat.like != AnswerKind::other) return {repeat.like, repeat.shape};
  OwedFrame like(AnswerKind::other);
  like.text = repeat.shape.echo;
  return like;
}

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

OwedFrame other_answer(std::string_view echo) {
  OwedFrame frame(AnswerKind::other);
  if (echo.size() == kEchoSize) frame.text = std::string(echo);
  return frame;
}

bool holds_echo(std::string_view echoes, std::string_view echo) {
  if (echoes == OwedFrame::kAnyEcho) return true;
  for (std::size_t at = 0; at + kEchoSize <= echoes.size(); at += kEchoSize) {
    if (echoes.substr(at, kEchoSize) == echo) return true;
  }
  return false;
}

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

}  // namespace commmanager
