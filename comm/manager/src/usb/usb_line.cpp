/*
 * Drives a PLC line through the USB driver's device, its write pipe and its read pipe. open_device
 * takes the device, checks it is usable, then opens both pipes, closing everything on any failure.
 * Send and receive give each transfer a short slice and look at the device between slices,
 * aborting the pipe on failure or time-out. Time comes from the injected clock and sleeper.
 */
#include "usb/usb_line.h"

#include <cstdio>

#include "plclink/codes.h"

namespace commmanager {
namespace {

using namespace plclink;
using usbdriver::kNoHandle;
using usbdriver::Transfer;

constexpr int kOpenAttempts = 3;
constexpr std::uint32_t kOpenRetryPauseMs = 10;
// How long one look at a transfer waits before the device is checked.
constexpr std::uint32_t kPollSliceMs = 50;
constexpr std::uint32_t kAbortTimeoutMs = 200;

}  // namespace

UsbLine::UsbLine(std::unique_ptr<usbdriver::UsbDriver> driver, Clock now, Sleeper sleep)
    : driver_(std::move(driver)), now_(std::move(now)), sleep_(std::move(sleep)) {}

UsbLine::~UsbLine() { close_device(); }

UsbOpen UsbLine::open_device() {
  close_device();
  // The loop stops as soon as a handle comes; the pause falls only before the second and third
  // attempts.
  for (int attempt = 1; attempt <= kOpenAttempts && device_ == kNoHandle; ++attempt) {
    if (attempt > 1) sleep_(kOpenRetryPauseMs);
    device_ = driver_->open_device();
  }
  if (device_ == kNoHandle) return UsbOpen::no_device;
  if (driver_->device_status(device_) != usbdriver::kDeviceUsable) {
    close_device();
    return UsbOpen::not_usable;
  }
  write_pipe_ = driver_->open_pipe(device_, usbdriver::kWritePipe);
  if (write_pipe_ == kNoHandle) {
    close_device();
    return UsbOpen::write_pipe;
  }
  read_pipe_ = driver_->open_pipe(device_, usbdriver::kReadPipe);
  if (read_pipe_ == kNoHandle) {
    close_device();
    return UsbOpen::read_pipe;
  }
  return UsbOpen::ok;
}

void UsbLine::close_device() {
  if (read_pipe_ != kNoHandle) driver_->close_pipe(read_pipe_);
  if (write_pipe_ != kNoHandle) driver_->close_pipe(write_pipe_);
  if (device_ != kNoHandle) driver_->close_device(device_);
  // All three handles go back to kNoHandle, so a second call, as from the destructor after close,
  // closes nothing twice.
  read_pipe_ = write_pipe_ = device_ = kNoHandle;
}

int UsbLine::open(const plclink::OpenRecord& port) {
  // port.timeout counts seconds: a timeout of 4 gives 4000 ms for a whole send.
  write_timeout_ms_ = port.timeout * 1000u;
  const UsbOpen opened = open_device();
  // The driver says why a device does not open; the rest is said here.
  if (opened != UsbOpen::ok && opened != UsbOpen::no_device) {
    std::fprintf(stderr, "commmanager: USB: the device opened but %s\n",
                 opened == UsbOpen::not_usable ? "has hung up" : "gives no pipe");
  }
  return opened == UsbOpen::ok ? kOk : kErrPortKind;
}

int UsbLine::close() {
  close_device();
  return kOk;
}

bool UsbLine::usable() {
  return device_ != kNoHandle && driver_->device_status(device_) == usbdriver::kDeviceUsable;
}

void UsbLine::abort(int pipe) {
  if (pipe != kNoHandle) driver_->abort_pipe(pipe, kAbortTimeoutMs);
}

int UsbLine::send(std::span<const std::byte> bytes) {
  // A closed line is opened here first; receive does not reopen.
  if (!device_open() && open_device() != UsbOpen::ok) return kErrWriteFailed;
  if (!usable()) return kErrWriteFailed;
  const std::uint32_t start = now_();
  while (!bytes.empty()) {
    const Transfer sent = driver_->write(write_pipe_, bytes, kPollSliceMs);
    if (sent.state == Transfer::State::done) {
      // A done transfer may carry only part of the bytes, and the rest goes in the next slice; min
      // keeps a larger count from running past the span.
      bytes = bytes.subspan(std::min(sent.bytes, bytes.size()));
      continue;
    }
    if (sent.state == Transfer::State::failed || !usable()) {
      abort(write_pipe_);
      return kErrWriteFailed;
    }
    // Unsigned subtraction keeps the elapsed time right across a wrap of the 32-bit clock.
    if (now_() - start >= write_timeout_ms_) {
      abort(write_pipe_);
      return kErrWriteTimeout;
    }
  }
  return kOk;
}

int UsbLine::receive(std::span<std::byte> buffer, std::uint32_t timeout_ms) {
  if (!usable()) {
    abort(read_pipe_);
    return kErrReadFailed;
  }
  const std::uint32_t start = now_();
  for (;;) {
    const std::uint32_t waited = now_() - start;
    // The slice is 50 ms or what is left of timeout_ms, whichever is less: with 120 ms and 100
    // waited it is 20, and past the time-out it is 0 rather than wrapping.
    const std::uint32_t slice = std::min(kPollSliceMs, timeout_ms - std::min(waited, timeout_ms));
    const Transfer got = driver_->read(read_pipe_, buffer, slice);
    if (got.state == Transfer::State::done) return static_cast<int>(got.bytes);
    if (got.state == Transfer::State::failed || !usable()) {
      abort(read_pipe_);
      return kErrReadFailed;
    }
    // A time-out is no error: 0 bytes, with the pipe not aborted.
    if (now_() - start >= timeout_ms) return 0;
  }
}

}  // namespace commmanager
