/*
 * Implements the UsbDriver interface over the serial device file that platform::usb_port_path
 * names, through one platform::SerialPort held for the driver's life. The handles are fixed
 * numbers: open_device opens and configures the port and answers kDeviceHandle, and open_pipe maps
 * pipe 0 and pipe 1 to handles of their own. write and read check their handle and that the port
 * is open, then pass the caller's wait on to the port. A timeout or an empty read becomes a
 * pending transfer, and any other error a failure.
 */
#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/serial.h"
#include "usbdriver/usb_driver.h"

namespace usbdriver {
namespace {

// The three handles differ, so a write given the read pipe's handle, or a read given the write
// pipe's handle, fails.
constexpr int kDeviceHandle = 1;
constexpr int kWritePipeHandle = 2;
constexpr int kReadPipeHandle = 3;

class DeviceFileDriver final : public UsbDriver {
 public:
  int open_device() override {
    // A second open while the port is open answers the same handle without opening the file again.
    if (port_.is_open()) return kDeviceHandle;
    auto path = platform::usb_port_path();
    if (!path) return fail(path.error());
    auto opened = platform::SerialPort::open_path(*path);
    if (!opened) return fail(opened.error());
    platform::SerialSettings settings;
    settings.baud = platform::kKeepBaud;  // a USB port has no rate of its own
    if (auto configured = opened->configure(settings); !configured) {
      return fail(configured.error());
    }
    port_ = std::move(*opened);
    return kDeviceHandle;
  }
  void close_device(int device) override {
    if (device == kDeviceHandle) port_.close();
  }
  int device_status(int device) override {
    constexpr int kGone = 1;
    // Any other handle, a closed port or a hung-up line all answer kGone.
    return device == kDeviceHandle && port_.is_open() && !port_.hung_up() ? kDeviceUsable : kGone;
  }
  int open_pipe(int device, int pipe) override {
    if (device != kDeviceHandle || !port_.is_open()) return kNoHandle;
    if (pipe == kWritePipe) return kWritePipeHandle;
    if (pipe == kReadPipe) return kReadPipeHandle;
    return kNoHandle;
  }
  void close_pipe(int /*pipe*/) override {}
  // Aborting flushes the port's output for the write pipe and its input for the read pipe; the
  // timeout is not used.
  void abort_pipe(int pipe, std::uint32_t /*timeout_ms*/) override {
    if (!port_.is_open()) return;
    if (pipe == kWritePipeHandle) (void)port_.flush_output();
    if (pipe == kReadPipeHandle) (void)port_.flush_input();
  }
  Transfer write(int pipe, std::span<const std::byte> bytes, std::uint32_t wait_ms) override {
    if (pipe != kWritePipeHandle || !port_.is_open()) return {Transfer::State::failed, 0};
    auto written = port_.write(bytes, wait_ms);
    if (written) return {Transfer::State::done, *written};
    // Only a timeout counts as pending, so the caller may wait on; any other write error fails.
    if (written.error().code == ETIMEDOUT) return {Transfer::State::pending, 0};
    return {Transfer::State::failed, 0};
  }
  Transfer read(int pipe, std::span<std::byte> buffer, std::uint32_t wait_ms) override {
    if (pipe != kReadPipeHandle || !port_.is_open()) return {Transfer::State::failed, 0};
    auto got = port_.read(buffer, wait_ms);
    // A read that sees the line closed fails, while a read that simply got no bytes in the wait
    // stays pending.
    if (!got || got->closed) return {Transfer::State::failed, 0};
    if (got->bytes == 0) return {Transfer::State::pending, 0};
    return {Transfer::State::done, got->bytes};
  }

 private:
  // Says why the device did not open, as the serial line does for its
  // ports: the caller only learns that there is no device.
  static int fail(const platform::Error& error) {
    std::fprintf(stderr, "usbdriver: %s: %s\n", platform::describe_usb_port().c_str(),
                 error.message.c_str());
    return kNoHandle;
  }

  platform::SerialPort port_;
};

}  // namespace

std::unique_ptr<UsbDriver> device_file_driver() {
  return std::make_unique<DeviceFileDriver>();
}

}  // namespace usbdriver
