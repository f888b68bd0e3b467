// A line for tests: it records what the manager does with it and answers
// as a PLC would, from a script or by itself.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "line.h"
#include "platform/clock.h"

namespace commmanager_test {

struct FakeLineState {
  int open_result = 0;
  int opens = 0;
  int closes = 0;
  int flushes = 0;
  int handshakes = 0;
  plclink::OpenRecord opened_with{};
  std::vector<std::string> sent;
  std::vector<std::uint32_t> receive_timeouts;  // of the receives that may wait
  std::deque<std::string> replies;  // one per frame sent, in order
  bool answer_as_plc = false;       // "<start><station>$<command>**" CR to each frame
  // When set, what comes back for each frame sent (after the replies above
  // have run out).
  std::function<std::string(const std::string& frame)> answer;
  std::string pending;  // bytes waiting to be received
  // Bytes that come in over the virtual clock, after `pending`: the next
  // `drip_chunk` of them every `drip_every_ms`; from the start again once
  // all came when `drip_repeats`.
  std::string drip;
  std::size_t drip_chunk = 1;
  std::uint32_t drip_every_ms = 0;
  bool drip_repeats = false;
  std::size_t drip_at = 0;
  // When set, a receive that finds nothing moves this clock on by its
  // time-out instead of sleeping (the port's line clock reads it).
  std::uint32_t* virtual_clock = nullptr;
  // Bytes that come in once the virtual clock reaches the time they are
  // kept under, in order, after `pending`.
  std::multimap<std::uint32_t, std::string> arrivals;
  // Bytes that come in just after a receive finds nothing waiting: the
  // rest of a reply that was coming in. A look at the line (a receive
  // that does not wait) misses them; a receive that waits gets them.
  std::string after_look;
  // Whether a flush drops what has come in and not been received, as a
  // real line's does.
  bool flush_drops = false;
};

// The reply of a PLC that accepts every command: '$', the command's two
// characters, an unchecked check code and CR.
inline std::string plc_reply(const std::string& frame) {
  const std::size_t hash = frame.find('#');
  const std::string command = hash == std::string::npos ? "" : frame.substr(hash + 1, 2);
  return frame.substr(0, std::min<std::size_t>(3, frame.size())) + "$" + command + "**\r";
}

class FakeLine final : public commmanager::Line {
 public:
  explicit FakeLine(std::shared_ptr<FakeLineState> state) : state_(std::move(state)) {}

  int open(const plclink::OpenRecord& port) override {
    ++state_->opens;
    state_->opened_with = port;
    return state_->open_result;
  }
  int close() override {
    ++state_->closes;
    return 0;
  }
  int send(std::span<const std::byte> bytes) override {
    const std::string frame(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    state_->sent.push_back(frame);
    if (state_->answer_as_plc && frame.size() > 3 && frame.substr(1, 2) != "FF") {
      state_->pending += plc_reply(frame);
    } else if (!state_->replies.empty()) {
      state_->pending += state_->replies.front();
      state_->replies.pop_front();
    } else if (state_->answer) {
      state_->pending += state_->answer(frame);
    }
    return 0;
  }
  int receive(std::span<std::byte> buffer, std::uint32_t timeout_ms) override {
    // A look at what has come, without a wait, is no wait of a read.
    if (timeout_ms > 0) state_->receive_timeouts.push_back(timeout_ms);
    arrive(0);
    if (state_->pending.empty() && !state_->after_look.empty()) {
      state_->pending = std::exchange(state_->after_look, {});
      if (timeout_ms == 0) return 0;
    }
    if (state_->pending.empty() && state_->virtual_clock != nullptr && !state_->arrivals.empty()) {
      const std::uint32_t next = state_->arrivals.begin()->first;
      const std::uint32_t now = *state_->virtual_clock;
      if (next - std::min(next, now) > timeout_ms) {
        *state_->virtual_clock += timeout_ms;
        return 0;
      }
      arrive(next - std::min(next, now));
    }
    if (state_->pending.empty() && state_->virtual_clock != nullptr && dripping()) {
      if (state_->drip_every_ms > timeout_ms) {
        *state_->virtual_clock += timeout_ms;
        return 0;
      }
      *state_->virtual_clock += state_->drip_every_ms;
      if (state_->drip_at == state_->drip.size()) state_->drip_at = 0;
      const std::size_t n = std::min({buffer.size(), state_->drip_chunk,
                                      state_->drip.size() - state_->drip_at});
      std::memcpy(buffer.data(), state_->drip.data() + state_->drip_at, n);
      state_->drip_at += n;
      return static_cast<int>(n);
    }
    if (state_->pending.empty()) {
      if (state_->virtual_clock != nullptr) {
        *state_->virtual_clock += timeout_ms;
      } else {
        platform::sleep_ms(std::min<std::uint32_t>(timeout_ms, 20));
      }
      return 0;
    }
    const std::size_t n = std::min(buffer.size(), state_->pending.size());
    std::memcpy(buffer.data(), state_->pending.data(), n);
    state_->pending.erase(0, n);
    return static_cast<int>(n);
  }
  void flush() override {
    ++state_->flushes;
    if (state_->flush_drops) state_->pending.clear();
  }
  int enable_handshake() override {
    ++state_->handshakes;
    return 0;
  }

 private:
  // The virtual clock moves on by `ms`, and what has arrived by then is
  // pending.
  void arrive(std::uint32_t ms) {
    if (state_->virtual_clock == nullptr) return;
    *state_->virtual_clock += ms;
    auto& arrivals = state_->arrivals;
    while (!arrivals.empty() && arrivals.begin()->first <= *state_->virtual_clock) {
      state_->pending += arrivals.begin()->second;
      arrivals.erase(arrivals.begin());
    }
  }
  bool dripping() const {
    return !state_->drip.empty() &&
           (state_->drip_repeats || state_->drip_at < state_->drip.size());
  }
  std::shared_ptr<FakeLineState> state_;
};

}  // namespace commmanager_test
