// The peers a board can be: none, or the board served on a Unix socket.
#include <cstdlib>
#include <string>

#include "boarddriver/board_peer.h"
#include "platform/local_socket.h"

namespace boarddriver {
namespace {

class NoBoard final : public BoardPeer {
 public:
  BoardAnswer call(const BoardRequest&) override { return answer_with_code(kCodeNoBoard); }
};

// One request and its answer at a time over a connection made when needed;
// a connection that fails is dropped, and the next request makes another.
class SocketBoard final : public BoardPeer {
 public:
  SocketBoard(std::filesystem::path path, std::uint32_t timeout_ms)
      : path_(std::move(path)), timeout_ms_(timeout_ms) {}

  BoardAnswer call(const BoardRequest& request) override {
    if (!socket_.is_open()) {
      auto connected = platform::connect_local(path_);
      if (!connected) return answer_with_code(kCodeNoBoard);
      socket_ = std::move(*connected);
    }
    if (!socket_.send_all(encode_request(request), timeout_ms_)) return dropped(kCodeNoBoard);
    std::string head;
    if (const int got = read_exactly(kWireLengthSize, head); got != 0) return dropped(got);
    const auto length = wire_body_length(std::as_bytes(std::span(head)));
    if (!length) return dropped(kCodeBadRequest);
    std::string body;
    if (const int got = read_exactly(*length, body); got != 0) return dropped(got);
    auto answer = decode_answer(std::as_bytes(std::span(body)));
    if (!answer) return dropped(kCodeBadRequest);
    return *answer;
  }

 private:
  // 0, or the code for a board that went or did not answer in time.
  int read_exactly(std::size_t count, std::string& out) {
    out.assign(count, '\0');
    std::size_t done = 0;
    while (done < count) {
      auto got = socket_.receive(
          std::as_writable_bytes(std::span(out.data() + done, count - done)), timeout_ms_);
      if (!got || got->closed) return kCodeNoBoard;
      if (got->timed_out) return kCodeBoardSilent;
      done += got->bytes;
    }
    return 0;
  }

  BoardAnswer dropped(int code) {
    socket_.close();
    return answer_with_code(code);
  }

  std::filesystem::path path_;
  std::uint32_t timeout_ms_;
  platform::TcpSocket socket_;
};

constexpr const char* kBoardVariables[] = {"PLCSUITE_BOARD_H0", "PLCSUITE_BOARD_H1",
                                           "PLCSUITE_BOARD_H2", "PLCSUITE_BOARD_P"};
constexpr int kBoardHCount = 3;
constexpr int kPBoardVariable = 3;

}  // namespace

std::unique_ptr<BoardPeer> no_board() { return std::make_unique<NoBoard>(); }

std::unique_ptr<BoardPeer> socket_board(std::filesystem::path path, std::uint32_t timeout_ms) {
  return std::make_unique<SocketBoard>(std::move(path), timeout_ms);
}

std::optional<std::filesystem::path> board_socket_path(BoardFamily family, int board) {
  int index = kPBoardVariable;
  if (family == BoardFamily::network_h) {
    if (board < 0 || board >= kBoardHCount) return std::nullopt;
    index = board;
  }
  const char* value = std::getenv(kBoardVariables[index]);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

std::unique_ptr<BoardPeer> system_board(BoardFamily family, int board) {
  const auto path = board_socket_path(family, board);
  return path ? socket_board(*path, kBoardCallTimeoutMs) : no_board();
}

bool any_board_named() {
  for (const char* name : kBoardVariables) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace boarddriver
