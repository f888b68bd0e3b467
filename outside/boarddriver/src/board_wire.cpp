/*
 * Builds and parses the frames exchanged with a board peer: a frame is a four-byte length, low
 * byte first, followed by a body of that many bytes. A request body holds seven 16-bit words (op,
 * board, station, two arguments, sequence and read length), then two header bytes, then the data.
 * An answer body holds a 32-bit code and the sequence and unit words, then the data. The encoders
 * cut the data so that a body never exceeds kWireMaxBody. The decoders reject bodies that are
 * shorter than their fixed fields or longer than that limit, and wire_body_length checks a head
 * before its body is read.
 */
#include <cstring>

#include "boarddriver/board_peer.h"

namespace boarddriver {
namespace {

// 7 words × 2 bytes + 2 header bytes = 16, so request data starts at offset 16.
constexpr std::size_t kRequestFields = 16;  // seven words and two header bytes
// A 4-byte code plus two 2-byte words = 8, so answer data starts at offset 8.
constexpr std::size_t kAnswerFields = 8;    // the code and two words

void add_word(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

void add_u32(std::string& out, std::uint32_t value) {
  add_word(out, static_cast<std::uint16_t>(value & 0xFFFF));
  add_word(out, static_cast<std::uint16_t>(value >> 16));
}

std::uint32_t u32_at(std::span<const std::byte> bytes, std::size_t at) {
  // The word at `at` is the low half and the word two bytes later is the high half, which mirrors
  // the order add_u32 writes them in.
  return word_at(bytes, at) | (std::uint32_t{word_at(bytes, at + 2)} << 16);
}

std::string framed(std::string body) {
  std::string out;
  add_u32(out, static_cast<std::uint32_t>(body.size()));
  return out + body;
}

std::string data_of(std::span<const std::byte> body, std::size_t from) {
  return std::string(reinterpret_cast<const char*>(body.data()) + from, body.size() - from);
}

}  // namespace

std::string encode_request(const BoardRequest& request) {
  std::string body;
  for (std::uint16_t word : {static_cast<std::uint16_t>(request.op), request.board, request.station,
                             request.arg1, request.arg2, request.sequence, request.read_length}) {
    add_word(body, word);
  }
  body.push_back(static_cast<char>(request.header1));
  body.push_back(static_cast<char>(request.header2));
  // Data is cut to kWireMaxBody - 16 bytes, so the body never exceeds kWireMaxBody and the
  // receiving side's wire_body_length and decode_request accept its size.
  body += request.data.substr(0, kWireMaxBody - kRequestFields);
  return framed(std::move(body));
}

std::string encode_answer(const BoardAnswer& answer) {
  std::string body;
  // A negative code goes out as its 32-bit two's-complement pattern, and decode_answer casts it
  // back to int32, so the sign survives the round trip.
  add_u32(body, static_cast<std::uint32_t>(answer.code));
  add_word(body, answer.sequence);
  add_word(body, answer.unit);
  body += answer.data.substr(0, kWireMaxBody - kAnswerFields);
  return framed(std::move(body));
}

std::optional<std::size_t> wire_body_length(std::span<const std::byte> head) {
  if (head.size() < kWireLengthSize) return std::nullopt;
  const std::uint32_t length = u32_at(head, 0);
  // The reader allocates `length` bytes on the strength of this head, so the cap also bounds what
  // one frame can make it allocate.
  if (length > kWireMaxBody) return std::nullopt;
  return length;
}

std::optional<BoardRequest> decode_request(std::span<const std::byte> body) {
  if (body.size() < kRequestFields || body.size() > kWireMaxBody) return std::nullopt;
  const std::uint16_t op = word_at(body, 0);
  // Only ops whose number lies between open and status_read pass this check; any other number
  // makes the whole request undecodable.
  if (op < static_cast<std::uint16_t>(BoardOp::open) ||
      op > static_cast<std::uint16_t>(BoardOp::status_read)) {
    return std::nullopt;
  }
  BoardRequest request;
  request.op = static_cast<BoardOp>(op);
  request.board = word_at(body, 2);
  request.station = word_at(body, 4);
  request.arg1 = word_at(body, 6);
  request.arg2 = word_at(body, 8);
  request.sequence = word_at(body, 10);
  request.read_length = word_at(body, 12);
  request.header1 = byte_at(body, 14);
  request.header2 = byte_at(body, 15);
  // The data is everything after the fixed fields, and it is empty when the body is exactly 16
  // bytes.
  request.data = data_of(body, kRequestFields);
  return request;
}

std::optional<BoardAnswer> decode_answer(std::span<const std::byte> body) {
  if (body.size() < kAnswerFields || body.size() > kWireMaxBody) return std::nullopt;
  BoardAnswer answer;
  answer.code = static_cast<std::int32_t>(u32_at(body, 0));
  answer.sequence = word_at(body, 4);
  answer.unit = word_at(body, 6);
  answer.data = data_of(body, kAnswerFields);
  return answer;
}

}  // namespace boarddriver
