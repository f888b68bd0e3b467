// An Ethernet line for tests: the connections of a unit on a virtual clock.
// The unit answers every frame it is sent, in order, each answer as late as
// the test says; an answer comes on the connection its frame came in on.
// In client mode a failed exchange closes the connection (what the unit
// was still to answer on it is lost) and the next one is made afresh; a
// unit accepted in server mode keeps its connection. It records every
// frame with the number of the connection it went on.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ethernet/ether_connections.h"
#include "line.h"
#include "plclink/codes.h"
#include "plclink/ipunit.h"

namespace commmanager_test {

struct FakeEtherState {
  // The answer to a frame (as written, check code and CR included) and how
  // many ms after the frame it comes; no answer when empty.
  std::function<std::string(const std::string& frame)> answer;
  std::function<std::uint32_t(const std::string& frame)> delay_ms = [](const std::string&) {
    return 0u;
  };
  struct Sent {
    std::string frame;
    int connection = 0;
  };
  std::vector<Sent> sent;
  int connects = 0;
  int closes = 0;  // connections closed by a failed exchange
  std::uint32_t* clock = nullptr;
};

class FakeEtherLine final : public commmanager::Line, public commmanager::EtherConnections {
 public:
  explicit FakeEtherLine(std::shared_ptr<FakeEtherState> state) : state_(std::move(state)) {}

  int open(const plclink::OpenRecord&) override { return 0; }
  int close() override {
    connection_.reset();
    return 0;
  }
  int send(std::span<const std::byte> bytes) override {
    if (selected_closed()) return plclink::kErrEtherSend;
    Connection& c = *connection_;
    c.written.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (std::size_t end = c.written.find('\r'); end != std::string::npos;
         end = c.written.find('\r')) {
      const std::string frame = c.written.substr(0, end + 1);
      c.written.erase(0, end + 1);
      state_->sent.push_back({frame, c.number});
      const std::string answer = state_->answer ? state_->answer(frame) : std::string();
      if (answer.empty()) continue;
      // In order: no answer overtakes the one before it.
      c.last_answer_at = std::max(c.last_answer_at, now() + state_->delay_ms(frame));
      c.coming.emplace(c.last_answer_at, answer);
    }
    return 0;
  }
  int receive(std::span<std::byte> buffer, std::uint32_t timeout_ms) override {
    if (selected_closed()) return plclink::kErrEtherReceive;
    Connection& c = *connection_;
    arrive(c, now());
    if (c.arrived.empty()) {
      if (c.coming.empty() || c.coming.begin()->first > now() + timeout_ms) {
        *state_->clock += timeout_ms;
        return 0;
      }
      *state_->clock = std::max(now(), c.coming.begin()->first);
      arrive(c, now());
    }
    const std::size_t n = std::min(buffer.size(), c.arrived.size());
    std::memcpy(buffer.data(), c.arrived.data(), n);
    c.arrived.erase(0, n);
    return static_cast<int>(n);
  }
  void flush() override {
    if (selected_closed()) return;
    arrive(*connection_, now());
    connection_->arrived.clear();
  }
  commmanager::EtherConnections* ethernet() override { return this; }

  void set_environment(const commmanager::LineTime&, const commmanager::EtherLineSettings&,
                       commmanager::ConnectProgress*) override {}
  int add_task(const plclink::IpunitEntry& entry, int) override {
    entries_[entry.task_number] = entry;
    server_ = entry.port_kind == plclink::kPortEthernetServer;
    return 0;
  }
  void remove_task(int task) override { entries_.erase(task); }
  std::optional<plclink::IpunitEntry> task_entry(int task) const override {
    const auto it = entries_.find(task);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
  }
  void set_task_entry(int task, const plclink::IpunitEntry& entry) override {
    entries_[task] = entry;
  }
  int select(int, const plclink::IpunitEntry&, const commmanager::FrameRouting&) override {
    if (server_) return connection_ ? 0 : plclink::kErrEtherListening;
    if (selected_closed()) connect();
    return 0;
  }
  void set_framing(commmanager::EtherFraming) override {}
  void exchange_failed() override {
    if (server_ || !connection_) return;
    ++state_->closes;
    connection_.reset();
  }
  bool selected_closed() const override { return !connection_; }
  std::shared_ptr<commmanager::LineLedger> selected_ledger() override {
    if (!connection_) return nullptr;
    return std::shared_ptr<commmanager::LineLedger>(connection_, &connection_->ledger);
  }
  int reconnect(int) override {
    if (server_) return plclink::kErrEtherListening;
    connect();
    return 0;
  }
  std::vector<plclink::IpunitEntry> release_lost_units() override { return {}; }
  // Server mode: the unit is there once the first task checks for it.
  void accept_units() override {}
  std::optional<commmanager::AcceptedUnit> accepted_unit(int) const override {
    if (!server_ || taken_) return std::nullopt;
    return commmanager::AcceptedUnit{"127.0.0.9", 9094};
  }
  void take_accepted_unit(int) override {
    taken_ = true;
    connect();
  }
  bool has_socket(int) const override { return connection_ != nullptr; }

 private:
  struct Connection {
    int number = 0;
    std::string written;
    std::multimap<std::uint32_t, std::string> coming;
    std::uint32_t last_answer_at = 0;
    std::string arrived;
    commmanager::LineLedger ledger;
  };
  std::uint32_t now() const { return *state_->clock; }
  void connect() {
    connection_ = std::make_shared<Connection>();
    connection_->number = ++state_->connects;
  }
  static void arrive(Connection& c, std::uint32_t now) {
    while (!c.coming.empty() && c.coming.begin()->first <= now) {
      c.arrived += c.coming.begin()->second;
      c.coming.erase(c.coming.begin());
    }
  }

  std::shared_ptr<FakeEtherState> state_;
  std::shared_ptr<Connection> connection_;
  std::map<int, plclink::IpunitEntry> entries_;
  bool server_ = false;
  bool taken_ = false;
};

}  // namespace commmanager_test
