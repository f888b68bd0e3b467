// The board command record: what the manager hands its board dispatcher
// for each call of the network-H board library (board_line.h), and the
// command codes it carries. Byte 12 is a pad: no field lies there, and the
// fields behind it keep their odd offsets.
#pragma once

#include <cstddef>
#include <cstdint>

namespace commmanager {

#pragma pack(push, 1)
struct BoardCommand {
  std::uint16_t code = 0;
  std::uint16_t station = 0;
  std::uint16_t write_length = 0;
  std::uint32_t data_address = 0;  // which of the board's buffers (kBoardWriteBuffer, ...)
  std::uint16_t read_length = 0;
  std::uint8_t pad = 0;
  std::uint16_t data_param1 = 0;   // data writes
  std::uint16_t data_param2 = 0;
  std::uint16_t header1 = 0;       // communication and memory commands
  std::uint16_t header2 = 0;
  std::uint32_t pclink1_address = 0;
  std::uint16_t pclink1_word1 = 0;
  std::uint16_t pclink1_count = 0;  // words (bytes are twice as many)
  std::uint16_t pclink1_word3 = 0;
  std::uint32_t pclink2_address = 0;
  std::uint16_t pclink2_word1 = 0;
  std::uint16_t pclink2_count = 0;
  std::uint16_t pclink2_word3 = 0;
  std::uint16_t control1 = 0;
  std::uint16_t control2 = 0;
};
#pragma pack(pop)

static_assert(sizeof(BoardCommand) == 45);
static_assert(offsetof(BoardCommand, station) == 2);
static_assert(offsetof(BoardCommand, write_length) == 4);
static_assert(offsetof(BoardCommand, data_address) == 6);
static_assert(offsetof(BoardCommand, read_length) == 10);
static_assert(offsetof(BoardCommand, pad) == 12);
static_assert(offsetof(BoardCommand, data_param1) == 13);
static_assert(offsetof(BoardCommand, data_param2) == 15);
static_assert(offsetof(BoardCommand, header1) == 17);
static_assert(offsetof(BoardCommand, header2) == 19);
static_assert(offsetof(BoardCommand, pclink1_address) == 21);
static_assert(offsetof(BoardCommand, pclink1_count) == 27);
static_assert(offsetof(BoardCommand, pclink2_address) == 31);
static_assert(offsetof(BoardCommand, pclink2_count) == 37);
static_assert(offsetof(BoardCommand, control1) == 41);
static_assert(offsetof(BoardCommand, control2) == 43);

// A 32-bit field cannot hold an address here: the data address names one
// of the board's own buffers.
inline constexpr std::uint32_t kBoardNoBuffer = 0;
inline constexpr std::uint32_t kBoardWriteBuffer = 1;
inline constexpr std::uint32_t kBoardReadBuffer = 2;

// Board command codes (network-H board). The low twelve bits are the
// operation, the same in the driver's request words of either family.
namespace board_code {
inline constexpr std::uint16_t kFamilyNetworkH = 0x1000;
inline constexpr std::uint16_t kControlWrite = 0x1200;
inline constexpr std::uint16_t kStatusRead = 0x1300;
inline constexpr std::uint16_t kMemoryRead = 0x1411;
inline constexpr std::uint16_t kCommRead = 0x1421;
inline constexpr std::uint16_t kDataRead = 0x1431;
inline constexpr std::uint16_t kPcLinkRead = 0x1441;
inline constexpr std::uint16_t kMemoryWrite = 0x1511;
inline constexpr std::uint16_t kCommWrite = 0x1521;
inline constexpr std::uint16_t kDataWrite = 0x1531;
inline constexpr std::uint16_t kPcLinkWrite = 0x1541;
inline constexpr std::uint16_t kCommWriteRead = 0x1565;
inline constexpr std::uint16_t kClose = 0x1600;
inline constexpr std::uint16_t kOpen = 0x1601;
}  // namespace board_code

// The operations (without family) the requests use.
namespace board_op {
inline constexpr std::uint16_t kMask = 0x0FFF;
inline constexpr std::uint16_t kSendRandom = 0x511;
inline constexpr std::uint16_t kSendText = 0x521;
inline constexpr std::uint16_t kSendCommand = 0x531;
inline constexpr std::uint16_t kReceiveRandom = 0x411;
inline constexpr std::uint16_t kReceiveText = 0x421;
inline constexpr std::uint16_t kReceiveCommand = 0x431;
}  // namespace board_op

}  // namespace commmanager
