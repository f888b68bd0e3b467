// The serial line: a COM port, or the COM port a modem hangs on. The port
// is found by its COM number through the platform's COM port map and set
// to the line settings of the port's open data.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "line.h"
#include "platform/clock.h"
#include "platform/serial.h"

namespace commmanager {

// The line settings that the open data ask for: the baud-rate index (0 to
// 8: 1200 to 230400 baud; above 8 the port keeps its rate), data bits,
// parity (0 none, 1 odd, 2 even, 3 and 4 space) and stop bits (1, any
// other value two). RTS and DTR are raised, without handshake. None when
// the open data ask for something no port has.
std::optional<platform::SerialSettings> serial_settings(const plclink::OpenRecord& port);

class SerialLine final : public Line {
 public:
  using Sleeper = std::function<void(std::uint32_t ms)>;
  explicit SerialLine(Sleeper sleep = platform::sleep_ms);

  // -10002 when the port cannot be opened or set up; a port that does not
  // open is tried once more after a moment.
  int open(const plclink::OpenRecord& port) override;
  // Lowers DTR, drops what is queued both ways and closes the port.
  int close() override;
  int send(std::span<const std::byte> bytes) override;
  int receive(std::span<std::byte> buffer, std::uint32_t timeout_ms) override;
  void flush() override;
  std::string_view pending() override;
  bool gone() const override;
  int enable_handshake() override;

 private:
  platform::SerialPort port_;
  platform::SerialSettings settings_;
  Sleeper sleep_;
  std::string kept_;    // taken in by pending(), not received yet
  bool failed_ = false; // a read or write failed: the device has gone
};

}  // namespace commmanager
