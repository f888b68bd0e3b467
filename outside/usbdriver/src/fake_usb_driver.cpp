/*
 * Implements FakeUsbDriver by reading and changing the FakeUsbState that the test shares through a
 * shared_ptr. The test scripts it before the calls and checks its counters and written frames
 * after them. Each write stores its frame and moves the next queued reply into pending, and each
 * read drains pending. A wait that finds nothing moves the test's clock on by the wait instead of
 * sleeping.
 */
#include "usbdriver/fake_usb_driver.h"

#include <algorithm>
#include <cstring>

namespace usbdriver {
namespace {

constexpr int kDevice = 1;
constexpr int kGone = 1;

}  // namespace

void FakeUsbDriver::wait(std::uint32_t ms) const {
  if (state_->clock != nullptr) *state_->clock += ms;
}

int FakeUsbDriver::open_device() {
  ++state_->device_opens;
  return state_->present ? kDevice : kNoHandle;
}

void FakeUsbDriver::close_device(int /*device*/) { ++state_->device_closes; }

int FakeUsbDriver::device_status(int device) {
  return device == kDevice && state_->present ? state_->status : kGone;
}

int FakeUsbDriver::open_pipe(int device, int pipe) {
  if (device != kDevice) return kNoHandle;
  // Pipe handles are 10 plus the pipe number: 10 for writing and 11 for reading.
  if (pipe == kWritePipe) return state_->write_pipe_fails ? kNoHandle : 10 + pipe;
  if (pipe == kReadPipe) return state_->read_pipe_fails ? kNoHandle : 10 + pipe;
  return kNoHandle;
}

void FakeUsbDriver::close_pipe(int /*pipe*/) {}

void FakeUsbDriver::abort_pipe(int /*pipe*/, std::uint32_t /*timeout_ms*/) { ++state_->aborts; }

Transfer FakeUsbDriver::write(int /*pipe*/, std::span<const std::byte> bytes,
                              std::uint32_t wait_ms) {
  if (state_->write_hangs) {
    wait(wait_ms);
    return {Transfer::State::pending, 0};
  }
  state_->written.emplace_back(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!state_->replies.empty()) {
    state_->pending += state_->replies.front();
    state_->replies.pop_front();
  }
  return {Transfer::State::done, bytes.size()};
}

Transfer FakeUsbDriver::read(int /*pipe*/, std::span<std::byte> buffer, std::uint32_t wait_ms) {
  if (state_->pending.empty()) {
    // Only a read that waits unplugs the device, so a poll with wait 0 leaves the status as it is.
    if (state_->unplug_while_reading && wait_ms > 0) state_->status = kGone;
    wait(wait_ms);
    return {Transfer::State::pending, 0};
  }
  // For example, a 4-byte buffer with 10 bytes pending gets 4 bytes, and the other 6 stay for the
  // next read.
  const std::size_t n = std::min(buffer.size(), state_->pending.size());
  std::memcpy(buffer.data(), state_->pending.data(), n);
  state_->pending.erase(0, n);
  return {Transfer::State::done, n};
}

}  // namespace usbdriver
