// The core library's simulator link: a slot in a shared table, a ready
// event, and request messages to our endpoint, each answered by replacing the
// slot's text with the answer.
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "front_end.h"
#include "platform/endpoint.h"
#include "platform/event_loop.h"
#include "platform/shared_memory.h"
#include "platform/sync.h"
#include "plcsim/channel.h"
#include "plcsim/check_code.h"
#include "plcsim/protocol_codes.h"
#include "plclink/simulator_slots.h"

namespace plcsim {

namespace {

class LinkFrontEnd : public FrontEnd {
 public:
  LinkFrontEnd(const FrontEndContext& context, int slot, int first_key, int second_key,
               platform::SharedMemory table)
      : context_(context),
        slot_number_(slot),
        first_key_(first_key),
        second_key_(second_key),
        table_(std::move(table)),
        channel_(context.model, context.faults, context.log, context.next_channel++) {}
  ~LinkFrontEnd() override { stop(); }

  // Publishes the endpoint in the loop's thread, takes the slot and sets
  // the ready event; fails when the slot holds another live simulator.
  platform::Status start() {
    std::mutex mutex;
    std::condition_variable started;
    bool done = false;
    platform::Status result;
    thread_ = std::thread([&, this] {
      // Made here, so that this thread serves it from the start: a request
      // from the starting thread must not look like one to itself.
      loop_ = std::make_unique<platform::EventLoop>();
      platform::Status status = open();
      {
        // Notified under the lock: start() may return (and its locals go)
        // as soon as it sees `done`.
        std::lock_guard lock(mutex);
        result = status;
        done = true;
        started.notify_all();
      }
      if (status) loop_->run();
      endpoint_.reset();
    });
    std::unique_lock lock(mutex);
    started.wait(lock, [&] { return done; });
    if (!result) {
      lock.unlock();
      stop();
    }
    return result;
  }

  void stop() override {
    if (loop_) loop_->quit();
    if (thread_.joinable()) thread_.join();
    give_back_slot();
    ready_.close();
    table_.close();
  }

 private:
  plclink::SimulatorSlot& slot() {
    return table_.as<plclink::SimulatorSlot>()[slot_number_ - 1];
  }

  platform::Status open() {
    std::uint32_t holder = slot().window;
    if (holder != 0 && platform::endpoint_alive(holder)) {
      return platform::make_error("slot " + std::to_string(slot_number_) +
                                  " is held by another simulator");
    }
    char name[32];
    std::snprintf(name, sizeof name, "plcsim-slot%03d", slot_number_);
    auto endpoint = platform::Endpoint::publish(
        name, "plcsim", *loop_,
        [this](const platform::IncomingMessage& message) { return on_message(message); });
    if (!endpoint) return endpoint.error();
    endpoint_ = std::move(*endpoint);
    registered_window_ = endpoint_->id();
    slot().first_key = first_key_;
    slot().second_key = second_key_;
    slot().window = registered_window_;
    auto ready = platform::NamedEvent::open_or_create(plclink::simulator_event_name(slot_number_), true, false);
    if (!ready) return ready.error();
    ready_ = std::move(*ready);
    ready_.set();
    return {};
  }

  std::int32_t on_message(const platform::IncomingMessage& message) {
    if (message.message == platform::kMsgClose) {
      give_back_slot();
      context_.close_requested = true;
      loop_->quit();
      return 0;
    }
    if (message.message != plclink::kSimulatorRequestMessage) return 0;
    plclink::SimulatorSlot& s = slot();
    std::string request(s.text, strnlen(s.text, sizeof s.text));
    // The text comes as a frame would go on the line; without its check
    // code and CR (no manager frames it on this road) we add them.
    if (request.empty() || request.back() != kCr) request = add_check_code(request);
    Outcome outcome = channel_.handle(request);
    if (outcome.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(outcome.delay_ms));
    std::size_t length = std::min(outcome.wire.size(), sizeof s.text - 1);
    std::memcpy(s.text, outcome.wire.data(), length);
    s.text[length] = '\0';
    return 0;
  }

  void give_back_slot() {
    if (!table_.valid() || !endpoint_id_matches()) return;
    slot().window = 0;
  }

  bool endpoint_id_matches() {
    return registered_window_ != 0 && slot().window == registered_window_;
  }

  FrontEndContext context_;
  int slot_number_;
  int first_key_;
  int second_key_;
  platform::SharedMemory table_;
  Channel channel_;
  std::unique_ptr<platform::EventLoop> loop_;  // made by the serving thread
  std::unique_ptr<platform::Endpoint> endpoint_;
  std::uint32_t registered_window_ = 0;
  platform::NamedEvent ready_;
  std::thread thread_;
};

}  // namespace

platform::Result<std::unique_ptr<FrontEnd>> open_link_front_end(const FrontEndContext& context,
                                                                int slot, int first_key,
                                                                int second_key) {
  if (slot < 1 || slot > plclink::kSimulatorSlotCount) return platform::make_error("slot must be 1..99");
  auto table = platform::SharedMemory::open_or_create(plclink::kSlotTableName, plclink::kSlotTableBytes);
  if (!table) return table.error();
  auto front_end = std::make_unique<LinkFrontEnd>(context, slot, first_key, second_key,
                                                  std::move(*table));
  if (auto started = front_end->start(); !started) return started.error();
  return std::unique_ptr<FrontEnd>(std::move(front_end));
}

}  // namespace plcsim
