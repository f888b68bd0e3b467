/*
 * Emulates an AT-command modem between the PC line and the PLC. from_line takes bytes from the
 * line: in command mode it echoes them and builds AT lines, in data mode it forwards them to the
 * PLC while watching for the three-character escape, and while dialling it treats a byte as a
 * stop. tick does the timed steps: it finishes a delayed dial, drops a call whose scripted drop
 * time has come, and decides after the guard time whether held escape characters leave data mode
 * or were data. Results and echoes collect in output_ until take_output hands them over. The
 * methods that lock mutex_ are the entry points, and the helpers without a lock run under their
 * caller's lock or in the constructor.
 */
#include "plcsim/modem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

namespace plcsim {

namespace {

// Result numbers sent when V0 is in effect; for kResultConnect, result() sends the dial's connect
// code in its place.
constexpr int kResultOk = 0;
constexpr int kResultConnect = 1;
constexpr int kResultRing = 2;
constexpr int kResultNoCarrier = 3;
constexpr int kResultError = 4;
constexpr int kResultNoDialtone = 6;
constexpr int kResultBusy = 7;
constexpr int kResultNoAnswer = 8;

// Indices into registers_. If S0 is above zero, ring() answers after that many rings; zero leaves
// answering to ATA.
constexpr int kAnswerRings = 0;    // S0
constexpr int kEscapeRegister = 2; // S2
constexpr int kGuardRegister = 12; // S12, in fiftieths of a second
constexpr int kDefaultEscape = '+';
constexpr int kDefaultGuard = 50;
// An escape register value above this turns escape detection off in data_bytes, although S
// registers accept up to 255.
constexpr int kMaxEscape = 127;
// The default S12 of 50 gives 50 × 20 = 1000 ms of quiet before and after the escape.
constexpr std::uint32_t kMsPerGuardUnit = 20;
// run_command_line answers ERROR for a line longer than this, so command_byte stores at most one
// more character.
constexpr std::size_t kMaxCommandLine = 80;

// CONNECT is not here because result() takes it from connect_words; unknown codes read as ERROR.
const char* result_word(int code) {
  switch (code) {
    case kResultOk: return "OK";
    case kResultRing: return "RING";
    case kResultNoCarrier: return "NO CARRIER";
    case kResultError: return "ERROR";
    case kResultNoDialtone: return "NO DAILTONE";  // as the PC side expects it spelled
    case kResultBusy: return "BUSY";
    case kResultNoAnswer: return "NO ANSWER";
    default: return "ERROR";
  }
}

int dial_result_code(DialResult result) {
  switch (result) {
    case DialResult::connect: return kResultConnect;
    case DialResult::busy: return kResultBusy;
    case DialResult::no_answer: return kResultNoAnswer;
    case DialResult::no_carrier: return kResultNoCarrier;
    case DialResult::error: return kResultError;
    case DialResult::no_dialtone: return kResultNoDialtone;
  }
  // Reached only for a value outside the listed enumerators.
  return kResultError;
}

// Trims spaces only; a line of nothing but spaces gives an empty string.
std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// Digits at `pos` (at most `max_digits`), moving `pos` past them; nullopt
// when there are none.
std::optional<int> digits_at(const std::string& text, std::size_t& pos, std::size_t max_digits) {
  int value = 0;
  std::size_t taken = 0;
  while (pos < text.size() && taken < max_digits &&
         std::isdigit(static_cast<unsigned char>(text[pos]))) {
    // With max_digits 3, "1000" yields 100 and leaves pos on the last '0', which the command loop
    // then reads as an unknown command.
    value = value * 10 + (text[pos++] - '0');
    ++taken;
  }
  // pos is unchanged when no digit was read.
  if (taken == 0) return std::nullopt;
  return value;
}

}  // namespace

// Starts from the same settings that ATZ restores.
Modem::Modem(FrameLog& log) : log_(log) { reset_settings(); }

void Modem::set_channel(std::uint32_t channel) {
  std::lock_guard lock(mutex_);
  channel_ = channel;
}

// Touches only settings, not call state; ATZ ends the call separately, before this runs.
void Modem::reset_settings() {
  echo_ = true;
  verbal_ = true;
  registers_.fill(0);
  registers_[kEscapeRegister] = kDefaultEscape;
  registers_[kGuardRegister] = kDefaultGuard;
}

std::uint32_t Modem::guard_ms() const {
  // For example, S12=50 gives 1000 ms; S12=0 gives 0, and the escape code treats that as no guard
  // time at all.
  return static_cast<std::uint32_t>(registers_[kGuardRegister]) * kMsPerGuardUnit;
}

bool Modem::passing_data() const {
  std::lock_guard lock(mutex_);
  return in_call_ && mode_ == Mode::data;
}

bool Modem::call_up() const {
  std::lock_guard lock(mutex_);
  return in_call_;
}

std::uint32_t Modem::call_number() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

int Modem::s_register(int n) const {
  std::lock_guard lock(mutex_);
  // -1 marks a register number outside registers_.
  return n >= 0 && n < static_cast<int>(registers_.size()) ? registers_[n] : -1;
}

std::string Modem::take_output() {
  std::lock_guard lock(mutex_);
  // The bytes handed over count as undelivered until delivered() reports them, so output_on_line
  // stays false while they are in flight.
  undelivered_ = output_.size();
  return std::exchange(output_, {});
}

void Modem::delivered(std::size_t count) {
  std::lock_guard lock(mutex_);
  // Clamped so that reporting more than was handed over cannot wrap the count.
  undelivered_ -= std::min(count, undelivered_);
}

bool Modem::output_on_line() const {
  std::lock_guard lock(mutex_);
  return output_.empty() && undelivered_ == 0;
}

// Queues and logs. send_logged_only only logs, and is used for the echo, which from_line already
// queued byte by byte.
void Modem::send(const std::string& bytes, const std::string& note) {
  output_ += bytes;
  send_logged_only(bytes, note);
}

void Modem::send_logged_only(const std::string& bytes, const std::string& note) {
  LogEntry entry;
  entry.channel = channel_;
  entry.direction = Direction::sent;
  entry.text = bytes;
  entry.note = note;
  log_.add(std::move(entry));
}

void Modem::log_received(std::string_view bytes, const std::string& note) {
  LogEntry entry;
  entry.channel = channel_;
  entry.direction = Direction::received;
  entry.text = std::string(bytes);
  entry.note = note;
  log_.add(std::move(entry));
}

// Verbal form is "\r\nOK\r\n"; numeric form is "0\r". A connect sends connect_code, for example
// "1\r" for a plain ATA answer.
void Modem::result(int code, const std::string& note, int connect_code) {
  std::string text;
  if (verbal_) {
    const std::string word =
        code == kResultConnect ? connect_words(connect_code) : std::string(result_word(code));
    text = "\r\n" + word + "\r\n";
  } else {
    text = std::to_string(code == kResultConnect ? connect_code : code) + "\r";
  }
  send(text, note);
}

std::string Modem::from_line(std::string_view bytes, std::uint32_t now_ms) {
  std::lock_guard lock(mutex_);
  now_ms_ = now_ms;
  std::string to_plc;
  // Bytes are handled one at a time because a mode change part way through (the escape completing,
  // a dial being stopped) decides how the rest of the same buffer is treated.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    switch (mode_) {
      case Mode::data:
        data_bytes(bytes.substr(i, 1), now_ms, to_plc);
        break;
      case Mode::dialling:
        // The LF that follows the CR of "ATD…\r\n" arrives after dialling has begun and must not
        // stop the dial.
        if (c == '\n') break;
        // The PC stops a dial by sending anything.
        log_received(bytes.substr(i, 1), "modem: the dial stopped");
        // With pending_ cleared, a later finish_dial does nothing.
        pending_.reset();
        mode_ = Mode::command;
        result(kResultNoCarrier, "modem");
        break;
      case Mode::command:
        if (echo_) {
          // The echo is queued at once but collected in echoed_, so it is logged as one entry when
          // the line ends.
          output_ += c;
          echoed_ += c;
        }
        command_byte(c, now_ms);
        break;
    }
  }
  return to_plc;
}

std::string Modem::tick(std::uint32_t now_ms) {
  std::lock_guard lock(mutex_);
  now_ms_ = now_ms;
  // An unsigned difference below 2^31 means now_ms has reached answer_due_ms_, and this holds
  // across 32-bit wraparound. A held dial waits for release_dial.
  if (mode_ == Mode::dialling && !held_ && now_ms - answer_due_ms_ < 0x80000000u) finish_dial();
  drop_when_due();
  std::string to_plc;
  // With a zero guard, data_bytes has already settled the escape, so only a guarded partial or
  // full escape reaches the checks below.
  if (mode_ != Mode::data || escapes_ == 0 || guard_ms() == 0) return to_plc;
  // The guard time after the last escape character has not yet passed.
  if (now_ms - last_escape_ms_ < guard_ms()) return to_plc;
  if (escapes_ == 3) {
    log_received(std::string(3, static_cast<char>(registers_[kEscapeRegister])), "modem escape");
    mode_ = Mode::command;
    result(kResultOk, "modem");
  } else {
    // Fewer than three escape characters and then silence means they were data. last_data_ms_
    // restarts, so a new escape needs another full guard time of quiet first.
    to_plc.assign(static_cast<std::size_t>(escapes_), static_cast<char>(registers_[kEscapeRegister]));
    last_data_ms_ = now_ms;
  }
  escapes_ = 0;
  return to_plc;
}

void Modem::data_bytes(std::string_view bytes, std::uint32_t now_ms, std::string& to_plc) {
  const int escape = registers_[kEscapeRegister];
  for (const char c : bytes) {
    // The escape characters come after a quiet guard time, each within the
    // guard time of the one before.
    const bool in_time = escapes_ > 0 ? now_ms - last_escape_ms_ < guard_ms() || guard_ms() == 0
                                      : now_ms - last_data_ms_ >= guard_ms();
    // Example with a 1000 ms guard: last data at 3000, then '+' at 5000, 5100 and 5200. The first
    // qualifies because 2000 ≥ 1000, and each later one comes within 1000 of the one before. A
    // tick at 6200 or later then switches to command mode. A fourth '+' fails escapes_ < 3 and
    // flushes all of them as data.
    if (escape <= kMaxEscape && c == static_cast<char>(escape) && escapes_ < 3 && in_time) {
      last_escape_ms_ = now_ms;
      if (++escapes_ == 3) {
        // With no guard time, three escape characters in a row switch at once, and any bytes after
        // them in this call are dropped from this data pass.
        if (guard_ms() == 0) {
          log_received(std::string(3, c), "modem escape");
          escapes_ = 0;
          mode_ = Mode::command;
          result(kResultOk, "modem");
          return;
        }
      }
      continue;
    }
    // Escape characters followed by anything else were data after all.
    if (escapes_ > 0) to_plc.append(static_cast<std::size_t>(escapes_), static_cast<char>(escape));
    escapes_ = 0;
    to_plc += c;
    last_data_ms_ = now_ms;
  }
}

void Modem::command_byte(char c, std::uint32_t now_ms) {
  // LF never ends or joins a line; only CR runs it.
  if (c == '\n') return;
  if (c == '\r') {
    run_command_line(std::exchange(line_, {}), now_ms);
    return;
  }
  if (c == '\b' || c == 0x7F) {
    // Backspace or DEL on an empty line is ignored.
    if (!line_.empty()) line_.pop_back();
    return;
  }
  // A line too long to be a command is kept one character too long, so
  // that it ends in ERROR.
  if (line_.size() <= kMaxCommandLine) line_ += c;
}

void Modem::run_command_line(const std::string& line, std::uint32_t now_ms) {
  log_received(line + "\r", "modem command");
  if (!echoed_.empty()) send_logged_only(std::exchange(echoed_, {}), "modem echo");
  std::string upper = line;
  // Only the case-folded copy is parsed, so "at" and "AT" both work; the dial number is taken from
  // the original line.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const std::size_t at = upper.find_first_not_of(' ');
  // What does not begin with "AT" is not a command: the modem stays quiet.
  if (at == std::string::npos || upper.compare(at, 2, "AT") != 0) return;
  if (line.size() > kMaxCommandLine) {
    result(kResultError, "modem");
    return;
  }
  std::size_t pos = at + 2;
  // Commands run left to right and take effect as they are parsed, so in "ATE0X" echo is already
  // off when X answers ERROR.
  while (pos < upper.size()) {
    const char command = upper[pos++];
    switch (command) {
      case ' ':
        continue;
      // A and D end the line; anything after them is ignored.
      case 'A':
        if (rings_ > 0 && !in_call_) {
          connect(kResultConnect, now_ms);
        } else {
          result(kResultNoCarrier, "modem");
        }
        return;
      case 'D': {
        if (in_call_) {
          result(kResultError, "modem");
          return;
        }
        // A T or P before the number is the dial mode.
        std::string number = trimmed(std::string_view(line).substr(pos));
        const char first = number.empty() ? '\0' : static_cast<char>(std::toupper(number[0]));
        if (first == 'T' || first == 'P') number = trimmed(std::string_view(number).substr(1));
        dial(number, now_ms);
        return;
      }
      case 'E':
      case 'V':
      case 'H':
      case 'Z': {
        // A missing digit counts as 0, so "ATH" hangs up and "ATE" turns echo off. Z accepts any
        // single digit.
        const int value = digits_at(upper, pos, 1).value_or(0);
        if (command != 'Z' && value > 1) {
          result(kResultError, "modem");
          return;
        }
        if (command == 'E') echo_ = value == 1;
        if (command == 'V') verbal_ = value == 1;
        // H1 passes the check but does nothing.
        if ((command == 'H' && value == 0) || command == 'Z') end_call();
        if (command == 'Z') reset_settings();
        break;
      }
      case 'S': {
        const auto n = digits_at(upper, pos, 3);
        // The register number must index registers_, and a '?' or '=' must follow it.
        if (!n || *n >= static_cast<int>(registers_.size()) || pos >= upper.size()) {
          result(kResultError, "modem");
          return;
        }
        if (upper[pos] == '?') {
          ++pos;
          char shown[8];
          // Shown in three digits, for example "043" for the default S2 of '+'. The query is
          // followed by the line's final OK.
          std::snprintf(shown, sizeof shown, "%03d", registers_[*n]);
          send(verbal_ ? "\r\n" + std::string(shown) + "\r\n" : std::string(shown) + "\r", "modem");
          break;
        }
        if (upper[pos] != '=') {
          result(kResultError, "modem");
          return;
        }
        ++pos;
        const auto value = digits_at(upper, pos, 3);
        // Values above 255 are ERROR; for example, ATS12=0 turns off escape guard timing.
        if (!value || *value > 255) {
          result(kResultError, "modem");
          return;
        }
        registers_[*n] = *value;
        break;
      }
      default:
        result(kResultError, "modem");
        return;
    }
  }
  result(kResultOk, "modem");
}

void Modem::dial(std::string_view number, std::uint32_t now_ms) {
  // The RING results for the scripted rings are all queued at once, before the delay starts.
  const DialAnswer answer = script_.answer_for(number);
  for (int i = 0; i < answer.rings; ++i) result(kResultRing, "modem: the far end rings");
  pending_ = answer;
  held_ = answer.held;
  // A dial with no delay and no hold is settled inside this command line; any other waits in
  // dialling mode for tick or release_dial.
  if (answer.delay_ms == 0 && !held_) {
    finish_dial();
    return;
  }
  answer_due_ms_ = now_ms + answer.delay_ms;
  mode_ = Mode::dialling;
}

bool Modem::dialling() const {
  std::lock_guard lock(mutex_);
  return mode_ == Mode::dialling;
}

bool Modem::release_dial() {
  std::lock_guard lock(mutex_);
  if (mode_ != Mode::dialling || !held_) return false;
  held_ = false;
  // Making the answer due now lets the next tick finish the dial.
  answer_due_ms_ = now_ms_;
  return true;
}

void Modem::finish_dial() {
  // No pending answer means the dial was stopped or the call ended.
  if (!pending_) return;
  const DialAnswer answer = *pending_;
  pending_.reset();
  mode_ = Mode::command;
  if (answer.result == DialResult::connect) {
    connect(answer.connect_code, now_ms_);
    if (answer.drop_ms) drop_due_ms_ = now_ms_ + *answer.drop_ms;
    // Checked at once, so a scripted drop of 0 ms loses the carrier straight after CONNECT.
    drop_when_due();
    return;
  }
  result(dial_result_code(answer.result), "modem");
}

void Modem::connect(int connect_code, std::uint32_t now_ms) {
  in_call_ = true;
  ++calls_;
  rings_ = 0;
  // The escape count and last_data_ms_ restart so that the first escape needs a full guard time of
  // quiet measured from the connection.
  escapes_ = 0;
  mode_ = Mode::data;
  last_data_ms_ = now_ms;
  result(kResultConnect, "modem", connect_code);
}

// Sends no result; each caller sends its own, or none, as ATH and ATZ do before their OK.
void Modem::end_call() {
  in_call_ = false;
  drop_due_ms_.reset();
  rings_ = 0;
  escapes_ = 0;
  pending_.reset();
  mode_ = Mode::command;
}

bool Modem::ring(std::string_view caller_line) {
  std::lock_guard lock(mutex_);
  // Incoming calls are refused during a call or a dial.
  if (in_call_ || mode_ == Mode::dialling) return false;
  ++rings_;
  result(kResultRing, "modem: an incoming call");
  if (!caller_line.empty()) {
    send(verbal_ ? "\r\n" + std::string(caller_line) + "\r\n" : std::string(caller_line) + "\r",
         "modem: the caller");
  }
  // For example, with S0=2 the second ring connects.
  if (registers_[kAnswerRings] > 0 && rings_ >= registers_[kAnswerRings]) {
    connect(kResultConnect, now_ms_);
  }
  return true;
}

bool Modem::lose_carrier() {
  std::lock_guard lock(mutex_);
  // Returns false, and sends nothing, when there is no call to lose.
  if (!in_call_) return false;
  carrier_lost();
  return true;
}

void Modem::carrier_lost() {
  end_call();
  result(kResultNoCarrier, "modem: the carrier was lost");
}

void Modem::drop_when_due() {
  // The same wraparound comparison as the dial timer in tick.
  if (in_call_ && drop_due_ms_ && now_ms_ - *drop_due_ms_ < 0x80000000u) carrier_lost();
}

}  // namespace plcsim
