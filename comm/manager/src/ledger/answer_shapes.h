// What answers a frame written may have, told from outside: the command
// its success answer echoes and how many data characters it carries, a
// refusal (any frame's), the parts of a long answer and the
// acknowledgements of continued frames (only the frame that asks for
// them), and the answer a repeat request asks for again. The ledger of
// owed answers (owed_answers.h) places every reply heard by these rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ledger/repeat_request.h"

namespace commmanager {

// What a success answer to a frame looks like from outside: the command
// it echoes and, where the frame fixes it, how many data characters it
// carries (-1: any number).
struct AnswerShape {
  std::string echo;
  int data_chars = -1;
  auto operator<=>(const AnswerShape&) const = default;
};

// Which answers a frame written can have. Every frame can be refused
// ("!"); the parts of a long answer and the acknowledgements of continued
// frames (no "$" and no "!") answer only the frames that ask for them.
enum class AnswerKind {
  // A command: a success answer of its shape.
  command,
  // A continued command's first or middle frame, or the request for the
  // next part of an answer: an acknowledgement or a part of a long answer,
  // which never begins with "$" (a part that did would be refused as a
  // bad reply).
  no_success,
  // The repeat request ("#RQ") while the answer it asks for again is not
  // known: see RepeatOf.
  same_as,
  // The repeat request whose answer is known: exactly `text`.
  text,
  // A success answer of any shape that no settle frame of the station has,
  // echoing one of the commands in `text` (the frames of many kinds kept
  // together in a long list).
  other,
  // Anything at all: the end of a continued command whose beginning was
  // not seen, a repeat request of an answer that came before anything was
  // written.
  any,
};

struct OwedFrame {
  OwedFrame() = default;
  OwedFrame(AnswerKind kind, AnswerShape shape = {}) : kind(kind), shape(std::move(shape)) {}
  // A repeat request while the answer it asks for again is not known: what
  // the frame asked about (copies `origin_from` to `origin`) may have
  // (`like`, `shape`; for "other" its commands in `shape.echo`), or, when
  // the station never heard that frame, the answer it gave before (`text`,
  // empty while unknown).
  static OwedFrame repeat(std::uint64_t origin, AnswerKind like, AnswerShape shape,
                          std::uint64_t origin_from = 0) {
    OwedFrame frame(AnswerKind::same_as, std::move(shape));
    frame.repeat_of.origin = origin;
    frame.repeat_of.origin_from = origin_from != 0 ? origin_from : origin;
    frame.like = like;
    return frame;
  }
  // A repeat request of a known answer; `earlier`: that answer is (or
  // cannot be told from) the one the station gave before the frame asked
  // about, which it may never have heard.
  static OwedFrame repeat_text(std::string text, bool earlier = false) {
    OwedFrame frame(AnswerKind::text);
    frame.text = std::move(text);
    frame.repeat_of.earlier = earlier;
    return frame;
  }

  AnswerKind kind = AnswerKind::any;
  // Of a command's success answer; same_as: of the frame asked about.
  AnswerShape shape;
  // same_as, text: what the repeat request asks about (repeat_request.h).
  RepeatOf repeat_of;
  AnswerKind like = AnswerKind::any;
  // text, same_as: an answer without its check code (answer_text). other:
  // the commands its frames were sent with, two characters each, in order
  // (kAnyEcho: too many to keep, any command).
  std::string text;
  static constexpr std::string_view kAnyEcho = "*";
  auto operator<=>(const OwedFrame&) const = default;
};

// The station field of a PLC text frame or reply as it goes on the line
// ('%' or '<', then two digits, "EE" or "AA"); empty for anything else
// (modem commands, raw bytes) and for frames to every station ("FF"),
// which no station answers.
std::string_view answering_station(std::string_view frame);

// The shape of the success answer to `frame` (as written, with or without
// its check code and CR); an empty echo for a frame that is no command.
AnswerShape answer_shape(std::string_view frame);

// The shape of a whole success answer (start character to CR); nullopt
// for anything else (a refusal, a part, an answer that is continued).
std::optional<AnswerShape> reply_shape(std::string_view reply);

// A reply as the PLC would send it again on request: start character to
// CR, without the two characters of its check code.
std::string answer_text(std::string_view reply);

// Whether a success answer of shape `owed` could look like one of shape
// `other`.
bool shapes_meet(const AnswerShape& owed, const AnswerShape& other);

// Whether `reply` (as collected, start character to CR) may be the answer
// to a frame owed as `owed`. `intact`: the reply ended with CR and its
// check code held; a reply that did not could be anyone's.
bool may_answer(const OwedFrame& owed, std::string_view reply, bool intact);

// The rules the ledger's parts share.

// The frame without its CR and check code (or its "&" mark, which follows
// the check code), as far as it has them; `continued` tells whether it
// ended in "&".
std::string_view frame_body(std::string_view frame, bool& continued);
// The shape of the success answer to `command` (the text after "#", at
// least its two characters).
AnswerShape command_shape(std::string_view command);
// The shape of a success answer kept by answer_text: start character to
// CR without the check code.
std::optional<AnswerShape> text_shape(std::string_view text);
// What a repeat request may have while the answer it asks for again is
// not known: what the frame it asks about may have.
OwedFrame like_of(const OwedFrame& repeat);
// Whether an intact success answer of shape `shape` may be `owed`'s.
bool may_meet(const OwedFrame& owed, const AnswerShape& shape);
// Whether `reply` of the owed frame's station, which is not whole (cut
// short, or spoilt on the line), may be the beginning of an answer `owed`
// may have: a reply's mark, and as much of the echo of the command as
// came. Noise seldom carries a station's start, number and mark.
bool may_begin_answer(const OwedFrame& owed, std::string_view reply);
// "other" for the success answers to a command of `echo`: none when the
// command cannot succeed (fewer than two characters).
OwedFrame other_answer(std::string_view echo);
// Whether `echoes` (two characters each, or kAnyEcho) holds `echo`.
bool holds_echo(std::string_view echoes, std::string_view echo);

}  // namespace commmanager
