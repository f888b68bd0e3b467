// The line of a network board (port kind 2: network-H boards 0 to 2, port
// kind 3: the P board). A board takes requests rather than bytes: the
// manager reaches a network-H board through the board library (hbx calls,
// driven by BoardCommand records through Dispatch), or, on the other road
// and always for the P board, through the driver's request block. This
// class keeps the board's state (road, handle, unit word, sequence numbers,
// buffers) and offers the requests' operations on either road; what the
// requests make of them (logging, code conversion, storing) is CCommPort's
// (board_requests.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "board/board_command.h"
#include "boarddriver/board_interrupt.h"
#include "boarddriver/hbrix.h"
#include "line.h"

namespace commmanager {

// How the network-H boards are reached: the board library (the road of
// this system), or the driver's request block, which stays selectable.
enum class BoardRoad { library, request_block };

inline constexpr std::size_t kBoardWriteBufferSize = 2048;
inline constexpr std::size_t kBoardReadBufferSize = 8192;
// Reads whose answer keeps an old sequence number are called again, at
// most this often in all.
inline constexpr int kBoardReadCalls = 5;

// A frame or data for a station (the fields of a send request).
struct BoardWrite {
  std::uint16_t operation = board_op::kSendText;
  std::uint16_t station = 0;
  std::uint8_t command = 0;    // network-H: command byte (0x55 random, 0x51 board command)
  std::uint8_t sub_code = 0;   // board command: the first data character
  std::uint16_t argument = 0;  // the two header arguments: 0 text, 2 binary
  std::span<const std::byte> data;
};

class BoardLine final : public Line {
 public:
  BoardLine(boarddriver::PeerFactory peers, bool driver_installed, BoardRoad network_h_road);
  ~BoardLine() override;

  // Attaches and opens the board of the open data; 0, -10000 (no driver),
  // -10001 (board open refused), -10002 (the library's open failed) or the
  // port open's code negated.
  int open(const plclink::OpenRecord& port) override;
  int close() override;
  // Bytes are not a board's: its frames go through the board requests.
  int send(std::span<const std::byte>) override { return plclink::kErrWriteFailed; }
  int receive(std::span<std::byte>, std::uint32_t) override { return 0; }
  void flush() override {}
  BoardLine* board() override { return this; }

  bool p_board() const { return p_board_; }
  bool uses_library() const { return library_ != nullptr; }

  // The board dispatcher of the library road: 0 or the board's code; the
  // open gives -1..-3 when it fails.
  int Dispatch(BoardCommand& command);

  // The requests' operations, on whichever road the board takes. Each
  // returns 0 or the board's code (not converted).
  int Send(const BoardWrite& send);
  // One receive into the read buffer; the answer's sequence number is kept.
  int Receive(std::uint16_t operation, std::uint16_t station, std::size_t max_length);
  // The sequence number the last answer named is that of the last send.
  bool answer_is_current() const { return last_answer_sequence_ == last_write_sequence_; }
  int ControlWrite(std::uint16_t argument1, std::uint16_t argument2, std::uint16_t value);
  // Reads both PC-link areas: the first into the write buffer, the second
  // into the read buffer.
  int PcLinkRead();

  std::span<std::byte> write_buffer();
  std::span<const std::byte> read_buffer();
  std::uint16_t last_write_sequence() const { return last_write_sequence_; }

 private:
  int OpenLibrary();
  int OpenRequestBlock();
  int RunRequest();
  int LibraryWrite(BoardCommand& command);
  int LibraryRead(BoardCommand& command);
  std::span<std::byte> buffer(std::uint32_t address);

  boarddriver::PeerFactory peers_;
  bool driver_installed_;
  BoardRoad road_;
  bool p_board_ = false;
  int board_number_ = 0;
  plclink::OpenRecord port_{};
  // The library road.
  std::unique_ptr<boarddriver::Hbrix> library_;  // loaded with the first open, dropped by the close
  int handle_ = 0;
  std::uint16_t unit_word_ = 0;
  std::uint16_t sequence_ = 0;  // 0..3
  std::unique_ptr<std::array<std::byte, kBoardWriteBufferSize>> write_;
  std::unique_ptr<std::array<std::byte, kBoardReadBufferSize>> read_;
  // The request-block road.
  std::unique_ptr<boarddriver::BoardInterrupt> driver_;
  std::uint16_t request_sequence_ = 0;  // 1..100
  // Both.
  std::uint16_t last_write_sequence_ = 0;
  std::uint16_t last_answer_sequence_ = 0;
  bool open_ = false;
};

}  // namespace commmanager
