// Faults that a test scripts into the simulated PLC's answers. Each fault
// picks replies by station and command, lets `skip` of them pass, then spoils
// the next `times` of them (-1: every one from then on); a reply is spoilt by
// the first fault that picks it.
//
// Text form (one fault per line or separated by ";"):
//   <kind>[=<value>] [station=<n>] [command=<prefix>] [skip=<n>] [times=<n>|times=all]
//   (and after=<n> for a pause)
// kinds:
//   no-answer            the frame is not heard: no reply, the command does not run
//   delay=<ms>           the reply goes out after <ms> milliseconds
//   wrong-check          the reply's check code is wrong
//   lower-check          the check code is written in lower case
//   cut[=<n>]            only the first <n> characters of the reply (default half), no CR
//   noise[=<text>]       bytes before the start character (\xHH, \r, \n, \\ escapes)
//   other-station[=<n>]  the reply names another station (default the next one)
//   error=<code>         a "!" reply with that two-character code; the command does not run
//   close                the connection is closed instead of answering (TCP; on the
//                        pseudo-terminal the frame simply goes unanswered)
//   split[=<n>]          the reply goes out in pieces of <n> bytes (default 5), with
//                        a pause after each; over TCP its header is cut too
//   pause=<ms> [after=<n>]
//                        the reply stops for <ms> milliseconds after its first <n>
//                        characters (default half), then the rest follows: a PLC
//                        that stalls in the middle of an answer (the pseudo-terminal,
//                        with line time too, and TCP)
//   bare                 a reply over TCP goes out without its header, whatever the
//                        request came with
// kinds of the network board (--board), which the text faults above leave alone:
//   board-code=<hex>     the board call answers this code (0x40, 0x29, 0x1A3, ...);
//                        a frame is not sent on to the PLC
//   stale-sequence       reads of the written frame's answer keep an old sequence
//                        number
//   A board fault's command is the text command, or PCLINK (PC-link reads),
//   CONTROL (control writes such as the timer), RANDOM (random access) and
//   COMMAND (board commands).
// station: 1..64 (a frame to "EE" counts as the station on the line);
// command: the start of the command text after "#" ("RD", "EX00RT"), also
// matched by the further frames of that command's exchange.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace plcsim {

enum class FaultKind {
  no_answer,
  delay,
  wrong_check_code,
  lower_case_check_code,
  cut_short,
  noise,
  other_station,
  error_reply,
  close_connection,
  split_reply,
  pause_reply,
  bare_reply,
  board_code,
  stale_sequence,
};

// Faults of the board calls rather than of a reply's bytes.
inline bool is_board_fault(FaultKind kind) {
  return kind == FaultKind::board_code || kind == FaultKind::stale_sequence;
}

inline constexpr int kDefaultSplitPiece = 5;

struct Fault {
  FaultKind kind = FaultKind::no_answer;
  int station = -1;        // -1: any station
  std::string command;     // empty: any command
  int skip = 0;
  int times = 1;           // -1: for ever
  std::uint32_t delay_ms = 0;  // delay, pause: how long
  std::string error_code;  // error_reply: two characters
  int other_station = -1;  // other_station: -1 for the next station
  std::string noise;       // noise: empty for a default
  int keep = -1;           // cut_short: characters kept, -1 for half
  int piece = kDefaultSplitPiece;  // split_reply: bytes per piece
  int pause_after = -1;            // pause_reply: characters before the pause, -1 for half
  int board_code = 0;              // board_code: the code answered
};

// Thread-safe: a test adds faults while the front ends take them.
class FaultScript {
 public:
  void add(const Fault& fault);
  void add(const std::vector<Fault>& faults);
  // Parses the text form and adds it; on an error nothing is added.
  platform::Status add_text(std::string_view text);
  void clear();
  // Faults that may still pick a reply.
  std::size_t pending() const;

  // The fault for a reply to `station` for `command`, counting it; nullopt
  // when no fault picks the reply.
  std::optional<Fault> take(int station, std::string_view command);
  // The same for the board calls: only board faults pick them, and only
  // them.
  std::optional<Fault> take_board(int station, std::string_view command);

  static platform::Result<std::vector<Fault>> parse(std::string_view text);

 private:
  std::optional<Fault> take_where(int station, std::string_view command, bool board);
  struct Entry {
    Fault fault;
    int seen = 0;   // matching replies so far
  };
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

const char* fault_kind_name(FaultKind kind);

}  // namespace plcsim
