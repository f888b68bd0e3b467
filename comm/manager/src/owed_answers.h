// The answers a line still owes. A PLC answers the frames it hears one
// after the other, each at most once. A frame whose reply did not come in
// time, came cut, was given up or was written again may still be answered
// long after its exchange has ended, and that answer must never pass for a
// later frame's: "$RD" and four words read as well for DT100 as for DT110.
//
// The manager counts per station the frames written that the station
// answers and the answers heard from it. While a station owes answers,
// its next command frame is preceded by a settle frame: a short read whose
// answer none of the owed ones can pass for. The station answers in order,
// so once the settle frame's answer is in, every owed answer has either
// come (and been passed over) or will never come.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace commmanager {

// What a success answer to a frame looks like from outside: the command
// it echoes and, where the frame fixes it, how many data characters it
// carries (-1: any number). Only the answers of command frames have a
// shape; the parts of a long answer and the acknowledgements of continued
// frames carry no echo.
struct AnswerShape {
  std::string echo;
  int data_chars = -1;
  auto operator<=>(const AnswerShape&) const = default;
};

// The station field of a PLC text frame or reply as it goes on the line
// ('%' or '<', then two digits, "EE" or "AA"); empty for anything else
// (modem commands, raw bytes) and for frames to every station ("FF"),
// which no station answers.
std::string_view answering_station(std::string_view frame);

// The shape of the success answer to `frame` (as written, with or without
// its check code and CR); an empty echo for a frame that is no command.
AnswerShape answer_shape(std::string_view frame);

// Whether a success answer of shape `owed` could look like one of shape
// `other`.
bool shapes_meet(const AnswerShape& owed, const AnswerShape& other);

// A frame that settles a station's line: its text (start character to
// data, without check code) and the shape of its answer.
struct SettleFrame {
  std::string text;
  AnswerShape shape;
};

// The settle frames of `station` in the order they are tried: a status
// read ("#RT"), then reads of 1 to kSettleReadsMost words from DT0, whose
// answers differ in length. A link unit ("AA") takes only its address read.
inline constexpr int kSettleReadsMost = 24;
// The first settle frame for `station` whose answer none of `owed` can
// pass for; nullopt when there is none.
std::optional<SettleFrame> settle_frame(std::string_view station,
                                        const std::set<AnswerShape>& owed);

// Whether `reply` (as collected, start character to CR) is the answer to
// `frame` sent to `station`: that station, a success mark, the echo, the
// number of data characters where the shape fixes it, and no further
// parts.
bool answers_settle(std::string_view reply, std::string_view station, const SettleFrame& frame);

class OwedAnswers {
 public:
  // A frame went out (start character to CR). Frames that no station
  // answers, and what is no PLC frame, are not counted.
  void written(std::string_view frame);
  // A reply came in, as collected: one answer of the station it names,
  // whether it was the one waited for, passed over, spoilt or cut.
  void heard(std::string_view reply);

  bool owes(std::string_view station) const;
  // What the answers `station` owes can look like.
  const std::set<AnswerShape>& owed_shapes(std::string_view station) const;
  // Everything `station` owed has come or never will: it owes nothing.
  void settled(std::string_view station);

 private:
  struct Debt {
    long written = 0;  // since the station last owed nothing
    long heard = 0;
    std::set<AnswerShape> shapes;
  };
  std::map<std::string, Debt, std::less<>> stations_;
};

}  // namespace commmanager
