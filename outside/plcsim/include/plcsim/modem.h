// The simulated PLC site's modem: an AT-command modem in front of the
// serial line. In command mode it takes command lines ending in CR and
// answers them with result codes (in digits, V0) or words (V1); once a call
// is up, the bytes pass between the line and the PLC. Pure logic: the
// front end feeds it what the line brings with the time, asks it for what
// to send, and lets time pass with tick().
//
// Commands ("AT" and any of these, in upper or lower case):
//   A       answer a ringing call
//   D<n>    dial <n> (T or P before the number is a dial mode); the far end
//           answers as the dial script says; any byte from the line while
//           it dials stops the dial with NO CARRIER
//   E0/E1   command echo off/on          V0/V1  results in digits/words
//   H0      hang up                      Z      defaults (and hang up)
//   Sn=v    set register n (S0: answer after v rings, 0 never; S2: the
//           escape character, above 127 none; S12: the escape guard time in
//           fiftieths of a second); Sn? shows it
// Anything else gives ERROR. In a call, the escape character three times,
// with the guard time of quiet before and after and none between, gives OK
// and command mode with the call still up; H0 then ends it. With S12=0
// there is no guard time: three escape characters in a row escape. A pseudo-terminal has no DTR, so
// only H0 (or Z) ends a call from the PC's side.
//
// Result codes: 0 OK, 1 CONNECT (or a speed code), 2 RING, 3 NO CARRIER,
// 4 ERROR, 6 NO DAILTONE, 7 BUSY, 8 NO ANSWER.
//
// Thread-safe: a test rings or drops the carrier while the front end runs.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "plcsim/dial_script.h"
#include "plcsim/frame_log.h"

namespace plcsim {

class Modem {
 public:
  explicit Modem(FrameLog& log);

  // The channel its traffic is logged under (the line's).
  void set_channel(std::uint32_t channel);

  // Bytes from the line at `now_ms`; returns what passes to the PLC.
  std::string from_line(std::string_view bytes, std::uint32_t now_ms);
  // Time passes: a dial's delayed answer, the guard time after an escape.
  // Returns escape characters that turned out to be data (they came too
  // slowly), for the PLC.
  std::string tick(std::uint32_t now_ms);
  // What the modem sends to the line (echo and results), taken.
  std::string take_output();
  // The front end has written `count` bytes of what it took to the line.
  void delivered(std::size_t count);
  // True once all that the modem has said (a result, an echo) has been
  // written to the line: what a test waits for before it looks at what the
  // PC made of it.
  bool output_on_line() const;

  // An incoming call rings once, followed by `caller_line` (such as
  // "ID=0312345678") when it is not empty; with S0 set the modem answers
  // after that many rings. False when a call is up or dialling.
  bool ring(std::string_view caller_line = {});
  // The far end hangs up: NO CARRIER. False when no call is up.
  bool lose_carrier();

  DialScript& dial_script() { return script_; }
  // The PLC's bytes reach the line only while data pass (a call up and not
  // escaped to command mode).
  bool passing_data() const;
  bool call_up() const;
  // True while a dial waits for its answer.
  bool dialling() const;
  // A held dial (DialAnswer::held) gets its answer now; false when no dial
  // is held.
  bool release_dial();
  // A number to tell calls apart: a new call gets a new one.
  std::uint32_t call_number() const;
  int s_register(int n) const;

 private:
  enum class Mode { command, dialling, data };

  void command_byte(char c, std::uint32_t now_ms);
  void data_bytes(std::string_view bytes, std::uint32_t now_ms, std::string& to_plc);
  void run_command_line(const std::string& line, std::uint32_t now_ms);
  void dial(std::string_view number, std::uint32_t now_ms);
  void finish_dial();
  void connect(int connect_code, std::uint32_t now_ms);
  void end_call();
  // The far end hangs up: NO CARRIER, the modem in command mode.
  void carrier_lost();
  // A call scripted to lose its carrier loses it once that time has come.
  void drop_when_due();
  void reset_settings();
  void result(int code, const std::string& note, int connect_code = 1);
  void send(const std::string& bytes, const std::string& note);
  // Logs bytes that went out already (the echo, sent as it was typed).
  void send_logged_only(const std::string& bytes, const std::string& note);
  void log_received(std::string_view bytes, const std::string& note);
  std::uint32_t guard_ms() const;

  mutable std::mutex mutex_;
  FrameLog& log_;
  DialScript script_;
  std::uint32_t channel_ = 0;
  Mode mode_ = Mode::command;
  bool in_call_ = false;
  std::uint32_t calls_ = 0;
  bool echo_ = true;
  bool verbal_ = true;
  std::array<int, 256> registers_{};
  std::string line_;       // the command line being typed
  std::string echoed_;     // its echo, logged with the line
  std::string output_;     // to the line, not yet taken
  std::size_t undelivered_ = 0;  // of the last output taken, not yet on the line
  int rings_ = 0;          // of the incoming call now ringing
  std::optional<DialAnswer> pending_;  // the dial's answer still to come
  std::uint32_t answer_due_ms_ = 0;
  bool held_ = false;  // the dial waits for release_dial()
  std::optional<std::uint32_t> drop_due_ms_;  // when the call's carrier goes
  std::uint32_t last_data_ms_ = 0;  // the last byte of a call, for the guard time
  std::uint32_t now_ms_ = 0;
  int escapes_ = 0;                 // escape characters in a row so far
  std::uint32_t last_escape_ms_ = 0;
};

}  // namespace plcsim
