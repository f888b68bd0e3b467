// Requests that carry raw data rather than one text frame: raw texts
// written framed or as they are (on Ethernet always as they are), raw
// bytes answered by a binary block, raw frames with an ESC-protected
// answer, image-device frames on Ethernet sent byte for byte with their
// CRC, the data a PLC sends by itself, and the board-only requests on
// lines that have no board.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "comm_port.h"
#include "ethernet/ether_frame.h"
#include "line_exchange.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/device_names.h"
#include "plclink/transport.h"
#include "requests/request_text.h"

namespace commmanager {
namespace {

using namespace plclink;
using requests::frame_text;
using requests::seconds_to_ms;

// What a raw reply is read into and stored from.
constexpr std::size_t kRawReplySize = 2100;
// A binary block is stored behind its 16-bit count.
constexpr std::size_t kBlockCountSize = 2;
// What a received-data request stores for its task.
constexpr std::size_t kReceivedDataSize = 2050;
// A frame sent on a port opened again waits this long for its reply.
constexpr std::uint32_t kReopenedReplyWaitMs = 1000;
// Kind 101 hands its caller the reply without start character and station.
constexpr std::size_t kReplyHead = 3;
// The PC-link areas a task receives: the request's part and the board's.
constexpr std::size_t kPcLinkLoadSize = 2048 + 2;
constexpr std::size_t kPcLinkFirstSize = 512;
constexpr std::size_t kPcLinkSecondSize = 8192;

// An image-device frame on the line: the frame, its CRC-16 in four
// upper-case hexadecimal characters, and CR.
constexpr std::size_t kImageCrcChars = 4;
constexpr std::size_t kImageTrailer = kImageCrcChars + 1;
// The stored answer of an image request: its 16-bit length, then the frame.
constexpr std::size_t kImageLengthSize = 2;

std::string image_crc_text(std::string_view bytes) {
  const auto crc = static_cast<unsigned>(
      CalculateCRC(bytes.data(), static_cast<std::uint32_t>(bytes.size())) & 0xFFFF);
  char text[kImageCrcChars + 1];
  std::snprintf(text, sizeof text, "%04X", crc);
  return std::string(text, kImageCrcChars);
}

// Whether an image answer (through its CR) ends in the CRC of what precedes it.
bool image_crc_matches(std::string_view answer) {
  if (answer.size() < kImageTrailer) return false;
  const std::string_view frame = answer.substr(0, answer.size() - kImageTrailer);
  return answer.substr(frame.size(), kImageCrcChars) == image_crc_text(frame);
}

bool asks_reopen(const RequestRecord& request) {
  return (request.flags & (kRequestNoRouting | kRequestNonBlockingRead)) != 0;
}

// The raw data of a request: its length word, bounded by the record.
std::string_view raw_data(const RequestRecord& request) {
  const auto length = static_cast<std::size_t>(std::clamp<int>(
      request.data_length, 0, static_cast<int>(sizeof request.data)));
  return std::string_view(request.data, length);
}

// Stores `room` bytes for the task: the reply from `skip` on, then zeros.
// Nothing is read beyond the reply itself.
void store_bytes(int task, std::string_view reply, std::size_t skip, std::size_t room) {
  std::string stored(room, '\0');
  if (reply.size() > skip) {
    const std::size_t n = std::min(reply.size() - skip, room);
    std::memcpy(stored.data(), reply.data() + skip, n);
  }
  QorInterSetData(task, static_cast<std::int32_t>(room), stored.data());
}

// An image-device request on Ethernet: its message holds NUL bytes and
// ESC pairs, so the frame goes out byte for byte as the request carries
// it, with its CRC and CR when the request says it is an image frame, and
// the answer is taken to the CR that no ESC protects, its bytes as they
// came. The CRC is tested the same way; the answer is stored behind its
// 16-bit length, low byte first.
int image_exchange(LineExchange& exchange, const RequestRecord& request, ReadOptions options,
                   std::string& stored) {
  const bool crc = (request.flags & kRequestImage) != 0;
  const bool read_only = (request.flags & kRequestReceiveOnly) != 0;
  if (!read_only) {
    std::string frame(raw_data(request));
    if (crc) frame += image_crc_text(frame) + kFrameEnd;
    if (const int written = exchange.write(frame, WriteMode::as_is, true); written != kOk) {
      return written;
    }
  }
  if ((request.flags & kRequestNoReply) != 0) return kOk;
  options.mode = ReadMode::image_frame;
  options.capacity = kRawReplySize - kImageLengthSize;
  options.non_blocking = read_only;
  std::string answer;
  if (const int read = exchange.read(options, answer); read != kOk) return read;
  if (crc && !image_crc_matches(answer)) return kErrEtherCrc;
  stored.assign({static_cast<char>(answer.size() & 0xFF), static_cast<char>(answer.size() >> 8)});
  stored += answer;
  return kOk;
}

}  // namespace

int CCommPort::ExecRaw(std::uint32_t kind, const RequestRecord& request) {
  if (port_.port_kind == kPortUnused) return kOk;
  if (line_ == nullptr) {
    if (const int opened = OpenPort(false); opened != kOk) return opened;
  }
  if (board_line() != nullptr) {
    // A board carries texts only: the raw kinds' texts go as text frames.
    return kind == REQ_RAW_DATA || kind == REQ_ROUTED_RAW ? kOk : ExecBoardText(request, true);
  }
  const bool ethernet = ether() != nullptr;
  const auto code = [ethernet](int result) { return ethernet ? ether_code(result) : result; };
  const int task = request.task_number;
  std::uint32_t wait_ms = seconds_to_ms(ethernet ? destination_timeout_s_ : port_.timeout);
  if (asks_reopen(request) && port_.port_kind == kPortSerial) {
    QorGetOpenData(manager_, &port_.port_kind);
    ClosePort();
    if (const int opened = OpenPort(false); opened != kOk) return opened;
    if ((request.flags & kRequestFlag4) != 0) return kOk;  // only the re-open was asked for
    wait_ms = kReopenedReplyWaitMs;
  }

  LineExchange exchange(*line_, log_, task, time_, ethernet ? ResendPolicy{} : SerialResends());
  ReadOptions options;
  options.timeout_ms = wait_ms;
  options.capacity = kRawReplySize;
  if (ethernet) options.extended_echo = kEthernetExtendedEcho;
  const bool one_try = (request.flags & kRequestOneTry) != 0;
  std::size_t skip = 0;

  if (kind == REQ_IMAGE && ethernet) {
    std::string stored;
    if (const int exchanged = image_exchange(exchange, request, options, stored);
        exchanged != kOk) {
      return code(exchanged);
    }
    if (!stored.empty()) store_bytes(task, stored, 0, kRawReplySize);
    return kOk;
  }
  if (kind == REQ_RAW_DATA || kind == REQ_ROUTED_RAW) {
    const bool bytes = kind == REQ_RAW_DATA;
    const int written =
        exchange.write(raw_data(request), bytes ? WriteMode::as_is : WriteMode::raw_frame, bytes);
    if (written != kOk) return code(written);
    if ((request.flags & kRequestNoReply) != 0) return kOk;
    options.mode = bytes ? ReadMode::binary_block : ReadMode::esc_text;
    if (bytes) options.capacity = kRawReplySize - kBlockCountSize;
    options.check_code = !bytes;
    options.compare = !bytes && !one_try;
    options.non_blocking = (request.flags & kRequestNonBlockingRead) != 0;
  } else if (ethernet) {
    // On Ethernet a raw text is the caller's whole message: it goes out as
    // it stands (inside the unit header when the connection has one) and
    // its answer is taken up to its CR, untested. With nothing to write the
    // read only looks whether something is waiting.
    const bool read_only = (request.flags & kRequestReceiveOnly) != 0;
    const std::string_view text = frame_text(request);
    if (!read_only && !text.empty()) {
      if (const int written = exchange.write(text, WriteMode::as_is); written != kOk) {
        return code(written);
      }
    }
    if ((request.flags & kRequestNoReply) != 0) return kOk;
    options.mode = ReadMode::plain;
    options.non_blocking = read_only;
    std::string reply;
    const int read = exchange.read(options, reply);
    // Nothing waiting is no failure for a look. Any other failure closes a
    // client's connection: what is left of a spoilt answer must not be
    // taken for the start of the next one, which connects again.
    if (read != kOk && !(read_only && read == kErrNoReply)) {
      ether()->exchange_failed();
      return code(read);
    }
    store_bytes(task, reply, kind == REQ_RAW_P3 ? kReplyHead : 0, kRawReplySize);
    return kOk;
  } else {
    // Written as it stands, a text's answer is taken as it comes.
    const bool as_is = (request.flags & kRequestRawStationMinus1) != 0;
    const bool read_only = (request.flags & kRequestReceiveOnly) != 0;
    const std::string_view text = frame_text(request);
    const bool writes = !read_only && !text.empty();
    if (writes) {
      const int written = exchange.write(text, as_is ? WriteMode::as_is : WriteMode::frame);
      if (written != kOk) return code(written);
    }
    if ((request.flags & kRequestNoReply) != 0) return kOk;
    options.mode = read_only ? ReadMode::plain : ReadMode::text;
    options.check_code = !as_is;
    // With nothing written there is no frame to match or to write again.
    options.compare = !as_is && !one_try && writes;
    options.non_blocking = (request.flags & (kRequestNonBlockingRead | kRequestReceiveOnly)) != 0;
    if (kind == REQ_RAW_P3) skip = kReplyHead;
  }
  std::string reply;
  if (const int read = exchange.read(options, reply); read != kOk) return code(read);
  store_bytes(task, reply, skip, kRawReplySize);
  return kOk;
}

int CCommPort::ServeReceivedData(const RequestRecord& request) {
  if (port_.port_kind == kPortUnused || line_ == nullptr) return kOk;
  if (board_line() != nullptr) return ReadBoardReceivedData(request);
  const int task = request.task_number;
  const bool ethernet = ether() != nullptr;
  // Nothing was written: there is no frame the data could answer, and
  // none to write again.
  ReadOptions options;
  options.mode = ReadMode::text;
  options.check_code = (request.flags & kRequestRawStationMinus1) == 0;
  options.capacity = kReceivedDataSize;
  options.timeout_ms = seconds_to_ms(ethernet ? destination_timeout_s_ : port_.timeout);
  LineExchange exchange(*line_, log_, task, time_, ResendPolicy{});
  std::string reply;
  if (const int read = exchange.read(options, reply); read != kOk) {
    return ethernet ? ether_code(read) : read;
  }
  store_bytes(task, reply, 0, kReceivedDataSize);
  return kOk;
}

// Without a board the PC-link read has nothing to load: the task gets the
// request's part back and an empty board part.
int CCommPort::ServePcLink(const RequestRecord& request) {
  if (const int modem = ModemCheck(); modem != kOk) return modem;
  if (board_line() != nullptr) return ExecBoardPcLink(request);
  const int task = request.task_number;
  log_.write(task, kLogSent, std::string_view("PcLink load"));
  std::array<char, kPcLinkLoadSize> load{};
  std::memcpy(load.data(), request.data, load.size());
  static const std::array<char, kPcLinkSecondSize> kNoBoardData{};
  log_.write(task, kLogReceived, std::string_view("Normal end"));
  QorInterSetPcLink(task, static_cast<std::int32_t>(kPcLinkFirstSize), load.data(),
                    static_cast<std::int32_t>(kPcLinkSecondSize), kNoBoardData.data());
  return kOk;
}

}  // namespace commmanager
