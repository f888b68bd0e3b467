// The PLC's USB driver as the manager uses it: a device handle and two
// pipes on it, pipe 0 writing to the PLC and pipe 1 reading from it. Every
// call returns at once or within the wait it is given; a transfer that has
// not completed by then is pending, and the caller decides how long to go
// on waiting and when to give up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace usbdriver {

inline constexpr int kNoHandle = -1;
inline constexpr int kWritePipe = 0;
inline constexpr int kReadPipe = 1;
// What device_status() answers while the device can be used.
inline constexpr int kDeviceUsable = 0;

struct Transfer {
  enum class State { done, pending, failed };
  State state = State::pending;
  std::size_t bytes = 0;  // moved by a completed transfer
};

class UsbDriver {
 public:
  virtual ~UsbDriver() = default;

  // A device handle, or kNoHandle when there is no device.
  virtual int open_device() = 0;
  virtual void close_device(int device) = 0;
  // kDeviceUsable while the device can be used; anything else once it has
  // gone (unplugged) or hung up.
  virtual int device_status(int device) = 0;
  // A pipe handle, or kNoHandle.
  virtual int open_pipe(int device, int pipe) = 0;
  virtual void close_pipe(int pipe) = 0;
  // Drops the transfers pending on the pipe.
  virtual void abort_pipe(int pipe, std::uint32_t timeout_ms) = 0;
  // Moves bytes, waiting at most `wait_ms`: done (with the bytes written
  // or read), pending (nothing complete yet) or failed.
  virtual Transfer write(int pipe, std::span<const std::byte> bytes, std::uint32_t wait_ms) = 0;
  virtual Transfer read(int pipe, std::span<std::byte> buffer, std::uint32_t wait_ms) = 0;
};

// The driver over the device file of the USB port (platform::usb_port_path:
// PLCSUITE_USB, key USB of [Ports] in "comports.ini", else /dev/ttyACM0).
// The file is used at the rate it has: a USB port has no baud rate to set.
std::unique_ptr<UsbDriver> device_file_driver();

}  // namespace usbdriver
