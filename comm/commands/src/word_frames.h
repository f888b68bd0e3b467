// How a block of data words is cut into frames and what each frame says:
// frame sizes, the index registers' letters and the command forms of the
// word read and write.
#pragma once

#include <optional>
#include <string>

namespace plccmd {

inline constexpr int kNoBank = -1;
inline constexpr int kAreaIndexRegisters = 13;  // "I": IX and IY
// The highest address any word or contact-word frame carries (five
// decimal digits); the forms with fewer digits refuse lower ones.
inline constexpr int kHighestFrameAddress = 99999;
// Area codes from here on name contacts handled sixteen to a word.
inline constexpr int kFirstContactWordArea = 30;

// Words in one frame: the protocol's 24 (normal) or 506 (long) data
// words, two less for the extended form "#EX00RD00", whose header is six
// characters longer.
inline constexpr int kWordsPerFrame = 24;
inline constexpr int kWordsPerLongFrame = 506;
inline constexpr int kWordsPerExtendedFrame = 22;
inline constexpr int kWordsPerLongExtendedFrame = 504;

enum class Direction { read, write };

// The command forms of a word frame.
enum class WordForm {
  index_by_letter,  // "#RDIX000000000": IX, IY or both, named by letter
  timer_counter,    // "#RS" / "#RK" (set and elapsed values)
  plain,            // "#RDD0000100020"
  index_banked,     // "#RDI00105001207" (bank, first, bank, last)
  extended,         // "#EX00RD00D0100010010020" (banked areas)
};

struct WordFramePlan {
  int area = 0;
  int bank = kNoBank;        // after the index registers' rule
  std::string letters;       // the area's letters in frames
  WordForm form = WordForm::plain;
  bool long_frames = false;
  int words_per_frame = 0;
  int frames = 0;
};

int words_per_frame(int area, int bank, bool long_frames);

// The frames of `count` words of `area` from `first`; nullopt for an area
// without letters in frames.
std::optional<WordFramePlan> plan_word_frames(int area, int first, int bank, int count,
                                              bool long_frames);

// The command text of one frame covering words first .. last (what follows
// the start character and station; a write's data are appended to it);
// nullopt when a number does not fit its field (a negative address, a set
// or elapsed value above 9999, a bank outside 0 to 99), which the PLC
// would take for another frame.
std::optional<std::string> word_command(const WordFramePlan& plan, Direction direction,
                                        int first, int last);

// Where the data of a read's reply start: after "$RD" (or "$RS", "$RK"),
// or after "$EX00RD00".
std::size_t word_reply_data_at(const WordFramePlan& plan);
// What the PLC's answer repeats of a frame's command: "RD" ("WD"), "RS",
// "RK" ("WS", "WK") or "EX00RD00" ("EX00WD00").
std::string word_echo(const WordFramePlan& plan, Direction direction);

// The area's letters as frames carry them; empty for an area without.
std::string area_letters(int area);

}  // namespace plccmd
