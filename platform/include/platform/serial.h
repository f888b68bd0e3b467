// Serial ports on termios, opened by COM number through a map of COMn to
// device paths:
//   1. the environment variable PLCSUITE_COM<n> (tests point it at a
//      pseudo-terminal);
//   2. key COM<n> of section [Ports] of "comports.ini" in the configuration folder;
//   3. the default /dev/ttyS<n-1>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/export.h"
#include "platform/result.h"

namespace platform {

enum class Parity { none, odd, even, mark, space };

// A baud rate of 0 leaves the port at the rate it has.
inline constexpr std::uint32_t kKeepBaud = 0;

struct SerialSettings {
  std::uint32_t baud = 9600;  // kKeepBaud: the rate the port has now
  int data_bits = 8;          // 7 or 8
  Parity parity = Parity::none;
  int stop_bits = 1;     // 1 or 2
  bool rts = true;       // RTS line raised
  bool dtr = true;       // DTR line raised
  bool rts_cts = false;  // hardware flow control
};

struct IoResult {
  std::size_t bytes = 0;
  bool timed_out = false;  // nothing (more) came within the time-out
  bool closed = false;     // the other side hung up
};

PLATFORM_API Result<std::filesystem::path> com_port_path(int com_number);
// A PLC's USB port shows up as a serial device file, found as the COM
// ports are: PLCSUITE_USB, key USB of [Ports] of "comports.ini", else
// /dev/ttyACM0.
PLATFORM_API Result<std::filesystem::path> usb_port_path();
// The port and where it leads, for a person: "COM3 (/dev/ttyS2)", or with
// what mapped it, "COM3 (/dev/pts/4, set by PLCSUITE_COM3)" or "USB
// (/dev/ttyUSB0, set by [Ports] USB of <the folder>/comports.ini)".
PLATFORM_API std::string describe_com_port(int com_number);
PLATFORM_API std::string describe_usb_port();

class PLATFORM_API SerialPort {
 public:
  // A missing port (error code ENOENT) and a busy port held by another
  // process (EBUSY) are reported as distinct, clear errors. The port starts
  // in raw mode at its current speed; see configure().
  static Result<SerialPort> open_com(int com_number);
  static Result<SerialPort> open_path(const std::filesystem::path& device);

  SerialPort() = default;
  SerialPort(SerialPort&&) noexcept;
  SerialPort& operator=(SerialPort&&) noexcept;
  ~SerialPort();

  bool is_open() const { return fd_ >= 0; }
  const std::filesystem::path& path() const { return path_; }
  // Raw mode with the given line settings. RTS/DTR requests are ignored on
  // a line without modem-control lines (a pseudo-terminal).
  Status configure(const SerialSettings& settings);
  Status set_rts(bool on);
  Status set_dtr(bool on);
  // Writes everything; fails with ETIMEDOUT when the line takes no more data
  // (flow control held off) for `timeout_ms`.
  Result<std::size_t> write(std::span<const std::byte> data, std::uint32_t timeout_ms = 20000);
  Result<std::size_t> write(std::string_view text, std::uint32_t timeout_ms = 20000);
  // Waits at most `timeout_ms` for the first byte and returns what is there.
  Result<IoResult> read(std::span<std::byte> buffer, std::uint32_t timeout_ms);
  // Discard what was received and not read yet / what was written and not
  // sent yet.
  Status flush_input();
  Status flush_output();
  // Both in one call.
  Status flush();
  // Waits until everything written has left the port, as a synchronous
  // write on a COM port does; ETIMEDOUT when it has not after `timeout_ms`
  // (flow control held off). A later flush can then never cut a frame.
  Status drain(std::uint32_t timeout_ms = 20000);
  // True once the other side of the line has gone (a USB device
  // unplugged, a pseudo-terminal whose peer closed) or the port is closed.
  bool hung_up() const;
  // True once the device behind the port has gone for good: the line hung
  // up, or the port's path no longer leads to the device that was opened
  // (its node deleted, as when a USB adapter is unplugged, or another
  // device under the name). Such a port is closed and opened again by name.
  bool device_gone() const;
  int native_handle() const { return fd_; }
  void close();

 private:
  int fd_ = -1;
  bool exclusive_ = false;  // TIOCEXCL set by us, cleared again on close
  std::filesystem::path path_;
};

// A pseudo-terminal pair: the master side plays the device (the simulator),
// the slave path is what a program opens as its serial port.
class PLATFORM_API PseudoTerminal {
 public:
  static Result<PseudoTerminal> open();

  PseudoTerminal() = default;
  PseudoTerminal(PseudoTerminal&&) noexcept;
  PseudoTerminal& operator=(PseudoTerminal&&) noexcept;
  ~PseudoTerminal();

  const std::filesystem::path& slave_path() const { return slave_path_; }
  Result<std::size_t> write(std::span<const std::byte> data, std::uint32_t timeout_ms = 20000);
  Result<std::size_t> write(std::string_view text, std::uint32_t timeout_ms = 20000);
  Result<IoResult> read(std::span<std::byte> buffer, std::uint32_t timeout_ms);
  // Line settings that the program on the slave side has set: baud rate,
  // stop bits and flow control. A pseudo-terminal keeps no data bits or
  // parity (it always shows eight bits, no parity) and has no RTS or DTR
  // line, so those fields say nothing about the client.
  Result<SerialSettings> slave_settings() const;
  int native_handle() const { return master_fd_; }
  void close();

 private:
  int master_fd_ = -1;
  int slave_keep_fd_ = -1;  // keeps the slave open so a closing client never hangs the master up
  std::filesystem::path slave_path_;
};

}  // namespace platform
