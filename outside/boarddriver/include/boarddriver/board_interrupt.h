// The request-block entry of the board driver, in place of its software
// interrupt: functions 0, 1 and 2 give the command block, the write buffer
// and the read buffer (attach), function 5 runs the command in the command
// block (run). The command block's first word is the request: its high byte
// picks the family (0x10 and above: network-H board, below: the P board),
// the rest the operation. Sends take their data from the write buffer,
// receives put theirs into the read buffer (the blocks' buffer addresses
// name no other buffers here).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <utility>

#include "boarddriver/board_peer.h"

namespace boarddriver {

inline constexpr std::size_t kCommandBlockSize = 64;
inline constexpr std::size_t kDriverWriteBufferSize = 2048;
inline constexpr std::size_t kDriverReadBufferSize = 8192;

// The request words' families and operations.
namespace request_block {
inline constexpr std::uint16_t kFamilyNetworkH = 0x1000;
inline constexpr std::uint16_t kOperationMask = 0x0FFF;
inline constexpr std::uint16_t kSetUp = 0x000;
inline constexpr std::uint16_t kBoardOpen = 0x100;
inline constexpr std::uint16_t kControlWrite = 0x200;
inline constexpr std::uint16_t kPortClose = 0x600;
inline constexpr std::uint16_t kPortOpen = 0x601;
inline constexpr std::uint16_t kSendText = 0x521;
inline constexpr std::uint16_t kSendRandom = 0x511;
inline constexpr std::uint16_t kSendCommand = 0x531;
inline constexpr std::uint16_t kReceiveText = 0x421;
inline constexpr std::uint16_t kReceiveRandom = 0x411;
inline constexpr std::uint16_t kReceiveCommand = 0x431;
inline constexpr std::uint16_t kPcLinkRead = 0x441;

// Offsets in the command block.
inline constexpr std::size_t kRequest = 0;
inline constexpr std::size_t kBoard = 2;
inline constexpr std::size_t kSubCode = 3;
inline constexpr std::size_t kBoardAddress = 3;    // board open
inline constexpr std::size_t kInterruptNumber = 4; // board open
inline constexpr std::size_t kControlArg1 = 4;     // timer set
inline constexpr std::size_t kControlArg2 = 6;
inline constexpr std::size_t kMaxLength = 8;       // receives
inline constexpr std::size_t kPStation = 10;       // P-board send
inline constexpr std::size_t kHLength = 10;        // network-H send
inline constexpr std::size_t kHFinal = 12;
inline constexpr std::size_t kHMark = 13;          // 0x80
inline constexpr std::size_t kHCommand = 14;
inline constexpr std::size_t kHSubCode = 15;
inline constexpr std::size_t kPLength = 15;        // P-board send
inline constexpr std::size_t kHFixed16 = 16;       // 2
inline constexpr std::size_t kPMark = 16;          // P-board command: 0x80
inline constexpr std::size_t kArg1 = 17;
inline constexpr std::size_t kPCommand = 17;       // P-board command: 0x51
inline constexpr std::size_t kPFirstData = 18;
inline constexpr std::size_t kArg2 = 19;
inline constexpr std::size_t kSequence = 20;       // of a send; of the answer after a receive
inline constexpr std::size_t kHStation = 23;
// PC-link read: the write area's count and the read area's count (words).
inline constexpr std::size_t kPcLinkFirstCount = 8;
inline constexpr std::size_t kPcLinkHSecondCount = 18;
inline constexpr std::size_t kPcLinkPSecondCount = 14;
}  // namespace request_block

class BoardInterrupt {
 public:
  // `installed`: whether a board driver is there at all (without one the
  // attach fails).
  BoardInterrupt(PeerFactory peers, bool installed)
      : peers_(std::move(peers)), installed_(installed) {}

  // Functions 0, 1 and 2; false when no board driver is installed.
  bool attach();
  std::span<std::byte> command_block() { return command_; }
  std::span<std::byte> write_buffer() { return write_; }
  std::span<std::byte> read_buffer() { return read_; }
  // Function 5: 0 or the board's code.
  int run();

 private:
  BoardPeer* board(BoardFamily family, int number);
  int send(BoardFamily family, std::uint16_t operation);
  int receive(BoardFamily family, std::uint16_t operation);
  int pclink_read(BoardFamily family);

  PeerFactory peers_;
  bool installed_;
  bool attached_ = false;
  std::map<std::pair<BoardFamily, int>, std::unique_ptr<BoardPeer>> boards_;
  std::array<std::byte, kCommandBlockSize> command_{};
  std::array<std::byte, kDriverWriteBufferSize> write_{};
  std::array<std::byte, kDriverReadBufferSize> read_{};
};

}  // namespace boarddriver
