// The modem line: a dial (request 30), the hang-up (31) and the watch of
// what the modem says by itself (35: an incoming call, a lost carrier).
// Once a call is up, text frames go over the same port as on a direct
// line. The modem answers in digits when its initialisation text holds
// "V0", else in words.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "comm_port.h"
#include "line_exchange.h"
#include "modem_replies.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/transport.h"

namespace commmanager {
namespace {

using namespace plclink;

constexpr std::uint32_t kCommandPauseMs = 1000;  // a modem wants a moment between commands
constexpr std::uint32_t kFirstAnswerMs = 5000;   // a dial's answer takes a while
constexpr std::uint32_t kDialReadMs = 1000;
constexpr std::uint32_t kEscapeGapMs = 100;
constexpr std::uint32_t kReopenPauseMs = 1000;
constexpr std::uint32_t kStatusReadMs = 1000;
constexpr std::size_t kCommandAnswerLimit = 80;
constexpr std::size_t kDialAnswerLimit = 150;
constexpr std::size_t kStatusAnswerLimit = 256;
constexpr std::size_t kStatusStoreSize = 256;
constexpr std::size_t kCallerNumberOffset = 200;
constexpr int kEscapeCount = 3;
constexpr std::string_view kHangUpCommand = "ATH0";
// The answering tool, which waits for the caller's number after a ring.
constexpr std::int16_t kAnsweringToolCode = 16;

std::string bounded_text(const char* text, std::size_t size) {
  return std::string(text, ::strnlen(text, size));
}

bool answers_in_digits(std::string_view init_text) {
  return init_text.find("V0") != std::string_view::npos ||
         init_text.find("v0") != std::string_view::npos;
}

std::uint32_t seconds_to_ms(std::uint32_t seconds) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{seconds} * 1000u,
                                                            0x7FFFFFFFu));
}

ReadOptions modem_read(ReadMode mode, std::uint32_t wait_ms, std::size_t capacity) {
  ReadOptions options;
  options.mode = mode;
  options.timeout_ms = wait_ms;
  options.capacity = capacity;
  return options;
}

}  // namespace

int CCommPort::ReadModemAnswer(LineExchange& exchange, std::string_view command,
                               const ReadOptions& options, std::string& answer) {
  // The echo comes once, before the answer.
  constexpr int kReads = 2;
  std::string reply;
  for (int read = 0; read < kReads; ++read) {
    if (const int result = exchange.read(options, reply); result != kOk) return result;
    if (const auto said = answer_after_echo(reply, command)) {
      answer = std::string(*said);
      return kOk;
    }
  }
  answer.clear();
  return kOk;
}

std::uint32_t CCommPort::ModemReplyWaitMs() const {
  return seconds_to_ms(port_.timeout);
}

void CCommPort::TakeCall(int task, bool answered, const std::string& dial) {
  lost_call_task_ = 0;
  modem_connected_ = true;
  modem_task_ = task;
  modem_answered_ = answered;
  QorSetModemflg(manager_, task);
  if (!dial.empty()) QorSetTelNoToQorMgrArea(manager_, dial.c_str());
}

// The call is over: every program sees the line free.
void CCommPort::DropCall() {
  modem_connected_ = false;
  modem_task_ = 0;
  modem_answered_ = false;
  QorSetModemflg(manager_, 0);
  QorSetTelNoToQorMgrArea(manager_, nullptr);
}

void CCommPort::WatchCall(ReadOptions& options) const {
  if (!is_modem_port(port_.port_kind) || !modem_connected_) return;
  const bool words = modem_verbal_results_;
  options.call_lost = [words](std::string_view heard) { return says_call_lost(heard, words); };
}

// The modem said that the call has ended (the far end hung up, the line
// dropped): as when a status read hears it, the line is free for the next
// dial, and what the modem still sends belongs to no frame.
void CCommPort::LoseCall() {
  if (modem_connected_) DropCall();
  if (line_ != nullptr) line_->flush();
}

bool CCommPort::ModemSaysCallEnded(int task) {
  std::string heard = modem_unread_;
  heard += line_->pending();
  if (!says_call_lost(heard, modem_verbal_results_)) return false;
  log_.write(task, kLogBinary, heard);
  return true;
}

void CCommPort::HearLostCall() {
  if (!is_modem_port(port_.port_kind) || !modem_connected_ || line_ == nullptr) return;
  if (!ModemSaysCallEnded(modem_task_)) return;
  lost_call_task_ = modem_task_;
  // What the modem said stays for a status read, which reports it; a
  // frame's write drops it.
  DropCall();
}

int CCommPort::ServeDial(const RequestRecord& request) {
  if (!is_modem_port(port_.port_kind)) return kErrNotModemPort;
  if (modem_connected_) return kErrModemCallUp;
  const std::string dial = bounded_text(request.data, sizeof request.data);
  if (!dial_text_acceptable(dial)) return kErrBadArgument;
  if (line_ == nullptr) {
    if (const int opened = OpenPort(); opened != kOk) return opened;
  }

  const std::string init = bounded_text(port_.text1, sizeof port_.text1);
  bool words = init.empty() || !answers_in_digits(init);
  static const plcresources::CDlgFont kNoFont;
  phone_dialog_->Create(dialog_font_ != nullptr ? *dialog_font_ : kNoFont, dial);

  LineExchange exchange = LineExchange::modem_commands(*line_, log_, current_task_, time_);
  int result = kOk;
  if (!init.empty()) {
    // The modem is set up twice: the first answer may still be busy with
    // what came before.
    const ReadOptions options = modem_read(words ? ReadMode::modem_command : ReadMode::plain,
                                           ModemReplyWaitMs(), kCommandAnswerLimit);
    std::string reply;
    for (int round = 0; round < 2 && result == kOk; ++round) {
      if (round > 0) time_.sleep(kCommandPauseMs);
      if (exchange.write(init + '\r', WriteMode::as_is) != kOk ||
          ReadModemAnswer(exchange, init, options, reply) != kOk) {
        result = kErrModemDial;
      }
    }
    if (result == kOk && (reply.empty() || reply.front() != '0')) words = true;
  }
  if (result == kOk) result = DialAndWait(exchange, dial, words);
  modem_verbal_results_ = words;
  if (result == kOk) {
    // What came after the CONNECT is the modem's next word, and the far
    // end may have hung up at once: its NO CARRIER then came with the
    // CONNECT, and the call that was up is over before anyone used it.
    modem_unread_ = exchange.take_unread();
    if (ModemSaysCallEnded(request.task_number)) {
      modem_unread_.clear();
      line_->flush();
      result = kErrReadFailed;
    }
  }

  if (result == kErrCancelled) phone_dialog_->ShowCancelAccepted();
  if (result == kOk) TakeCall(request.task_number, /*answered=*/false, dial);
  phone_dialog_->Destroy();
  return result;
}

int CCommPort::DialAndWait(LineExchange& exchange, const std::string& dial, bool& words) {
  time_.sleep(kCommandPauseMs);
  if (exchange.write(dial + '\r', WriteMode::as_is) != kOk) return kErrModemDial;
  const std::uint32_t started = time_.now();
  const std::uint32_t limit_ms = seconds_to_ms(port_.modem_timeout);
  time_.sleep(kFirstAnswerMs);

  const ReadOptions options = modem_read(words ? ReadMode::modem_dial : ReadMode::plain,
                                         kDialReadMs, kDialAnswerLimit);
  for (;;) {
    std::string reply;
    const int read = exchange.read(options, reply);
    if (read == kOk) {
      switch (read_dial_answer(reply, words)) {
        case DialAnswer::connected: return kOk;
        case DialAnswer::failed: return kErrModemDial;
        case DialAnswer::ringing:  // the far end rings: no failure, the wait goes on
        case DialAnswer::other: break;
      }
    } else if (read != kErrNoReply && read != kErrReplyCut) {
      // A cut read is text without a result (an echo): passed over.
      return read;
    }
    if (time_.now() - started > limit_ms) {
      StopDial(exchange, words);
      return kErrModemDial;
    }
    const bool go_on = !event_pump_ || event_pump_();
    if (!go_on || phone_dialog_->cancelled()) {
      // One CR stops the modem's dial.
      exchange.write("\r", WriteMode::as_is);
      return kErrCancelled;
    }
  }
}

// A dial that has waited its time is stopped as Cancel stops it, with one
// CR; a modem that has connected meanwhile (its CONNECT came before the CR
// or answers it) is hung up, so that no call is left up that nobody owns.
// The CR goes out without dropping what the modem has sent: that may be
// the CONNECT.
void CCommPort::StopDial(LineExchange& exchange, bool words) {
  const std::byte stop{static_cast<unsigned char>('\r')};
  if (line_->send(std::span<const std::byte>(&stop, 1)) != kOk) return;
  log_.write(current_task_, kLogSent, std::string_view("\r"));
  const ReadOptions options = modem_read(words ? ReadMode::modem_dial : ReadMode::plain,
                                         ModemReplyWaitMs(), kDialAnswerLimit);
  // The answer comes after at most an echo and a last ring.
  constexpr int kStopAnswers = 3;
  for (int answer = 0; answer < kStopAnswers; ++answer) {
    std::string reply;
    if (exchange.read(options, reply) != kOk) return;
    switch (read_dial_answer(reply, words)) {
      case DialAnswer::connected:
        modem_verbal_results_ = words;
        EscapeAndHangUp(exchange);
        return;
      case DialAnswer::failed: return;  // the dial stopped
      case DialAnswer::ringing:
      case DialAnswer::other: break;    // the modem's echo, a last ring
    }
  }
}

int CCommPort::ServeHangUp(const RequestRecord& request) {
  if (!is_modem_port(port_.port_kind)) return kErrNotModemPort;
  if (!modem_connected_ || request.task_number != modem_task_) return kErrModemNotOwner;
  return HangUp(bounded_text(request.data, sizeof request.data), /*reopen=*/true);
}

int CCommPort::HangUp(const std::string& command, bool reopen) {
  int result = kErrModemCommandMode;
  if (line_ != nullptr) {
    LineExchange exchange = LineExchange::modem_commands(*line_, log_, current_task_, time_);
    result = EscapeAndHangUp(exchange);
    if (result == kOk && !command.empty()) {
      const bool words = modem_verbal_results_;
      const ReadOptions options = modem_read(words ? ReadMode::modem_command : ReadMode::plain,
                                             ModemReplyWaitMs(), kCommandAnswerLimit);
      std::string reply;
      if (exchange.write(command + '\r', WriteMode::as_is) != kOk ||
          exchange.read(options, reply) != kOk) {
        result = kErrModemAfterHangUp;
      }
    }
  }
  // Whatever the modem said, the call is over: closing the port drops
  // DTR, and the port opens again (with the modem's set-up) for the next
  // call.
  DropCall();
  ClosePort();
  if (!reopen) return result;
  time_.sleep(kReopenPauseMs);
  const int reopened = OpenPort();
  return result == kOk ? reopened : result;
}

// A call that a dead task owned has nobody left to hang it up, and would
// keep every other task from dialling: it is hung up here, as the task's
// close would have done. The port opens again only for running tasks.
void CCommPort::HangUpCallOf(int task, bool others_remain) {
  if (!modem_connected_ || modem_task_ != task) return;
  current_task_ = task;
  HangUp(bounded_text(port_.text2, sizeof port_.text2), /*reopen=*/others_remain);
}

// The escape to command mode and ATH0: 0, or -10062 when the modem did not
// answer as it should.
int CCommPort::EscapeAndHangUp(LineExchange& exchange) {
  const bool words = modem_verbal_results_;
  const ReadOptions options = modem_read(words ? ReadMode::modem_command : ReadMode::plain,
                                         ModemReplyWaitMs(), kCommandAnswerLimit);
  const char escape = escape_character(bounded_text(port_.text1, sizeof port_.text1));

  time_.sleep(kCommandPauseMs);
  // Only the first escape character drops what is still unread: a drop
  // between them could take the one before with it.
  if (exchange.write(std::string(1, escape), WriteMode::as_is) != kOk) return kErrModemCommandMode;
  for (int i = 1; i < kEscapeCount; ++i) {
    time_.sleep(kEscapeGapMs);
    const std::byte byte{static_cast<unsigned char>(escape)};
    if (line_->send(std::span<const std::byte>(&byte, 1)) != kOk) return kErrModemCommandMode;
    log_.write(current_task_, kLogSent, std::string(1, escape));
  }
  std::string reply;
  if (exchange.read(options, reply) != kOk || !modem_said(reply, words, {kModemOk})) {
    return kErrModemCommandMode;
  }
  time_.sleep(kCommandPauseMs);
  if (exchange.write(std::string(kHangUpCommand) + '\r', WriteMode::as_is) != kOk ||
      ReadModemAnswer(exchange, kHangUpCommand, options, reply) != kOk ||
      !modem_said(reply, words, {kModemOk, kModemNoCarrier})) {
    return kErrModemCommandMode;
  }
  return kOk;
}

int CCommPort::ServeModemStatus(const RequestRecord& request) {
  if (!is_modem_port(port_.port_kind) || line_ == nullptr) return kOk;
  const bool words = modem_verbal_results_;
  const bool wants_caller = request.extra != 0;
  ReadOptions options =
      modem_read(words ? ReadMode::modem_dial : ReadMode::plain, kStatusReadMs, kStatusAnswerLimit);
  options.answer_mode = request.tool_code == kAnsweringToolCode && wants_caller;

  LineExchange exchange = LineExchange::modem_commands(*line_, log_, request.task_number, time_);
  exchange.put_unread(std::move(modem_unread_));
  std::string reply;
  const int read = exchange.read(options, reply);
  modem_unread_ = exchange.take_unread();
  if (read == kErrReadFailed) return read;
  // The line ends around a reply are no part of it; line ends alone (what
  // followed the last reply) are nothing said.
  const std::size_t first = reply.find_first_not_of("\r\n");
  if (first == std::string::npos) return kOk;
  reply = reply.substr(first, reply.find_last_not_of("\r\n") - first + 1);

  const StatusText status = read_status_text(reply, words);
  char stored[kStatusStoreSize] = {};
  std::memcpy(stored, status.text.data(), std::min(status.text.size(), kStatusTextLimit));
  if (status.code == kModemRing && wants_caller) {
    if (const auto number = caller_number(reply)) {
      std::memcpy(stored + kCallerNumberOffset, number->data(), number->size());
    }
  }
  const int length = static_cast<int>(::strnlen(stored, kStatusTextLimit));
  const int task = request.task_number;
  int answer = length;
  if (status.code && is_failure_code(*status.code)) {
    if (modem_connected_) DropCall();
    line_->flush();
  } else if (status.code && is_connect_code(*status.code)) {
    // A call that is up keeps its owner.
    if (!modem_connected_) TakeCall(task, /*answered=*/true, {});
  } else if (status.code == kModemRing && (request.flags & kRequestAlarmMode1) != 0) {
    answer = 0;
  }
  QorInterSetData(task, static_cast<std::int32_t>(kStatusStoreSize), stored);
  return answer;
}

}  // namespace commmanager
