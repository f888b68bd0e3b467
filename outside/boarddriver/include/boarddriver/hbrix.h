// The network-H board library as the manager calls it. Every call returns 0
// or the board's code. The blocks and headers are laid out as the library
// takes them (little-endian fields at the offsets below); where the library
// takes a buffer's address in a block, this stand-in takes the buffer
// itself beside the block, since a 32-bit field cannot hold an address
// here. The board behind each opened handle comes from the peer factory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>

#include "boarddriver/board_peer.h"

namespace boarddriver {

inline constexpr std::size_t kHbxBlockSize = 48;
inline constexpr std::size_t kHbxWideBlockSize = 52;   // data reads and PC-link
inline constexpr std::size_t kHbxWriteHeaderSize = 14;
inline constexpr std::size_t kHbxReadHeaderSize = 16;
inline constexpr std::size_t kHbxControlHeaderSize = 4;

// Offsets in the blocks.
namespace hbx {
inline constexpr std::size_t kBoard = 2;
inline constexpr std::size_t kControlArg1 = 4;
inline constexpr std::size_t kControlArg2 = 6;
inline constexpr std::size_t kReadLength = 8;
inline constexpr std::size_t kWriteLength = 10;
inline constexpr std::size_t kDataWriteMark = 13;  // 0x80
inline constexpr std::size_t kDataParam1 = 14;
inline constexpr std::size_t kDataParam2 = 15;
inline constexpr std::size_t kStation = 23;
inline constexpr std::size_t kReadLengthOfWriteRead = 40;
// The wide block of a data read.
inline constexpr std::size_t kWideBoard = 6;
inline constexpr std::size_t kWideReadLength = 12;
// The wide block of the PC-link calls: each area's three words (first word,
// word count in bytes, and the area's size in words, which the call moves).
inline constexpr std::size_t kPcLinkFirst = 8;
inline constexpr std::size_t kPcLinkSecond = 18;
// Headers.
inline constexpr std::size_t kHeaderUnit = 0;
inline constexpr std::size_t kHeaderSequence = 2;
inline constexpr std::size_t kWriteHeader1 = 4;
inline constexpr std::size_t kWriteHeader2 = 6;
inline constexpr std::size_t kReadHeader1 = 4;
inline constexpr std::size_t kReadHeader2 = 5;
inline constexpr std::size_t kReadStation = 8;
inline constexpr std::size_t kDataReadHeader1 = 8;
inline constexpr std::size_t kDataReadHeader2 = 9;
inline constexpr std::size_t kDataReadStation = 12;
}  // namespace hbx

class Hbrix {
 public:
  explicit Hbrix(PeerFactory peers) : peers_(std::move(peers)) {}

  int hbxOpen(int* handle, int reserved, int board, std::uint16_t* unit);
  int hbxClose(int handle, int reserved);
  int hbxChControl(int handle, int on, std::span<const std::byte> block, int reserved);
  int hbxComWrite(int handle, int mode, std::span<const std::byte> block,
                  std::span<const std::byte> header, std::span<const std::byte> data);
  int hbxDataWrite(int handle, int mode, std::span<const std::byte> block,
                   std::span<const std::byte> header, std::span<const std::byte> data);
  int hbxCmWrite(int handle, int mode, std::span<const std::byte> block,
                 std::span<const std::byte> header, std::span<const std::byte> data);
  // The reads put the answer's sequence number into header bytes 2-3.
  int hbxComRead(int handle, int mode, std::span<const std::byte> block, std::span<std::byte> header,
                 std::span<std::byte> buffer);
  int hbxCmRead(int handle, int mode, std::span<const std::byte> block, std::span<std::byte> header,
                std::span<std::byte> buffer);
  int hbxDataRead(int handle, int mode, std::span<const std::byte> block,
                  std::span<std::byte> header, std::span<std::byte> buffer);
  int hbxComWriteRead(int handle, int mode, std::span<const std::byte> block,
                      std::span<const std::byte> header, std::span<const std::byte> data,
                      std::span<std::byte> buffer);
  int hbxControlWrite(int handle, int mode, std::span<const std::byte> block,
                      std::span<const std::byte> header, std::span<const std::byte> data);
  int hbxStatusRead(int handle, int mode, std::span<const std::byte> block,
                    std::span<const std::byte> header, std::span<std::byte> buffer);
  int hbxPcLinkWrite(int handle, int mode, std::span<const std::byte> block,
                     std::span<const std::byte> first, std::span<const std::byte> second);
  int hbxPcLinkRead(int handle, int mode, std::span<const std::byte> block,
                    std::span<std::byte> first, std::span<std::byte> second);

 private:
  struct Open {
    std::unique_ptr<BoardPeer> peer;
    int board = 0;
  };
  BoardPeer* peer(int handle);
  int write(BoardOp op, int handle, std::span<const std::byte> block,
            std::span<const std::byte> header, std::span<const std::byte> data);
  int read(BoardOp op, int handle, BoardRequest request, std::span<std::byte> header,
           std::span<std::byte> buffer);

  PeerFactory peers_;
  std::map<int, Open> open_;
  int next_handle_ = 1;
};

}  // namespace boarddriver
