// A network board as its driver sees it: a peer that takes one board
// request at a time and answers it with a code (0: done), a sequence
// number and data. The two ways the manager reaches a board (the network-H
// board library, hbrix.h, and the request-block entry, board_interrupt.h)
// both come down to these requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace boarddriver {

// What a board request asks for.
enum class BoardOp : std::uint16_t {
  open = 1,         // take the board (answers its unit word)
  close = 2,
  comm_write = 3,   // communication data: a text frame for a station
  comm_read = 4,    // the answer to it
  data_write = 5,   // data memory: binary random access and board commands
  data_read = 6,
  memory_write = 7, // command-memory area
  memory_read = 8,
  comm_write_read = 9,
  pclink_write = 10,
  pclink_read = 11,  // both PC-link areas
  control_write = 12,
  status_read = 13,
};

enum class BoardFamily { network_h, p_board };

// Codes the stand-in answers by itself (a board's own codes pass through).
// They lie above the PLC's error codes, so that the manager keeps them as
// they are.
inline constexpr int kCodeNoBoard = 0x0F01;       // no board with that number
inline constexpr int kCodeBoardSilent = 0x0F02;   // the board did not answer in time
inline constexpr int kCodeBadRequest = 0x0F03;    // a request the board cannot take
inline constexpr int kCodeBadHandle = 0x0F04;     // a call on a board that is not open
// The answer to a read before the PLC has answered: worth reading again.
inline constexpr int kCodeNotAnswered = 309;
// The manager's bound on reads whose answer keeps an old sequence number.
inline constexpr int kCodeStaleSequence = 305;

// The PC-link areas: link relays (256 words) and link registers (4096 words).
inline constexpr std::size_t kPcLinkRelayBytes = 512;
inline constexpr std::size_t kPcLinkRegisterBytes = 8192;

struct BoardRequest {
  BoardOp op = BoardOp::open;
  std::uint16_t board = 0;
  std::uint16_t station = 0;
  std::uint16_t arg1 = 0;      // data writes: first parameter; control: first argument
  std::uint16_t arg2 = 0;
  std::uint16_t sequence = 0;  // of a write
  std::uint16_t read_length = 0;
  std::uint8_t header1 = 0;
  std::uint8_t header2 = 0;
  std::string data;            // what a write carries
};

struct BoardAnswer {
  int code = 0;
  std::uint16_t sequence = 0;  // of the write a read answers
  std::uint16_t unit = 0;      // open: the unit word
  std::string data;            // what a read brings
};

inline BoardAnswer answer_with_code(int code) {
  BoardAnswer answer;
  answer.code = code;
  return answer;
}
inline BoardRequest request_for(BoardOp op) {
  BoardRequest request;
  request.op = op;
  return request;
}

// The wire form between the socket peer and the simulator's board: a
// 32-bit little-endian length, then the fields in order, then the data.
inline constexpr std::size_t kWireLengthSize = 4;
inline constexpr std::size_t kWireMaxBody = 16384;
std::string encode_request(const BoardRequest& request);
std::string encode_answer(const BoardAnswer& answer);
// The body's length from the first four bytes; nullopt when it is out of
// bounds.
std::optional<std::size_t> wire_body_length(std::span<const std::byte> head);
// Bodies (without the length) back into values; nullopt when malformed.
std::optional<BoardRequest> decode_request(std::span<const std::byte> body);
std::optional<BoardAnswer> decode_answer(std::span<const std::byte> body);

class BoardPeer {
 public:
  virtual ~BoardPeer() = default;
  virtual BoardAnswer call(const BoardRequest& request) = 0;
};

// The peer of a board, by family and number.
using PeerFactory = std::function<std::unique_ptr<BoardPeer>(BoardFamily, int board)>;

// No board: every request answers kCodeNoBoard.
std::unique_ptr<BoardPeer> no_board();
// The board served on the Unix socket `path`; a call waits at most
// `timeout_ms` for its answer (kCodeBoardSilent), and a board that is gone
// answers kCodeNoBoard.
std::unique_ptr<BoardPeer> socket_board(std::filesystem::path path, std::uint32_t timeout_ms);
inline constexpr std::uint32_t kBoardCallTimeoutMs = 10000;
// The socket of each board, named by the environment: PLCSUITE_BOARD_H0 to
// _H2 for the network-H boards, PLCSUITE_BOARD_P for the P board. A board
// without one is not there.
std::optional<std::filesystem::path> board_socket_path(BoardFamily family, int board);
std::unique_ptr<BoardPeer> system_board(BoardFamily family, int board);
// True when any board is named (the board driver counts as installed).
bool any_board_named();

// Little-endian fields of the blocks the manager and the driver share.
inline void put_word(std::span<std::byte> block, std::size_t at, std::uint16_t value) {
  block[at] = std::byte(value & 0xFF);
  block[at + 1] = std::byte(value >> 8);
}
inline std::uint16_t word_at(std::span<const std::byte> block, std::size_t at) {
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(block[at]) |
                                    (std::to_integer<unsigned>(block[at + 1]) << 8));
}
inline std::uint8_t byte_at(std::span<const std::byte> block, std::size_t at) {
  return std::to_integer<std::uint8_t>(block[at]);
}

}  // namespace boarddriver
