// Ladder block write and insert while the PLC runs: the frames of a block
// and the reading of the PLC's final answer, as pure functions, and the
// exchange on the task.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plclink/records.h"

namespace plccmd {

// Program words a frame carries.
inline constexpr int kLadderWordsPerFrame = 17;
inline constexpr int kLadderWordsPerLongFrame = 500;

struct LadderRequest {
  bool insert = false;  // "#32" (else "#31")
  int station = 0;
  int block = 0;        // 1..99: the numbered block; 0 or below: the program area
  long first = 0;       // "#31": the first number; "#32": the position
  long second = 0;      // "#31" only
  int count = 0;
  const std::uint16_t* words = nullptr;
};

// The command text of the first frame without its words ("%01#31...",
// "%05#EX003102..."); empty when a field cannot be carried.
std::string ladder_command(const LadderRequest& request, char start);

// A check failure the PLC reports with its final answer.
struct LadderCheckFailure {
  int code;
  int position;
};

// The PLC's final answer ("$" and `echo` characters of command, then
// data): a "1" after the echo, two hexadecimal digits (the code) and five
// decimal digits (the position) report a failed program check; nullopt
// for anything else (the write went in).
std::optional<LadderCheckFailure> parse_ladder_answer(std::string_view reply, std::size_t echo);

// Characters the final answer repeats before its data: "$31" or
// "$EX003102".
std::size_t ladder_echo_chars(int block);
// What the answers repeat of the request's command: "31" or "32", or
// "EX0031" / "EX0032" and the block's two digits.
std::string ladder_echo(const LadderRequest& request);

// The PLC's answer to a frame of a block (`last`: its last frame): the
// PLC's code for "!"; for "$" and `echo`, a failed program check's code
// (its position in `position`), else 0 after the last frame and -10099
// before it (the block did not go in whole); a "$" that names another
// command -10099; anything else (the plain acknowledgement) -10100 before
// the last frame and -10099 after it.
int ladder_reply_result(std::string_view reply, std::string_view echo, bool last,
                        std::int32_t* position);

// The whole exchange on the task: 0, a positive check code (its position
// in `position`), or a code.
int write_ladder_block(plclink::OpenRecord& open, const LadderRequest& request,
                       std::int32_t* position);

}  // namespace plccmd
