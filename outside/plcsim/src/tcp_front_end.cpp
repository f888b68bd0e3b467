// The Ethernet unit: a TCP server that PCs connect to, and a TCP client that
// connects to a PC listening in server mode. Both serve each connection with
// a Channel of its own; frames come with or without the binary header.
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <latch>
#include <thread>

#include <algorithm>

#include "front_end.h"
#include "platform/clock.h"
#include "platform/socket.h"
#include "plcsim/channel.h"
#include "plcsim/ether_framing.h"
#include "plcsim/responder.h"

namespace plcsim {

namespace {

constexpr std::uint32_t kSendTimeoutMs = 5000;
constexpr std::uint32_t kConnectTimeoutMs = 1000;
constexpr std::uint32_t kReconnectPauseMs = 200;

// Where a connection's answers held back by a test go at the release: the
// connection's socket while it is served, nowhere once it has ended (the
// release may come on any thread, after the socket is gone).
class HeldAnswerOutlet {
 public:
  explicit HeldAnswerOutlet(platform::TcpSocket& socket) : socket_(&socket) {}
  void send(const Outcome& outcome) {
    std::lock_guard lock(mutex_);
    if (socket_ == nullptr) return;
    const auto send = [this](std::string_view bytes) {
      return socket_->send_all(bytes, kSendTimeoutMs).ok();
    };
    (void)send_outcome(outcome, send, ended_);
  }
  void end() {
    ended_ = true;  // cuts short a delay that a release is sending
    std::lock_guard lock(mutex_);
    socket_ = nullptr;
  }

 private:
  std::mutex mutex_;
  platform::TcpSocket* socket_;
  std::atomic<bool> ended_{false};
};

// Serves one connection until the peer closes it, a fault closes it or
// `stopping` comes up. While the scripted peer is on, it takes the
// connection's writes (header and all, as they came) instead of the unit.
// While a test holds the answers (`hold`), they wait for its release.
void serve_connection(platform::TcpSocket& socket, Channel& channel, Responder* responder,
                      AnswerHold* hold, const std::atomic<bool>& stopping) {
  const auto outlet = std::make_shared<HeldAnswerOutlet>(socket);
  struct EndOutlet {
    HeldAnswerOutlet& outlet;
    ~EndOutlet() { outlet.end(); }
  } end_outlet{*outlet};
  EtherCollector collector;
  std::optional<ScriptedWrites> scripted;
  if (responder != nullptr) scripted.emplace(*responder, channel.id());
  std::string buffer(4096, '\0');
  while (!stopping) {
    auto received = socket.receive(std::as_writable_bytes(std::span(buffer)), kPollMs);
    if (!received || received->closed) return;
    if (scripted) {
      std::string out;
      const bool taken = scripted->take(std::string_view(buffer.data(), received->bytes),
                                        platform::tick_count(), out);
      if (!out.empty() && !socket.send_all(out, kSendTimeoutMs)) return;
      if (taken) continue;
    }
    if (received->bytes == 0) continue;
    for (auto& piece : collector.feed(std::string_view(buffer.data(), received->bytes))) {
      if (!piece.frame) {
        channel.note_noise(piece.bytes);
        continue;
      }
      Outcome outcome = channel.handle(piece.bytes, piece.header);
      if (outcome.close) {
        outlet->end();  // no release sends on the socket while it closes
        socket.close();
        return;
      }
      if (outcome.wire.empty()) continue;
      if (hold != nullptr &&
          hold->wait_if_held([outlet, outcome] { outlet->send(outcome); })) {
        continue;
      }
      const auto send = [&](std::string_view bytes) {
        return socket.send_all(bytes, kSendTimeoutMs).ok();
      };
      if (!send_outcome(outcome, send, stopping)) return;
    }
  }
}

class TcpServer : public FrontEnd {
 public:
  TcpServer(const FrontEndContext& context, platform::TcpListener listener)
      : context_(context), listener_(std::move(listener)) {
    accept_thread_ = std::thread([this] { accept_loop(); });
    serving_.wait();
  }
  ~TcpServer() override { stop(); }

  void stop() override {
    stopping_ = true;
    if (accept_thread_.joinable()) accept_thread_.join();
    std::list<Connection> connections;
    {
      std::lock_guard lock(mutex_);
      connections.swap(connections_);
    }
    for (auto& c : connections) {
      if (c.thread.joinable()) c.thread.join();
    }
    listener_.close();
  }

 private:
  struct Connection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void accept_loop() {
    serving_.count_down();
    while (!stopping_) {
      auto socket = listener_.accept(kPollMs);
      reap();
      if (!socket) continue;  // time-out, or a connection that went away at once
      auto done = std::make_shared<std::atomic<bool>>(false);
      std::uint32_t id = context_.next_channel++;
      std::lock_guard lock(mutex_);
      connections_.push_back(
          {std::thread([this, id, done, s = std::move(*socket)]() mutable {
             Channel channel(context_.model, context_.faults, context_.log, id);
             serve_connection(s, channel, context_.responder, context_.answer_hold, stopping_);
             s.close();
             *done = true;
           }),
           done});
    }
  }

  // Joins the threads of connections that have ended.
  void reap() {
    std::lock_guard lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (*it->done) {
        it->thread.join();
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }

  FrontEndContext context_;
  platform::TcpListener listener_;
  std::atomic<bool> stopping_{false};
  std::latch serving_{1};  // the thread runs
  std::thread accept_thread_;
  std::mutex mutex_;
  std::list<Connection> connections_;
};

class TcpClient : public FrontEnd {
 public:
  TcpClient(const FrontEndContext& context, TcpAddress address, std::string from)
      : context_(context), address_(std::move(address)), from_(std::move(from)) {
    thread_ = std::thread([this] { run(); });
    serving_.wait();
  }
  ~TcpClient() override { stop(); }

  void stop() override {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  // A unit connects, serves until the connection ends, and connects again,
  // as long as it runs: the PC's server accepts it whenever it listens.
  void run() {
    Channel channel(context_.model, context_.faults, context_.log, context_.next_channel++);
    serving_.count_down();
    while (!stopping_) {
      auto socket = connect_to_pc();
      if (socket) {
        serve_connection(*socket, channel, context_.responder, context_.answer_hold, stopping_);
        socket->close();
      }
      sleep_unless(stopping_, kReconnectPauseMs);
    }
  }

  platform::Result<platform::TcpSocket> connect_to_pc() {
    if (from_.empty()) return platform::TcpSocket::connect(address_.host, address_.port, kConnectTimeoutMs);
    auto socket = platform::TcpSocket::create();
    if (!socket) return socket.error();
    if (auto bound = socket->bind(from_, 0); !bound) return bound.error();
    if (auto made = socket->set_non_blocking(); !made) return made.error();
    constexpr std::uint32_t kStepMs = 100;
    for (std::uint32_t waited = 0; waited < kConnectTimeoutMs && !stopping_; waited += kStepMs) {
      auto step = socket->connect_step(address_.host, address_.port, kStepMs);
      if (!step) return step.error();
      if (*step) return std::move(*socket);
    }
    return platform::make_error("no connection to " + address_.host + ":" + std::to_string(address_.port));
  }

  FrontEndContext context_;
  TcpAddress address_;
  std::string from_;
  std::atomic<bool> stopping_{false};
  std::latch serving_{1};  // the thread runs
  std::thread thread_;
};

}  // namespace

bool sleep_unless(const std::atomic<bool>& stopping, std::uint32_t ms) {
  constexpr std::uint32_t kStep = 10;
  for (std::uint32_t slept = 0; slept < ms; slept += kStep) {
    if (stopping) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kStep, ms - slept)));
  }
  return !stopping;
}

bool send_outcome(const Outcome& outcome, const std::function<bool(std::string_view)>& send,
                  const std::atomic<bool>& stopping) {
  if (outcome.delay_ms > 0 && !sleep_unless(stopping, outcome.delay_ms)) return false;
  const std::string_view wire = outcome.wire;
  const std::size_t piece = outcome.piece == 0 ? wire.size() : outcome.piece;
  const bool pausing = outcome.pause_ms > 0;
  std::size_t at = 0;
  while (at < wire.size()) {
    if (pausing && at == outcome.pause_at) {
      if (!sleep_unless(stopping, outcome.pause_ms)) return false;
    } else if (at > 0 && !sleep_unless(stopping, kPiecePauseMs)) {
      return false;
    }
    std::size_t end = std::min(wire.size(), (at / piece + 1) * piece);
    if (pausing && outcome.pause_at > at) end = std::min(end, outcome.pause_at);
    if (!send(wire.substr(at, end - at))) return false;
    at = end;
  }
  return true;
}

// A unit's port is a setting of 1..32767 on the PC's side; a free one is
// looked for among these, above the usual services.
constexpr std::uint16_t kFirstFreeUnitPort = 10000;
constexpr std::uint16_t kLastUnitPort = 32767;
constexpr int kPortTries = 500;

platform::Result<platform::TcpListener> listen_on_a_unit_port(const std::string& host) {
  constexpr int span = kLastUnitPort - kFirstFreeUnitPort + 1;
  std::random_device random;
  const int start = static_cast<int>(random() % span);
  platform::Error last = platform::make_error("no free port below 32768");
  for (int i = 0; i < kPortTries; ++i) {
    const auto port = static_cast<std::uint16_t>(kFirstFreeUnitPort + (start + i * 7919) % span);
    auto listener = platform::TcpListener::listen(host, port);
    if (listener) return listener;
    last = listener.error();
  }
  return last;
}

platform::Result<std::unique_ptr<FrontEnd>> open_tcp_server(const FrontEndContext& context,
                                                            const TcpAddress& address,
                                                            std::uint16_t& port) {
  auto listener = address.port != 0 ? platform::TcpListener::listen(address.host, address.port)
                                     : listen_on_a_unit_port(address.host);
  if (!listener) return listener.error();
  port = listener->port();
  return std::unique_ptr<FrontEnd>(new TcpServer(context, std::move(*listener)));
}

platform::Result<std::unique_ptr<FrontEnd>> open_tcp_client(const FrontEndContext& context,
                                                            const TcpAddress& address, const std::string& from) {
  if (address.port == 0) return platform::make_error("the PC's port is missing");
  return std::unique_ptr<FrontEnd>(new TcpClient(context, address, from));
}

}  // namespace plcsim
