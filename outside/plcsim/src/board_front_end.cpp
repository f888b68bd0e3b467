// The network board: a Unix socket that the board driver's socket peer
// connects to, each connection served by a BoardService of its own.
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <latch>
#include <thread>

#include "front_end.h"
#include "platform/local_socket.h"
#include "plcsim/board_service.h"

namespace plcsim {
namespace {

// If a whole answer cannot be sent within this many milliseconds, the connection ends.
constexpr std::uint32_t kSendTimeoutMs = 5000;

// Reads `count` bytes; false when the peer went or `stopping` came up.
bool read_exactly(platform::TcpSocket& socket, std::size_t count, std::string& out,
                  const std::atomic<bool>& stopping) {
  // Sizing out up front lets each receive write straight into the unfilled tail. A short receive
  // just loops, so a header split across packets is still read whole.
  out.assign(count, '\0');
  std::size_t done = 0;
  while (done < count) {
    // Checked before every receive, so a stopping front end leaves within one poll interval even
    // in the middle of a message.
    if (stopping) return false;
    auto got = socket.receive(std::as_writable_bytes(std::span(out.data() + done, count - done)),
                              kPollMs);
    if (!got || got->closed) return false;
    done += got->bytes;
  }
  return true;
}

void serve_connection(platform::TcpSocket& socket, BoardService& service,
                      const std::atomic<bool>& stopping) {
  std::string head;
  std::string body;
  // Each request is a fixed-size length header followed by that many body bytes. A bad length, a
  // short body or a failed send ends the connection. A body that does not decode is answered with
  // the bad-request code, and the loop goes on.
  while (read_exactly(socket, boarddriver::kWireLengthSize, head, stopping)) {
    const auto length = boarddriver::wire_body_length(std::as_bytes(std::span(head)));
    if (!length || !read_exactly(socket, *length, body, stopping)) return;
    const auto request = boarddriver::decode_request(std::as_bytes(std::span(body)));
    const boarddriver::BoardAnswer answer =
        request ? service.answer(*request) : boarddriver::answer_with_code(boarddriver::kCodeBadRequest);
    if (!socket.send_all(boarddriver::encode_answer(answer), kSendTimeoutMs)) return;
  }
}

class BoardFrontEnd : public FrontEnd {
 public:
  BoardFrontEnd(const FrontEndContext& context, platform::LocalListener listener)
      : context_(context), listener_(std::move(listener)) {
    accept_thread_ = std::thread([this] { accept_loop(); });
    // Waits until the accept thread runs, so the front end is serving by the time
    // open_board_front_end returns.
    serving_.wait();
  }
  ~BoardFrontEnd() override { stop(); }

  void stop() override {
    // Setting the flag first lets the accept loop and every connection's read loop see it at their
    // next poll, so the joins below can finish.
    stopping_ = true;
    if (accept_thread_.joinable()) accept_thread_.join();
    // Joined only after the accept thread, so no connection thread can be added while this list is
    // walked.
    for (auto& thread : connections_) {
      if (thread.joinable()) thread.join();
    }
    connections_.clear();
    listener_.close();
  }

 private:
  void accept_loop() {
    serving_.count_down();
    while (!stopping_) {
      auto accepted = listener_.accept(kPollMs);
      if (!accepted) continue;
      // Shared ownership keeps the socket alive on the connection thread after this loop iteration
      // ends.
      auto socket = std::make_shared<platform::TcpSocket>(std::move(*accepted));
      // Each connection takes the next number from the shared context as its channel id, which
      // tells its log entries apart.
      const std::uint32_t id = context_.next_channel++;
      connections_.emplace_back([this, socket, id] {
        // The service lives on the connection thread, so its state lasts as long as the connection
        // and is never shared with another one.
        BoardService service(context_.model, context_.faults, context_.log, id);
        serve_connection(*socket, service, stopping_);
      });
    }
  }

  FrontEndContext context_;
  platform::LocalListener listener_;
  std::atomic<bool> stopping_{false};
  std::latch serving_{1};  // the thread runs
  std::thread accept_thread_;
  std::list<std::thread> connections_;  // only the accepting thread adds to it
};

}  // namespace

platform::Result<std::unique_ptr<FrontEnd>> open_board_front_end(
    const FrontEndContext& context, const std::filesystem::path& path) {
  auto listener = platform::LocalListener::listen(path);
  if (!listener) return listener.error();
  return std::unique_ptr<FrontEnd>(std::make_unique<BoardFrontEnd>(context, std::move(*listener)));
}

}  // namespace plcsim
