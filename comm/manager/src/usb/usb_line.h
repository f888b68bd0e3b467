// The USB line: a PLC reached through the USB driver's device and its two
// pipes. Sends and receives wait in short slices and look at the device
// between them, so that an unplugged device ends a wait at once rather
// than at its time-out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "line.h"
#include "usbdriver/usb_driver.h"

namespace commmanager {

// Results of UsbLine::open_device.
enum class UsbOpen { ok = 0, no_device = 1, not_usable = 2, write_pipe = 3, read_pipe = 4 };

class UsbLine final : public Line {
 public:
  using Clock = std::function<std::uint32_t()>;
  using Sleeper = std::function<void(std::uint32_t ms)>;

  UsbLine(std::unique_ptr<usbdriver::UsbDriver> driver, Clock now, Sleeper sleep);
  ~UsbLine() override;

  // The device and both pipes; a missing device is looked for three times.
  UsbOpen open_device();
  void close_device();

  // -10002 when the device cannot be opened. The port's time-out becomes
  // the time a write may take.
  int open(const plclink::OpenRecord& port) override;
  int close() override;
  // 0; -10020 when the device is not usable (opened first when closed) or
  // fails; -10021 when the write does not complete within the time-out.
  int send(std::span<const std::byte> bytes) override;
  // Bytes read, 0 when none came within `timeout_ms`, -10010 when the
  // device has gone or the read failed.
  int receive(std::span<std::byte> buffer, std::uint32_t timeout_ms) override;
  void flush() override {}
  void set_write_timeout(std::uint32_t ms) override { write_timeout_ms_ = ms; }

  bool device_open() const { return device_ != usbdriver::kNoHandle; }

 private:
  bool usable();
  void abort(int pipe);

  std::unique_ptr<usbdriver::UsbDriver> driver_;
  Clock now_;
  Sleeper sleep_;
  int device_ = usbdriver::kNoHandle;
  int write_pipe_ = usbdriver::kNoHandle;
  int read_pipe_ = usbdriver::kNoHandle;
  std::uint32_t write_timeout_ms_ = 4000;
};

}  // namespace commmanager
