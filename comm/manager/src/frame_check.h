// The check code of the PLC text protocol and the rules that decide
// whether a reply read from a line answers the frame that was written.
//
// A frame goes out as its text, the check code (the exclusive-or of its
// characters as two upper-case hexadecimal digits) and CR; a frame that
// continues in further frames ends with "&", which follows the check code.
// A reply carries its own check code the same way; "**" in its place
// means the sender computed none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace commmanager {

inline constexpr char kFrameEnd = '\r';
inline constexpr char kContinueMark = '&';
inline constexpr std::string_view kUncheckedCode = "**";
inline constexpr std::string_view kAllStations = "FF";

// How a text goes on the line.
enum class WriteMode {
  frame,      // check code and CR added; a trailing "&" stays after the code
  as_is,      // unchanged (modem commands, re-sends of what was written)
  raw_frame,  // check code over every character, "&" included, and CR
};

std::uint8_t check_code(std::string_view covered);

std::string framed_text(std::string_view text, WriteMode mode);

// Tests the check code of a reply as collected (start character to CR):
// 0, or -10013 when it is wrong. A reply ending in "&" CR is tested over
// the part before its check code. Only upper-case hexadecimal digits are
// digits here. `has_nul` says that the line delivered a NUL byte inside
// the reply, which no text frame carries: such a reply is corrupt and
// never passes, "**" or not.
int test_check_code(std::string_view reply, bool has_nul);

// Tests the check code of a raw frame's reply as collected (start
// character to CR), the code written as a raw frame is: over every byte
// before the code, an "&" or a NUL among them (the frame carries binary
// data); "**" passes. 0, or -10013.
int test_raw_check_code(std::string_view reply);

// How many characters from the command on a success reply to an "EX"
// command must echo: six on the serial lines, eight on Ethernet.
inline constexpr std::size_t kSerialExtendedEcho = 6;
inline constexpr std::size_t kEthernetExtendedEcho = 8;

// Whether a reply that passed its check answers `written` (the frame as it
// went out): an error reply ("!") must come from the frame's station, a
// success reply ("$") also echo its two command characters (for the "EX"
// commands `extended_echo` characters), unless the frame is the repeat
// request, whose answer echoes the command it repeats. Anything else (the
// data parts of a long answer, the acknowledgement of a continued frame)
// is taken as it is.
bool reply_answers(std::string_view reply, std::string_view written,
                   std::size_t extended_echo = kSerialExtendedEcho);

// Whether a reply that passed its check may answer `written`, a frame sent
// for one try: its station is not compared, but a success reply to a
// command must echo that command. The parts of a long answer, the
// acknowledgements of continued frames and the answer repeated on request
// ("#RQ") echo no command of their own frame and are taken as they come.
bool reply_echoes_command(std::string_view reply, std::string_view written,
                          std::size_t extended_echo = kSerialExtendedEcho);

// True for a text that is a PLC frame: its start character ('%' or '<')
// first. A raw text of another protocol is none.
bool is_plc_frame(std::string_view text);

// True for a frame that carries a command ("#" after the station), as
// opposed to the request for the next part of an answer or a frame that
// continues a command's data.
bool is_command_frame(std::string_view frame);
// True for the request that asks the PLC for its last answer again.
bool asks_answer_again(std::string_view frame);

// The PLC's error code of two characters as the callers' library reads it:
// decimal up to the first non-digit when the first is a digit, else
// hexadecimal up to the first non-hexadecimal character ("41" 41, "4A" 4,
// "A3" 163); 0 when nothing reads.
int plc_error_code(std::string_view code);

// True for a frame to every station ("FF"), which no station answers.
bool addressed_to_all(std::string_view frame);

}  // namespace commmanager
