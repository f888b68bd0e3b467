#include "serial_line.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "plclink/codes.h"

namespace commmanager {
namespace {

using namespace plclink;

constexpr std::array<std::uint32_t, 9> kBaudRates = {1200,  2400,  4800,   9600,  19200,
                                                     38400, 57600, 115200, 230400};
constexpr std::uint32_t kSecondOpenPauseMs = 500;
constexpr std::uint32_t kWriteTimeoutMs = 20000;
// What a watch of an idle line keeps at most; older bytes go first, as they
// would from a full input buffer.
constexpr std::size_t kKeptLimit = 4096;
constexpr std::size_t kPendingChunk = 512;

void report(int com, const std::string& what) {
  std::fprintf(stderr, "commmanager: COM%d: %s\n", com, what.c_str());
}

}  // namespace

std::optional<platform::SerialSettings> serial_settings(const OpenRecord& port) {
  platform::SerialSettings settings;
  const int rate = port.line_word1;
  settings.baud = rate >= 0 && static_cast<std::size_t>(rate) < kBaudRates.size()
                      ? kBaudRates[static_cast<std::size_t>(rate)]
                      : platform::kKeepBaud;
  settings.data_bits = port.line_word2;
  switch (port.line_word3) {
    case 0:
      settings.parity = platform::Parity::none;
      break;
    case 1:
      settings.parity = platform::Parity::odd;
      break;
    case 2:
      settings.parity = platform::Parity::even;
      break;
    case 3:
    case 4:
      settings.parity = platform::Parity::space;
      break;
    default:
      return std::nullopt;
  }
  settings.stop_bits = port.line_word4 == 1 ? 1 : 2;
  if (settings.data_bits != 7 && settings.data_bits != 8) return std::nullopt;
  settings.rts = true;
  settings.dtr = true;
  settings.rts_cts = false;
  return settings;
}

SerialLine::SerialLine(Sleeper sleep) : sleep_(std::move(sleep)) {}

int SerialLine::open(const OpenRecord& port) {
  close();
  const int com = port.port_number;
  const auto settings = serial_settings(port);
  if (!settings) {
    report(com, "line settings no port has (data bits " + std::to_string(port.line_word2) +
                    ", parity " + std::to_string(port.line_word3) + ")");
    return kErrPortKind;
  }
  auto opened = platform::SerialPort::open_com(com);
  if (!opened) {
    sleep_(kSecondOpenPauseMs);
    opened = platform::SerialPort::open_com(com);
  }
  if (!opened) {
    report(com, opened.error().message);
    return kErrPortKind;
  }
  if (auto configured = opened->configure(*settings); !configured) {
    report(com, configured.error().message);
    return kErrPortKind;
  }
  port_ = std::move(opened.value());
  settings_ = *settings;
  failed_ = false;
  return kOk;
}

int SerialLine::close() {
  kept_.clear();
  if (!port_.is_open()) return kOk;
  (void)port_.set_dtr(false);
  flush();
  port_.close();
  return kOk;
}

int SerialLine::send(std::span<const std::byte> bytes) {
  // The frame has left the port when the call returns, as a synchronous
  // write has. A line held off by its flow control is still there; any
  // other failure means the device has gone.
  if (auto written = port_.write(bytes, kWriteTimeoutMs); !written) {
    if (written.error().code != ETIMEDOUT) failed_ = true;
    return kErrWriteFailed;
  }
  return port_.drain(kWriteTimeoutMs) ? kOk : kErrWriteFailed;
}

int SerialLine::receive(std::span<std::byte> buffer, std::uint32_t timeout_ms) {
  if (!kept_.empty() && !buffer.empty()) {
    const std::size_t count = std::min(kept_.size(), buffer.size());
    std::memcpy(buffer.data(), kept_.data(), count);
    kept_.erase(0, count);
    return static_cast<int>(count);
  }
  const auto read = port_.read(buffer, timeout_ms);
  // A line whose other end has gone delivers nothing ever again.
  if (!read || read->closed) {
    failed_ = true;
    return kErrReadFailed;
  }
  return static_cast<int>(read->bytes);
}

void SerialLine::flush() {
  kept_.clear();
  if (!port_.is_open()) return;
  // Only what came in: what was written must still reach the line. A frame
  // to every station is followed by the next one without a reply between
  // them, and on a pseudo-terminal (or a network serial port) the written
  // bytes wait for the other end to take them however long that is.
  (void)port_.flush_input();
}

std::string_view SerialLine::pending() {
  std::array<std::byte, kPendingChunk> buffer;
  // A line that keeps sending is looked at once, not followed for ever.
  for (std::size_t taken = 0; taken < kKeptLimit && port_.is_open() && !failed_;) {
    const auto read = port_.read(buffer, 0);
    if (!read || read->closed) {
      failed_ = true;
      break;
    }
    if (read->bytes == 0) break;
    taken += read->bytes;
    kept_.append(reinterpret_cast<const char*>(buffer.data()), read->bytes);
    if (kept_.size() > kKeptLimit) kept_.erase(0, kept_.size() - kKeptLimit);
  }
  return kept_;
}

bool SerialLine::gone() const {
  return failed_ || (port_.is_open() && port_.device_gone());
}

int SerialLine::enable_handshake() {
  platform::SerialSettings settings = settings_;
  settings.rts_cts = true;
  if (!port_.configure(settings)) return kErrPortKind;
  settings_ = settings;
  return kOk;
}

}  // namespace commmanager
