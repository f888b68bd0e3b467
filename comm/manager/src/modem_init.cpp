// Setting up a modem when its port opens: its initialisation text goes
// out and the modem must answer "OK" (or "0" when it answers in digits).
// A modem at its factory setting echoes the text first: the answer is
// what follows the echo.
#include <cstring>
#include <string>
#include <string_view>

#include "comm_port.h"
#include "line_exchange.h"
#include "modem_replies.h"
#include "plclink/codes.h"

namespace commmanager {
namespace {

using namespace plclink;

// The modem wants a moment after DTR (raised by the line's open).
constexpr std::uint32_t kAfterDtrMs = 1000;
constexpr std::uint32_t kAnswerWaitMs = 1000;
constexpr std::uint32_t kInitLimitMs = 10000;
constexpr std::uint32_t kSlowCharacterPauseMs = 10;
constexpr std::size_t kAnswerLimit = 80;

}  // namespace

int CCommPort::InitialiseModem() {
  time_.sleep(kAfterDtrMs);
  modem_verbal_results_ = false;
  const std::string init_text(port_.text1, ::strnlen(port_.text1, sizeof port_.text1));
  // Without V0 the modem answers in words.
  const bool in_digits =
      init_text.find("V0") != std::string::npos || init_text.find("v0") != std::string::npos;
  if (init_text.empty() || !in_digits) modem_verbal_results_ = true;
  if (init_text.empty()) return kOk;

  ReadOptions options;
  options.mode = modem_verbal_results_ ? ReadMode::modem_command : ReadMode::plain;
  options.timeout_ms = kAnswerWaitMs;
  options.capacity = kAnswerLimit;
  LineExchange exchange = LineExchange::modem_commands(*line_, log_, current_task_, time_);
  const std::string command = init_text + '\r';
  std::string answer;

  const std::uint32_t start = time_.now();
  int result = exchange.write(command, WriteMode::as_is);
  if (result == kOk) {
    if (time_.now() - start > kInitLimitMs) return kErrModemInit;
    result = ReadModemAnswer(exchange, init_text, options, answer);
  }
  if (result == kOk) return took_initialisation(answer) ? kOk : kErrModemInit;

  // The modem may have missed a text that came at full speed: once more,
  // one character at a time.
  line_->flush();
  for (const char c : command) {
    const std::byte byte{static_cast<unsigned char>(c)};
    if (line_->send(std::span<const std::byte>(&byte, 1)) != kOk) return kErrModemInit;
    time_.sleep(kSlowCharacterPauseMs);
  }
  log_.write(current_task_, kLogSent, command);
  if (ReadModemAnswer(exchange, init_text, options, answer) != kOk) return kErrModemInit;
  return took_initialisation(answer) ? kOk : kErrModemInit;
}

}  // namespace commmanager
