/*
 * Drives a network board over one of two roads, chosen at open: a network-H board on the library
 * road is reached through hbx calls that Dispatch builds from BoardCommand records, and every
 * other board through requests written into the driver's command block and run by RunRequest.
 * Send, Receive, ControlWrite and PcLinkRead each return the bad-handle code unless the line is
 * open, then fill either a BoardCommand or the command block. The library road owns its own write
 * and read buffers, allocated by the open command and freed by a successful close; buffer() maps a
 * command's data address onto them. Network-H writes advance a sequence number and reads record
 * the answer's, so callers can tell whether an answer belongs to the last send.
 */
#include "board/board_line.h"

#include <algorithm>
#include <cstring>

#include "plclink/codes.h"

namespace commmanager {
namespace {

using namespace plclink;
using boarddriver::put_word;
using boarddriver::word_at;
namespace hbx = boarddriver::hbx;
namespace rb = boarddriver::request_block;

// Dispatch's results for a failed open command, in the order the steps run: buffers, board open,
// channel control.
constexpr int kLibraryOpenBuffers = -1;
constexpr int kLibraryOpenBoard = -2;
constexpr int kLibraryOpenChannel = -3;
// sequence_ advances as (n + 1) % 4, so after 3 comes 0.
constexpr std::uint16_t kLibrarySequences = 4;   // 0 to 3
// request_sequence_ advances as n % 100 + 1: from 0 or 100 it goes to 1, so it never holds 0 after
// a send.
constexpr std::uint16_t kRequestSequences = 100; // 1 to 100
// Put in a read header's sequence slot; LibraryRead takes the sequence the call leaves there and
// compares it with sequence_.
constexpr std::uint16_t kNoSequence = 0x00FF;    // in place of one, in a read's header
constexpr std::size_t kChannelMode = 3;          // byte of the channel-control block
constexpr std::uint8_t kChannelModeValue = 2;
// Also the mark byte of a P-board board command and of every network-H request-block send.
constexpr std::uint8_t kDataWriteMark = 0x80;
// Fills the second byte of each one-byte header field, and the bytes behind a read's second header
// field.
constexpr std::uint8_t kUnsetHeaderByte = 0xFF;
constexpr std::uint8_t kSetUpSubCode = 1;
constexpr std::uint8_t kPortOpenSubCodeH = 2;
constexpr std::uint8_t kPortSubCodeP = 5;
constexpr std::uint8_t kPortCloseSubCode = 5;
constexpr std::uint8_t kPcLinkSubCode = 5;
constexpr std::uint8_t kBinarySubCode = 2;   // P board: binary random and board command
// Written into every network-H request-block send.
constexpr std::uint8_t kHFixed16Value = 2;
constexpr std::uint8_t kPCommandLength = 2;
constexpr std::uint8_t kPCommandCode = 0x51;
// The PC-link areas, in words.
constexpr std::uint16_t kPcLinkHFirstWords = 256;
// 256 words make 512 bytes and 4096 words make 8192 bytes, the second filling the read buffer.
constexpr std::uint16_t kPcLinkHSecondWords = 4096;
// The P board's areas: 64 and 128 words.
constexpr std::uint16_t kPcLinkPFirstWords = 64;
constexpr std::uint16_t kPcLinkPSecondWords = 128;

using Block = std::array<std::byte, boarddriver::kHbxWideBlockSize>;

// Picks header arguments in Receive: 0 for a text receive, 2 for any other operation.
bool is_text(std::uint16_t operation) {
  return operation == board_op::kSendText || operation == board_op::kReceiveText;
}

}  // namespace

// Nothing is attached here; the road and the board number are settled by open.
BoardLine::BoardLine(boarddriver::PeerFactory peers, bool driver_installed, BoardRoad road)
    : peers_(std::move(peers)), driver_installed_(driver_installed), road_(road) {}

// close does nothing when the line was never opened or is already closed.
BoardLine::~BoardLine() { close(); }

// The library's buffers win while the library is loaded; otherwise the driver's, and an empty span
// when neither road exists.
std::span<std::byte> BoardLine::write_buffer() {
  if (library_ != nullptr && write_ != nullptr) return *write_;
  if (driver_ != nullptr) return driver_->write_buffer();
  return {};
}

std::span<const std::byte> BoardLine::read_buffer() {
  if (library_ != nullptr && read_ != nullptr) return *read_;
  if (driver_ != nullptr) return driver_->read_buffer();
  return {};
}

// Only the two library-road addresses map to memory; kBoardNoBuffer or any other value gives an
// empty span, so callers that clamp lengths to its size move no bytes.
std::span<std::byte> BoardLine::buffer(std::uint32_t address) {
  if (address == kBoardWriteBuffer && write_ != nullptr) return *write_;
  if (address == kBoardReadBuffer && read_ != nullptr) return *read_;
  return {};
}

// The P board always takes the request block with board number 0; a network-H board takes the
// library only when road_ says so. open_ is set only on success, so a failed open leaves close
// with nothing to do.
int BoardLine::open(const OpenRecord& port) {
  port_ = port;
  p_board_ = port.port_kind == kPortBoardP;
  board_number_ = p_board_ ? 0 : port.port_number;
  const int opened = !p_board_ && road_ == BoardRoad::library ? OpenLibrary() : OpenRequestBlock();
  open_ = opened == kOk;
  return opened;
}

// Any of Dispatch's open failures (-1 to -3) comes back from here as kErrPortKind, and the library
// object is dropped.
int BoardLine::OpenLibrary() {
  // Linked rather than loaded by name: the library is always there, and a
  // missing board shows as its open failing.
  library_ = std::make_unique<boarddriver::Hbrix>(peers_);
  BoardCommand command;
  command.code = board_code::kOpen;
  if (Dispatch(command) != kOk) {
    library_.reset();
    return kErrPortKind;
  }
  return kOk;
}

// Three requests run in order: set-up, board open, port open. Each starts from a zeroed block so
// no field of the previous request is carried into the next.
int BoardLine::OpenRequestBlock() {
  driver_ = std::make_unique<boarddriver::BoardInterrupt>(peers_, driver_installed_);
  // The P board's request words carry no family bits.
  const std::uint16_t family = p_board_ ? 0 : board_code::kFamilyNetworkH;
  const auto block = driver_->command_block();
  if (!driver_->attach()) return kErrBoardAttach;
  std::fill(block.begin(), block.end(), std::byte{0});
  put_word(block, rb::kRequest, family | rb::kSetUp);
  block[rb::kSubCode] = std::byte{kSetUpSubCode};
  if (RunRequest() != kOk) return kErrBoardAttach;

  std::fill(block.begin(), block.end(), std::byte{0});
  put_word(block, rb::kRequest, family | rb::kBoardOpen);
  // The board address and interrupt number are the low bytes of the open record's first and third
  // line words.
  block[rb::kBoard] = std::byte(board_number_ & 0xFF);
  block[rb::kBoardAddress] = std::byte(port_.line_word1 & 0xFF);
  block[rb::kInterruptNumber] = std::byte(port_.line_word3 & 0xFF);
  if (RunRequest() != kOk) return kErrBoardOpen;

  std::fill(block.begin(), block.end(), std::byte{0});
  put_word(block, rb::kRequest, family | rb::kPortOpen);
  block[rb::kBoard] = std::byte(board_number_ & 0xFF);
  block[rb::kSubCode] = std::byte{p_board_ ? kPortSubCodeP : kPortOpenSubCodeH};
  // The port open's own code comes back negated: a code of 5 returns -5.
  if (const int code = RunRequest(); code != kOk) return -code;
  return kOk;
}

// Without a driver no request can run, and the no-board code is returned.
int BoardLine::RunRequest() { return driver_ != nullptr ? driver_->run() : boarddriver::kCodeNoBoard; }

int BoardLine::close() {
  // open_ is cleared before any request, so a second close returns 0 at once.
  if (!open_) return kOk;
  open_ = false;
  int code = kOk;
  if (library_ != nullptr) {
    BoardCommand command;
    command.code = board_code::kClose;
    code = Dispatch(command);
    // The next first open loads the library again.
    library_.reset();
  } else if (driver_ != nullptr) {
    const auto block = driver_->command_block();
    std::fill(block.begin(), block.end(), std::byte{0});
    put_word(block, rb::kRequest, (p_board_ ? 0 : board_code::kFamilyNetworkH) | rb::kPortClose);
    block[rb::kBoard] = std::byte(board_number_ & 0xFF);
    block[rb::kSubCode] = std::byte{kPortCloseSubCode};
    code = RunRequest();
  }
  // Any nonzero code from either road collapses to -1.
  return code == kOk ? kOk : -1;
}

// Block is zeroed on each call and sized for the wide layout; most commands hand the library only
// its first kHbxBlockSize bytes.
int BoardLine::Dispatch(BoardCommand& command) {
  if (library_ == nullptr) return boarddriver::kCodeBadHandle;
  Block block{};
  switch (command.code) {
    case board_code::kOpen: {
      write_ = std::make_unique<std::array<std::byte, kBoardWriteBufferSize>>();
      read_ = std::make_unique<std::array<std::byte, kBoardReadBufferSize>>();
      if (write_ == nullptr || read_ == nullptr) return kLibraryOpenBuffers;
      // Starting at 0, the first write after an open carries sequence 1.
      sequence_ = 0;
      // hbxOpen fills handle_ and unit_word_; the unit word goes into the header of every later
      // write, read and control command.
      if (library_->hbxOpen(&handle_, 0, board_number_, &unit_word_) != kOk) {
        return kLibraryOpenBoard;
      }
      // The channel is controlled with argument 1 here and with 0 on close, both with mode byte 2.
      block[kChannelMode] = std::byte{kChannelModeValue};
      if (library_->hbxChControl(handle_, 1, std::span(block).first(boarddriver::kHbxBlockSize), 0) !=
          kOk) {
        // The board is closed again so a failed channel setup does not leave the handle open.
        library_->hbxClose(handle_, 0);
        return kLibraryOpenChannel;
      }
      return kOk;
    }
    case board_code::kClose: {
      block[kChannelMode] = std::byte{kChannelModeValue};
      // The channel control's result is not checked; only hbxClose decides, and the buffers are
      // freed only when it succeeds.
      library_->hbxChControl(handle_, 0, std::span(block).first(boarddriver::kHbxBlockSize), 0);
      const int code = library_->hbxClose(handle_, 0);
      if (code == kOk) {
        write_.reset();
        read_.reset();
      }
      return code;
    }
    case board_code::kCommWrite:
    case board_code::kDataWrite:
    case board_code::kMemoryWrite:
      return LibraryWrite(command);
    case board_code::kCommRead:
    case board_code::kDataRead:
    case board_code::kMemoryRead:
      return LibraryRead(command);
    case board_code::kCommWriteRead: {
      // Advances the sequence as a write does, so the read that follows can be matched to it.
      sequence_ = static_cast<std::uint16_t>((sequence_ + 1) % kLibrarySequences);
      last_write_sequence_ = sequence_;
      put_word(block, hbx::kBoard, static_cast<std::uint16_t>(board_number_));
      put_word(block, hbx::kWriteLength, command.write_length);
      block[hbx::kStation] = std::byte(command.station & 0xFF);
      // The read length is capped at the read buffer, and only that many bytes are zeroed and
      // handed over, e.g. 10000 asked gives 8192.
      const std::size_t read_length = std::min<std::size_t>(command.read_length, kBoardReadBufferSize);
      put_word(block, hbx::kReadLengthOfWriteRead, static_cast<std::uint16_t>(read_length));
      std::array<std::byte, boarddriver::kHbxWriteHeaderSize> header{};
      header[hbx::kWriteHeader1] = std::byte(command.header1 & 0xFF);
      header[hbx::kWriteHeader1 + 1] = std::byte{kUnsetHeaderByte};
      header[hbx::kWriteHeader2] = std::byte(command.header2 & 0xFF);
      header[hbx::kWriteHeader2 + 1] = std::byte{kUnsetHeaderByte};
      std::fill_n(read_->begin(), read_length, std::byte{0});
      const auto data = std::span<const std::byte>(*write_).first(
          std::min<std::size_t>(command.write_length, kBoardWriteBufferSize));
      return library_->hbxComWriteRead(handle_, 1, std::span(block).first(boarddriver::kHbxBlockSize),
                                       header, data, std::span(*read_).first(read_length));
    }
    case board_code::kControlWrite:
    case board_code::kStatusRead: {
      // Only the control write names the board; both put the unit word at the header's offset 0
      // and take their data from the mapped buffer, empty for an unmapped address.
      const bool write = command.code == board_code::kControlWrite;
      if (write) put_word(block, hbx::kBoard, static_cast<std::uint16_t>(board_number_));
      put_word(block, hbx::kControlArg1, command.control1);
      put_word(block, hbx::kControlArg2, command.control2);
      std::array<std::byte, boarddriver::kHbxControlHeaderSize> header{};
      put_word(header, 0, unit_word_);
      const auto data = buffer(command.data_address);
      const auto first = std::span(block).first(boarddriver::kHbxBlockSize);
      return write ? library_->hbxControlWrite(handle_, 0, first, header, data)
                   : library_->hbxStatusRead(handle_, 0, first, header, data);
    }
    case board_code::kPcLinkRead:
    case board_code::kPcLinkWrite: {
      const bool read = command.code == board_code::kPcLinkRead;
      if (!read) put_word(block, hbx::kBoard, static_cast<std::uint16_t>(board_number_));
      const auto first = buffer(command.pclink1_address);
      const auto second = buffer(command.pclink2_address);
      // Counts are words and go to the board as bytes: a count of 256 words is written as 512.
      // These calls take the whole wide block.
      put_word(block, hbx::kPcLinkFirst, command.pclink1_word1);
      put_word(block, hbx::kPcLinkFirst + 2, static_cast<std::uint16_t>(command.pclink1_count * 2u));
      put_word(block, hbx::kPcLinkFirst + 4, command.pclink1_word3);
      put_word(block, hbx::kPcLinkSecond, command.pclink2_word1);
      put_word(block, hbx::kPcLinkSecond + 2, static_cast<std::uint16_t>(command.pclink2_count * 2u));
      put_word(block, hbx::kPcLinkSecond + 4, command.pclink2_word3);
      return read ? library_->hbxPcLinkRead(handle_, 1, block, first, second)
                  : library_->hbxPcLinkWrite(handle_, 1, block, first, second);
    }
    default:
      return kOk;  // no such command: nothing to do
  }
}

int BoardLine::LibraryWrite(BoardCommand& command) {
  // Each write takes the next sequence, e.g. 3 becomes 0, and records it as the last write's.
  sequence_ = static_cast<std::uint16_t>((sequence_ + 1) % kLibrarySequences);
  last_write_sequence_ = sequence_;
  Block block{};
  // A memory write leaves the board byte zero; comm and data writes name the board.
  if (command.code != board_code::kMemoryWrite) {
    block[hbx::kBoard] = std::byte(board_number_ & 0xFF);
  }
  const auto data = buffer(command.data_address);
  // Clamped to the mapped buffer: a write length of 3000 from the write buffer sends 2048 bytes,
  // an unmapped address sends none.
  const std::size_t length = std::min<std::size_t>(command.write_length, data.size());
  put_word(block, hbx::kWriteLength, static_cast<std::uint16_t>(length));
  block[hbx::kStation] = std::byte(command.station & 0xFF);
  // Only data writes carry the mark and the two parameters, each cut to its low byte.
  if (command.code == board_code::kDataWrite) {
    block[hbx::kDataWriteMark] = std::byte{kDataWriteMark};
    block[hbx::kDataParam1] = std::byte(command.data_param1 & 0xFF);
    block[hbx::kDataParam2] = std::byte(command.data_param2 & 0xFF);
  }
  std::array<std::byte, boarddriver::kHbxWriteHeaderSize> header{};
  put_word(header, hbx::kHeaderUnit, unit_word_);
  put_word(header, hbx::kHeaderSequence, sequence_);
  header[hbx::kWriteHeader1] = std::byte(command.header1 & 0xFF);
  header[hbx::kWriteHeader1 + 1] = std::byte{kUnsetHeaderByte};
  header[hbx::kWriteHeader2] = std::byte(command.header2 & 0xFF);
  header[hbx::kWriteHeader2 + 1] = std::byte{kUnsetHeaderByte};
  const auto first = std::span(block).first(boarddriver::kHbxBlockSize);
  const auto bytes = std::span<const std::byte>(data).first(length);
  switch (command.code) {
    case board_code::kCommWrite: return library_->hbxComWrite(handle_, 1, first, header, bytes);
    case board_code::kDataWrite: return library_->hbxDataWrite(handle_, 1, first, header, bytes);
    // kMemoryWrite is the only code that reaches the default, so memory writes go through
    // hbxCmWrite.
    default: return library_->hbxCmWrite(handle_, 1, first, header, bytes);
  }
}

int BoardLine::LibraryRead(BoardCommand& command) {
  const auto target = buffer(command.data_address);
  // The reply's length comes from the caller: never past the buffer.
  const std::size_t length = std::min<std::size_t>(command.read_length, target.size());
  const auto into = target.first(length);
  const bool data = command.code == board_code::kDataRead;
  // Up to five calls: each zeroes the target and rebuilds block and header, then keeps the
  // sequence the answer left in the header. With sequence_ 2 and answers 1, 1, 2 the third call
  // returns 0.
  for (int call = 0; call < kBoardReadCalls; ++call) {
    std::fill(into.begin(), into.end(), std::byte{0});
    Block block{};
    std::array<std::byte, boarddriver::kHbxReadHeaderSize> header{};
    put_word(header, hbx::kHeaderUnit, unit_word_);
    put_word(header, hbx::kHeaderSequence, kNoSequence);
    // Data reads use the wide block layout and are handed the whole block; comm and memory reads
    // use the narrow layout and its first kHbxBlockSize bytes.
    if (data) {
      block[hbx::kWideBoard] = std::byte(board_number_ & 0xFF);
      put_word(block, hbx::kWideReadLength, static_cast<std::uint16_t>(length));
      header[hbx::kDataReadHeader1] = std::byte(command.header1 & 0xFF);
      header[hbx::kDataReadHeader2] = std::byte(command.header2 & 0xFF);
      header[hbx::kDataReadHeader2 + 1] = std::byte{kUnsetHeaderByte};
      header[hbx::kDataReadHeader2 + 2] = std::byte{kUnsetHeaderByte};
      header[hbx::kDataReadStation] = std::byte(command.station & 0xFF);
    } else {
      block[hbx::kBoard] = std::byte(board_number_ & 0xFF);
      put_word(block, hbx::kReadLength, static_cast<std::uint16_t>(length));
      header[hbx::kReadHeader1] = std::byte(command.header1 & 0xFF);
      header[hbx::kReadHeader2] = std::byte(command.header2 & 0xFF);
      header[hbx::kReadHeader2 + 1] = std::byte{kUnsetHeaderByte};
      header[hbx::kReadHeader2 + 2] = std::byte{kUnsetHeaderByte};
      header[hbx::kReadStation] = std::byte(command.station & 0xFF);
    }
    int code = 0;
    if (data) {
      code = library_->hbxDataRead(handle_, 1, block, header, into);
    } else if (command.code == board_code::kCommRead) {
      code = library_->hbxComRead(handle_, 1, std::span(block).first(boarddriver::kHbxBlockSize),
                                  header, into);
    } else {
      code = library_->hbxCmRead(handle_, 1, std::span(block).first(boarddriver::kHbxBlockSize),
                                 header, into);
    }
    // A failing call ends the loop at once with the library's code; only stale answers are read
    // again.
    if (code != kOk) return code;
    last_answer_sequence_ = word_at(header, hbx::kHeaderSequence);
    if (last_answer_sequence_ == sequence_) return kOk;
  }
  return boarddriver::kCodeStaleSequence;
}

int BoardLine::Send(const BoardWrite& send) {
  if (!open_) return boarddriver::kCodeBadHandle;
  // The write buffer is zeroed whole first, then takes the data cut to its size, so bytes of a
  // longer earlier send are not left behind it.
  const auto target = write_buffer();
  const std::size_t length = std::min(send.data.size(), target.size());
  std::fill(target.begin(), target.end(), std::byte{0});
  std::memcpy(target.data(), send.data.data(), length);
  if (library_ != nullptr) {
    BoardCommand command;
    // The family bits turn the operation into a library code: 0x521 becomes kCommWrite, 0x531
    // kDataWrite and 0x511 kMemoryWrite, which Dispatch routes to LibraryWrite.
    command.code = board_code::kFamilyNetworkH | send.operation;
    command.station = send.station;
    command.write_length = static_cast<std::uint16_t>(length);
    command.data_address = kBoardWriteBuffer;
    command.header1 = send.argument;
    command.header2 = send.argument;
    command.data_param1 = send.command;
    command.data_param2 = send.sub_code;
    return Dispatch(command);
  }
  const auto block = driver_->command_block();
  std::fill(block.begin(), block.end(), std::byte{0});
  // P-board sends use no sequence number, so last_write_sequence_ keeps its earlier value.
  if (p_board_) {
    put_word(block, rb::kRequest, send.operation);
    block[rb::kPStation] = std::byte(send.station & 0xFF);
    if (send.operation == board_op::kSendText) {
      // The length goes in one byte, so only its low eight bits reach the board.
      block[rb::kPLength] = std::byte(length & 0xFF);
    } else {
      block[rb::kSubCode] = std::byte{kBinarySubCode};
      // A board command sends a fixed length of 2 with the mark, command code 0x51 and sub_code as
      // its first data byte, not the buffer's length.
      if (send.operation == board_op::kSendCommand) {
        block[rb::kPLength] = std::byte{kPCommandLength};
        block[rb::kPMark] = std::byte{kDataWriteMark};
        block[rb::kPCommand] = std::byte{kPCommandCode};
        block[rb::kPFirstData] = std::byte{send.sub_code};
      } else {
        block[rb::kPLength] = std::byte(length & 0xFF);
      }
    }
    return RunRequest();
  }
  // The sequence goes into the block's one sequence byte and is kept as the last write's for
  // answer_is_current.
  request_sequence_ = static_cast<std::uint16_t>(request_sequence_ % kRequestSequences + 1);
  last_write_sequence_ = request_sequence_;
  put_word(block, rb::kRequest, board_code::kFamilyNetworkH | send.operation);
  block[rb::kBoard] = std::byte(board_number_ & 0xFF);
  put_word(block, rb::kHLength, static_cast<std::uint16_t>(length));
  block[rb::kHMark] = std::byte{kDataWriteMark};
  block[rb::kHCommand] = std::byte{send.command};
  block[rb::kHSubCode] = std::byte{send.sub_code};
  block[rb::kHFixed16] = std::byte{kHFixed16Value};
  block[rb::kArg1] = std::byte(send.argument & 0xFF);
  block[rb::kArg2] = std::byte(send.argument & 0xFF);
  block[rb::kSequence] = std::byte(request_sequence_ & 0xFF);
  block[rb::kHStation] = std::byte(send.station & 0xFF);
  return RunRequest();
}

int BoardLine::Receive(std::uint16_t operation, std::uint16_t station, std::size_t max_length) {
  if (!open_) return boarddriver::kCodeBadHandle;
  // The reply's length comes from the caller: never past the data buffer.
  const auto length = static_cast<std::uint16_t>(std::min(max_length, kBoardWriteBufferSize));
  const std::uint16_t argument = is_text(operation) ? 0 : 2;
  if (library_ != nullptr) {
    BoardCommand command;
    // 0x421 becomes kCommRead, 0x431 kDataRead and 0x411 kMemoryRead; LibraryRead then records the
    // answer's sequence.
    command.code = board_code::kFamilyNetworkH | operation;
    command.station = station;
    command.read_length = length;
    command.data_address = kBoardReadBuffer;
    command.header1 = argument;
    command.header2 = argument;
    return Dispatch(command);
  }
  const auto block = driver_->command_block();
  std::fill(block.begin(), block.end(), std::byte{0});
  // Written before the branch, so the P board's request carries the maximum length too; its
  // request names no station and no board.
  put_word(block, rb::kMaxLength, length);
  if (p_board_) {
    put_word(block, rb::kRequest, operation);
    block[rb::kSubCode] = std::byte{is_text(operation) ? std::uint8_t{0} : kBinarySubCode};
    return RunRequest();
  }
  put_word(block, rb::kRequest, board_code::kFamilyNetworkH | operation);
  block[rb::kBoard] = std::byte(board_number_ & 0xFF);
  block[rb::kArg1] = std::byte(argument);
  block[rb::kArg2] = std::byte(argument);
  block[rb::kHStation] = std::byte(station & 0xFF);
  const int code = RunRequest();
  // Only a successful run records the answer's sequence byte, which answer_is_current compares
  // with request_sequence_.
  if (code == kOk) last_answer_sequence_ = boarddriver::byte_at(block, rb::kSequence);
  return code;
}

int BoardLine::ControlWrite(std::uint16_t argument1, std::uint16_t argument2, std::uint16_t value) {
  if (!open_) return boarddriver::kCodeBadHandle;
  const auto target = write_buffer();
  // The value goes into the first word of whichever write buffer the road uses, before either
  // request is made.
  put_word(target, 0, value);
  if (library_ != nullptr) {
    BoardCommand command;
    command.code = board_code::kControlWrite;
    command.control1 = argument1;
    command.control2 = argument2;
    command.data_address = kBoardWriteBuffer;
    return Dispatch(command);
  }
  const auto block = driver_->command_block();
  std::fill(block.begin(), block.end(), std::byte{0});
  // The request-block road sends only the two arguments; the board is not named in the block.
  put_word(block, rb::kRequest, (p_board_ ? 0 : board_code::kFamilyNetworkH) | rb::kControlWrite);
  put_word(block, rb::kControlArg1, argument1);
  put_word(block, rb::kControlArg2, argument2);
  return RunRequest();
}

int BoardLine::PcLinkRead() {
  if (!open_) return boarddriver::kCodeBadHandle;
  if (library_ != nullptr) {
    BoardCommand command;
    command.code = board_code::kPcLinkRead;
    // The first area comes into the write buffer and the second into the read buffer; the area
    // sizes in words go into each area's first and third words.
    command.pclink1_address = kBoardWriteBuffer;
    command.pclink1_word1 = kPcLinkHFirstWords;
    command.pclink1_word3 = kPcLinkHFirstWords;
    command.pclink2_address = kBoardReadBuffer;
    command.pclink2_word1 = kPcLinkHSecondWords;
    command.pclink2_word3 = kPcLinkHSecondWords;
    return Dispatch(command);
  }
  const auto block = driver_->command_block();
  std::fill(block.begin(), block.end(), std::byte{0});
  // Set before the branch, so both boards' PC-link requests carry sub code 5.
  block[rb::kSubCode] = std::byte{kPcLinkSubCode};
  if (p_board_) {
    put_word(block, rb::kRequest, rb::kPcLinkRead);
    // The P board's request has no family bits and one count word per area.
    put_word(block, rb::kPcLinkFirstCount, kPcLinkPFirstWords);
    put_word(block, rb::kPcLinkPSecondCount, kPcLinkPSecondWords);
  } else {
    put_word(block, rb::kRequest, board_code::kPcLinkRead);
    // The network-H block repeats each area's word count four bytes further on.
    put_word(block, rb::kPcLinkFirstCount, kPcLinkHFirstWords);
    put_word(block, rb::kPcLinkFirstCount + 4, kPcLinkHFirstWords);
    put_word(block, rb::kPcLinkHSecondCount, kPcLinkHSecondWords);
    put_word(block, rb::kPcLinkHSecondCount + 4, kPcLinkHSecondWords);
  }
  return RunRequest();
}

}  // namespace commmanager
