/*
 * Provides the hbx calls on top of BoardPeer objects. hbxOpen gets a peer from the peers_ factory
 * for the network H family and sends open to it. On success it stores the peer in open_ under a
 * new handle, and every other call finds it again through peer(). Each call checks that the
 * caller's block and header spans are long enough, copies fields from fixed offsets into a
 * BoardRequest, sends it, and returns the answer's code. Reads copy the answer data into the
 * caller's buffers, never past them or past the length that was asked for.
 */
#include "boarddriver/hbrix.h"

#include <algorithm>
#include <cstring>

namespace boarddriver {
namespace {

// Copies the raw bytes, embedded zero bytes included, so the data's length is kept.
std::string bytes_text(std::span<const std::byte> data) {
  return std::string(reinterpret_cast<const char*>(data.data()), data.size());
}

// Copies what a read brought into the caller's buffer, never past it.
void copy_into(std::span<std::byte> buffer, const std::string& data) {
  // With a 4-byte buffer and 10 bytes of data, 4 bytes are copied; with 2 bytes of data, 2 bytes
  // are copied and the rest of the buffer keeps its old contents.
  std::memcpy(buffer.data(), data.data(), std::min(buffer.size(), data.size()));
}

bool fits(std::span<const std::byte> block, std::size_t size) { return block.size() >= size; }

}  // namespace

// Returns nullptr for a handle that was never opened or was already closed. The pointer is owned
// by open_ and stays valid until hbxClose erases the entry.
BoardPeer* Hbrix::peer(int handle) {
  const auto it = open_.find(handle);
  return it == open_.end() ? nullptr : it->second.peer.get();
}

// A new peer is made for each open, so two opens of the same board get separate peers. On a
// non-zero answer no handle is assigned and the peer is discarded. Handles only count up from
// next_handle_, so this object never hands out the same handle twice.
int Hbrix::hbxOpen(int* handle, int /*reserved*/, int board, std::uint16_t* unit) {
  if (handle == nullptr || unit == nullptr) return kCodeBadRequest;
  auto board_peer = peers_(BoardFamily::network_h, board);
  BoardRequest request;
  request.op = BoardOp::open;
  request.board = static_cast<std::uint16_t>(board);
  const BoardAnswer answer = board_peer->call(request);
  if (answer.code != 0) return answer.code;
  *handle = next_handle_++;
  *unit = answer.unit;
  open_[*handle] = Open{std::move(board_peer), board};
  return 0;
}

int Hbrix::hbxClose(int handle, int /*reserved*/) {
  BoardPeer* board = peer(handle);
  if (board == nullptr) return kCodeBadHandle;
  BoardRequest request;
  request.op = BoardOp::close;
  // peer() has just found this entry, so operator[] here reads it and inserts nothing.
  request.board = static_cast<std::uint16_t>(open_[handle].board);
  const int code = board->call(request).code;
  // The entry is erased even when close returns a non-zero code, so the handle is no longer open
  // afterwards either way.
  open_.erase(handle);
  return code;
}

// Contacts no board: the call only checks the handle and the block's size.
int Hbrix::hbxChControl(int handle, int /*on*/, std::span<const std::byte> block, int) {
  if (peer(handle) == nullptr) return kCodeBadHandle;
  return fits(block, kHbxBlockSize) ? 0 : kCodeBadRequest;
}

int Hbrix::write(BoardOp op, int handle, std::span<const std::byte> block,
                 std::span<const std::byte> header, std::span<const std::byte> data) {
  BoardPeer* board = peer(handle);
  if (board == nullptr) return kCodeBadHandle;
  if (!fits(block, kHbxBlockSize) || !fits(header, kHbxWriteHeaderSize)) return kCodeBadRequest;
  BoardRequest request;
  request.op = op;
  // A memory write addresses the board number given at open, while the other writes take the board
  // from the block.
  request.board = op == BoardOp::memory_write ? static_cast<std::uint16_t>(open_[handle].board)
                                              : byte_at(block, hbx::kBoard);
  request.station = byte_at(block, hbx::kStation);
  request.sequence = word_at(header, hbx::kHeaderSequence);
  request.header1 = byte_at(header, hbx::kWriteHeader1);
  request.header2 = byte_at(header, hbx::kWriteHeader2);
  if (op == BoardOp::data_write) {
    request.arg1 = byte_at(block, hbx::kDataParam1);
    request.arg2 = byte_at(block, hbx::kDataParam2);
  }
  // The length word in the block is capped at the data actually passed: a block that says 100 with
  // 40 bytes of data sends 40 bytes.
  const std::size_t length = std::min<std::size_t>(word_at(block, hbx::kWriteLength), data.size());
  request.data = bytes_text(data.first(length));
  return board->call(request).code;
}

// The caller has already filled every field except op. On a non-zero code the header and buffer
// are left untouched; on success the answer's sequence goes into the header before the data is
// copied.
int Hbrix::read(BoardOp op, int handle, BoardRequest request, std::span<std::byte> header,
                std::span<std::byte> buffer) {
  BoardPeer* board = peer(handle);
  if (board == nullptr) return kCodeBadHandle;
  request.op = op;
  const BoardAnswer answer = board->call(request);
  if (answer.code != 0) return answer.code;
  put_word(header, hbx::kHeaderSequence, answer.sequence);
  // With a 256-byte buffer, a read length of 64 and a 100-byte answer, 64 bytes are copied.
  copy_into(buffer.first(std::min<std::size_t>(buffer.size(), request.read_length)), answer.data);
  return 0;
}

int Hbrix::hbxComWrite(int handle, int, std::span<const std::byte> block,
                       std::span<const std::byte> header, std::span<const std::byte> data) {
  return write(BoardOp::comm_write, handle, block, header, data);
}

int Hbrix::hbxDataWrite(int handle, int, std::span<const std::byte> block,
                        std::span<const std::byte> header, std::span<const std::byte> data) {
  return write(BoardOp::data_write, handle, block, header, data);
}

int Hbrix::hbxCmWrite(int handle, int, std::span<const std::byte> block,
                      std::span<const std::byte> header, std::span<const std::byte> data) {
  return write(BoardOp::memory_write, handle, block, header, data);
}

int Hbrix::hbxComRead(int handle, int, std::span<const std::byte> block,
                      std::span<std::byte> header, std::span<std::byte> buffer) {
  // Unlike the writes, the reads check sizes before the handle, so a short block is reported as
  // kCodeBadRequest even when the handle is not open. Here the station comes from the header, not
  // the block.
  if (!fits(block, kHbxBlockSize) || header.size() < kHbxReadHeaderSize) return kCodeBadRequest;
  BoardRequest request;
  request.board = byte_at(block, hbx::kBoard);
  request.read_length = word_at(block, hbx::kReadLength);
  request.header1 = byte_at(header, hbx::kReadHeader1);
  request.header2 = byte_at(header, hbx::kReadHeader2);
  request.station = byte_at(header, hbx::kReadStation);
  return read(BoardOp::comm_read, handle, request, header, buffer);
}

int Hbrix::hbxCmRead(int handle, int mode, std::span<const std::byte> block,
                     std::span<std::byte> header, std::span<std::byte> buffer) {
  if (!fits(block, kHbxBlockSize) || header.size() < kHbxReadHeaderSize) return kCodeBadRequest;
  BoardRequest request;
  request.board = byte_at(block, hbx::kBoard);
  request.read_length = word_at(block, hbx::kReadLength);
  request.header1 = byte_at(header, hbx::kReadHeader1);
  request.header2 = byte_at(header, hbx::kReadHeader2);
  request.station = byte_at(header, hbx::kReadStation);
  (void)mode;
  return read(BoardOp::memory_read, handle, request, header, buffer);
}

int Hbrix::hbxDataRead(int handle, int, std::span<const std::byte> block,
                       std::span<std::byte> header, std::span<std::byte> buffer) {
  // The data read needs the wide block and takes its board and length from the wide-block offsets.
  if (!fits(block, kHbxWideBlockSize) || header.size() < kHbxReadHeaderSize) {
    return kCodeBadRequest;
  }
  BoardRequest request;
  request.board = byte_at(block, hbx::kWideBoard);
  request.read_length = word_at(block, hbx::kWideReadLength);
  request.header1 = byte_at(header, hbx::kDataReadHeader1);
  request.header2 = byte_at(header, hbx::kDataReadHeader2);
  request.station = byte_at(header, hbx::kDataReadStation);
  return read(BoardOp::data_read, handle, request, header, buffer);
}

int Hbrix::hbxComWriteRead(int handle, int, std::span<const std::byte> block,
                           std::span<const std::byte> header, std::span<const std::byte> data,
                           std::span<std::byte> buffer) {
  BoardPeer* board = peer(handle);
  if (board == nullptr) return kCodeBadHandle;
  if (!fits(block, kHbxBlockSize) || !fits(header, kHbxWriteHeaderSize)) return kCodeBadRequest;
  BoardRequest request;
  request.op = BoardOp::comm_write_read;
  request.board = byte_at(block, hbx::kBoard);
  request.station = byte_at(block, hbx::kStation);
  request.header1 = byte_at(header, hbx::kWriteHeader1);
  request.header2 = byte_at(header, hbx::kWriteHeader2);
  // The read length comes from a block field of its own, separate from the write length, and the
  // buffer is filled only when the code is 0.
  request.read_length = word_at(block, hbx::kReadLengthOfWriteRead);
  const std::size_t length = std::min<std::size_t>(word_at(block, hbx::kWriteLength), data.size());
  request.data = bytes_text(data.first(length));
  const BoardAnswer answer = board->call(request);
  if (answer.code == 0) {
    copy_into(buffer.first(std::min<std::size_t>(buffer.size(), request.read_length)), answer.data);
  }
  return answer.code;
}

int Hbrix::hbxControlWrite(int handle, int, std::span<const std::byte> block,
                           std::span<const std::byte> header, std::span<const std::byte> data) {
  BoardPeer* board = peer(handle);
  if (board == nullptr) return kCodeBadHandle;
  if (!fits(block, kHbxBlockSize) || !fits(header, kHbxControlHeaderSize)) return kCodeBadRequest;
  BoardRequest request;
  request.op = BoardOp::control_write;
  request.board = byte_at(block, hbx::kBoard);
  request.arg1 = word_at(block, hbx::kControlArg1);
  request.arg2 = word_at(block, hbx::kControlArg2);
  // All of the data span is sent: there is no length word from the block to cap it, unlike the
  // other writes.
  request.data = bytes_text(data);
  return board->call(request).code;
}

int Hbrix::hbxStatusRead(int handle, int, std::span<const std::byte> block,
                         std::span<const std::byte> header, std::span<std::byte> buffer) {
  BoardPeer* board = peer(handle);
  if (board == nullptr) return kCodeBadHandle;
  if (!fits(block, kHbxBlockSize) || !fits(header, kHbxControlHeaderSize)) return kCodeBadRequest;
  BoardRequest request;
  request.op = BoardOp::status_read;
  request.board = static_cast<std::uint16_t>(open_[handle].board);
  request.arg1 = word_at(block, hbx::kControlArg1);
  request.arg2 = word_at(block, hbx::kControlArg2);
  // The buffer size is capped to fit the 16-bit field, so a 70000-byte buffer asks for 65535
  // bytes. The copy below, though, is bounded only by the buffer size and the answer's length.
  request.read_length = static_cast<std::uint16_t>(std::min<std::size_t>(buffer.size(), 0xFFFF));
  const BoardAnswer answer = board->call(request);
  if (answer.code == 0) copy_into(buffer, answer.data);
  return answer.code;
}

int Hbrix::hbxPcLinkWrite(int handle, int, std::span<const std::byte> block,
                          std::span<const std::byte> first, std::span<const std::byte> second) {
  BoardPeer* board = peer(handle);
  if (board == nullptr) return kCodeBadHandle;
  if (!fits(block, kHbxWideBlockSize)) return kCodeBadRequest;
  BoardRequest request;
  request.op = BoardOp::pclink_write;
  request.board = byte_at(block, hbx::kBoard);
  // The block word is doubled to give a byte count, which is then capped at the span's size: a
  // word of 10 with a 16-byte span gives 16.
  const std::size_t first_bytes =
      std::min<std::size_t>(word_at(block, hbx::kPcLinkFirst + 4) * 2u, first.size());
  const std::size_t second_bytes =
      std::min<std::size_t>(word_at(block, hbx::kPcLinkSecond + 4) * 2u, second.size());
  request.arg1 = static_cast<std::uint16_t>(first_bytes);
  request.arg2 = static_cast<std::uint16_t>(second_bytes);
  // The board receives the first span's bytes followed by the second's, and arg1 and arg2 tell it
  // where the split falls.
  request.data = bytes_text(first.first(first_bytes)) + bytes_text(second.first(second_bytes));
  return board->call(request).code;
}

int Hbrix::hbxPcLinkRead(int handle, int, std::span<const std::byte> block,
                         std::span<std::byte> first, std::span<std::byte> second) {
  BoardPeer* board = peer(handle);
  if (board == nullptr) return kCodeBadHandle;
  if (!fits(block, kHbxWideBlockSize)) return kCodeBadRequest;
  BoardRequest request;
  request.op = BoardOp::pclink_read;
  request.board = static_cast<std::uint16_t>(open_[handle].board);
  const std::size_t first_bytes =
      std::min<std::size_t>(word_at(block, hbx::kPcLinkFirst + 4) * 2u, first.size());
  const std::size_t second_bytes =
      std::min<std::size_t>(word_at(block, hbx::kPcLinkSecond + 4) * 2u, second.size());
  request.arg1 = static_cast<std::uint16_t>(first_bytes);
  request.arg2 = static_cast<std::uint16_t>(second_bytes);
  const BoardAnswer answer = board->call(request);
  if (answer.code != 0) return answer.code;
  // The answer is split at first_bytes. With first_bytes 4, second_bytes 8 and a 10-byte answer, 4
  // bytes go to first and 6 go to the start of second. An answer no longer than first_bytes leaves
  // second untouched.
  const std::string_view data(answer.data);
  copy_into(first.first(first_bytes), std::string(data.substr(0, first_bytes)));
  if (data.size() > first_bytes) {
    copy_into(second.first(second_bytes), std::string(data.substr(first_bytes)));
  }
  return 0;
}

}  // namespace boarddriver
