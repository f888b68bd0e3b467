/*
 * Carries out the command block's request against the board peers: run reads the request word,
 * splits it into family and operation, finds the board number and dispatches. Board open asks the
 * factory for a peer and keeps it, keyed by family and number, only when the open answers 0. Port
 * open, port close, the sends, the receives, the PC-link read and the control write all need a
 * kept peer and answer kCodeBadHandle without one. Sends copy their data out of the write buffer;
 * receives fill the read buffer and put the answer's sequence byte back into the command block.
 * Until attach has succeeded, run answers kCodeNoBoard to everything.
 */
#include "boarddriver/board_interrupt.h"

#include <algorithm>
#include <cstring>

namespace boarddriver {
namespace {

using namespace request_block;

BoardFamily family_of(std::uint16_t request) {
  // Requests at or above 0x1000 belong to network-H: 0x1521 is a network-H text send (operation
  // 0x521), while 0x0521 is the same send on the P board.
  return request >= kFamilyNetworkH ? BoardFamily::network_h : BoardFamily::p_board;
}

// The P board is the only one of its family.
int board_number(BoardFamily family, std::span<const std::byte> block) {
  return family == BoardFamily::p_board ? 0 : byte_at(block, kBoard);
}

}  // namespace

bool BoardInterrupt::attach() {
  // Attaching only copies whether the driver is installed, so calling it again gives the same
  // result.
  attached_ = installed_;
  return attached_;
}

BoardPeer* BoardInterrupt::board(BoardFamily family, int number) {
  const auto it = boards_.find({family, number});
  return it == boards_.end() ? nullptr : it->second.get();
}

int BoardInterrupt::run() {
  if (!attached_) return kCodeNoBoard;
  const std::uint16_t request = word_at(command_, kRequest);
  const BoardFamily family = family_of(request);
  const std::uint16_t operation = request & kOperationMask;
  const int number = board_number(family, command_);
  switch (operation) {
    case kSetUp:
      // Set-up needs no board and answers 0 once attached.
      return 0;
    case kBoardOpen: {
      // A fresh peer is made for every open; it is dropped when the open fails and replaces any
      // peer kept for the same board when it succeeds.
      auto peer = peers_(family, number);
      BoardRequest open;
      open.op = BoardOp::open;
      open.board = static_cast<std::uint16_t>(number);
      const int code = peer->call(open).code;
      if (code == 0) boards_[{family, number}] = std::move(peer);
      return code;
    }
    case kPortOpen:
      // Port open sends nothing to the board; it only checks that the board was opened.
      return board(family, number) != nullptr ? 0 : kCodeBadHandle;
    case kPortClose: {
      BoardPeer* peer = board(family, number);
      if (peer == nullptr) return kCodeBadHandle;
      BoardRequest close;
      close.op = BoardOp::close;
      close.board = static_cast<std::uint16_t>(number);
      const int code = peer->call(close).code;
      // The peer is forgotten whatever the close answers, so a failed close still needs a new
      // board open.
      boards_.erase({family, number});
      return code;
    }
    case kControlWrite: {
      // The timer's block names no board: it is the family's open one.
      BoardPeer* peer = nullptr;
      // With several boards of the family open, the last in map order wins, which is the highest
      // number.
      for (auto& [key, open] : boards_) {
        if (key.first == family) peer = open.get();
      }
      if (peer == nullptr) return kCodeBadHandle;
      BoardRequest control;
      control.op = BoardOp::control_write;
      control.board = static_cast<std::uint16_t>(number);
      control.arg1 = word_at(command_, kControlArg1);
      control.arg2 = word_at(command_, kControlArg2);
      // The control write carries the first two bytes of the write buffer as its data.
      control.data.assign(reinterpret_cast<const char*>(write_.data()), 2);
      return peer->call(control).code;
    }
    case kSendText:
    case kSendRandom:
    case kSendCommand:
      return send(family, operation);
    case kReceiveText:
    case kReceiveRandom:
    case kReceiveCommand:
      return receive(family, operation);
    case kPcLinkRead:
      return pclink_read(family);
    default:
      return kCodeBadRequest;
  }
}

int BoardInterrupt::send(BoardFamily family, std::uint16_t operation) {
  const int number = board_number(family, command_);
  BoardPeer* peer = board(family, number);
  if (peer == nullptr) return kCodeBadHandle;
  BoardRequest request;
  // Text sends go to communication data, random sends to the command-memory area, and command
  // sends to data memory.
  request.op = operation == kSendText     ? BoardOp::comm_write
               : operation == kSendRandom ? BoardOp::memory_write
                                          : BoardOp::data_write;
  request.board = static_cast<std::uint16_t>(number);
  std::size_t length = 0;
  if (family == BoardFamily::network_h) {
    // Network-H takes a word length, the station, only the low byte of the sequence, and the
    // command and sub-code bytes; the P board takes a byte length and, for command sends only, the
    // command and first-data bytes.
    length = word_at(command_, kHLength);
    request.station = byte_at(command_, kHStation);
    request.sequence = byte_at(command_, kSequence);
    request.arg1 = byte_at(command_, kHCommand);
    request.arg2 = byte_at(command_, kHSubCode);
  } else {
    request.station = byte_at(command_, kPStation);
    length = byte_at(command_, kPLength);
    if (operation == kSendCommand) {
      request.arg1 = byte_at(command_, kPCommand);
      request.arg2 = byte_at(command_, kPFirstData);
    }
  }
  // The length is capped at the 2048-byte write buffer, so a larger value in the block sends the
  // whole buffer.
  length = std::min(length, write_.size());
  request.data.assign(reinterpret_cast<const char*>(write_.data()), length);
  return peer->call(request).code;
}

int BoardInterrupt::receive(BoardFamily family, std::uint16_t operation) {
  const int number = board_number(family, command_);
  BoardPeer* peer = board(family, number);
  if (peer == nullptr) return kCodeBadHandle;
  BoardRequest request;
  request.op = operation == kReceiveText     ? BoardOp::comm_read
               : operation == kReceiveRandom ? BoardOp::memory_read
                                             : BoardOp::data_read;
  request.board = static_cast<std::uint16_t>(number);
  // The length asked for is capped at the 8192-byte read buffer.
  request.read_length =
      static_cast<std::uint16_t>(std::min<std::size_t>(word_at(command_, kMaxLength), read_.size()));
  if (family == BoardFamily::network_h) request.station = byte_at(command_, kHStation);
  // Clearing the buffer first means bytes past a short answer, and all bytes after a failed one,
  // read as zero.
  std::fill(read_.begin(), read_.end(), std::byte{0});
  const BoardAnswer answer = peer->call(request);
  if (answer.code != 0) return answer.code;
  // Only the low byte of the answer's sequence fits the block: a sequence of 0x0102 leaves 0x02.
  command_[kSequence] = std::byte(answer.sequence & 0xFF);
  std::memcpy(read_.data(), answer.data.data(),
              std::min<std::size_t>({answer.data.size(), request.read_length, read_.size()}));
  return 0;
}

int BoardInterrupt::pclink_read(BoardFamily family) {
  const int number = board_number(family, command_);
  BoardPeer* peer = board(family, number);
  if (peer == nullptr) return kCodeBadHandle;
  BoardRequest request;
  request.op = BoardOp::pclink_read;
  request.board = static_cast<std::uint16_t>(number);
  // Both counts are in words and are doubled to bytes: 256 words become 512 bytes, capped at 2048
  // for the first area (write buffer) and 8192 for the second (read buffer).
  const std::size_t first =
      std::min<std::size_t>(word_at(command_, kPcLinkFirstCount) * 2u, write_.size());
  const std::size_t second_at =
      family == BoardFamily::network_h ? kPcLinkHSecondCount : kPcLinkPSecondCount;
  const std::size_t second = std::min<std::size_t>(word_at(command_, second_at) * 2u, read_.size());
  request.arg1 = static_cast<std::uint16_t>(first);
  request.arg2 = static_cast<std::uint16_t>(second);
  const BoardAnswer answer = peer->call(request);
  if (answer.code != 0) return answer.code;
  const std::string_view data(answer.data);
  // The first `first` bytes of the answer go to the write buffer and up to `second` bytes after
  // them go to the read buffer; a short answer fills less and leaves the rest of each buffer as it
  // was.
  std::memcpy(write_.data(), data.data(), std::min(first, data.size()));
  if (data.size() > first) {
    std::memcpy(read_.data(), data.data() + first, std::min(second, data.size() - first));
  }
  return 0;
}

}  // namespace boarddriver
