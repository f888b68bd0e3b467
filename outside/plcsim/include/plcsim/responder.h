// A scripted peer on the pseudo-terminal for what is no text frame (a PHS
// link, raw bytes and binary blocks, data a PLC sends unasked). Once it is
// switched on, every write of the program on the line (its bytes, ended
// by a quiet gap) is logged as received and answered with the next
// scripted answer, after an echo of the write when asked for; a write
// with no answer left goes unanswered. Answers and unasked data are given
// in the fault script's byte escapes ("\x06", "\r", "\\"). Every member is
// safe to call from any thread.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "plcsim/frame_log.h"

namespace plcsim {

// How long the line stays quiet before a write counts as complete.
inline constexpr std::uint32_t kDefaultQuietMs = 30;

class Responder {
 public:
  explicit Responder(FrameLog& log) : log_(log) {}

  // Switches the line over to the script, or back to text frames.
  void set_on(bool on);
  bool on() const;
  // The next write is answered by `escaped` (empty: not answered); a bad
  // escape adds nothing.
  platform::Status add_answer(std::string_view escaped);
  // Each write is echoed before its answer (a modem in front of the PLC).
  void set_echo(bool echo);
  void set_quiet_ms(std::uint32_t ms);
  std::uint32_t quiet_ms() const;
  // Data the PLC sends by itself: it goes out on the line at once (within
  // the front end's next round), also while the responder is off.
  platform::Status say(std::string_view escaped);

  // The writes taken so far, in order.
  std::vector<std::string> writes() const;
  std::size_t answers_left() const;

  // For the front end: what a complete write gets back (logged).
  std::string answer(std::string_view write, std::uint32_t channel);
  // For the front end: the unasked data waiting to go out (logged).
  std::string take_unasked(std::uint32_t channel);

 private:
  FrameLog& log_;
  mutable std::mutex mutex_;
  bool on_ = false;
  bool echo_ = false;
  std::uint32_t quiet_ms_ = kDefaultQuietMs;
  std::deque<std::string> answers_;
  std::string unasked_;
  std::vector<std::string> writes_;
};

// A line's side of the scripted peer: gathers each write of the program
// until the line has been quiet for the responder's gap, then hands on the
// answer. Serves one line (a pseudo-terminal, a TCP connection) from its
// own thread.
class ScriptedWrites {
 public:
  ScriptedWrites(Responder& responder, std::uint32_t channel)
      : responder_(responder), channel_(channel) {}

  // Takes what the line read in one round (empty: nothing came) at
  // `now_ms`; `out` gets what goes back on the line: unasked data, then
  // the answer to a write that is complete. False while the responder is
  // off: the bytes are the line's usual traffic then.
  bool take(std::string_view bytes, std::uint32_t now_ms, std::string& out);

 private:
  Responder& responder_;
  std::uint32_t channel_;
  std::string write_;        // a write to the scripted peer, until the line is quiet
  std::uint32_t write_at_ = 0;  // when its last bytes came
};

}  // namespace plcsim
