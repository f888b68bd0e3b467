// A USB driver for tests, scripted from a state the test keeps: whether a
// device is there and usable, which opens fail, what each written frame
// is answered with, and a virtual clock that waits without a reply move on
// instead of sleeping. It records what the manager does with it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "usbdriver/usb_driver.h"

namespace usbdriver {

struct FakeUsbState {
  bool present = true;            // open_device finds a device
  int status = kDeviceUsable;     // what device_status answers
  bool write_pipe_fails = false;
  bool read_pipe_fails = false;
  bool write_hangs = false;       // writes stay pending
  // The device goes (status 1) at the first read that waits and finds
  // nothing.
  bool unplug_while_reading = false;
  std::deque<std::string> replies;  // one per write, in order
  std::string pending;              // bytes waiting to be read
  std::vector<std::string> written;
  int device_opens = 0;
  int device_closes = 0;
  int aborts = 0;
  std::uint32_t* clock = nullptr;  // moved on by each wait that sees nothing
};

class FakeUsbDriver final : public UsbDriver {
 public:
  explicit FakeUsbDriver(std::shared_ptr<FakeUsbState> state) : state_(std::move(state)) {}

  int open_device() override;
  void close_device(int device) override;
  int device_status(int device) override;
  int open_pipe(int device, int pipe) override;
  void close_pipe(int pipe) override;
  void abort_pipe(int pipe, std::uint32_t timeout_ms) override;
  Transfer write(int pipe, std::span<const std::byte> bytes, std::uint32_t wait_ms) override;
  Transfer read(int pipe, std::span<std::byte> buffer, std::uint32_t wait_ms) override;

 private:
  void wait(std::uint32_t ms) const;
  std::shared_ptr<FakeUsbState> state_;
};

}  // namespace usbdriver
